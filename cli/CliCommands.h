// The commands of dizaruvad-cli, callable in-process so that tests can drive them.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

inline constexpr int kCliOk = 0;
inline constexpr int kCliBadInput = 2;

// Runs the command named by arguments[0] ("run", "show", "theory", "estimate", "outlook", "stats",
// "summarize", "export", "help"), printing results to out and one line per problem to err.
// Returns the exit code: 0 on success, 1 for a file that cannot be written (kCliOutputFailed),
// 2 for bad input or a file that cannot be read, 130 for a stats job stopped by Ctrl-C. Defined
// in CliApp.cpp.
int runCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
// The same with in as standard input (estimate --csv -).
int runCli(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out, std::ostream& err);
