#include "platform/TemporaryFile.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

namespace {

// The signal handlers may run at any moment, on any thread, so they read only this fixed table:
// a path is copied into a free slot before the slot is marked live, and unlink() is
// async-signal-safe. A handler that removes a file just renamed into place meets ENOENT only,
// since the slot is freed after the rename.
enum SlotState : int { kFree, kFilling, kLive };

struct Slot
{
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slot states");

std::array<Slot, 8> slots;

int listPath(const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return -1;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        int expected = kFree;
        if (slots[i].state.compare_exchange_strong(expected, kFilling)) {
            std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
            slots[i].state.store(kLive);
            return static_cast<int>(i);
        }
    }
    return -1; // more files at once than slots: exceptions still remove it, signals do not
}

extern "C" void removeAndEnd(int signalNumber)
{
    const int savedErrno = errno;
    for (Slot& slot : slots)
        if (slot.state.load() == kLive)
            ::unlink(slot.path);
    errno = savedErrno;
    // The handler was installed with SA_RESETHAND: the signal, blocked until the handler returns,
    // then takes its default action and the process ends as the sender meant.
    ::raise(signalNumber);
}

} // namespace

TemporaryFile::TemporaryFile(std::string path) : path_(std::move(path)), slot_(listPath(path_))
{
}

TemporaryFile::~TemporaryFile()
{
    if (!released_)
        ::unlink(path_.c_str());
    release();
}

void TemporaryFile::release()
{
    released_ = true;
    if (slot_ >= 0) {
        slots[static_cast<std::size_t>(slot_)].state.store(kFree);
        slot_ = -1;
    }
}

namespace {

// Every signal whose default action ends the process and that comes from outside the program's
// own code: a terminal (SIGINT, SIGQUIT, SIGHUP), a session or service manager (SIGTERM), a
// closed pipe (SIGPIPE), a resource limit (SIGXCPU, SIGXFSZ), a timer, another program (SIGUSR1,
// SIGUSR2), abort() (SIGABRT). The faults of the program itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE)
// are left to end it at once as they are: its memory may be wrong by then, and the core it leaves
// should show the fault untouched. SIGKILL and SIGSTOP cannot be caught.
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGTRAP, SIGABRT,   SIGUSR1, SIGUSR2, SIGPIPE,
    SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

} // namespace

void removeTemporaryFilesOnInterrupt()
{
    // While one handler removes the files, the other signals wait: the first one ends the process.
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signalNumber : kEndingSignals)
        sigaddset(&ending, signalNumber);
    for (const int signalNumber : kEndingSignals) {
        struct sigaction previous
        {
        };
        // An ignored signal stays ignored, and one the program handles itself keeps its handler.
        if (::sigaction(signalNumber, nullptr, &previous) != 0 || (previous.sa_flags & SA_SIGINFO) != 0
            || (previous.sa_handler != SIG_DFL && previous.sa_handler != &removeAndEnd))
            continue;
        struct sigaction action
        {
        };
        action.sa_handler = &removeAndEnd;
        action.sa_mask = ending;
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signalNumber, &action, nullptr);
    }
}

bool removesTemporaryFilesOn(int signalNumber)
{
    struct sigaction current
    {
    };
    return ::sigaction(signalNumber, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0
           && current.sa_handler == &removeAndEnd;
}
