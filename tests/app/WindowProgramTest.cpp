// The built dizaruvad as a shell starts it, with no display at all (DISPLAY, WAYLAND_DISPLAY and
// QT_QPA_PLATFORM unset): --help and --version answer on stdout with 0, and a bad command line
// gets one message on stderr and 2, all before Qt would look for a display (which would end the
// program otherwise).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

// environ is the POSIX list of this process's environment variables, copied below into the child's
// environment.
extern char** environ;

namespace {

// What run collects from one child process.
struct Outcome
{
    int status = -1; // the exit status; -1 when the program did not exit by itself
    std::string out;
    std::string err;
};

// Reads a whole file as raw bytes into a string, so output is compared byte for byte.
std::string contentsOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the program with arguments and no display in its environment; stdout goes to outPath
// (a scratch file unless given).
Outcome run(const std::vector<std::string>& arguments, const std::string& outPath = {})
{
    // The process id in the folder name keeps apart the scratch files of test processes running at
    // the same time.
    const std::filesystem::path folder = std::filesystem::temp_directory_path()
                                         / ("dizaruvad-window-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string out = outPath.empty() ? (folder / "out").string() : outPath;
    const std::string err = (folder / "err").string();

    // DIZARUVAD_WINDOW, defined by the build, is the program's path and becomes argv[0]; argv
    // holds pointers into words, so words must not change size after this loop.
    std::vector<std::string> words = {DIZARUVAD_WINDOW};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<char*> env;
    // Copies every variable except the three that point Qt at a display, so the child starts with
    // none.
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view entry(*variable);
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=")
            && !entry.starts_with("QT_QPA_PLATFORM="))
            env.push_back(*variable);
    }
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null so the child never waits on the terminal; stdout and stderr go
    // to files, truncated first.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = -1;
    // posix_spawn returns its error number instead of setting errno, so strerror is given that
    // number directly.
    const int error = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    EXPECT_EQ(error, 0) << std::strerror(error);
    // If the spawn failed, status stays -1 and both outputs stay empty, so the test's comparisons
    // fail.
    if (error != 0)
        return outcome;
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal leaves status at -1.
    if (WIFEXITED(status))
        outcome.status = WEXITSTATUS(status);
    // A caller-given outPath such as /dev/full is not read back.
    if (outPath.empty())
        outcome.out = contentsOf(out);
    outcome.err = contentsOf(err);
    std::filesystem::remove_all(folder);
    return outcome;
}

struct Case
{
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string outStart; // what stdout begins with
    std::string err;      // stderr, whole
};

// The case by its name in the test's output.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

// Each Case is one run of the program, named and listed in the instantiation below.
class WindowProgramTest : public ::testing::TestWithParam<Case>
{
};

// DIZARUVAD_VERSION is defined by the build; --version must print exactly this line.
const std::string kVersion = std::string("dizaruvad ") + DIZARUVAD_VERSION + "\n";
// Every usage error must end with this hint after its message.
const std::string kTryHelp = "\nTry 'dizaruvad --help'.\n";

} // namespace

TEST_P(WindowProgramTest, AnswersWithoutADisplay)
{
    const Case& c = GetParam();
    const Outcome outcome = run(c.arguments);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_TRUE(outcome.out.starts_with(c.outStart)) << outcome.out;
    // starts_with of an empty string is always true, so an empty outStart needs this extra check
    // to demand no stdout at all.
    if (c.outStart.empty()) {
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_EQ(outcome.err, c.err);
}

// Qt's own options such as -style windows, --platform=xcb and -reverse are passed over, --help
// still answers after a file, and after -- a word starting with a dash counts as a file. The
// lambda labels each case by its name in the test output.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, WindowProgramTest,
    ::testing::Values(
        Case{"help", {"--help"}, 0, "Usage: dizaruvad [OPTION] [FILE]\n", ""},
        Case{"short_help", {"-h"}, 0, "Usage: dizaruvad [OPTION] [FILE]\n", ""},
        Case{"help_after_Qt_options_and_a_file", {"-style", "windows", "--platform=xcb", "run.sim", "--help"}, 0,
             "Usage: dizaruvad", ""},
        Case{"version", {"--version"}, 0, kVersion, ""},
        Case{"unknown_option", {"--gmaes", "run.sim"}, 2, "", "dizaruvad: unknown option --gmaes" + kTryHelp},
        Case{"two_files", {"a.sim", "-reverse", "b.sim"}, 2, "",
             "dizaruvad: one file at most, but a.sim and b.sim were given" + kTryHelp},
        Case{"a_dash_file_and_another", {"--", "-x.sim", "b.sim"}, 2, "",
             "dizaruvad: one file at most, but -x.sim and b.sim were given" + kTryHelp}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The help must mention both of its options, Qt's -style and -platform, that such options are
// ignored, and the exit statuses, and must end with a newline.
TEST(WindowProgramOutput, HelpNamesEveryOptionAndTheExitStatus)
{
    const Outcome outcome = run({"--help"});
    for (const char* text : {"--help", "--version", "-style", "-platform", "ignored", "Exit status"})
        EXPECT_NE(outcome.out.find(text), std::string::npos) << text;
    EXPECT_EQ(outcome.out.back(), '\n');
}

TEST(WindowProgramOutput, UnwritableOutputExitsWithOne)
{
    // Every write to /dev/full fails with ENOSPC; the program must exit 1 and report the failure
    // with the system's message.
    const Outcome outcome = run({"--version"}, "/dev/full");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "dizaruvad: cannot write to standard output: No space left on device\n");
}
