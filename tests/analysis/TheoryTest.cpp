// The exact figures against values worked out by hand from the machine's tables, and against long
// simulations of the machine: each must lie within 4 standard errors of the simulated mean.
#include "analysis/Theory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/AnalysisErrors.h"
#include "analysis/ManyRuns.h"
#include "model/Slot.h"

namespace {

struct Sample
{
    double sum = 0;
    double squares = 0;
    double count = 0;
    void add(double value)
    {
        sum += value;
        squares += value * value;
        count += 1;
    }
    double mean() const { return sum / count; }
    double standardError() const
    {
        const double variance = (squares - sum * sum / count) / (count - 1);
        return std::sqrt(variance / count);
    }
};

void expectWithinFourStandardErrors(const Sample& sample, double exact, const char* what)
{
    const double se = sample.standardError();
    EXPECT_GT(se, 0) << what;
    EXPECT_LE(std::abs(sample.mean() - exact), 4 * se)
        << what << ": simulated " << sample.mean() << " ± " << se << ", exact " << exact;
}

// Worked out independently of this code, from the lottery weights and payouts alone: a change of
// any weight or payout that the figures use moves at least one of them far past 1e-12.
TEST(TheoryTest, FiguresEqualValuesWorkedOutIndependently)
{
    const auto expectClose = [](double actual, double expected, const std::string& what) {
        EXPECT_LE(std::abs(actual - expected), 1e-12 * std::abs(expected))
            << what << ": " << std::setprecision(17) << actual << ", expected " << expected;
    };
    const MachineTheory theory = machineTheory();
    expectClose(theory.big.games, 47.51771664275982, "BIG games");
    expectClose(theory.big.smallWinGames, 25.438711727381197, "BIG small-win games");
    expectClose(theory.big.netMedals, 591.4111631266682, "BIG net medals");

    const double payoutRates[6] = {1.0062195272156504, 1.0460135044257532, 1.1039233268290956,
                                   1.1812215193079498, 1.257899785739888,  1.4105460189063297};
    const double medalsPer1000[6] = {17.21261394530016, 127.98936055362442, 291.02098327141215,
                                     512.5744764880609, 735.5256222686565,  1193.9619026086423};
    for (int setting = 1; setting <= 6; ++setting) {
        const SettingTheory& figures = theory.settings[static_cast<std::size_t>(setting - 1)];
        const std::string name = "setting " + std::to_string(setting);
        expectClose(figures.payoutRate, payoutRates[setting - 1], name + " payout rate");
        expectClose(figures.medalsPer1000Games, medalsPer1000[setting - 1], name + " medals per 1000 games");
        expectClose(figures.yenPer1000Games, 20 * medalsPer1000[setting - 1], name + " yen per 1000 games");
    }
}

TEST(TheoryTest, BigAndRegAgreeWithSimulatedBonuses)
{
    const MachineTheory theory = machineTheory();
    RandomEngine random = RandomEngine::seeded(12345);
    Slot slot{Slot::Unseeded{}};
    Sample games, smallWinGames, netMedals;
    for (int bonus = 0; bonus < 200000; ++bonus) {
        // Put the machine at a BIG just won, as the winning normal game leaves it.
        slot.bonusKind = BigBonus;
        slot.bonusGames = 0;
        const int before = slot.medals;
        int played = 0;
        do {
            slot.Play(random);
            ++played;
        } while (!slot.bonusOver);
        games.add(played);
        smallWinGames.add(slot.bonusGames);
        netMedals.add(slot.medals - before);
        slot.Play(random); // the first normal game clears the bonus state
        slot.bonusKind = NoBonus;
    }
    expectWithinFourStandardErrors(games, theory.big.games, "BIG games");
    expectWithinFourStandardErrors(smallWinGames, theory.big.smallWinGames, "BIG small-win games");
    expectWithinFourStandardErrors(netMedals, theory.big.netMedals, "BIG net medals");
    EXPECT_GE(theory.big.games, 30);
    EXPECT_LE(theory.big.games, 54);

    // A REG has no chance in it: 8 games of 14 medals.
    slot.bonusKind = RegBonus;
    slot.bonusGames = 0;
    const int before = slot.medals;
    int played = 0;
    do {
        slot.Play(random);
        ++played;
    } while (!slot.bonusOver);
    EXPECT_EQ(played, theory.reg.games);
    EXPECT_EQ(slot.medals - before, theory.reg.netMedals);
}

TEST(TheoryTest, ProbabilitiesPerNormalGameAgreeWithASimulatedRun)
{
    for (const int setting : {1, 6}) {
        const SettingTheory exact = settingTheory(setting);
        RandomEngine random = RandomEngine::seeded(static_cast<unsigned>(setting));
        Slot slot{Slot::Unseeded{}};
        slot.SetSetting(setting);
        constexpr int kGames = 4'000'000;
        std::vector<double> counts(8, 0);
        while (slot.totalGames < kGames) {
            slot.Play(random);
            if (slot.bonusGames == 0)
                counts[static_cast<std::size_t>(slot.normalResult)] += 1;
        }
        const double probabilities[] = {exact.smallWins.cherry2,  exact.smallWins.cherry4, exact.smallWins.yama,
                                        exact.smallWins.sansyaku, exact.smallWins.replay,  exact.bigProbability,
                                        exact.regProbability};
        for (std::size_t result = 0; result < 7; ++result) {
            const double p = probabilities[result];
            const double observed = counts[result] / kGames;
            const double se = std::sqrt(p * (1 - p) / kGames);
            EXPECT_LE(std::abs(observed - p), 4 * se)
                << "setting " << setting << " result " << result << ": observed " << observed << ", exact " << p;
        }
    }
}

TEST(TheoryTest, MedalsAndPayoutRateAgreeWithManyRuns)
{
    const MachineTheory theory = machineTheory();
    for (const int setting : {1, 4, 6}) {
        ManyRunsRequest request;
        // Many short runs: pooled over the runs, the figures are only right when the runs are
        // independent of each other.
        request.games = 8000;
        request.runs = 2500;
        request.setting = setting;
        request.seed = 777;
        ManyRunsJob job(request);
        job.run();
        const ManyRunsResult result = job.result();
        ASSERT_EQ(result.rows.size(), 2500u);
        const SettingTheory& exact = theory.settings[static_cast<std::size_t>(setting - 1)];

        const StatsSummary& summary = result.summary;
        const double perRunMedals = exact.medalsPer1000Games * request.games / 1000;
        EXPECT_LE(std::abs(summary.balance.mean - perRunMedals), 4 * summary.balance.se)
            << "setting " << setting << ": simulated " << summary.balance.mean << " ± " << summary.balance.se
            << ", exact " << perRunMedals;

        // The pooled payout rate is a ratio of sums; its standard error by the delta method.
        const double rate = summary.payoutRate;
        const double meanBet = static_cast<double>(summary.totalBet) / 2500;
        double squares = 0;
        for (const RunRow& row : result.rows) {
            const double residual = static_cast<double>(row.payout()) - rate * static_cast<double>(row.bet);
            squares += residual * residual;
        }
        const double rateSe = std::sqrt(squares / (2500.0 * 2499.0)) / meanBet;
        EXPECT_LE(std::abs(rate - exact.payoutRate), 4 * rateSe)
            << "setting " << setting << ": simulated " << rate << " ± " << rateSe << ", exact " << exact.payoutRate;

        // The bet alone has a small spread: a sharp check of the bet rule.
        Sample bets;
        for (const RunRow& row : result.rows)
            bets.add(static_cast<double>(row.bet));
        expectWithinFourStandardErrors(bets, exact.betPerGame * request.games, "bet per run");
        EXPECT_DOUBLE_EQ(exact.yenPer1000Games, 20 * exact.medalsPer1000Games);

        // BIGs and REGs pooled over the runs: binomial standard errors.
        double bigs = 0, regs = 0;
        for (const RunRow& row : result.rows) {
            bigs += row.big;
            regs += row.reg;
        }
        const double games = 2500.0 * request.games;
        for (const auto& [count, p, name] :
             {std::tuple(bigs, exact.bigProbability, "BIG"), std::tuple(regs, exact.regProbability, "REG")}) {
            const double se = std::sqrt(p * (1 - p) / games);
            EXPECT_LE(std::abs(count / games - p), 4 * se)
                << "setting " << setting << " " << name << ": 1/" << games / count << ", exact 1/" << 1 / p;
        }
    }
}

TEST(TheoryTest, OnlySettingsOneToSixHaveFigures)
{
    EXPECT_THROW(settingTheory(0), AnalysisInputError);
    EXPECT_THROW(settingTheory(7), AnalysisInputError);
    EXPECT_EQ(settingTheory(3).setting, 3);
}

} // namespace
