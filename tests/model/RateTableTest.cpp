/*
 * Checks Rate_TBL::Draw. It maps a lottery value to the entry whose interval holds it, with the
 * weights laid end to end from 0. A value past the last interval gives the entry count, which
 * stands for no win. table() builds a table from weights with push_back.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "model/Rate_TBL.h"

namespace {

Rate_TBL<int> table(std::initializer_list<int> weights)
{
    Rate_TBL<int> result;
    for (int weight : weights)
        result.push_back(weight);
    return result;
}

struct DrawCase
{
    std::initializer_list<int> weights;
    int value;
    int expected;
};

TEST(RateTableTest, DrawFindsTheIntervalOfTheValue)
{
    // With weights {1024, 768, 5860, 8980} the intervals end at 1024, 1792, 7652 and 16632, so
    // 16631 is in entry 3 and 16632 gives 4. A zero weight owns no value, so {0, 5} sends 0 to
    // entry 1. An empty table and a negative value both give the entry count.
    const DrawCase cases[] = {
        {{152, 100}, 0, 0},
        {{152, 100}, 151, 0},
        {{152, 100}, 152, 1},
        {{152, 100}, 251, 1},
        {{152, 100}, 252, 2},
        {{152, 100}, 65535, 2},
        {{40, 64, 54432, 11000}, 65535, 3},
        {{40, 64, 54432, 11000}, 104, 2},
        {{40, 64, 54432, 11000}, 54536, 3},
        {{}, 0, 0},
        {{}, 123, 0},
        {{0, 5}, 0, 1},
        {{152, 100}, -1, 2},
        {{1024, 768, 5860, 8980}, 16631, 3},
        {{1024, 768, 5860, 8980}, 16632, 4},
    };
    for (const auto& c : cases) {
        const auto t = table(c.weights);
        EXPECT_EQ(t.Draw(c.value), c.expected) << "value " << c.value << ", " << t.size() << " entries";
    }
}

TEST(RateTableTest, FullTableReturnsAnEntryForEveryLotteryValue)
{
    // These weights add up to 65536, so every value from 0 to 65535 lands in an entry and none
    // gives 4.
    const auto t = table({40, 64, 54432, 11000});
    for (int value = 0; value < 65536; ++value)
        ASSERT_LT(t.Draw(value), 4) << value;
}

} // namespace
