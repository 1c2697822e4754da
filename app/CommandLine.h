// The window program's command line, read before Qt starts, so that --help and --version answer
// without a display: at most one file to open, the program's own two options, and Qt's own options
// (-style, -platform ...), which are taken and ignored.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CommandLine
{
    enum class Action {
        OpenWindow, // show the window, and the file if one is named
        PrintHelp,
        PrintVersion,
        Refuse, // a bad command line: `problem` says why
    };

    Action action = Action::OpenWindow;
    // The file to open at start, as typed (in the system's encoding).
    std::optional<std::string> file;
    std::string problem;
};

// Reads arguments (the program's name excluded), left to right: --help or --version ends the
// reading; an unknown option or a second file refuses the command line.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);
CommandLine parseCommandLine(int argc, const char* const* argv);

// What --help and --version print, each ending in a newline.
std::string helpText();
std::string versionText();
