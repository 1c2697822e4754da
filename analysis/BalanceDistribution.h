// The exact distribution of a run's final medal balance after N normal games, for one setting or
// for a mixture of settings: no sampling.
//
// A run of N games is N normal games on a fresh machine (the first game takes a bet). A bonus won
// on the N-th game is played out: its games, medals and bets count, its games are not among the N.
//
// The only thing one normal game passes to the next is whether it won a replay (the next game is
// then free), so the balance is a sum of independent parts: −3 for the first bet, then for each
// of games 1 to N − 1 its payout less the bet of the game after it (no bet after a replay), then
// the payout of game N. The sum's distribution is the (N − 1)-th power of one game's
// characteristic function times the last game's, taken on a Fourier grid wide enough that every
// balance left off has a probability below 10^−17 (a Chernoff bound from the exact moment
// generating function): the result is exact to the rounding of double arithmetic.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "analysis/RunStatistics.h"

// Most games a distribution is worked out for: 10^7 games take a few seconds and a few hundred MB.
inline constexpr std::int64_t kMaxDistributionGames = 10'000'000;

struct BalanceDistribution
{
    std::int64_t games = 0;
    // P(balance = first + i) = probabilities[i]. Balances outside have probability below 10^−17
    // together.
    std::int64_t first = 0;
    std::vector<double> probabilities;
    // From the moments of one game, not from the probabilities: exact to rounding.
    double mean = 0;
    double sd = 0;
    double probabilityOfProfit = 0; // P(balance > 0)
    // One per entry of kSummaryPercentiles: the smallest balance b with P(balance ≤ b) ≥ p / 100
    // (to within 10^−12, the rounding of the sums).
    std::array<std::int64_t, kSummaryPercentiles.size()> percentiles{};

    std::int64_t last() const { return first + static_cast<std::int64_t>(probabilities.size()) - 1; }
    // P(balance = b); 0 outside [first, last()].
    double probability(std::int64_t balance) const;
};

// The distribution after `games` normal games at a setting, 1 to 6. With firstGameFree the
// first game follows a replay and takes no bet. Throws AnalysisInputError for a setting outside
// 1 to 6 or games outside 1 to kMaxDistributionGames.
BalanceDistribution balanceDistribution(int setting, std::int64_t games, bool firstGameFree = false);

// The distributions of settings 1 to 6 after `games` normal games, worked out side by side on the
// usable cores.
std::array<BalanceDistribution, 6> settingBalanceDistributions(std::int64_t games);

// Prior or posterior weights of settings 1 to 6: non-negative, summing to 1.
using SettingWeights = std::array<double, 6>;

// The mixture Σ weights[s] · perSetting[s]: the balance of a machine whose setting is drawn by the
// weights. Settings of weight 0 are left out.
BalanceDistribution mixBalanceDistributions(const std::array<BalanceDistribution, 6>& perSetting,
                                            const SettingWeights& weights);

// The mixture's mean and P(balance > 0) alone, without building its distribution: both are
// linear in the weights.
struct MixtureOutlook
{
    double mean = 0;
    double probabilityOfProfit = 0;
};
MixtureOutlook mixtureOutlook(const std::array<BalanceDistribution, 6>& perSetting, const SettingWeights& weights);
