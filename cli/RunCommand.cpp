// dizaruvad-cli run: plays runs into .sim files, reproducibly from a seed.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/CliErrors.h"
#include "cli/Commands.h"
#include "cli/OptionValues.h"
#include "model/Random.h"
#include "model/Slot.h"
#include "record/BatchFileName.h"
#include "record/SimFile.h"
#include "record/SimulationRun.h"

namespace {

// "?" draws a hidden setting, as the window's setting box does.
SettingChoice settingChoiceOf(const std::optional<std::string>& option)
{
    const int setting = settingValue("--setting", option.value_or("1"));
    return setting == 0 ? SettingChoice::drawn() : SettingChoice::chosen(setting);
}

} // namespace

int runCommand(const RunOptions& options, std::ostream& out)
{
    if (!options.games)
        throw CliUsageError("--games is required");
    if (!options.out || options.out->empty())
        throw CliUsageError("--out is required");
    const std::string& outPath = *options.out;
    const auto games = static_cast<std::int32_t>(wholeNumberValue("--games", *options.games, 1, INT32_MAX));
    const auto runs =
        static_cast<std::int32_t>(options.runs ? wholeNumberValue("--runs", *options.runs, 1, INT32_MAX) : 1);
    const SettingChoice setting = settingChoiceOf(options.setting);
    const std::optional<unsigned> seed =
        options.seed ? std::optional(seedValue("--seed", *options.seed)) : std::nullopt;
    // "-" writes the one .sim to standard output, for a pipe; its bytes mean nothing on a screen.
    const bool toStandardOutput = outPath == "-";
    if (toStandardOutput && runs > 1)
        throw CliUsageError("--out - writes one run; --runs " + std::to_string(runs)
                            + " needs a file name to number the files after");
    if (toStandardOutput && options.standardOutputIsTerminal)
        throw CliUsageError("--out - would write a .sim file's bytes to the terminal; redirect it or name a file");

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
        SimFileWriter writer =
            toStandardOutput ? SimFileWriter(out, runSetting, games) : SimFileWriter(path, runSetting, games);
        while (slot.totalGames < games) {
            std::size_t played = 0;
            try {
                played = playRecords(slot, GlobalRandom(), games, block);
            } catch (const MedalCounterOverflow& error) {
                // The unfinished writer leaves no file behind; standard output has what was written.
                throw CliUsageError(std::string(error.what())
                                    + (toStandardOutput ? "; the .sim on standard output is cut short"
                                                        : "; '" + path + "' not written"));
            }
            writer.write({block.data(), played});
        }
        writer.finish();
        if (!toStandardOutput)
            out << path << '\n';
    }
    return kCliOk;
}
