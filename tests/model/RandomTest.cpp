#include <gtest/gtest.h>

#include "Random.h"

namespace {

struct SeedVector
{
    unsigned int seed;
    int first[3];
};

TEST(RandomTest, FirstValuesOfKnownSeeds)
{
    const SeedVector vectors[] = {
        {0, {346, 13854878, 1621890440}},
        {1, {1410184549, 672584604, 1915668986}},
    };
    for (const auto& vector : vectors) {
        SeedRandom(vector.seed);
        for (int expected : vector.first)
            EXPECT_EQ(NextRandom(), expected) << "seed " << vector.seed;
    }
}

TEST(RandomTest, LotteryValuesAreTheLow16BitsOfTheValue)
{
    SeedRandom(0);
    EXPECT_EQ(NextLotteryValue(), 346);
    EXPECT_EQ(NextLotteryValue(), 26782);
    EXPECT_EQ(NextLotteryValue(), 5512);
}

TEST(RandomTest, SameSeedSameSequenceAndValuesStayNonNegative)
{
    SeedRandom(4294967295u);
    int first[100];
    for (int& value : first) {
        value = NextRandom();
        EXPECT_GE(value, 0);
    }
    SeedRandom(4294967295u);
    for (int value : first)
        EXPECT_EQ(NextRandom(), value);
}

} // namespace
