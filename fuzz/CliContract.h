// What every command owes its caller, whatever the input: success prints something; failure is
// exit code 2 (bad input) or 1 (output that could not be written, such as a file in a folder that
// does not exist) with exactly one line on stderr. Anything else ends the harness as a crash.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "cli/CliErrors.h"

inline void runCliAndCheck(const std::vector<std::string>& arguments, const std::string& input = {})
{
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = runCli(arguments, in, out, err);
    const std::string errors = err.str();
    const bool oneLine = !errors.empty() && errors.find('\n') == errors.size() - 1;
    const bool failure = code == kCliBadInput || code == kCliOutputFailed;
    if (code == kCliOk ? out.str().empty() : (!failure || !oneLine))
        std::abort();
}
