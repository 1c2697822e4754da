// dizaruvad-cli run: plays runs into .sim files, reproducibly from a seed.
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "cli/CliErrors.h"
#include "cli/Commands.h"
#include "record/BatchFileName.h"
#include "record/SimFile.h"
#include "record/SimulationRun.h"
#include "report/NumberText.h"
#include "model/Random.h"
#include "model/Slot.h"

namespace {

std::int32_t wholeNumberOption(const std::string& name, const std::optional<std::string>& text,
                               std::int32_t fallback, std::int32_t minimum)
{
    if (!text)
        return fallback;
    const auto number = parseWholeNumber(*text);
    if (!number)
        throw CliUsageError(name + " '" + *text + "' is not a whole number");
    if (*number < minimum)
        throw CliUsageError(name + " must be at least " + std::to_string(minimum) + ", not " + *text);
    return *number;
}

// A seed is any 32-bit unsigned number, 0 to 4294967295, in plain decimal.
unsigned int seedOption(const std::string& text)
{
    constexpr std::uint64_t kMaxSeed = 4294967295u;
    std::uint64_t seed = 0;
    if (text.empty() || text.size() > 10)
        throw CliUsageError("--seed '" + text + "' is not a number from 0 to 4294967295");
    for (char c : text) {
        if (c < '0' || c > '9')
            throw CliUsageError("--seed '" + text + "' is not a number from 0 to 4294967295");
        seed = seed * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (seed > kMaxSeed)
        throw CliUsageError("--seed '" + text + "' is not a number from 0 to 4294967295");
    return static_cast<unsigned int>(seed);
}

// As the window's setting box: "?" draws a hidden setting, any whole number goes to the machine.
SettingChoice settingOption(const std::optional<std::string>& option)
{
    const std::string text = option.value_or("1");
    if (text == "?")
        return SettingChoice::drawn();
    const auto setting = parseWholeNumber(text);
    if (!setting)
        throw CliUsageError("--setting '" + text + "' is neither ? nor a whole number");
    return SettingChoice::chosen(*setting);
}

} // namespace

int runCommand(const RunOptions& options, std::ostream& out)
{
    if (!options.games)
        throw CliUsageError("--games is required");
    if (!options.out || options.out->empty())
        throw CliUsageError("--out is required");
    const std::string& outPath = *options.out;
    const std::int32_t games = wholeNumberOption("--games", options.games, 0, 1);
    const std::int32_t runs = wholeNumberOption("--runs", options.runs, 1, 1);
    const SettingChoice setting = settingOption(options.setting);
    const std::optional<unsigned int> seed = options.seed ? std::optional(seedOption(*options.seed)) : std::nullopt;

    Slot slot;
    if (seed)
        SeedRandom(*seed);
    // Each run is played in blocks and written as it goes, so memory stays the same at any
    // --games. A run ends right after its last normal game, so its game count is --games.
    constexpr std::size_t kBlockRecords = std::size_t{1} << 16;
    std::vector<PlayRecord> block(kBlockRecords);
    for (std::int32_t run = 1; run <= runs; ++run) {
        const int runSetting = chooseSetting(slot, setting);
        slot.Reset();
        const std::string path = runs == 1 ? outPath : batchFileName(outPath, runSetting, games, run);
        SimFileWriter writer(path, runSetting, games);
        while (slot.totalGames < games) {
            const std::size_t played = playRecords(slot, GlobalRandom(), games, block);
            writer.write({block.data(), played});
        }
        writer.finish();
        out << path << '\n';
    }
    return kCliOk;
}
