#include "RecordReadAhead.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <system_error>
#include <utility>

namespace {

// How long each side watches before it sleeps. The caller waits for a block that is being read,
// a few microseconds' work: asleep, it would cost more to wake than the block takes, and every
// later block would find it asleep again. The helper waits for a caller that is slower than the
// reading, so it soon sleeps. Short enough either way that a side whose partner is not running
// (its processor taken by another program) soon gives its own processor back.
constexpr auto kCallerWatch = std::chrono::microseconds(200);
constexpr auto kHelperWatch = std::chrono::microseconds(10);

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t)
                  && std::atomic<std::uint32_t>::is_always_lock_free,
              "the system waits on the counters' own words");

std::uint32_t* wordOf(std::atomic<std::uint32_t>& counter)
{
    return reinterpret_cast<std::uint32_t*>(&counter);
}

// Sleeps while counter holds seen (returns at once if it no longer does, or on any wake).
void sleepWhile(std::atomic<std::uint32_t>& counter, std::uint32_t seen)
{
    ::syscall(SYS_futex, wordOf(counter), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}

void wake(std::atomic<std::uint32_t>& counter)
{
    ::syscall(SYS_futex, wordOf(counter), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Whether count has reached target, both counted modulo 2^32.
bool reached(std::uint32_t count, std::uint32_t target)
{
    return static_cast<std::int32_t>(count - target) >= 0;
}

// Watches for done() for up to the given time; returns whether it became true.
template <class Done>
bool watch(std::chrono::microseconds time, Done done)
{
    const auto until = std::chrono::steady_clock::now() + time;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (done())
                return true;
            pause();
        }
        if (std::chrono::steady_clock::now() > until)
            return done();
    }
}

} // namespace

bool RecordReadAhead::worthwhile()
{
    static const bool several = [] {
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        return ::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) >= 2;
    }();
    return several;
}

RecordReadAhead::RecordReadAhead(Fill fill, std::size_t blockRecords, Mode mode)
    : fill_(std::move(fill))
    , blockRecords_(blockRecords)
    , storage_((mode == Mode::Background ? kBlocks : 1) * blockRecords)
{
    if (mode != Mode::Background)
        return;
    // The helper takes no signals: they stay with the threads that expect them, and its reads
    // are not interrupted.
    sigset_t all, previous;
    ::sigfillset(&all);
    const bool masked = ::pthread_sigmask(SIG_SETMASK, &all, &previous) == 0;
    try {
        thread_ = std::thread([this] { fillAhead(); });
    } catch (const std::system_error&) {
        // No thread to be had: the caller fills each block when it asks for it.
    }
    if (masked)
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

RecordReadAhead::~RecordReadAhead()
{
    if (!thread_.joinable())
        return;
    // Moving freed_ ends a sleep of the helper's that began before stop_ was set.
    stop_.store(true);
    freed_.fetch_add(1);
    wake(freed_);
    thread_.join();
}

std::span<PlayRecord> RecordReadAhead::block(std::uint32_t index)
{
    return std::span(storage_).subspan(index % kBlocks * blockRecords_, blockRecords_);
}

void RecordReadAhead::fillAhead()
{
    for (std::uint32_t index = 0;; ++index) {
        // The block that last used this place in the ring must be done with.
        const std::uint32_t room = index - kBlocks + 1;
        if (!watch(kHelperWatch, [&] { return stop_.load(std::memory_order_relaxed) || reached(freed_.load(), room); })) {
            helperWakeAt_.store(room + kBlocks / 2 - 1);
            for (std::uint32_t freed; !stop_.load() && !reached(freed = freed_.load(), room);)
                sleepWhile(freed_, freed);
            helperWakeAt_.store(kAwake);
        }
        if (stop_.load())
            return;

        std::size_t count = 0;
        try {
            count = fill_(block(index));
        } catch (...) {
            error_ = std::current_exception();
        }
        sizes_[index % kBlocks] = count;
        filled_.store(index + 1);
        // The end wakes the caller whatever it waits for.
        if (const std::uint32_t wakeAt = callerWakeAt_.load();
            wakeAt != kAwake && (reached(index + 1, wakeAt) || count == 0))
            wake(filled_);
        if (count == 0)
            return;
    }
}

std::span<const PlayRecord> RecordReadAhead::next()
{
    if (!thread_.joinable()) {
        if (!finished_) {
            std::size_t count = 0;
            try {
                count = fill_(block(0));
            } catch (...) {
                error_ = std::current_exception();
            }
            finished_ = count == 0;
            if (!finished_)
                return block(0).first(count);
        }
        if (error_)
            std::rethrow_exception(error_);
        return {};
    }

    if (!finished_) {
        // The block handed out last time is done with.
        if (freed_.load(std::memory_order_relaxed) != taken_) {
            freed_.store(taken_);
            if (const std::uint32_t wakeAt = helperWakeAt_.load(); wakeAt != kAwake && reached(taken_, wakeAt))
                wake(freed_);
        }
        if (!watch(kCallerWatch, [&] { return filled_.load() != taken_; })) {
            callerWakeAt_.store(taken_ + kBlocks / 2);
            for (std::uint32_t filled; (filled = filled_.load()) == taken_;)
                sleepWhile(filled_, filled);
            callerWakeAt_.store(kAwake);
        }
        const std::size_t count = sizes_[taken_ % kBlocks];
        finished_ = count == 0;
        if (!finished_)
            return block(taken_++).first(count);
    }
    if (error_)
        std::rethrow_exception(error_);
    return {};
}
