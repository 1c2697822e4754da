#include "analysis/GameDistribution.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "analysis/AnalysisErrors.h"
#include "model/MachineNumbers.h"
#include "model/Slot.h"

namespace {

using namespace machine;

// Net medals of a BIG range over [kBigLowest, kBigHighest]: every small-win game pays nothing, or
// three take a JAC-in and the others a Mascot.
constexpr int kAcceptedJacInNet = kBonusWinPayout + kJacGamesPerSet * kJacGamePayout - kBet;
constexpr int kBigLowest = -kBet * kMaxBigSmallWinGames;
constexpr int kBigHighest =
    kMaxJacIns * kAcceptedJacInNet + (kMaxBigSmallWinGames - kMaxJacIns) * (kBigGamePayout[3] - kBet);
constexpr std::size_t kBigValues = kBigHighest - kBigLowest + 1;

using BigNet = std::array<double, kBigValues>; // index: net medals − kBigLowest

void addShifted(BigNet& to, const BigNet& from, double probability, int net)
{
    if (probability == 0)
        return;
    for (std::size_t i = 0; i < kBigValues; ++i) {
        if (from[i] == 0)
            continue;
        to[static_cast<std::size_t>(static_cast<int>(i) + net)] += probability * from[i];
    }
}

} // namespace

double IntegerDistribution::total() const
{
    double sum = 0;
    for (double p : probabilities)
        sum += p;
    return sum;
}

double IntegerDistribution::firstMoment() const
{
    double sum = 0;
    for (std::size_t i = 0; i < probabilities.size(); ++i)
        sum += static_cast<double>(first + static_cast<std::int64_t>(i)) * probabilities[i];
    return sum;
}

double IntegerDistribution::secondMoment() const
{
    double sum = 0;
    for (std::size_t i = 0; i < probabilities.size(); ++i) {
        const double value = static_cast<double>(first + static_cast<std::int64_t>(i));
        sum += value * value * probabilities[i];
    }
    return sum;
}

IntegerDistribution bigNetMedals()
{
    const double pJacIn = lotteryChance(kBigGameWeights[kBigJacIn]);
    // The other draws of a small-win game, each with its net medals; a cherry pays 2 or 4 on a
    // fair coin.
    const std::array<std::pair<double, int>, 4> others = {{
        {lotteryChance(kBigGameWeights[kBigCherry]) / 2, kBigGamePayout[0] - kBet},
        {lotteryChance(kBigGameWeights[kBigCherry]) / 2, kBigGamePayout[1] - kBet},
        {lotteryChance(kBigGameWeights[kBigSansyaku]), kBigGamePayout[2] - kBet},
        {lotteryChance(kBigGameWeights[kBigMascot]), kBigGamePayout[3] - kBet},
    }};

    // reach[j]: the distribution of the net so far over the BIGs that play small-win game k with
    // j JAC-ins accepted before it.
    std::array<BigNet, kMaxJacIns> reach{};
    reach[0][static_cast<std::size_t>(-kBigLowest)] = 1;
    BigNet ended{};
    for (int k = 1; k <= kMaxBigSmallWinGames; ++k) {
        const bool last = k == kMaxBigSmallWinGames;
        std::array<BigNet, kMaxJacIns> next{};
        for (int j = 0; j < kMaxJacIns; ++j) {
            const BigNet& here = reach[static_cast<std::size_t>(j)];
            BigNet& goOn = last ? ended : next[static_cast<std::size_t>(j)];
            for (const auto& [probability, net] : others)
                addShifted(goOn, here, probability, net);
            const bool accepted = k > kLastDodgeGame || j < kMaxJacIns - 1;
            if (accepted) {
                // The JAC set follows; the BIG ends after it on its last small-win game or its
                // last JAC-in.
                const bool ends = last || j + 1 == kMaxJacIns;
                addShifted(ends ? ended : next[static_cast<std::size_t>(j + 1)], here, pJacIn, kAcceptedJacInNet);
            } else {
                addShifted(goOn, here, pJacIn, -kBet); // dodged: the bet is lost, the BIG goes on
            }
        }
        reach = next;
    }

    IntegerDistribution big;
    big.first = kBigLowest;
    big.probabilities.assign(ended.begin(), ended.end());
    while (!big.probabilities.empty() && big.probabilities.back() == 0)
        big.probabilities.pop_back();
    return big;
}

NormalGameDistribution normalGameDistribution(int setting)
{
    if (setting < 1 || setting > kSettingCount)
        throw AnalysisInputError("setting " + std::to_string(setting) + " is not 1 to 6");
    const auto& bonus = kBonusWeights[static_cast<std::size_t>(setting - 1)];
    const double pBig = lotteryChance(bonus[0]);
    const double pReg = lotteryChance(bonus[1]);
    // The small-win lottery is drawn only when the bonus lottery gave nothing.
    const double noBonus = 1 - pBig - pReg;
    const IntegerDistribution big = bigNetMedals();
    constexpr int kRegPayout = kBonusWinPayout + kRegGames * kJacGamePayout;

    NormalGameDistribution game;
    game.replay = noBonus * lotteryChance(kKoyakuWeights[kReplay]);
    IntegerDistribution& pays = game.payoutWithoutReplay;
    // A BIG can lose more than the 15 medals its winning game pays.
    pays.first = std::min<std::int64_t>(0, kBonusWinPayout + big.first);
    pays.probabilities.assign(static_cast<std::size_t>(kBonusWinPayout + big.last() - pays.first + 1), 0.0);
    auto add = [&](std::int64_t payout, double probability) {
        pays.probabilities[static_cast<std::size_t>(payout - pays.first)] += probability;
    };
    double smallWins = 0;
    const std::array<std::pair<double, int>, 4> wins = {{
        {noBonus * lotteryChance(kKoyakuWeights[kCherry]) / 2, kNormalPayout[NormalCherry2]},
        {noBonus * lotteryChance(kKoyakuWeights[kCherry]) / 2, kNormalPayout[NormalCherry4]},
        {noBonus * lotteryChance(kKoyakuWeights[kYama]), kNormalPayout[NormalYama]},
        {noBonus * lotteryChance(kKoyakuWeights[kSansyaku]), kNormalPayout[NormalSansyaku]},
    }};
    for (const auto& [probability, payout] : wins) {
        add(payout, probability);
        smallWins += probability;
    }
    add(0, noBonus - smallWins - game.replay); // a miss
    add(kRegPayout, pReg);
    for (std::size_t i = 0; i < big.probabilities.size(); ++i)
        add(kBonusWinPayout + big.first + static_cast<std::int64_t>(i), pBig * big.probabilities[i]);
    return game;
}
