// The window tests' program: runs the test class named by its first argument, with the rest of
// the command line handed to Qt Test (a test function's name, -o, -v2 ...).
#include "tests/common/WindowTestProgram.h"

#include <cstdio>
#include <map>
#include <string>

namespace {

std::map<std::string, WindowTestRun>& windowTests()
{
    static std::map<std::string, WindowTestRun> tests;
    return tests;
}

} // namespace

bool addWindowTest(const char* name, WindowTestRun run)
{
    windowTests().emplace(name, run);
    return true;
}

int main(int argc, char* argv[])
{
    const auto test = argc >= 2 ? windowTests().find(argv[1]) : windowTests().end();
    if (test == windowTests().end()) {
        std::fprintf(stderr, "usage: %s TESTCLASS [Qt Test options]; the test classes:\n", argv[0]);
        for (const auto& [name, run] : windowTests())
            std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    // The class's name is this program's own argument: Qt Test gets the program's name and the rest.
    argv[1] = argv[0];
    return test->second(argc - 1, argv + 1);
}
