// dizaruvad-cli theory: the machine's exact long-run figures.
#include <ostream>

#include "analysis/Theory.h"
#include "cli/CliErrors.h"
#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "cli/TextTable.h"

namespace {

// Gives the same per-setting figures as the text table, as raw probabilities rather than 1/x odds,
// plus the BIG and REG summaries.
Json theoryJson(const MachineTheory& theory)
{
    Json settings = Json::array();
    for (const SettingTheory& s : theory.settings) {
        settings.push_back({
            {"setting", s.setting},
            {"big_probability", s.bigProbability},
            {"reg_probability", s.regProbability},
            {"small_wins",
             {{"cherry2", s.smallWins.cherry2},
              {"cherry4", s.smallWins.cherry4},
              {"yama", s.smallWins.yama},
              {"sansyaku", s.smallWins.sansyaku},
              {"replay", s.smallWins.replay}}},
            {"balance_per_1000_games", s.medalsPer1000Games},
            {"balance_per_1000_games_yen", s.yenPer1000Games},
            {"payout_rate", s.payoutRate},
        });
    }
    return {
        {"settings", settings},
        {"big",
         {{"games", theory.big.games},
          {"small_win_games", theory.big.smallWinGames},
          {"net_medals", theory.big.netMedals}}},
        {"reg", {{"games", theory.reg.games}, {"net_medals", theory.reg.netMedals}}},
    };
}

void printTheoryText(std::ostream& out, const MachineTheory& theory)
{
    TextTable table;
    // The header's twelve columns must match the twelve cells each setting row adds below, or
    // print leaves them misaligned.
    table.addRow({"Setting", "BIG", "REG", "Bonus", "Cherry2", "Cherry4", "Yama", "Sansyaku", "Replay", "Medals/1000G",
                  "Yen/1000G", "Payout"});
    for (const SettingTheory& s : theory.settings) {
        // The Bonus column is the BIG and REG probabilities summed, then shown as odds like the
        // others.
        table.addRow({std::to_string(s.setting), oddsText(s.bigProbability), oddsText(s.regProbability),
                      oddsText(s.bigProbability + s.regProbability), oddsText(s.smallWins.cherry2),
                      oddsText(s.smallWins.cherry4), oddsText(s.smallWins.yama), oddsText(s.smallWins.sansyaku),
                      oddsText(s.smallWins.replay), fixedText(s.medalsPer1000Games, 2, true),
                      fixedText(s.yenPer1000Games, 0, true), percentText(s.payoutRate)});
    }
    table.print(out);
    out << "\nOdds per normal game; medals and yen are the expected change of the balance per 1000 normal games,"
           "\nbonuses included; payout = total payout / total bet.\n\n";
    // BIG's length is a mean over its random JAC-ins, hence two decimals; REG's figures are
    // printed without decimals.
    out << "BIG: " << fixedText(theory.big.games, 2) << " games on average (" << fixedText(theory.big.smallWinGames, 2)
        << " small-win games), net " << fixedText(theory.big.netMedals, 2, true) << " medals\n";
    out << "REG: " << fixedText(theory.reg.games, 0) << " games, net " << fixedText(theory.reg.netMedals, 0, true)
        << " medals\n";
}

} // namespace

int theoryCommand(const TheoryOptions& options, std::ostream& out)
{
    // The theory is worked out once and then printed either as JSON or as text; the command always
    // returns kCliOk.
    const MachineTheory theory = machineTheory();
    if (options.json)
        printJson(out, theoryJson(theory));
    else
        printTheoryText(out, theory);
    return kCliOk;
}
