// The record of one run: one PlayRecord per game, in the order played.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

#include "platform/BackgroundPrefault.h"

#include "record/PlayRecord.h"

// Records live in one contiguous block that grows geometrically and keeps its capacity across
// clear(), so a second run of the same length touches no fresh memory. Large blocks are mapped
// directly from the system with transparent huge pages requested, which cuts the cost of first
// touching fresh pages, and grow by remapping instead of copying.
class PlayHistory
{
public:
    PlayHistory() = default;
    ~PlayHistory();
    PlayHistory(PlayHistory&& other) noexcept;
    PlayHistory& operator=(PlayHistory&& other) noexcept;
    PlayHistory(const PlayHistory&) = delete;
    PlayHistory& operator=(const PlayHistory&) = delete;

    void clear()
    {
        written_ = std::max(written_, size_);
        size_ = 0;
    }
    // Makes room for at least records without changing the contents. Throws std::bad_alloc.
    void reserve(std::size_t records);

    void append(const PlayRecord& record)
    {
        if (size_ == capacity_)
            grow(size_ + 1);
        data_[size_++] = record;
    }

    // Reserves room for `records` more records and, for a large block, starts a helper thread that
    // faults in that fresh memory ahead of the writer, so the system's zeroing of new pages runs
    // beside the game loop instead of inside it. Memory that earlier records were written to is
    // in already and left alone. Contents are not touched.
    void prefault(std::size_t records);
    // Stops faulting in ahead of the writer, once it has written all it will: the helper thread
    // would otherwise go on walking the pages left, taking a core from what follows the run.
    void stopPrefault() { prefaulter_.stop(); }

    // Appends count records left for the caller to fill and returns them; see truncate().
    std::span<PlayRecord> appendUninitialized(std::size_t count);
    // Drops every record from index count on.
    void truncate(std::size_t count);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }
    const PlayRecord& operator[](std::size_t index) const { return data_[index]; }
    // Bounds-checked read; throws std::out_of_range at or past the end.
    const PlayRecord& at(std::size_t index) const;
    const PlayRecord& back() const { return data_[size_ - 1]; }
    std::span<const PlayRecord> records() const { return {data_, size_}; }

private:
    void grow(std::size_t minimum);
    void release();

    PlayRecord* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t written_ = 0;       // records from the start written at some time (at least size_)
    std::size_t mappedBytes_ = 0;   // 0 when data_ comes from the heap
    BackgroundPrefault prefaulter_; // stopped before the block moves or goes
};
