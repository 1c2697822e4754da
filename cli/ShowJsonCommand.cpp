// dizaruvad-cli show --json: the report of a .sim file as JSON.
#include <array>
#include <ostream>
#include <span>

#include "cli/CliErrors.h"
#include "cli/Commands.h"
#include "cli/FileTally.h"
#include "cli/JsonText.h"
#include "record/SimFile.h"
#include "report/RunTally.h"

namespace {

// Names for the small-win JSON entries, taken by the same index as normalResultHistory and as the
// rows of smallWinRows().
constexpr const char* kSmallWinNames[kSmallWinCount] = {"cherry2", "cherry4", "yama", "sansyaku", "replay"};

} // namespace

// Reads the file block by block, counting the small wins in the same pass that feeds the tally,
// then prints one JSON object with the file header, the summary, the small wins and the bonus
// list.
int showJsonCommand(const std::string& file, std::ostream& out)
{
    // Read block by block, as show reads: nothing is kept but the counts and the bonus rows.
    const std::unique_ptr<SimFileReader> opened = openSimFile(file);
    SimFileReader& reader = *opened;
    RunTally tally;
    std::array<std::int64_t, kSmallWinCount> smallWinCounts{};
    std::int32_t lastMedals = 0;
    // next() returns an empty span at the end of the file, which ends the loop.
    for (std::span<const PlayRecord> records; !(records = reader.next()).empty();) {
        tally.add(records);
        // Only non-bonus records whose normalResultHistory is 0 up to kSmallWinCount - 1 count;
        // any other value is passed over.
        for (const PlayRecord& record : records)
            if (!record.isBonusGame() && record.normalResultHistory >= 0
                && record.normalResultHistory < static_cast<std::int32_t>(kSmallWinCount))
                ++smallWinCounts[static_cast<std::size_t>(record.normalResultHistory)];
        // The last record of each block overwrites this, so after the loop it holds the final
        // record's medalHistory; a file with no records leaves it at 0.
        lastMedals = records.back().medalHistory;
    }
    // Called after every block has been read, so the file is checked before anything is printed.
    reader.checkShowable();
    // Held as a double so the count/games divisions below are floating-point.
    const double games = tally.gameCount();

    Json smallWins = Json::array();
    const auto rows = tally.smallWinRows();
    // The caption comes from the tally's row and the count from this file's own counting, matched
    // by index.
    for (std::size_t i = 0; i < kSmallWinCount; ++i) {
        smallWins.push_back({{"name", kSmallWinNames[i]},
                             {"caption", rows[i].caption},
                             {"count", smallWinCounts[i]},
                             {"rate", double(smallWinCounts[i]) / games}});
    }
    Json bonuses = Json::array();
    for (const BonusRow& row : tally.bonusRows()) {
        bonuses.push_back({{"game", row.game},
                           {"games_since_bonus", row.gap},
                           {"kind", row.isBig ? "BIG" : "REG"},
                           {"medals", row.gain ? Json(*row.gain) : Json(nullptr)}});
    }
    printJson(out, {
                       {"file", {{"setting", reader.setting()}, {"play_count", reader.playCount()}}},
                       {"summary",
                        {{"games", tally.gameCount()},
                         {"records", tally.recordCount()},
                         {"big", tally.bigCount()},
                         {"reg", tally.regCount()},
                         {"big_probability", double(tally.bigCount()) / games},
                         {"reg_probability", double(tally.regCount()) / games},
                         {"balance", lastMedals},
                         {"balance_yen", tally.yenBalance()},
                         {"text", tally.summaryText()}}},
                       {"small_wins", smallWins},
                       {"bonuses", bonuses},
                   });
    return kCliOk;
}
