// dizaruvad-cli show --json: the report of a .sim file as JSON.
#include <ostream>

#include "AnalysisCommands.h"
#include "CliErrors.h"
#include "JsonText.h"
#include "RunReport.h"
#include "record/SimFile.h"

namespace {

constexpr const char* kSmallWinNames[kSmallWinCount] = {"cherry2", "cherry4", "yama", "sansyaku", "replay"};

} // namespace

int showJsonCommand(const std::string& file, std::ostream& out)
{
    const SimFileContents contents = readSimFile(file);
    const RunReport report(contents.history);
    const double games = report.gameCount();

    Json smallWins = Json::array();
    const auto rows = report.smallWinRows();
    for (std::size_t i = 0; i < kSmallWinCount; ++i) {
        const std::int64_t count = report.resultCount(static_cast<std::int32_t>(i));
        smallWins.push_back({{"name", kSmallWinNames[i]},
                             {"caption", rows[i].caption},
                             {"count", count},
                             {"rate", double(count) / games}});
    }
    Json bonuses = Json::array();
    for (const BonusRow& row : report.bonusRows()) {
        bonuses.push_back({{"game", row.game},
                           {"games_since_bonus", row.gap},
                           {"kind", row.isBig ? "BIG" : "REG"},
                           {"medals", row.gain ? Json(*row.gain) : Json(nullptr)}});
    }
    printJson(out, {
        {"file", {{"setting", contents.setting}, {"play_count", contents.playCount}}},
        {"summary",
         {{"games", report.gameCount()},
          {"records", report.recordCount()},
          {"big", report.bigCount()},
          {"reg", report.regCount()},
          {"big_probability", double(report.bigCount()) / games},
          {"reg_probability", double(report.regCount()) / games},
          {"balance_medals", report.finalMedals()},
          {"balance_yen", report.yenBalance()},
          {"text", report.summaryText()}}},
        {"small_wins", smallWins},
        {"bonuses", bonuses},
    });
    return kCliOk;
}
