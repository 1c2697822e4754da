#include "analysis/Theory.h"

#include <cstddef>
#include <string>

#include "analysis/AnalysisErrors.h"
#include "model/MachineNumbers.h"
#include "model/Slot.h"

namespace {

using namespace machine;

using machine::kYenPerMedal;

static_assert(kNormalPayout[NormalBig] == kBonusWinPayout && kNormalPayout[NormalReg] == kBonusWinPayout);

// The BIG as a Markov chain over (small-win game k, JAC-ins accepted j): reach[k][j] is the
// probability that small-win game k is played with j JAC-ins already accepted. Each small-win
// game moves the chain to (k + 1, j) or (k + 1, j + 1), or ends the BIG.
BigTheory solveBig()
{
    const double pJacIn = lotteryChance(kBigGameWeights[kBigJacIn]);
    // Expected medals of a small-win game whose draw is not a JAC-in, after the bet: the cherry
    // pays one of its two payouts on a fair coin.
    const double cherryPayout = (kBigGamePayout[0] + kBigGamePayout[1]) / 2.0;
    const double otherPayout =
        (kBigGameWeights[kBigCherry] * cherryPayout + kBigGameWeights[kBigSansyaku] * kBigGamePayout[2]
         + kBigGameWeights[kBigMascot] * kBigGamePayout[3])
        / kLotteryValues;
    // An accepted JAC-in pays like the Mascot and is followed by a set of JAC games.
    const double acceptedPayout = kBonusWinPayout + kJacGamesPerSet * kJacGamePayout;

    double reach[kMaxBigSmallWinGames + 2][kMaxJacIns] = {};
    reach[1][0] = 1;
    BigTheory big;
    for (int k = 1; k <= kMaxBigSmallWinGames; ++k) {
        for (int j = 0; j < kMaxJacIns; ++j) {
            const double mass = reach[k][j];
            if (mass == 0)
                continue;
            big.smallWinGames += mass;
            big.netMedals += mass * (otherPayout - kBet);
            const bool last = k == kMaxBigSmallWinGames;
            if (!last)
                reach[k + 1][j] += mass * (1 - pJacIn);
            const bool accepted = k > kLastDodgeGame || j < kMaxJacIns - 1;
            if (accepted) {
                big.jacIns += mass * pJacIn;
                big.netMedals += mass * pJacIn * acceptedPayout;
                if (!last && j + 1 < kMaxJacIns)
                    reach[k + 1][j + 1] += mass * pJacIn;
            } else if (!last) {
                reach[k + 1][j] += mass * pJacIn; // dodged: no medals, the chain goes on
            }
        }
    }
    big.games = big.smallWinGames + kJacGamesPerSet * big.jacIns;
    return big;
}

RegTheory solveReg()
{
    return {kRegGames, kRegGames * kJacGamePayout};
}

SettingTheory solveSetting(int setting, const BigTheory& big, const RegTheory& reg)
{
    SettingTheory theory;
    theory.setting = setting;
    const auto& bonus = kBonusWeights[static_cast<std::size_t>(setting - 1)];
    theory.bigProbability = lotteryChance(bonus[0]);
    theory.regProbability = lotteryChance(bonus[1]);
    // The small-win lottery is drawn only when the bonus lottery gave nothing.
    const double noBonus = 1 - theory.bigProbability - theory.regProbability;
    SmallWinProbabilities& wins = theory.smallWins;
    wins.cherry2 = noBonus * lotteryChance(kKoyakuWeights[kCherry]) / 2;
    wins.cherry4 = wins.cherry2;
    wins.yama = noBonus * lotteryChance(kKoyakuWeights[kYama]);
    wins.sansyaku = noBonus * lotteryChance(kKoyakuWeights[kSansyaku]);
    wins.replay = noBonus * lotteryChance(kKoyakuWeights[kReplay]);

    // Normal games are independent draws, and bonus games leave the last normal result alone, so a
    // normal game follows a replay with the replay's probability: that share goes without a bet.
    const double normalBet = kBet * (1 - wins.replay);
    const double normalWins = kNormalPayout[NormalCherry2] * wins.cherry2 + kNormalPayout[NormalCherry4] * wins.cherry4
                              + kNormalPayout[NormalYama] * wins.yama + kNormalPayout[NormalSansyaku] * wins.sansyaku
                              + kBonusWinPayout * (theory.bigProbability + theory.regProbability);
    const double bonusNet = theory.bigProbability * big.netMedals + theory.regProbability * reg.netMedals;
    const double change = normalWins - normalBet + bonusNet;

    theory.medalsPer1000Games = 1000 * change;
    theory.yenPer1000Games = kYenPerMedal * theory.medalsPer1000Games;
    theory.betPerGame = normalBet + theory.bigProbability * kBet * big.smallWinGames;
    theory.payoutPerGame = theory.betPerGame + change;
    theory.payoutRate = theory.payoutPerGame / theory.betPerGame;
    return theory;
}

} // namespace

MachineTheory machineTheory()
{
    MachineTheory theory;
    theory.big = solveBig();
    theory.reg = solveReg();
    for (int setting = 1; setting <= kSettingCount; ++setting)
        theory.settings[static_cast<std::size_t>(setting - 1)] = solveSetting(setting, theory.big, theory.reg);
    return theory;
}

SettingTheory settingTheory(int setting)
{
    if (setting < 1 || setting > kSettingCount)
        throw AnalysisInputError("setting " + std::to_string(setting) + " is not 1 to 6");
    return solveSetting(setting, solveBig(), solveReg());
}
