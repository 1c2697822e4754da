/*
 * Checks estimateSetting, which turns a count of games, BIG wins and REG wins, with an optional
 * prior weight per setting, into a posterior over settings 1 to 6, and countBonuses, which reads
 * those counts off a PlayHistory. The expected posteriors come from exact arithmetic. The tests
 * also cover counts too large for plain likelihoods, the prior given back when no games are
 * played, ties at the top, and the AnalysisInputError thrown for impossible counts or priors.
 */
#include "analysis/SettingEstimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "analysis/AnalysisErrors.h"
#include "analysis/Theory.h"
#include "record/PlayHistory.h"

namespace {

// Posteriors worked out in exact rational arithmetic from the table weights (BIG w_b, REG w_r out of
// 65536): pB^B · pR^R · (1 − pB − pR)^(G − B − R) · prior, normalised.
TEST(SettingEstimateTest, SmallCaseMatchesTheHandComputedPosterior)
{
    // Without a prior every setting weighs the same, so the posterior is the normalised
    // likelihood; one BIG and one REG in 10 games favours the higher settings, with setting 6 at
    // about 0.264.
    const SettingPosterior uniform = estimateSetting({10, 1, 1});
    const double expected[] = {0.11061456525880377, 0.1191719069872591,  0.1408473153149309,
                               0.15915784032289979, 0.20611078933431748, 0.26409758278178896};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(uniform.posterior[i], expected[i], 1e-12) << "setting " << i + 1;
    // mostLikely is the setting number, 1 to 6, not an index: expected[5] is the largest, so 6.
    EXPECT_EQ(uniform.mostLikely, 6);

    // Prior weights need not sum to 1: these sum to 7 and are normalised. The zero weight on
    // setting 4 must give exactly 0, not just a small value, as the exact check below demands.
    const SettingPosterior withPrior = estimateSetting({3000, 10, 4}, SettingPrior{1, 1, 1, 0, 2, 2});
    const double expectedWithPrior[] = {0.12281427463102247, 0.151656552929273,  0.17455437055094888, 0.0,
                                        0.3275194778012838,  0.22345532408747185};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(withPrior.posterior[i], expectedWithPrior[i], 1e-12) << "setting " << i + 1;
    EXPECT_EQ(withPrior.posterior[3], 0.0);
    // Settings 5 and 6 have the same prior weight, so the data decide: 10 BIGs and 4 REGs in 3000
    // games put setting 5 at about 0.328 against 0.223 for setting 6.
    EXPECT_EQ(withPrior.mostLikely, 5);

    const MachineTheory theory = machineTheory();
    double rate = 0;
    // expectedPayoutRate must be the posterior-weighted mean of machineTheory's per-setting payout
    // rates.
    for (std::size_t i = 0; i < 6; ++i)
        rate += expectedWithPrior[i] * theory.settings[i].payoutRate;
    EXPECT_NEAR(withPrior.expectedPayoutRate, rate, 1e-12);
}

TEST(SettingEstimateTest, HugeGameCountsNeitherUnderflowNorLoseTheRanking)
{
    // 2^31 games at setting 4's odds: each likelihood alone is far below the smallest double.
    const std::int64_t games = std::int64_t{1} << 31;
    // At 204 BIGs and 108 REGs per 65536 games, 2^31 games give exactly 204 · 2^15 = 6684672 BIGs
    // and 108 · 2^15 = 3538944 REGs, since 2^31 is a multiple of 65536.
    const BonusCounts counts{games, games * 204 / 65536, games * 108 / 65536};
    const SettingPosterior result = estimateSetting(counts);
    double sum = 0;
    for (double p : result.posterior) {
        EXPECT_TRUE(std::isfinite(p));
        sum += p;
    }
    // Even with likelihoods this small the posterior must still be normalised, and setting 4 must
    // keep almost all the mass.
    EXPECT_NEAR(sum, 1, 1e-12);
    EXPECT_EQ(result.mostLikely, 4);
    EXPECT_GT(result.posterior[3], 0.999999);
    EXPECT_TRUE(std::isfinite(result.logLikelihood[3]));
    // The log-likelihood must stay a finite number far below zero, where the likelihood itself
    // would underflow to 0.
    EXPECT_LT(result.logLikelihood[3], -1e6);
}

TEST(SettingEstimateTest, NoGamesGiveThePriorBack)
{
    // With no games the posterior is the prior normalised: weights 3 and 1 give 3/4 and 1/4.
    const SettingPosterior result = estimateSetting({0, 0, 0}, SettingPrior{0, 0, 3, 0, 0, 1});
    EXPECT_DOUBLE_EQ(result.posterior[2], 0.75);
    EXPECT_DOUBLE_EQ(result.posterior[5], 0.25);
    // A single largest weight is no tie, so mostLikely names setting 3.
    EXPECT_EQ(result.mostLikely, 3);
}

TEST(SettingEstimateTest, SettingsSharingTheTopAreATieThatNamesNone)
{
    const struct
    {
        const char* name;
        BonusCounts counts;
        // An empty prior means every setting weighs the same.
        std::optional<SettingPrior> prior;
        // The settings expected to share the largest posterior, in ascending order.
        std::vector<int> top;
    } cases[] = {
        {"no games, uniform prior", {0, 0, 0}, {}, {1, 2, 3, 4, 5, 6}},
        {"no games, two equal weights on top", {0, 0, 0}, SettingPrior{0, 3, 1, 3, 0, 0}, {2, 4}},
        {"equal within rounding", {0, 0, 0}, SettingPrior{1, 1 + 1e-15, 0, 0, 0, 0}, {1, 2}},
        {"apart by more than rounding", {0, 0, 0}, SettingPrior{1, 1 + 1e-9, 0, 0, 0, 0}, {2}},
        {"games decide", {10, 1, 1}, {}, {6}},
        {"8000 games at setting 6's odds", {8000, 33, 17}, {}, {6}},
    };
    // Each case checks topSettings, that tied() is true exactly when more than one setting shares
    // the top, and that mostLikely is 0 in a tie. A difference of 1e-15 in a prior weight counts
    // as rounding and still ties, while 1e-9 separates the two settings.
    for (const auto& c : cases) {
        const SettingPosterior result = estimateSetting(c.counts, c.prior);
        EXPECT_EQ(result.topSettings, c.top) << c.name;
        EXPECT_EQ(result.tied(), c.top.size() > 1) << c.name;
        EXPECT_EQ(result.mostLikely, c.top.size() == 1 ? c.top.front() : 0) << c.name;
    }
    // With no games and no prior, each of the six posteriors is exactly 1/6.
    const SettingPosterior none = estimateSetting({0, 0, 0});
    for (double p : none.posterior)
        EXPECT_DOUBLE_EQ(p, 1.0 / 6.0);
}

TEST(SettingEstimateTest, RefusesImpossibleCountsAndPriors)
{
    const struct
    {
        BonusCounts counts;
        std::optional<SettingPrior> prior;
    } cases[] = {
        {{10, 6, 5}, {}},                              // B + R > G
        {{-1, 0, 0}, {}},                              // negative games
        {{10, -1, 0}, {}},                             // negative BIGs
        {{10, 0, -1}, {}},                             // negative REGs
        {{10, 1, 1}, SettingPrior{0, 0, 0, 0, 0, 0}},  // all zero
        {{10, 1, 1}, SettingPrior{1, 1, -1, 1, 1, 1}}, // a negative weight
        {{10, 1, 1}, SettingPrior{1, 1, NAN, 1, 1, 1}},
        {{10, 1, 1}, SettingPrior{1, 1, INFINITY, 1, 1, 1}},
    };
    // Every case must throw AnalysisInputError; in the first, 6 BIGs plus 5 REGs make 11 bonuses
    // in only 10 games.
    for (const auto& c : cases)
        EXPECT_THROW(estimateSetting(c.counts, c.prior), AnalysisInputError)
            << c.counts.games << " " << c.counts.big << " " << c.counts.reg;
    // BIG plus REG equal to the game count is allowed: 5 + 5 = 10.
    EXPECT_NO_THROW(estimateSetting({10, 5, 5}));
}

TEST(SettingEstimateTest, CountsOfAHistoryAreItsNormalBonusWinsAndLastGame)
{
    PlayHistory history;
    // A carried-over bonus game first, then normal games: a BIG win, its two games, a REG win, a miss.
    history.append({0, 14, 0, 4, 6, 1, 1});
    history.append({1, 12, 1, 4, 5, 0, 0});
    history.append({1, 9, 1, 3, 5, 1, 0});
    history.append({1, 6, 1, 3, 5, 2, 0});
    history.append({1, 18, 2, 3, 6, 0, 0});
    history.append({2, 15, 3, 3, 7, 0, 0});
    // The carried-over bonus game and the BIG's own games must not be counted as wins; the one BIG
    // and one REG won in normal games count once each, and the game count must come out as 3.
    const BonusCounts counts = countBonuses(history);
    EXPECT_EQ(counts.games, 3);
    EXPECT_EQ(counts.big, 1);
    EXPECT_EQ(counts.reg, 1);
}

} // namespace
