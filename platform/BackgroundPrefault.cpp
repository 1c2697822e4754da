#include "platform/BackgroundPrefault.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <exception>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

constexpr std::size_t kPageBytes = 4096;
constexpr std::size_t kChunkBytes = std::size_t{2} << 20;
constexpr std::size_t kWorthwhileBytes = std::size_t{4} << 20;

} // namespace

BackgroundPrefault::~BackgroundPrefault()
{
    stop();
}

void BackgroundPrefault::start(void* begin, std::size_t bytes)
{
    stop();
    if (bytes < kWorthwhileBytes)
        return;
    // madvise works on whole pages: take the pages the range lies in.
    const auto first = reinterpret_cast<std::uintptr_t>(begin) / kPageBytes * kPageBytes;
    const auto last = (reinterpret_cast<std::uintptr_t>(begin) + bytes + kPageBytes - 1) / kPageBytes * kPageBytes;
    try {
        stopRequested_ = std::make_shared<std::atomic<bool>>(false);
        thread_ = std::thread([first, last, stopRequested = stopRequested_] {
            for (std::uintptr_t chunk = first; chunk < last && !stopRequested->load(std::memory_order_relaxed);
                 chunk += kChunkBytes) {
                // Faults the pages in as if written, without changing what they hold, so racing
                // the writer is harmless. Kernels without it refuse, and the writer faults them.
                if (madvise(reinterpret_cast<void*>(chunk), std::min(kChunkBytes, last - chunk), MADV_POPULATE_WRITE)
                    != 0)
                    break;
            }
        });
    } catch (const std::exception&) {
        // Only a speed-up: without a thread (or the memory for one) the writer faults the pages itself.
    }
}

void BackgroundPrefault::stop()
{
    if (!thread_.joinable())
        return;
    stopRequested_->store(true, std::memory_order_relaxed);
    thread_.join();
}
