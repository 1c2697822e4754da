// Exit codes of dizaruvad-cli and the error that stands for bad input on its command line.
#pragma once

#include <stdexcept>

#include "cli/CliCommands.h" // kCliOk, kCliBadInput

// The output could not be written (stdout closed, disk full).
inline constexpr int kCliOutputFailed = 1;
// Stopped by Ctrl-C (128 + SIGINT, as shells report it).
inline constexpr int kCliInterrupted = 130;

// Bad input found on the command line; its message is the one line printed.
class CliUsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
