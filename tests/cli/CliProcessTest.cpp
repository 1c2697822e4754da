// The built dizaruvad-cli as a shell starts it: exit codes when standard output fails, and what
// an interrupting signal leaves behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/ScratchFolder.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The signals from outside that end a process by default, each of which the program must end by
// after removing its temporary file. SIGXFSZ is not among them: the program ignores it, so that a
// file size limit is a write error.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTRAP,   SIGABRT, SIGUSR1, SIGUSR2, SIGPIPE,
                                  SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,  SIGIO};

class CliProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(folder / "work");
        // The signals that dump a core do so nowhere: the programs started here inherit the limit.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
    }

    // Starts the program with stdout on stdoutPath and stderr into a file of the test folder,
    // with the interrupting signals at their defaults whatever the test runner set; stdin is
    // stdinPath when given.
    pid_t start(const std::vector<std::string>& arguments, const std::string& stdoutPath,
                const std::string& stdinPath = {})
    {
        std::vector<std::string> words = {DIZARUVAD_CLI};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!stdinPath.empty())
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, stdinPath.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signalNumber : kEndingSignals)
            sigaddset(&defaults, signalNumber);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        pid_t child = -1;
        const int error = ::posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        EXPECT_EQ(error, 0) << argv[0];
        return error == 0 ? child : -1;
    }

    static int waitFor(pid_t child)
    {
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        return status;
    }

    // The exit code, or 128 + the signal that ended the process, as a shell shows it.
    int run(const std::vector<std::string>& arguments, const std::string& stdoutPath, const std::string& stdinPath = {})
    {
        const pid_t child = start(arguments, stdoutPath, stdinPath);
        if (child < 0)
            return -1;
        const int status = waitFor(child);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Starts the command and sends it the signal the moment a file appears in the work folder (a
    // temporary file, with most of its bytes still to be written); returns the wait status.
    int signalWhenAFileAppears(const std::vector<std::string>& arguments, int signalNumber)
    {
        const int watch = ::inotify_init1(IN_CLOEXEC);
        EXPECT_GE(watch, 0);
        EXPECT_GE(::inotify_add_watch(watch, (folder / "work").c_str(), IN_CREATE), 0);
        const pid_t child = start(arguments, "/dev/null");
        if (watch < 0 || child <= 0) {
            ADD_FAILURE() << "could not start or watch the command";
            return -1;
        }
        alignas(inotify_event) char events[4096];
        EXPECT_GT(::read(watch, events, sizeof events), 0);
        ::kill(child, signalNumber);
        ::close(watch);
        return waitFor(child);
    }

    // Runs a shell script in the work folder with $CLI naming the program, stdout into a file of
    // the test folder; returns the exit code, as the shell gives it.
    int shell(const std::string& script)
    {
        const std::string command = "cd \"$1\" && CLI=\"$2\" && exec >\"$3\" 2>\"$4\" && " + script;
        const std::string work = (folder / "work").string();
        const std::string out = outPath();
        const std::string err = errPath();
        std::vector<const char*> argv = {"sh",          "-c",        command.c_str(), "sh",   work.c_str(),
                                         DIZARUVAD_CLI, out.c_str(), err.c_str(),     nullptr};
        pid_t child = -1;
        const int error = ::posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv.data()), environ);
        EXPECT_EQ(error, 0);
        if (error != 0)
            return -1;
        const int status = waitFor(child);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string outPath() const { return (folder / "stdout.txt").string(); }
    std::string errPath() const { return (folder / "stderr.txt").string(); }
    std::string work(const std::string& name) const { return (folder / "work" / name).string(); }

    static std::string textOf(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::vector<std::string> namesInWork() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder / "work"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchFolder scratch{"cli-process"};
    const fs::path& folder = scratch.path();
};

TEST_F(CliProcessTest, FailingStandardOutputIsOneLineOnStderrAndExitCodeOne)
{
    ASSERT_EQ(run({"run", "--games", "6000", "--seed", "5", "--out", work("a.sim")}, "/dev/null"), 0)
        << textOf(errPath());
    const std::vector<std::vector<std::string>> cases = {
        {"help"},
        {"show", work("a.sim")},
        {"show", work("a.sim"), "--games"}, // over 100 KB: fails before the last flush
        {"run", "--games", "10", "--out", work("b.sim")},
    };
    for (const auto& arguments : cases) {
        const std::string shown = arguments[0] + " " + (arguments.size() > 2 ? arguments[2] : "");
        // The same command succeeds with a working stdout, so only the output makes the difference.
        const std::string good = (folder / "stdout.txt").string();
        EXPECT_EQ(run(arguments, good), 0) << shown << ": " << textOf(errPath());
        EXPECT_FALSE(textOf(good).empty()) << shown;

        EXPECT_EQ(run(arguments, "/dev/full"), 1) << shown;
        const std::string message = textOf(errPath());
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << shown << ": " << message;
        EXPECT_NE(message.find("standard output"), std::string::npos) << shown << ": " << message;
        EXPECT_NE(message.find("No space left on device"), std::string::npos) << shown << ": " << message;
    }
}

TEST_F(CliProcessTest, FailedFileWriteExitsWithOneAsAFailedStdoutDoes)
{
    ASSERT_EQ(run({"run", "--games", "3000", "--seed", "5", "--out", work("a.sim")}, "/dev/null"), 0)
        << textOf(errPath());
    // Every command that writes a file, up to the option that names it.
    const std::vector<std::vector<std::string>> writers = {
        {"run", "--games", "10", "--seed", "1", "--out"},
        {"export", work("a.sim"), "--out"},
        {"stats", "--games", "10", "--runs", "3", "--seed", "1", "--csv"},
        {"outlook", "--games", "10", "--setting", "1", "--csv"},
    };
    // Each onto a full disk: to the file it names, and with "-" to standard output.
    struct Destination
    {
        std::string name;
        std::string standardOutput;
        std::string reason;
    };
    const Destination destinations[] = {
        {"/dev/full", "/dev/null", "'/dev/full': No space left on device"},
        {"-", "/dev/full", "standard output: No space left on device"},
    };
    for (const Destination& destination : destinations)
        for (std::vector<std::string> arguments : writers) {
            arguments.push_back(destination.name);
            const std::string shown = arguments[0] + " " + destination.name;
            EXPECT_EQ(run(arguments, destination.standardOutput), 1) << shown;
            const std::string message = textOf(errPath());
            EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << shown << ": " << message;
            EXPECT_NE(message.find(destination.reason), std::string::npos) << shown << ": " << message;
        }
    // A folder that is not there cannot take the file either.
    EXPECT_EQ(run({"export", work("a.sim"), "--out", work("no/such/folder.csv")}, "/dev/null"), 1);
    EXPECT_EQ(namesInWork(), std::vector<std::string>{"a.sim"});
}

TEST_F(CliProcessTest, BadSettingIsRefusedByRunAsByStats)
{
    for (const std::string setting : {"7", "0", "-1", "9", "01", "1.0", " 1", "", "??", "six"}) {
        ASSERT_EQ(run({"stats", "--games", "10", "--runs", "2", "--setting", setting}, work("stats.out")), 2)
            << "'" << setting << "'";
        const std::string statsMessage = textOf(errPath());

        EXPECT_EQ(run({"run", "--games", "10", "--setting", setting, "--out", work("run.sim")}, work("run.out")), 2)
            << "'" << setting << "'";
        const std::string message = textOf(errPath());
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_NE(message.find("--setting"), std::string::npos) << message;
        EXPECT_EQ(message, statsMessage);
        EXPECT_EQ(textOf(work("run.out")), "");
        fs::remove(work("run.out"));
        fs::remove(work("stats.out"));
        EXPECT_EQ(namesInWork(), std::vector<std::string>{}) << "'" << setting << "'";
    }
}

TEST_F(CliProcessTest, DashReadsStandardInputAsTheFileItStandsFor)
{
    ASSERT_EQ(shell("\"$CLI\" run --games 3000 --setting 5 --seed 7 --out day.sim"
                    " && \"$CLI\" stats --games 100 --runs 10 --seed 3 --shard 0/2 --csv a.csv"
                    " && \"$CLI\" stats --games 100 --runs 10 --seed 3 --shard 1/2 --csv b.csv"),
              0)
        << textOf(errPath());
    // Each command as it reads the file, and with "-" from a pipe and from a redirected file.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"show day.sim", "show -"},
        {"show day.sim --games", "show - --games"},
        {"show day.sim --json", "show - --json"},
        {"estimate day.sim --json", "estimate - --json"},
        {"export day.sim", "export -"},
        {"summarize a.csv b.csv", "summarize - b.csv"},
    };
    for (const auto& [named, dashed] : cases) {
        const std::string input = named.rfind("summarize", 0) == 0 ? "a.csv" : "day.sim";
        ASSERT_EQ(shell("\"$CLI\" " + named), 0) << named << ": " << textOf(errPath());
        const std::string expected = textOf(outPath());
        EXPECT_GT(expected.size(), 100u) << named;
        EXPECT_EQ(shell("cat " + input + " | \"$CLI\" " + dashed), 0) << dashed << ": " << textOf(errPath());
        EXPECT_EQ(textOf(outPath()), expected) << dashed << " from a pipe";
        EXPECT_EQ(shell("\"$CLI\" " + dashed + " < " + input), 0) << dashed << ": " << textOf(errPath());
        EXPECT_EQ(textOf(outPath()), expected) << dashed << " from a file";
    }
    // outlook names where its counts came from.
    ASSERT_EQ(shell("\"$CLI\" outlook --games 10 --from - < day.sim"), 0) << textOf(errPath());
    EXPECT_EQ(textOf(outPath()).substr(0, textOf(outPath()).find('\n')),
              "Next 10 games of a machine that gave BIG 8 and REG 8 in 3000 games (standard input)");
    // What is not a .sim file is refused as a file is, naming standard input.
    EXPECT_EQ(shell("echo hello | \"$CLI\" show -"), 2);
    EXPECT_EQ(textOf(errPath()), "dizaruvad-cli: 'standard input' is not a Dizaruvad file: its format number is "
                                 "1819043176, not 3\n");
    EXPECT_EQ(shell("\"$CLI\" summarize - - < a.csv"), 2);
    EXPECT_EQ(textOf(errPath()), "dizaruvad-cli: standard input (-) can be read only once\n");
}

TEST_F(CliProcessTest, DashWritesStandardOutputAndNoFileNamedDash)
{
    // Each pair writes the same bytes: to a file, and with "-" to standard output.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\"$CLI\" run --games 3000 --setting 5 --seed 7 --out day.sim >/dev/null && cat day.sim",
         "\"$CLI\" run --games 3000 --setting 5 --seed 7 --out -"},
        {"\"$CLI\" export day.sim --out day.csv >/dev/null && cat day.csv", "\"$CLI\" export day.sim --out -"},
        {"\"$CLI\" stats --games 100 --runs 5 --seed 3 --quiet --csv runs.csv >/dev/null && cat runs.csv",
         "\"$CLI\" stats --games 100 --runs 5 --seed 3 --csv -"},
        {"\"$CLI\" outlook --games 100 --setting 2 --csv next.csv >/dev/null && cat next.csv",
         "\"$CLI\" outlook --games 100 --setting 2 --csv -"},
    };
    for (const auto& [named, dashed] : cases) {
        ASSERT_EQ(shell(named), 0) << named << ": " << textOf(errPath());
        const std::string expected = textOf(outPath());
        EXPECT_GT(expected.size(), 100u) << named;
        EXPECT_EQ(shell(dashed), 0) << dashed << ": " << textOf(errPath());
        EXPECT_EQ(textOf(outPath()), expected) << dashed;
        EXPECT_EQ(textOf(errPath()), "") << dashed;
    }
    EXPECT_FALSE(fs::exists(folder / "work" / "-"));

    // A batch has no one stream to go to; a .sim file's bytes do not go to a terminal.
    EXPECT_EQ(shell("\"$CLI\" run --games 10 --runs 2 --out -"), 2);
    EXPECT_EQ(textOf(errPath()),
              "dizaruvad-cli: --out - writes one run; --runs 2 needs a file name to number the files after\n");
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    EXPECT_EQ(run({"run", "--games", "10", "--out", "-"}, ::ptsname(terminal)), 2);
    ::close(terminal);
    EXPECT_EQ(textOf(errPath()), "dizaruvad-cli: --out - would write a .sim file's bytes to the terminal; "
                                 "redirect it or name a file\n");
    EXPECT_FALSE(fs::exists(folder / "work" / "-"));
}

TEST_F(CliProcessTest, BadInputKeepsItsExitCodeWhenStdoutFailsToo)
{
    EXPECT_EQ(run({"show", work("missing.sim")}, "/dev/full"), 2);
    const std::string message = textOf(errPath());
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
}

TEST_F(CliProcessTest, EstimateReadsAHallFromStandardInput)
{
    std::ofstream(work("hall.csv"), std::ios::binary) << "machine,games,big,reg\r\n"
                                                         "\"7, by the door\",3000,14,7\r\n"
                                                         "8,8000,27,14\r\n";
    const std::vector<std::string> fromFile = {"estimate", "--csv", work("hall.csv"), "--next", "500"};
    const std::vector<std::string> fromStdin = {"estimate", "--csv", "-", "--next", "500"};
    ASSERT_EQ(run(fromFile, work("file.out")), 0) << textOf(errPath());
    ASSERT_EQ(run(fromStdin, work("stdin.out"), work("hall.csv")), 0) << textOf(errPath());
    const std::string printed = textOf(work("stdin.out"));
    EXPECT_EQ(printed, textOf(work("file.out")));
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 3) << printed;
    EXPECT_EQ(printed.substr(0, printed.find(',', printed.find('\n'))), "machine,games,big,reg,p1,p2,p3,p4,p5,p6,"
                                                                        "most_likely,p_high,expected_payout_rate,"
                                                                        "next_mean,next_p_profit\n\"7");

    // A bad last row: nothing on stdout, one line naming it.
    std::ofstream(work("bad.csv"), std::ios::binary) << "games,big,reg\n10,1,1\n10,9,9\n";
    EXPECT_EQ(run(fromStdin, work("stdin.out"), work("bad.csv")), 2);
    EXPECT_EQ(textOf(work("stdin.out")), "");
    EXPECT_EQ(textOf(errPath()),
              "dizaruvad-cli: standard input line 3: BIG + REG (9 + 9) is more than the games played (10)\n");
}

TEST_F(CliProcessTest, ShowRefusesAFileBeyondMemoryBeforeReadingIt)
{
    // A valid header and a hole: a 1 TiB file no test machine has the memory for.
    const std::string path = work("huge.sim");
    std::ofstream(path, std::ios::binary).write("\3\0\0\0\1\0\0\0\144\0\0\0", 12);
    if (::truncate(path.c_str(), off_t{1} << 40) != 0)
        GTEST_SKIP() << "the file system cannot hold a sparse file of 1 TiB";
    EXPECT_EQ(run({"show", path}, "/dev/null"), 2);
    const std::string message = textOf(errPath());
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_NE(message.find("39268272420 play records"), std::string::npos) << message;
    EXPECT_NE(message.find("MB are available"), std::string::npos) << message;
}

TEST_F(CliProcessTest, InterruptedWriteLeavesNoTemporaryFile)
{
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        const int status = signalWhenAFileAppears(
            {"run", "--games", "2000000", "--seed", "1", "--out", work("big.sim")}, signalNumber);

        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber)
            << "signal " << signalNumber << ", status " << status << ": " << textOf(errPath());
        EXPECT_EQ(namesInWork(), std::vector<std::string>{}) << "signal " << signalNumber;
        fs::remove_all(folder / "work");
        fs::create_directories(folder / "work");
    }
}

TEST_F(CliProcessTest, ExportEndedByAnySignalLeavesTheOldFileAndNoTemporaryFile)
{
    const std::string sim = (folder / "big.sim").string();
    ASSERT_EQ(run({"run", "--games", "1000000", "--seed", "1", "--out", sim}, "/dev/null"), 0) << textOf(errPath());
    const std::string csv = work("history.csv");
    for (const int signalNumber : kEndingSignals) {
        std::ofstream(csv) << "old";
        const int status = signalWhenAFileAppears({"export", sim, "--out", csv}, signalNumber);

        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber)
            << "signal " << signalNumber << ", status " << status << ": " << textOf(errPath());
        EXPECT_EQ(namesInWork(), std::vector<std::string>{"history.csv"}) << "signal " << signalNumber;
        EXPECT_EQ(textOf(csv).substr(0, 80), "old") << "signal " << signalNumber;
    }
}

TEST_F(CliProcessTest, InterruptDuringTheStatsCsvLeavesTheOldFile)
{
    const std::string csv = work("runs.csv");
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        std::ofstream(csv) << "old";
        // Runs of one game are played in moments; their CSV file takes over 100 MB (25 MB under
        // AddressSanitizer, which plays the runs many times slower and writes slower too).
#if defined(__SANITIZE_ADDRESS__)
        const char* runs = "1000000";
#else
        const char* runs = "4000000";
#endif
        const pid_t child =
            start({"stats", "--games", "1", "--runs", runs, "--seed", "1", "--quiet", "--csv", csv}, "/dev/null");
        ASSERT_GT(child, 0);
        // The signal comes once the runs are played and the CSV rows are being written.
        bool writing = false;
        for (int wait = 0; wait < 60000 && !writing; ++wait) {
            for (const std::string& name : namesInWork())
                if (name.rfind(".dizaruvad-", 0) == 0) {
                    std::error_code error;
                    writing = writing || fs::file_size(folder / "work" / name, error) > 0;
                }
            if (!writing)
                ::usleep(1000);
        }
        EXPECT_TRUE(writing) << "signal " << signalNumber;
        ::kill(child, signalNumber);
        const int status = waitFor(child);

        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber)
            << "signal " << signalNumber << ", status " << status << ": " << textOf(errPath());
        EXPECT_EQ(namesInWork(), std::vector<std::string>{"runs.csv"}) << "signal " << signalNumber;
        EXPECT_EQ(textOf(csv).substr(0, 80), "old") << "signal " << signalNumber;
    }
}

TEST_F(CliProcessTest, FileSizeLimitIsAWriteErrorNotAKill)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::execl(DIZARUVAD_CLI, DIZARUVAD_CLI, "run", "--games", "1000", "--out", work("big.sim").c_str(), nullptr);
        ::_exit(127);
    }
    const int status = waitFor(child);
    // A write that fails: exit code 1, as for a full disk.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(namesInWork(), std::vector<std::string>{});
}

} // namespace
