#include "analysis/Theory.h"

#include <string>

#include "analysis/AnalysisErrors.h"

namespace {

// The machine's lottery tables, as the machine builds them. Each lottery value 0 to 65535 is one
// equally likely outcome.
constexpr double kLotteryValues = 65536;
constexpr double kBonusWeights[6][2] = {{152, 100}, {164, 100}, {180, 108}, {204, 108}, {224, 128}, {272, 136}};
constexpr double kCherryWeight = 1024;
constexpr double kYamaWeight = 768;
constexpr double kSansyakuWeight = 5860;
constexpr double kReplayWeight = 8980;
// BIG small-win games: cherry, Sansyaku, Mascot, JAC-in; they cover all 65536 values.
constexpr double kBigCherryWeight = 40;
constexpr double kBigSansyakuWeight = 64;
constexpr double kBigMascotWeight = 54432;
constexpr double kBigJacInWeight = 11000;

constexpr double kBet = 3;
constexpr double kBonusWinPayout = 15;
constexpr double kJacGamePayout = 14;
constexpr int kJacGamesPerSet = 8;
constexpr int kMaxSmallWinGames = 30;
constexpr int kMaxJacIns = 3;
constexpr int kLastDodgeGame = 20;
constexpr double kYenPerMedal = 20;

// The BIG as a Markov chain over (small-win game k, JAC-ins accepted j): reach[k][j] is the
// probability that small-win game k is played with j JAC-ins already accepted. Each small-win
// game moves the chain to (k + 1, j) or (k + 1, j + 1), or ends the BIG.
BigTheory solveBig()
{
    const double pJacIn = kBigJacInWeight / kLotteryValues;
    // Expected medals of a small-win game whose draw is not a JAC-in, after the bet: the cherry
    // pays 2 or 4 on a fair coin.
    const double otherPayout = (kBigCherryWeight * 3 + kBigSansyakuWeight * 10 + kBigMascotWeight * 15) / kLotteryValues;
    // An accepted JAC-in pays like the Mascot and is followed by a set of JAC games.
    const double acceptedPayout = kBonusWinPayout + kJacGamesPerSet * kJacGamePayout;

    double reach[kMaxSmallWinGames + 2][kMaxJacIns] = {};
    reach[1][0] = 1;
    BigTheory big;
    for (int k = 1; k <= kMaxSmallWinGames; ++k) {
        for (int j = 0; j < kMaxJacIns; ++j) {
            const double mass = reach[k][j];
            if (mass == 0)
                continue;
            big.smallWinGames += mass;
            big.netMedals += mass * (otherPayout - kBet);
            const bool last = k == kMaxSmallWinGames;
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
    return {kJacGamesPerSet, kJacGamesPerSet * kJacGamePayout};
}

SettingTheory solveSetting(int setting, const BigTheory& big, const RegTheory& reg)
{
    SettingTheory theory;
    theory.setting = setting;
    theory.bigProbability = kBonusWeights[setting - 1][0] / kLotteryValues;
    theory.regProbability = kBonusWeights[setting - 1][1] / kLotteryValues;
    // The small-win lottery is drawn only when the bonus lottery gave nothing.
    const double noBonus = 1 - theory.bigProbability - theory.regProbability;
    SmallWinProbabilities& wins = theory.smallWins;
    wins.cherry2 = noBonus * kCherryWeight / kLotteryValues / 2;
    wins.cherry4 = wins.cherry2;
    wins.yama = noBonus * kYamaWeight / kLotteryValues;
    wins.sansyaku = noBonus * kSansyakuWeight / kLotteryValues;
    wins.replay = noBonus * kReplayWeight / kLotteryValues;

    // Normal games are independent draws, and bonus games leave the last normal result alone, so a
    // normal game follows a replay with the replay's probability: that share goes without a bet.
    const double normalBet = kBet * (1 - wins.replay);
    const double normalWins = 2 * wins.cherry2 + 4 * wins.cherry4 + 6 * wins.yama + 10 * wins.sansyaku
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
    for (int setting = 1; setting <= 6; ++setting)
        theory.settings[static_cast<std::size_t>(setting - 1)] = solveSetting(setting, theory.big, theory.reg);
    return theory;
}

SettingTheory settingTheory(int setting)
{
    if (setting < 1 || setting > 6)
        throw AnalysisInputError("setting " + std::to_string(setting) + " is not 1 to 6");
    return solveSetting(setting, solveBig(), solveReg());
}
