#include "CliCommands.h"

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "BatchFileName.h"
#include "NumberText.h"
#include "Random.h"
#include "RunReport.h"
#include "SimFile.h"
#include "SimulationRun.h"
#include "Slot.h"

namespace {

constexpr std::string_view kUsage =
    "usage: dizaruvad-cli run --games N [--setting 1..6|?] [--runs K] [--seed X] --out PATH\n"
    "       dizaruvad-cli show FILE [--games]\n";

// Bad input found on the command line; its message is the one line printed.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Options of the form "--name value" or "--flag", after the command word and its positional
// arguments.
struct ParsedOptions
{
    std::map<std::string, std::string> values;
    std::vector<std::string> flags;
    std::vector<std::string> positional;

    std::optional<std::string> value(const std::string& name) const
    {
        const auto found = values.find(name);
        if (found == values.end())
            return std::nullopt;
        return found->second;
    }
    bool hasFlag(const std::string& name) const
    {
        for (const auto& flag : flags)
            if (flag == name)
                return true;
        return false;
    }
};

ParsedOptions parseOptions(const std::vector<std::string>& arguments, const std::vector<std::string>& valueOptions,
                           const std::vector<std::string>& flagOptions)
{
    ParsedOptions parsed;
    auto isOneOf = [](const std::string& name, const std::vector<std::string>& names) {
        for (const auto& candidate : names)
            if (candidate == name)
                return true;
        return false;
    };
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.rfind("--", 0) != 0) {
            parsed.positional.push_back(argument);
        } else if (isOneOf(argument, valueOptions)) {
            if (i + 1 >= arguments.size())
                throw UsageError("option " + argument + " needs a value");
            if (parsed.values.count(argument) != 0)
                throw UsageError("option " + argument + " is given twice");
            parsed.values[argument] = arguments[++i];
        } else if (isOneOf(argument, flagOptions)) {
            parsed.flags.push_back(argument);
        } else {
            throw UsageError("unknown option " + argument);
        }
    }
    return parsed;
}

std::int32_t wholeNumberOption(const ParsedOptions& options, const std::string& name, std::int32_t fallback,
                               std::int32_t minimum)
{
    const auto text = options.value(name);
    if (!text)
        return fallback;
    const auto number = parseWholeNumber(*text);
    if (!number)
        throw UsageError(name + " '" + *text + "' is not a whole number");
    if (*number < minimum)
        throw UsageError(name + " must be at least " + std::to_string(minimum) + ", not " + *text);
    return *number;
}

// A seed is any 32-bit unsigned number, 0 to 4294967295, in plain decimal.
unsigned int seedOption(const std::string& text)
{
    constexpr std::uint64_t kMaxSeed = 4294967295u;
    std::uint64_t seed = 0;
    if (text.empty() || text.size() > 10)
        throw UsageError("--seed '" + text + "' is not a number from 0 to 4294967295");
    for (char c : text) {
        if (c < '0' || c > '9')
            throw UsageError("--seed '" + text + "' is not a number from 0 to 4294967295");
        seed = seed * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (seed > kMaxSeed)
        throw UsageError("--seed '" + text + "' is not a number from 0 to 4294967295");
    return static_cast<unsigned int>(seed);
}

SettingChoice settingOption(const ParsedOptions& options)
{
    const std::string text = options.value("--setting").value_or("1");
    if (text == "?")
        return SettingChoice::drawn();
    const auto setting = parseWholeNumber(text);
    if (!setting)
        throw UsageError("--setting '" + text + "' is neither ? nor a whole number");
    return SettingChoice::chosen(*setting);
}

int runCommand(const std::vector<std::string>& arguments, std::ostream& out)
{
    const auto options = parseOptions(arguments, {"--games", "--setting", "--runs", "--seed", "--out"}, {});
    if (!options.positional.empty())
        throw UsageError("unexpected argument " + options.positional.front());
    if (!options.value("--games"))
        throw UsageError("--games is required");
    const auto outPath = options.value("--out");
    if (!outPath || outPath->empty())
        throw UsageError("--out is required");
    const std::int32_t games = wholeNumberOption(options, "--games", 0, 1);
    const std::int32_t runs = wholeNumberOption(options, "--runs", 1, 1);
    const SettingChoice setting = settingOption(options);
    const auto seedText = options.value("--seed");
    const std::optional<unsigned int> seed = seedText ? std::optional(seedOption(*seedText)) : std::nullopt;

    Slot slot;
    if (seed)
        SeedRandom(*seed);
    PlayHistory history;
    for (std::int32_t run = 1; run <= runs; ++run) {
        runSimulation(slot, history, games, setting);
        const std::string path =
            runs == 1 ? *outPath : batchFileName(*outPath, slot.GetSetting(), slot.totalGames, run);
        writeSimFile(path, slot.GetSetting(), slot.totalGames, history);
        out << path << '\n';
    }
    return kCliOk;
}

void printColumns(std::ostream& out, const auto& columns)
{
    bool first = true;
    for (const auto& column : columns) {
        if (!first)
            out << '\t';
        out << column;
        first = false;
    }
    out << '\n';
}

int showCommand(const std::vector<std::string>& arguments, std::ostream& out)
{
    const auto options = parseOptions(arguments, {}, {"--games"});
    if (options.positional.size() != 1)
        throw UsageError("show needs exactly one FILE");
    const SimFileContents contents = readSimFile(options.positional.front());
    const RunReport report(contents.history);

    out << report.summaryText() << "\n\n";
    for (const auto& row : report.smallWinRows())
        printColumns(out, std::array<std::string_view, 4>{row.caption, row.count, row.rate, row.inverseRate});
    out << '\n';
    for (const auto& row : report.bonusRows())
        printColumns(out, bonusRowTexts(row));
    if (options.hasFlag("--games")) {
        out << '\n';
        for (const auto& row : report.gameRows()) {
            const GameRowTexts texts(row);
            printColumns(out, std::array<std::string_view, 4>{texts.play(), texts.play2(), texts.symbol(), texts.medal()});
        }
    }
    return kCliOk;
}

} // namespace

int runLegacyCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    try {
        if (arguments.empty())
            throw UsageError("no command given");
        const std::string& command = arguments.front();
        if (command == "run")
            return runCommand(arguments, out);
        if (command == "show")
            return showCommand(arguments, out);
        if (command == "help" || command == "--help" || command == "-h") {
            out << kUsage;
            return kCliOk;
        }
        throw UsageError("unknown command " + command);
    } catch (const UsageError& error) {
        err << "dizaruvad-cli: " << error.what() << " (see dizaruvad-cli help)\n";
    } catch (const SimFileError& error) {
        err << "dizaruvad-cli: " << error.what() << '\n';
    } catch (const std::bad_alloc&) {
        err << "dizaruvad-cli: not enough memory for this run\n";
    }
    return kCliBadInput;
}
