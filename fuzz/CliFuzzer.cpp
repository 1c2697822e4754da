// The command line in process with any arguments: lines of the input are commands, NUL bytes
// split their arguments. Every file name stays inside a scratch folder ("/" becomes "_", except in
// a shard such as "1/2", which as a name is a relative path inside it), and runs are kept small, so that no input can write elsewhere or run for long. The harness works
// in that folder: give it its corpus folders by absolute path.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/CliContract.h"
#include "fuzz/Scratch.h"
#include "report/NumberText.h"

namespace {

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// Games a command would play or work out: --games (or --next) times --runs, as far as the
// arguments tell.
long long gamesAsked(const std::vector<std::string>& arguments)
{
    long long games = 1;
    long long runs = 1;
    auto take = [&](const std::string& name, const std::string& text) {
        const auto value = parseWholeNumber(text);
        if (!value)
            return;
        if (name == "--games" || name == "--next")
            games = *value;
        else if (name == "--runs")
            runs = *value;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Both spellings the parser takes: "--games N" and "--games=N".
        const std::size_t equals = argument.find('=');
        if (equals != std::string::npos)
            take(argument.substr(0, equals), argument.substr(equals + 1));
        else if (i + 1 < arguments.size())
            take(argument, arguments[i + 1]);
    }
    return (games < 1 ? 1 : games) * (runs < 1 ? 1 : runs);
}

bool isShard(const std::string& argument)
{
    const std::size_t slash = argument.find('/');
    return slash != std::string::npos && slash != 0 && slash + 1 != argument.size()
           && argument.find_first_not_of("0123456789/") == std::string::npos
           && argument.find('/', slash + 1) == std::string::npos;
}

void keepInsideScratchFolder(std::string& argument)
{
    if (isShard(argument))
        return;
    for (char& c : argument)
        if (c == '/')
            c = '_';
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (::chdir(scratchFolder().c_str()) != 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    emptyScratchFolder();
    for (const std::string& line : split(text, '\n')) {
        std::vector<std::string> arguments = line.empty() ? std::vector<std::string>{} : split(line, '\0');
        for (std::string& argument : arguments)
            keepInsideScratchFolder(argument);
        if (gamesAsked(arguments) > 20000)
            continue;
        // Standard input is empty: a command that reads it (estimate --csv -) must not wait.
        runCliAndCheck(arguments);
    }
    return 0;
}
