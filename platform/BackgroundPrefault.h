// Faults in a range of fresh memory from a helper thread, so that the system's zeroing of new
// pages runs beside the code that is about to write them instead of inside it.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>

class BackgroundPrefault
{
public:
    BackgroundPrefault() = default;
    // Stops and waits for the helper thread: the range must stay mapped until then.
    ~BackgroundPrefault();
    BackgroundPrefault(const BackgroundPrefault&) = delete;
    BackgroundPrefault& operator=(const BackgroundPrefault&) = delete;

    // Starts faulting in the pages of [begin, begin + bytes), first to last, after stopping any
    // earlier range. Contents are not changed, so the caller may write the range meanwhile.
    // Ranges below a few megabytes are not worth a thread and are left alone.
    void start(void* begin, std::size_t bytes);
    // Stops the helper thread at its next chunk and waits for it.
    void stop();

private:
    std::thread thread_;
    // Shared with the thread, so that a moved owner cannot leave it reading a stale flag.
    std::shared_ptr<std::atomic<bool>> stopRequested_;
};
