// Blocks filled ahead on a helper thread come to the caller in order and whole, an error in the
// middle comes after the blocks before it, and the helper stops whenever the caller does, at
// any point and on any path, the same with the helper as without.
#include "RecordReadAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Mode = RecordReadAhead::Mode;
constexpr Mode kModes[] = {Mode::Background, Mode::Caller};
constexpr std::size_t kBlockRecords = 5;

// A source of numbered records in blocks of changing sizes (1 to kBlockRecords), that throws
// before block failAt when asked to; a pause slows every blockth call of its own or the caller's.
struct Source
{
    std::int32_t blocks = 0;
    std::int32_t failAt = -1;
    int slowEvery = 0;
    std::atomic<std::int32_t> calls{0};
    std::int32_t next = 0;

    RecordReadAhead::Fill fill()
    {
        return [this](std::span<PlayRecord> block) -> std::size_t {
            const std::int32_t call = calls++;
            if (slowEvery != 0 && call % slowEvery == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            if (call == failAt)
                throw std::runtime_error("cannot read block " + std::to_string(call));
            if (call >= blocks)
                return 0;
            const std::size_t count = 1 + static_cast<std::size_t>(call) % block.size();
            for (std::size_t i = 0; i < count; ++i)
                block[i] = PlayRecord{next++, call, 0, 0, 0, 0, 0};
            return count;
        };
    }
};

// Takes every block; returns the record numbers in the order seen, checking each block whole.
std::vector<std::int32_t> takeAll(RecordReadAhead& readAhead, int slowEvery = 0)
{
    std::vector<std::int32_t> numbers;
    for (int taken = 0;; ++taken) {
        const std::span<const PlayRecord> block = readAhead.next();
        if (block.empty())
            break;
        EXPECT_EQ(block.size(), 1 + static_cast<std::size_t>(block.front().medalHistory) % kBlockRecords);
        for (const PlayRecord& record : block) {
            EXPECT_EQ(record.medalHistory, block.front().medalHistory); // one fill's records
            numbers.push_back(record.gapHistory);
        }
        if (slowEvery != 0 && taken % slowEvery == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return numbers;
}

std::vector<std::int32_t> numbersBelow(std::int32_t end)
{
    std::vector<std::int32_t> numbers;
    for (std::int32_t i = 0; i < end; ++i)
        numbers.push_back(i);
    return numbers;
}

std::int32_t recordsIn(std::int32_t blocks)
{
    std::int32_t records = 0;
    for (std::int32_t i = 0; i < blocks; ++i)
        records += 1 + i % static_cast<std::int32_t>(kBlockRecords);
    return records;
}

TEST(RecordReadAheadTest, BlocksComeInOrderWhoeverIsSlower)
{
    struct Case
    {
        std::int32_t blocks;
        int slowFill;   // every nth fill pauses: the caller waits, and sleeps
        int slowCaller; // every nth block pauses the caller: the ring fills up
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{3, 0, 0}, Case{5000, 0, 0}, Case{300, 7, 0},
                          Case{300, 0, 7}, Case{300, 1, 0}, Case{300, 0, 1}}) {
        for (const Mode mode : kModes) {
            Source source{.blocks = c.blocks, .slowEvery = c.slowFill};
            RecordReadAhead readAhead(source.fill(), kBlockRecords, mode);
            EXPECT_EQ(takeAll(readAhead, c.slowCaller), numbersBelow(recordsIn(c.blocks))) << c.blocks << " blocks";
            EXPECT_TRUE(readAhead.next().empty()); // and stays at the end
            EXPECT_EQ(source.calls, c.blocks + 1) << "no fill after the end";
        }
    }
}

TEST(RecordReadAheadTest, ErrorInTheMiddleComesAfterTheBlocksBeforeIt)
{
    for (const std::int32_t failAt : {0, 1, 6, 7, 8, 9, 250}) {
        for (const Mode mode : kModes) {
            Source source{.blocks = 1000, .failAt = failAt};
            RecordReadAhead readAhead(source.fill(), kBlockRecords, mode);
            std::vector<std::int32_t> numbers;
            try {
                for (std::span<const PlayRecord> block; !(block = readAhead.next()).empty();)
                    for (const PlayRecord& record : block)
                        numbers.push_back(record.gapHistory);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(std::string(error.what()), "cannot read block " + std::to_string(failAt));
            }
            EXPECT_EQ(numbers, numbersBelow(recordsIn(failAt))) << "failing at " << failAt;
            EXPECT_THROW(readAhead.next(), std::runtime_error); // and again
            EXPECT_EQ(source.calls, failAt + 1) << "no fill after the error";
        }
    }
}

TEST(RecordReadAheadTest, StoppingAtAnyPointEndsTheHelper)
{
    // Stopped before the first block, with the ring full (the helper asleep), while a fill is
    // under way, and by an exception of the caller's; each must return, and nothing be filled after.
    for (const int taken : {0, 1, 2, 40}) {
        for (const int slowFill : {0, 1}) {
            for (const Mode mode : kModes) {
                Source source{.blocks = 1'000'000, .slowEvery = slowFill};
                try {
                    RecordReadAhead readAhead(source.fill(), kBlockRecords, mode);
                    for (int i = 0; i < taken; ++i)
                        ASSERT_FALSE(readAhead.next().empty());
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    throw std::logic_error("the caller gives up");
                } catch (const std::logic_error&) {
                }
                const std::int32_t calls = source.calls;
                EXPECT_LE(calls, taken + 16) << "the helper fills only a ring ahead";
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                EXPECT_EQ(source.calls, calls) << "a fill after the end";
            }
        }
    }
}

TEST(RecordReadAheadTest, SeveralAtOnceEachKeepTheirOwnOrder)
{
    // Many helpers on two processors: each caller still meets its own blocks in order.
    std::vector<std::unique_ptr<Source>> sources;
    std::vector<std::unique_ptr<RecordReadAhead>> readAheads;
    for (int i = 0; i < 6; ++i) {
        sources.push_back(std::make_unique<Source>());
        sources.back()->blocks = 2000;
        readAheads.push_back(std::make_unique<RecordReadAhead>(sources.back()->fill(), kBlockRecords, Mode::Background));
    }
    std::vector<std::thread> callers;
    std::vector<std::vector<std::int32_t>> seen(readAheads.size());
    for (std::size_t i = 0; i < readAheads.size(); ++i)
        callers.emplace_back([&, i] { seen[i] = takeAll(*readAheads[i]); });
    for (std::thread& caller : callers)
        caller.join();
    for (const auto& numbers : seen)
        EXPECT_EQ(numbers, numbersBelow(recordsIn(2000)));
}

} // namespace
