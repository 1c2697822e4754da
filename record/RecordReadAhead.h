// Fills blocks of records on a helper thread a few blocks ahead of the caller that uses them, so
// that reading a file (the system copying its bytes) runs on a second processor beside the work
// done on the records read before. The whole then takes the longer of the two instead of their
// sum only where handing a block to the other processor costs little beside reading it: on a
// machine whose processors share no cache, moving the blocks over costs as much as the reading.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <thread>
#include <vector>

#include "PlayRecord.h"

class RecordReadAhead
{
public:
    // Fills block with the next records and returns how many; 0 at the end, after which it is not
    // called again. Called in order, never twice at once. What it throws ends the filling and is
    // thrown by next() once the blocks filled before it have been taken.
    using Fill = std::function<std::size_t(std::span<PlayRecord> block)>;

    enum class Mode {
        Background, // on a helper thread; on the caller's when no thread can start
        Caller,     // on the caller's thread, each block when asked for: a plain read loop
    };

    // Whether a helper thread can make reading faster here: the process may run on two or more
    // processors at once. On one, the two threads would only take turns.
    static bool worthwhile();

    RecordReadAhead(Fill fill, std::size_t blockRecords, Mode mode);
    // Stops the helper thread after the block it is filling, if any, and waits for it.
    ~RecordReadAhead();
    RecordReadAhead(const RecordReadAhead&) = delete;
    RecordReadAhead& operator=(const RecordReadAhead&) = delete;

    // The next block, valid until the next call; empty at the end, and from then on. Throws what
    // the fill threw, at the place in the sequence where it threw, and again on later calls.
    std::span<const PlayRecord> next();

    // Whether a helper thread fills the blocks.
    bool background() const { return thread_.joinable(); }

private:
    // Blocks in the ring: one the caller holds, the others filled ahead or being filled.
    static constexpr std::uint32_t kBlocks = 8;

    void fillAhead();
    std::span<PlayRecord> block(std::uint32_t index);

    Fill fill_;
    std::size_t blockRecords_;
    std::vector<PlayRecord> storage_;

    // Counted from the first block, modulo 2^32: blocks filled (the helper's count) and blocks the
    // caller is done with (the caller's). A block's size, or the error that took its place, is
    // written before filled_ counts it. Each side waits for the other's count to move, first by
    // watching it, then asleep. A side that sleeps asks to be woken when half the ring is ready
    // for it, not at every block: each wake costs more than a block.
    std::atomic<std::uint32_t> filled_{0};
    std::atomic<std::uint32_t> freed_{0};
    // The count at which the sleeping side wants waking; kAwake while it is not asleep.
    static constexpr std::uint32_t kAwake = 0xFFFF'FFFF;
    std::atomic<std::uint32_t> callerWakeAt_{kAwake}; // a filled_ count
    std::atomic<std::uint32_t> helperWakeAt_{kAwake}; // a freed_ count
    std::atomic<bool> stop_{false};
    std::size_t sizes_[kBlocks] = {};
    std::exception_ptr error_; // what the fill threw, in place of the block after the last

    // The caller's side: blocks taken, and whether the end or an error has been met.
    std::uint32_t taken_ = 0;
    bool finished_ = false;

    std::thread thread_;
};
