/*
 * Owns the PlayHistory block: heap memory through realloc below a size threshold, a large-page
 * mapping above it. grow() is the only place the block moves, and it stops the background
 * prefaulter first, since that thread walks the block's pages. written_ is the high-water mark of
 * records ever stored; clear() and truncate() raise it, so prefault() skips memory already
 * touched. mappedBytes_ tells release() and grow() which allocator the block came from.
 */
#include "record/PlayHistory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "platform/LargePages.h"

namespace {

// Blocks from this size on are mapped from the system instead of the heap.
constexpr std::size_t kMapThresholdBytes = std::size_t{2} << 20;
constexpr std::size_t kPageBytes = 4096;

std::size_t roundUp(std::size_t value, std::size_t unit)
{
    // Rounds up to a whole multiple: 5000 with unit 4096 gives 8192.
    return (value + unit - 1) / unit * unit;
}

} // namespace

PlayHistory::~PlayHistory()
{
    release();
}

PlayHistory::PlayHistory(PlayHistory&& other) noexcept
{
    // The other's helper thread is still faulting in the block this object is taking over, so it
    // is stopped before the block changes hands.
    other.prefaulter_.stop();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    written_ = std::exchange(other.written_, 0);
    mappedBytes_ = std::exchange(other.mappedBytes_, 0);
}

PlayHistory& PlayHistory::operator=(PlayHistory&& other) noexcept
{
    if (this != &other) {
        release();
        other.prefaulter_.stop();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        written_ = std::exchange(other.written_, 0);
        mappedBytes_ = std::exchange(other.mappedBytes_, 0);
    }
    return *this;
}

void PlayHistory::release()
{
    prefaulter_.stop();
    // A nonzero mappedBytes_ selects unmapping; otherwise free(), which does nothing for the null
    // block of an empty history.
    if (mappedBytes_ != 0)
        unmapLargePages(data_, mappedBytes_);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = written_ = mappedBytes_ = 0;
}

void PlayHistory::reserve(std::size_t records)
{
    if (records > capacity_)
        grow(records);
}

void PlayHistory::grow(std::size_t minimum)
{
    constexpr std::size_t kMaxRecords = SIZE_MAX / 2 / sizeof(PlayRecord);
    if (minimum > kMaxRecords)
        throw std::bad_alloc();
    // Growth at least doubles: capacity 1024 with minimum 1025 gives 2048 records, 57344 bytes,
    // still on the heap. A mapped block never returns to the heap branch, since doubling keeps
    // bytes above the threshold.
    const std::size_t records = std::max({minimum, capacity_ * 2, std::size_t{1024}});
    const std::size_t bytes = records * sizeof(PlayRecord);

    if (bytes < kMapThresholdBytes) {
        void* block = std::realloc(data_, bytes);
        if (block == nullptr)
            throw std::bad_alloc();
        data_ = static_cast<PlayRecord*>(block);
        capacity_ = records;
        return;
    }

    prefaulter_.stop();
    const std::size_t mapped = roundUp(bytes, kPageBytes);
    void* block = nullptr;
    if (mappedBytes_ != 0) {
        // Moving the pages instead of copying them keeps growth cheap for huge runs.
        block = remapLargePages(data_, mappedBytes_, mapped);
    } else {
        block = mapLargePages(mapped);
        if (size_ != 0)
            std::memcpy(block, data_, size_ * sizeof(PlayRecord));
        written_ = size_; // the fresh block holds only what was copied
        std::free(data_);
    }
    data_ = static_cast<PlayRecord*>(block);
    mappedBytes_ = mapped;
    // Capacity fills the whole mapping: 74899 records need 2097172 bytes, rounded to 2101248,
    // which holds 75044 records.
    capacity_ = mapped / sizeof(PlayRecord);
}

void PlayHistory::prefault(std::size_t records)
{
    // reserve() may grow and move the block, stopping any running prefault before data_ is read
    // below.
    reserve(size_ + records);
    if (mappedBytes_ == 0)
        return;
    const std::size_t end = size_ + std::min(records, capacity_ - size_);
    // After clear(), a rerun of the same length finds written_ at or past end, so no thread
    // starts.
    const std::size_t from = std::max(size_, written_);
    if (from < end)
        prefaulter_.start(data_ + from, (end - from) * sizeof(PlayRecord));
}

std::span<PlayRecord> PlayHistory::appendUninitialized(std::size_t count)
{
    // Comparing against the room left, not size_ + count, keeps a huge count from wrapping the
    // sum.
    if (count > capacity_ - size_)
        grow(size_ + count);
    PlayRecord* first = data_ + size_;
    size_ += count;
    return {first, count};
}

void PlayHistory::truncate(std::size_t count)
{
    // Records before count were written; those after it were only handed out.
    written_ = std::max(written_, std::min(size_, count));
    size_ = std::min(size_, count);
}

const PlayRecord& PlayHistory::at(std::size_t index) const
{
    if (index >= size_)
        throw std::out_of_range("play record index past the end of the history");
    return data_[index];
}
