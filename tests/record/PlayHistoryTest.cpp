/*
 * PlayHistory is tested as a growable run of records. Order is kept across growth, capacity
 * survives clear, at() is bounds-checked, uninitialized tails can be appended and truncated, and
 * move assignment hands over the records.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

#include "record/PlayHistory.h"

namespace {

// Each of the seven fields mixes i with a different modulus, so a record out of place or misfilled
// differs from the expected one.
PlayRecord recordFor(int i)
{
    return {i, -i, i * 2, i % 7, i % 8, i % 31, i % 25};
}

TEST(PlayHistoryTest, KeepsEveryRecordInOrderAcrossGrowth)
{
    PlayHistory history;
    // Far past the point where storage moves from the heap to a mapped block.
    constexpr int kRecords = 300000;
    for (int i = 0; i < kRecords; ++i)
        history.append(recordFor(i));
    ASSERT_EQ(history.size(), std::size_t{kRecords});
    for (int i = 0; i < kRecords; ++i)
        ASSERT_EQ(history[i], recordFor(i)) << i;
    EXPECT_EQ(history.back(), recordFor(kRecords - 1));
}

TEST(PlayHistoryTest, ClearKeepsCapacityForTheNextRun)
{
    PlayHistory history;
    history.reserve(100000);
    // Capacity is captured after the reserve; clear must empty the history without shrinking it.
    const auto capacity = history.capacity();
    for (int i = 0; i < 1000; ++i)
        history.append(recordFor(i));
    history.clear();
    EXPECT_TRUE(history.empty());
    EXPECT_EQ(history.capacity(), capacity);
    history.append(recordFor(5));
    EXPECT_EQ(history[0], recordFor(5));
}

TEST(PlayHistoryTest, AtRejectsAnIndexPastTheEnd)
{
    PlayHistory history;
    EXPECT_THROW(history.at(0), std::out_of_range);
    history.append(recordFor(1));
    EXPECT_EQ(history.at(0), recordFor(1));
    EXPECT_THROW(history.at(1), std::out_of_range);
}

TEST(PlayHistoryTest, UninitializedTailCanBeFilledAndTruncated)
{
    PlayHistory history;
    history.append(recordFor(0));
    // The returned span of 3 records is already counted in size, so 1 + 3 = 4 before any record is
    // written; truncate(2) keeps records 0 and 1.
    auto tail = history.appendUninitialized(3);
    ASSERT_EQ(tail.size(), 3u);
    for (int i = 0; i < 3; ++i)
        tail[i] = recordFor(i + 1);
    EXPECT_EQ(history.size(), 4u);
    history.truncate(2);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[1], recordFor(1));
}

TEST(PlayHistoryTest, MoveHandsTheRecordsOver)
{
    PlayHistory source;
    for (int i = 0; i < 200000; ++i)
        source.append(recordFor(i));
    PlayHistory target;
    target.append(recordFor(9));
    // The assignment replaces the target's single record with the source's 200000.
    target = std::move(source);
    EXPECT_EQ(target.size(), 200000u);
    EXPECT_EQ(target[199999], recordFor(199999));
    EXPECT_TRUE(source.empty()); // NOLINT(bugprone-use-after-move): moved-from state is defined
}

} // namespace
