// What every command owes its caller, whatever the input: success prints something; failure is
// exit code 2 with exactly one line on stderr. Anything else ends the harness as a crash.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliCommands.h"

inline void runCliAndCheck(const std::vector<std::string>& arguments, const std::string& input = {})
{
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = runCli(arguments, in, out, err);
    const std::string errors = err.str();
    const bool oneLine = !errors.empty() && errors.find('\n') == errors.size() - 1;
    if (code == kCliOk ? out.str().empty() : (code != kCliBadInput || !oneLine))
        std::abort();
}
