// The exact balance distribution against a plain game-by-game walk of the machine's rules for
// short runs, its BIG against the machine itself, its long-run mean against Theory, and the
// Fourier transform against the sum that defines it.
#include "analysis/BalanceDistribution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <numbers>
#include <random>
#include <vector>

#include "analysis/AnalysisErrors.h"
#include "analysis/FourierTransform.h"
#include "analysis/GameDistribution.h"
#include "analysis/ManyRuns.h"
#include "analysis/Theory.h"
#include "model/MachineNumbers.h"
#include "model/Slot.h"

namespace {

using namespace machine;

double chance(int weight)
{
    return static_cast<double>(weight) / kLotteryValues;
}

// The net medals of the rest of a BIG from small-win game k on, with j JAC-ins accepted before
// it, by recursion over every draw of every game. Key: net medals.
using Masses = std::map<int, double>;

const Masses& bigRest(int k, int j)
{
    static std::map<std::pair<int, int>, Masses> memo;
    const auto key = std::make_pair(k, j);
    if (const auto found = memo.find(key); found != memo.end())
        return found->second;
    Masses rest;
    auto then = [&](double probability, int net, int nextJ, bool ends) {
        if (ends) {
            rest[net] += probability;
            return;
        }
        for (const auto& [value, p] : bigRest(k + 1, nextJ))
            rest[net + value] += probability * p;
    };
    const bool last = k == 30;
    then(chance(40) / 2, 2 - 3, j, last);
    then(chance(40) / 2, 4 - 3, j, last);
    then(chance(64), 10 - 3, j, last);
    then(chance(54432), 15 - 3, j, last);
    if (k > 20 || j < 2)
        then(chance(11000), 15 - 3 + 8 * 14, j + 1, last || j + 1 == 3); // a JAC set of 8 games at 14
    else
        then(chance(11000), -3, j, last); // dodged
    return memo[key] = rest;
}

// P(balance = b) after each number of normal games from 1 to `games`, walked game by game: for
// each game, whether the one before it was a replay decides its bet, and a bonus it wins is
// played out. Returns one map per game count (empty but for the counts `kept` names, when given).
std::vector<Masses> walkGames(int setting, int games, bool firstGameFree, const std::vector<int>& kept = {})
{
    const double pBig = chance(kBonusWeights[static_cast<std::size_t>(setting - 1)][0]);
    const double pReg = chance(kBonusWeights[static_cast<std::size_t>(setting - 1)][1]);
    const double none = 1 - pBig - pReg;
    // (probability, payout, wins a replay) of each normal result but the BIG.
    const std::vector<std::tuple<double, int, bool>> results = {
        {none * chance(1024) / 2, 2, false}, {none * chance(1024) / 2, 4, false},
        {none * chance(768), 6, false},      {none * chance(5860), 10, false},
        {none * chance(8980), 0, true},      {none * chance(65536 - 1024 - 768 - 5860 - 8980), 0, false},
        {pReg, 15 + 8 * 14, false},
    };
    const Masses& bigMasses = bigRest(1, 0);
    const std::vector<std::pair<int, double>> big(bigMasses.begin(), bigMasses.end());

    // Index: balance + offset, for each of "the last game was no replay" and "was a replay".
    const int offset = 100 * games + 3;
    const std::size_t size = static_cast<std::size_t>(offset + 720 * games + 1);
    std::array<std::vector<double>, 2> now = {std::vector<double>(size), std::vector<double>(size)};
    now[firstGameFree ? 1 : 0][static_cast<std::size_t>(offset)] = 1;
    std::vector<Masses> after;
    for (int game = 1; game <= games; ++game) {
        std::array<std::vector<double>, 2> next = {std::vector<double>(size), std::vector<double>(size)};
        for (int replayBefore = 0; replayBefore < 2; ++replayBefore) {
            const int bet = replayBefore ? 0 : 3;
            for (std::size_t at = 0; at < size; ++at) {
                const double mass = now[static_cast<std::size_t>(replayBefore)][at];
                if (mass == 0)
                    continue;
                for (const auto& [probability, payout, replay] : results)
                    next[replay ? 1 : 0][at - bet + payout] += mass * probability;
                for (const auto& [net, probability] : big)
                    next[0][static_cast<std::size_t>(static_cast<int>(at) - bet + 15 + net)] +=
                        mass * pBig * probability;
            }
        }
        now = std::move(next);
        Masses balances;
        if (!kept.empty() && std::find(kept.begin(), kept.end(), game) == kept.end()) {
            after.emplace_back();
            continue;
        }
        for (std::size_t at = 0; at < size; ++at)
            if (now[0][at] + now[1][at] > 0)
                balances[static_cast<int>(at) - offset] = now[0][at] + now[1][at];
        after.push_back(std::move(balances));
    }
    return after;
}

void expectMatchesWalk(const BalanceDistribution& d, const Masses& walk, const std::string& what)
{
    double total = 0, mean = 0, profit = 0;
    for (const auto& [balance, p] : walk) {
        total += p;
        mean += balance * p;
        profit += balance > 0 ? p : 0;
    }
    EXPECT_NEAR(total, 1, 1e-12) << what;
    EXPECT_LE(std::abs(d.mean - mean), 1e-10 * std::max(1.0, std::abs(mean))) << what;
    EXPECT_NEAR(d.probabilityOfProfit, profit, 1e-12) << what;
    double largestError = 0;
    for (std::int64_t b = std::min<std::int64_t>(d.first, walk.begin()->first);
         b <= std::max<std::int64_t>(d.last(), walk.rbegin()->first); ++b) {
        const auto found = walk.find(static_cast<int>(b));
        largestError = std::max(largestError, std::abs(d.probability(b) - (found == walk.end() ? 0 : found->second)));
    }
    EXPECT_LE(largestError, 1e-13) << what;
    // The walk's percentiles, by the same rule and the same allowance for rounding.
    for (std::size_t i = 0; i < kSummaryPercentiles.size(); ++i) {
        double cumulative = 0;
        for (const auto& [balance, p] : walk) {
            cumulative += p;
            if (cumulative >= kSummaryPercentiles[i] / 100.0 - 1e-12) {
                EXPECT_EQ(d.percentiles[i], balance) << what << ", percentile " << kSummaryPercentiles[i];
                break;
            }
        }
    }
}

TEST(BalanceDistributionTest, ShortRunsEqualAGameByGameWalkOfTheRules)
{
    for (int setting = 1; setting <= 6; ++setting) {
        for (bool firstGameFree : {false, true}) {
            const std::vector<Masses> walk = walkGames(setting, 10, firstGameFree);
            for (int games = 1; games <= 10; ++games)
                expectMatchesWalk(balanceDistribution(setting, games, firstGameFree),
                                  walk[static_cast<std::size_t>(games - 1)],
                                  "setting " + std::to_string(setting) + ", " + std::to_string(games) + " games"
                                      + (firstGameFree ? " after a replay" : ""));
        }
    }
}

TEST(BalanceDistributionTest, FortyGamesEqualTheWalk)
{
    for (const auto& [setting, firstGameFree] : {std::pair{1, false}, std::pair{6, true}}) {
        const std::vector<Masses> walk = walkGames(setting, 40, firstGameFree, {25, 40});
        for (int games : {25, 40})
            expectMatchesWalk(balanceDistribution(setting, games, firstGameFree),
                              walk[static_cast<std::size_t>(games - 1)],
                              "setting " + std::to_string(setting) + ", " + std::to_string(games) + " games");
    }
}

// The BIG's distribution against BIGs the machine plays: the largest gap between the two
// cumulative distributions stays within the Kolmogorov–Smirnov bound at 0.1 %.
TEST(BalanceDistributionTest, BigNetMedalsMatchBigsTheMachinePlays)
{
    const IntegerDistribution exact = bigNetMedals();
    EXPECT_NEAR(exact.total(), 1, 1e-14);
    EXPECT_NEAR(exact.firstMoment(), machineTheory().big.netMedals, 1e-9);

    Slot slot{Slot::Unseeded{}};
    slot.SetSetting(1);
    RandomEngine random = RandomEngine::seeded(20261213);
    constexpr int kBigs = 200'000;
    std::map<std::int64_t, int> seen;
    for (int i = 0; i < kBigs; ++i) {
        slot.bonusKind = BigBonus;
        slot.medals = 0;
        do
            slot.Play(random);
        while (!slot.bonusOver);
        ++seen[slot.medals];
        slot.Play(random); // the normal game that follows clears the bonus
    }
    double gap = 0, exactBelow = 0, seenBelow = 0;
    for (std::int64_t net = exact.first; net <= exact.last(); ++net) {
        exactBelow += exact.probabilities[static_cast<std::size_t>(net - exact.first)];
        const auto found = seen.find(net);
        seenBelow += found == seen.end() ? 0 : found->second / double(kBigs);
        gap = std::max(gap, std::abs(exactBelow - seenBelow));
    }
    EXPECT_LE(gap, 1.95 / std::sqrt(double(kBigs)));
    EXPECT_GE(seen.begin()->first, exact.first);
    EXPECT_LE(seen.rbegin()->first, exact.last());
}

// The mean is N games' change less the replay's waiver the run's last game leaves unused, and
// the probabilities keep it at a million games: the transform's rounding stays small, and they sum
// to 1 but for the last bits.
TEST(BalanceDistributionTest, LongRunsKeepTheirMeanAndTotal)
{
    for (const auto& [setting, games] : {std::pair{1, std::int64_t{8000}}, std::pair{6, std::int64_t{1'000'000}}}) {
        const BalanceDistribution d = balanceDistribution(setting, games);
        const SettingTheory theory = settingTheory(setting);
        const double expected =
            static_cast<double>(games) * theory.medalsPer1000Games / 1000 - kBet * theory.smallWins.replay;
        EXPECT_LE(std::abs(d.mean - expected), 1e-9 * std::abs(expected));
        long double total = 0, mean = 0;
        for (std::size_t i = 0; i < d.probabilities.size(); ++i) {
            total += d.probabilities[i];
            mean += d.probabilities[i] * static_cast<long double>(d.first + static_cast<std::int64_t>(i));
        }
        EXPECT_NEAR(static_cast<double>(total), 1, 1e-15);
        EXPECT_LE(std::abs(static_cast<double>(mean) - expected), 1e-9 * std::abs(expected)) << games;
        EXPECT_LE(d.probabilityOfProfit, 1) << games;
        EXPECT_LT(d.percentiles.front(), d.mean);
        EXPECT_GT(d.percentiles.back(), d.mean);
    }
}

// The lower end of the kept range comes from the tail bound as the upper one does, not from the
// lowest balance the tables allow: a run below −3N needs a BIG that loses medals, which takes
// almost every one of its games missing, far rarer than anything kept.
TEST(BalanceDistributionTest, KeepsOnlyTheBalancesThatMatter)
{
    for (const int setting : {1, 6}) {
        for (const std::int64_t games : {1, 2, 40, 300, 5000}) {
            const BalanceDistribution d = balanceDistribution(setting, games);
            EXPECT_GE(d.first, -kBet * games - 10) << setting << ", " << games;
            EXPECT_LT(d.probabilities.front(), 1e-15) << setting << ", " << games;
        }
    }
}

TEST(BalanceDistributionTest, MixtureIsTheWeightedSum)
{
    const auto all = settingBalanceDistributions(30);
    const SettingWeights weights = {0.5, 0, 0, 0, 0.25, 0.25};
    const BalanceDistribution mixed = mixBalanceDistributions(all, weights);
    double largestError = 0;
    for (std::int64_t b = mixed.first; b <= mixed.last(); ++b) {
        double expected = 0;
        for (std::size_t s = 0; s < 6; ++s)
            expected += weights[s] * all[s].probability(b);
        largestError = std::max(largestError, std::abs(mixed.probability(b) - expected));
    }
    EXPECT_LE(largestError, 1e-16);
    const MixtureOutlook outlook = mixtureOutlook(all, weights);
    EXPECT_NEAR(mixed.mean, 0.5 * all[0].mean + 0.25 * all[4].mean + 0.25 * all[5].mean, 1e-12);
    EXPECT_NEAR(outlook.mean, mixed.mean, 1e-12);
    EXPECT_NEAR(outlook.probabilityOfProfit, mixed.probabilityOfProfit, 1e-12);
    const Masses walkOne = walkGames(1, 30, false, {30}).back();
    const Masses walkFive = walkGames(5, 30, false, {30}).back();
    const Masses walkSix = walkGames(6, 30, false, {30}).back();
    double variance = 0;
    for (const auto& [walk, weight] : {std::pair{&walkOne, 0.5}, std::pair{&walkFive, 0.25}, std::pair{&walkSix, 0.25}})
        for (const auto& [balance, p] : *walk)
            variance += weight * p * (balance - mixed.mean) * (balance - mixed.mean);
    EXPECT_NEAR(mixed.sd, std::sqrt(variance), 1e-9 * mixed.sd);
    EXPECT_THROW(mixBalanceDistributions(all, SettingWeights{}), AnalysisInputError);
}

TEST(BalanceDistributionTest, RefusesWhatItCannotWorkOut)
{
    for (const auto& [setting, games] : {std::pair{0, std::int64_t{10}}, std::pair{7, std::int64_t{10}},
                                         std::pair{1, std::int64_t{0}}, std::pair{1, kMaxDistributionGames + 1}})
        EXPECT_THROW(balanceDistribution(setting, games), AnalysisInputError) << setting << ", " << games;
}

TEST(FourierTransformTest, ForwardIsTheDefiningSumAndInverseUndoesIt)
{
    std::mt19937_64 generator(7);
    std::uniform_real_distribution<double> uniform(-1, 1);
    for (std::size_t length : {1, 2, 4, 8, 64, 1024}) {
        const FourierTransform fourier(length);
        std::vector<std::complex<double>> values(length);
        for (auto& value : values)
            value = {uniform(generator), uniform(generator)};
        std::vector<std::complex<double>> transform = values;
        fourier.forward(transform);
        double largestError = 0;
        for (std::size_t position = 0; position < length; ++position) {
            const std::size_t k = fourier.frequency(position);
            std::complex<double> sum = 0;
            for (std::size_t n = 0; n < length; ++n)
                sum += values[n] * std::polar(1.0, -2 * std::numbers::pi * double(k * n % length) / double(length));
            largestError = std::max(largestError, std::abs(transform[position] - sum));
            EXPECT_LE(
                std::abs(fourier.rootOfUnity(k) - std::polar(1.0, -2 * std::numbers::pi * double(k) / double(length))),
                1e-15);
        }
        EXPECT_LE(largestError, 1e-12) << length;
        fourier.inverse(transform);
        for (std::size_t n = 0; n < length; ++n)
            EXPECT_LE(std::abs(transform[n] - values[n]), 1e-14) << length;
    }
}

} // namespace

namespace {

// Many simulated runs agree with the exact distribution within 4 standard errors: the mean, the
// share of runs ahead, and at each percentile the exact probability of the simulated value
// (binomial error).
void expectSimulationAgrees(const BalanceDistribution& exact, int setting, std::int32_t games)
{
    ManyRunsRequest request;
    request.games = games;
    request.runs = 100'000;
    request.setting = setting;
    request.seed = 4;
    ManyRunsJob job(request);
    job.run();
    const StatsSummary summary = job.result().summary;
    const double runs = static_cast<double>(summary.runs);
    const std::string what = "setting " + std::to_string(setting) + ", " + std::to_string(games) + " games";

    EXPECT_LE(std::abs(summary.balance.mean - exact.mean), 4 * exact.sd / std::sqrt(runs)) << what;
    const double p = exact.probabilityOfProfit;
    EXPECT_LE(std::abs(summary.probabilityOfProfit - p), 4 * std::sqrt(p * (1 - p) / runs)) << what;
    for (std::size_t i = 0; i < kSummaryPercentiles.size(); ++i) {
        const double q = kSummaryPercentiles[i] / 100.0;
        const double allowed = 4 * std::sqrt(q * (1 - q) / runs);
        const std::int64_t simulated = summary.balance.percentiles[i];
        double atOrBelow = 0;
        for (std::int64_t b = exact.first; b <= simulated; ++b)
            atOrBelow += exact.probability(b);
        const double below = atOrBelow - exact.probability(simulated);
        EXPECT_GE(atOrBelow, q - allowed) << what << ", percentile " << kSummaryPercentiles[i];
        EXPECT_LE(below, q + allowed) << what << ", percentile " << kSummaryPercentiles[i];
    }
}

TEST(BalanceDistributionTest, SimulatedRunsAgreeWithTheExactDistribution)
{
    expectSimulationAgrees(balanceDistribution(4, 100), 4, 100);
    expectSimulationAgrees(balanceDistribution(6, 1000), 6, 1000);
    // A drawn setting is the equal mixture of the six.
    SettingWeights equal;
    equal.fill(1.0 / 6);
    expectSimulationAgrees(mixBalanceDistributions(settingBalanceDistributions(300), equal), kDrawnSetting, 300);
}

// The figures a player who plays a bonus won on the last game out gets at setting 4.
TEST(BalanceDistributionTest, ShortRunsAtSettingFourPlayTheLastBonusOut)
{
    EXPECT_NEAR(balanceDistribution(4, 1).mean, 0.1035, 5e-5);
    EXPECT_NEAR(balanceDistribution(4, 100).mean, 50.848, 5e-4);
}

} // namespace
