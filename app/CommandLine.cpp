#include "app/CommandLine.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

namespace {

// Qt's own options that take a value as the next argument (or after '='), and those that take none.
// QApplication would act on them; the window program gives Qt its name alone, so they change
// nothing, but they are no file to open and no mistake either.
constexpr std::string_view kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon", "qwindowtitle",
    "session",  "display",            "geometry",      "style",  "stylesheet",      "title",       "name",
    "font",     "fn",                 "background",    "bg",     "foreground",      "fg",          "button",
    "btn",      "visual",             "ncols",         "cmap",   "im",              "inputstyle"};
constexpr std::string_view kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability",
                                         "qmljsdebugger"};

template <std::size_t N>
bool among(const std::string_view (&names)[N], std::string_view name)
{
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

CommandLine refused(std::string problem)
{
    CommandLine line;
    line.action = CommandLine::Action::Refuse;
    line.problem = std::move(problem);
    return line;
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (!isOption) {
            if (line.file)
                return refused("one file at most, but " + *line.file + " and " + argument + " were given");
            line.file = argument;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            line.action = CommandLine::Action::PrintHelp;
            return line;
        }
        if (argument == "--version") {
            line.action = CommandLine::Action::PrintVersion;
            return line;
        }
        // Qt takes its options with one dash or two, and a value after '=' or as the next argument.
        std::string_view name(argument);
        name.remove_prefix(name.starts_with("--") ? 2 : 1);
        const std::size_t equals = name.find('=');
        const bool valueAttached = equals != std::string_view::npos;
        name = name.substr(0, equals);
        if (among(kQtOptionsWithValue, name)) {
            if (!valueAttached)
                ++i; // its value; Qt too takes the next argument whatever it is
            continue;
        }
        if (among(kQtFlags, name))
            continue;
        return refused("unknown option " + argument);
    }
    return line;
}

CommandLine parseCommandLine(int argc, const char* const* argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return parseCommandLine(arguments);
}

std::string helpText()
{
    return "Usage: dizaruvad [OPTION] [FILE]\n"
           "Open the Dizaruvad window, which plays one Japanese pachislot machine game by game.\n"
           "FILE, a run saved as a .sim file, is shown at start, as File > Open shows it.\n"
           "\n"
           "Options:\n"
           "  -h, --help     print this help and exit\n"
           "      --version  print the version and exit\n"
           "      --         take the next argument as FILE even if it begins with '-'\n"
           "\n"
           "Qt's own options (-style, -platform, -reverse ...) are accepted and ignored.\n"
           "Exit status: 0, or 2 for a bad command line (an unknown option, more than one FILE).\n"
           "See dizaruvad(1).\n";
}

std::string versionText()
{
    return std::string("dizaruvad ") + DIZARUVAD_VERSION + "\n";
}
