// A temporary file goes with an exception or an interrupting signal, and stays once released.
#include "platform/TemporaryFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tests/common/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// put writes a one-byte file and returns its path, so every TemporaryFile here is given a file
// that already exists.
class TemporaryFileTest : public ::testing::Test
{
protected:
    std::string put(const std::string& name) const
    {
        std::ofstream(scratch.pathOf(name)) << "x";
        return scratch.pathOf(name);
    }

    ScratchFolder scratch{"temporary-file"};
};

TEST_F(TemporaryFileTest, RemovedByAnExceptionAndKeptOnceReleased)
{
    const std::string dropped = put(".dropped.tmp");
    try {
        // The throw unwinds the scope, and the destructor removes the file.
        TemporaryFile temporary(dropped);
        throw std::runtime_error("write failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(fs::exists(dropped));

    const std::string kept = put(".kept.tmp");
    {
        TemporaryFile temporary(kept);
        // Once released, the destructor leaves the file in place.
        temporary.release();
    }
    EXPECT_TRUE(fs::exists(kept));
}

// Each signal ends the process, so it is raised in a forked child, and the parent checks the exit
// status and the files.
TEST_F(TemporaryFileTest, InterruptingSignalRemovesLiveFilesAndEndsTheProcess)
{
    // Every signal from outside whose default action ends the process; not the program's own
    // faults (SIGSEGV, SIGBUS, SIGILL, SIGFPE).
    for (const int signalNumber : {SIGHUP, SIGINT, SIGQUIT, SIGTRAP, SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                                   SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS, SIGIO, SIGPWR}) {
        const std::string live = put(".live.tmp");
        const std::string released = put(".released.tmp");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit noCore{0, 0}; // the signals that dump a core do so nowhere
            ::setrlimit(RLIMIT_CORE, &noCore);
            // The default action is restored before removeTemporaryFilesOnInterrupt runs, because
            // a handler the program set up earlier is kept, as the next test shows.
            std::signal(signalNumber, SIG_DFL);
            removeTemporaryFilesOnInterrupt();
            TemporaryFile first(live);
            TemporaryFile second(released);
            // Only the live file should be removed by the signal; the released one must survive
            // it.
            second.release();
            ::raise(signalNumber);
            ::_exit(0); // not reached: the signal ends the process
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must end by the same signal, so the handler removes the files and then lets
        // the signal end the process.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << signalNumber << " " << status;
        EXPECT_FALSE(fs::exists(live)) << signalNumber;
        EXPECT_TRUE(fs::exists(released)) << signalNumber;
        // The child removed the live file; the parent removes the released one so the next signal
        // starts with neither.
        fs::remove(released);
    }
}

TEST_F(TemporaryFileTest, HandlerOfTheProgramsOwnStaysAndTheFaultsAreLeftAlone)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The unary plus turns the lambda into a plain function pointer for std::signal; it is
        // installed before removeTemporaryFilesOnInterrupt so that it is the program's own
        // handler.
        std::signal(
            SIGHUP, +[](int) {}); // the program's own
        for (const int signalNumber : {SIGTERM, SIGSEGV})
            std::signal(signalNumber, SIG_DFL);
        removeTemporaryFilesOnInterrupt();
        // SIGTERM is taken over, while SIGHUP keeps its own handler, SIGSEGV is left as a fault,
        // and SIGKILL cannot be caught; exit code 0 reports that all four held.
        const bool right = removesTemporaryFilesOn(SIGTERM) && !removesTemporaryFilesOn(SIGHUP)
                           && !removesTemporaryFilesOn(SIGSEGV) && !removesTemporaryFilesOn(SIGKILL);
        ::_exit(right ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(TemporaryFileTest, IgnoredSignalStaysIgnored)
{
    const std::string live = put(".live.tmp");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGHUP ignored, the raise does nothing and the child carries on.
        std::signal(SIGHUP, SIG_IGN);
        removeTemporaryFilesOnInterrupt();
        TemporaryFile first(live);
        ::raise(SIGHUP);
        first.release();
        ::_exit(7);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit code 7 shows the child reached its end rather than being ended by the signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    EXPECT_TRUE(fs::exists(live));
}

} // namespace
