/*
 * Runs the run and show commands with a hand-written option parser. parseOptions splits everything
 * after the command word into --name value pairs, flags and positional arguments, and each command
 * then checks its own options, throwing UsageError with the one line to print. run plays each run
 * in blocks of 65536 records and streams them into a SimFileWriter. show reads a .sim file block
 * by block into a RunTally, prints its summary, small-win and bonus tables, and can list every
 * game. runCli picks the command from the first argument and turns UsageError, SimFileError and
 * bad_alloc into one stderr line and kCliBadInput.
 */
#include "CliCommands.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "BatchFileName.h"
#include "GameRowLines.h"
#include "NumberText.h"
#include "Random.h"
#include "RunReport.h"
#include "RunTally.h"
#include "SimFile.h"
#include "SimulationRun.h"
#include "Slot.h"

namespace {

// Printed by help, --help and -h; it is also the only place the options of both commands are
// listed together.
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
    // Keyed by the full option spelling with its leading "--", e.g. "--games".
    std::map<std::string, std::string> values;
    // Kept in the order given; a repeated flag is simply stored twice, unlike a repeated value
    // option.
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

// arguments[0] is the command word and is skipped. Anything not starting with "--" is positional,
// so "-x" and "-5" land there too. A value option takes the next argument whatever it is, so
// "--out --games" stores "--games" as the path. Example: {"run","--games","5","x"} gives values
// {--games: 5} and positional {x}.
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

// An absent option returns fallback without checking it against minimum. A given one must parse
// and reach minimum: "--runs 0" with minimum 1 fails with "--runs must be at least 1, not 0".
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
    // Digits are summed into 64 bits; the 10-digit limit checked first keeps that sum below 10^10,
    // so it cannot overflow before the range check. Leading zeros count toward the limit, so
    // "00000000001" is refused.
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

// Without --setting the machine is on setting 1. Here a number is only checked to be whole; its
// range is left to SettingChoice::chosen.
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
    // Presence is checked before any value is parsed, so the fallback of 0 passed below for
    // --games is never used.
    if (!options.value("--games"))
        throw UsageError("--games is required");
    const auto outPath = options.value("--out");
    // An empty --out is refused as if it were missing.
    if (!outPath || outPath->empty())
        throw UsageError("--out is required");
    const std::int32_t games = wholeNumberOption(options, "--games", 0, 1);
    const std::int32_t runs = wholeNumberOption(options, "--runs", 1, 1);
    const SettingChoice setting = settingOption(options);
    const auto seedText = options.value("--seed");
    const std::optional<unsigned int> seed = seedText ? std::optional(seedOption(*seedText)) : std::nullopt;

    Slot slot;
    // Without --seed the generator is not reseeded here and keeps whatever state it already has.
    if (seed)
        SeedRandom(*seed);
    // Each run is played in blocks and written as it goes, so memory stays the same at any
    // --games. A run ends right after its last normal game, so its game count is --games.
    constexpr std::size_t kBlockRecords = std::size_t{1} << 16;
    std::vector<PlayRecord> block(kBlockRecords);
    for (std::int32_t run = 1; run <= runs; ++run) {
        const int runSetting = chooseSetting(slot, setting);
        slot.Reset();
        // A single run writes exactly --out; with several, batchFileName builds each name from the
        // base, the run's setting, the game count and the run number.
        const std::string path = runs == 1 ? *outPath : batchFileName(*outPath, runSetting, games, run);
        SimFileWriter writer(path, runSetting, games);
        // playRecords is given games as its limit, and the loop ends once slot.totalGames reaches
        // it; each block is written before the next one reuses the buffer.
        while (slot.totalGames < games) {
            const std::size_t played = playRecords(slot, GlobalRandom(), games, block);
            writer.write({block.data(), played});
        }
        writer.finish();
        // The path is printed only after finish(), so only files that were completed are listed.
        out << path << '\n';
    }
    return kCliOk;
}

// Columns are joined by tabs, with no tab after the last one, and the line ends in a newline.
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
    const std::string& path = options.positional.front();
    const bool withGames = options.hasFlag("--games");

    // The records are counted block by block as they are read, and read again for the per-game
    // list, which follows the lists that need the counts. A file that cannot be read twice (a
    // pipe) is kept whole when the per-game list is asked for.
    RunTally tally;
    SimFileReader reader(path);
    // A rewindable file is read a second time for the per-game list. Otherwise every record is
    // copied into kept during the first pass.
    const bool keepRecords = withGames && !reader.rewindable();
    PlayHistory kept;
    // An empty span from next() marks the end of the file.
    for (std::span<const PlayRecord> records; !(records = reader.next()).empty();) {
        tally.add(records);
        if (keepRecords)
            std::ranges::copy(records, kept.appendUninitialized(records.size()).begin());
    }
    // Called only after every record has passed through the tally.
    reader.checkShowable();

    out << tally.summaryText() << "\n\n";
    for (const auto& row : tally.smallWinRows())
        printColumns(out, std::array<std::string_view, 4>{row.caption, row.count, row.rate, row.inverseRate});
    out << '\n';
    // One row per bonus, tens of thousands in a long run: made in one buffer, reused, and handed
    // to the stream in large writes; a text of all rows would touch a fresh page every 4 KiB.
    {
        // Room for one row: three integers of at most kIntegerTextCapacity characters, two tabs,
        // the 4-byte "BIG\t" or "REG\t" and a newline, i.e. 7 bytes beyond the numbers, rounded up
        // to 8.
        constexpr std::size_t kRowCapacity = 3 * kIntegerTextCapacity + 8;
        std::array<char, std::size_t{64} << 10> bonusText;
        std::size_t length = 0;
        for (const auto& row : tally.bonusRows()) {
            // The buffer is flushed whenever less than one full row of room is left, so no row can
            // run past its end.
            if (bonusText.size() - length < kRowCapacity) {
                out.write(bonusText.data(), static_cast<std::streamsize>(length));
                length = 0;
            }
            char* const line = bonusText.data();
            length += writeIntegerText(row.game, line + length);
            line[length++] = '\t';
            length += writeIntegerText(row.gap, line + length);
            line[length++] = '\t';
            std::memcpy(line + length, row.isBig ? "BIG\t" : "REG\t", 4);
            length += 4;
            // Without a gain the row ends straight after the tab that follows BIG or REG.
            if (row.gain)
                length += writeIntegerText(*row.gain, line + length);
            line[length++] = '\n';
        }
        out.write(bonusText.data(), static_cast<std::streamsize>(length));
    }
    if (withGames) {
        out << '\n';
        // Formatted a block at a time into one buffer and handed to the stream in large writes.
        constexpr std::size_t kLinesPerWrite = std::size_t{1} << 14;
        // Sized so that kLinesPerWrite records, the most passed at once to writeGameRowLines,
        // always fit.
        std::vector<char> text(kLinesPerWrite * kGameRowLineCapacity);
        auto writeLines = [&](std::span<const PlayRecord> records) {
            while (!records.empty()) {
                const std::size_t count = std::min(records.size(), kLinesPerWrite);
                const std::size_t length = writeGameRowLines(records.first(count), text.data());
                out.write(text.data(), static_cast<std::streamsize>(length));
                records = records.subspan(count);
            }
        };
        if (keepRecords) {
            writeLines(kept.records());
        } else {
            // Second pass from the start of the file, since the tally consumed the first.
            reader.rewind();
            for (std::span<const PlayRecord> records; !(records = reader.next()).empty();)
                writeLines(records);
        }
    }
    return kCliOk;
}

} // namespace

// Usage errors add a hint pointing to help. A SimFileError is printed as it is. Every failure
// returns kCliBadInput.
int runCli(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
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
