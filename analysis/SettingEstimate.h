// Which setting is this machine on: the posterior over settings 1 to 6 from the normal games
// played and the BIGs and REGs they won.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class PlayHistory;

// Counts a player notes at a machine, or that a play history holds.
struct BonusCounts
{
    std::int64_t games = 0; // normal games, G
    std::int64_t big = 0;   // BIGs won, B
    std::int64_t reg = 0;   // REGs won, R
};

// Prior weights of settings 1 to 6: non-negative, not all zero; normalised before use.
using SettingPrior = std::array<double, 6>;

struct SettingPosterior
{
    BonusCounts counts;
    // Posterior probability of settings 1 to 6; sums to 1.
    std::array<double, 6> posterior{};
    // Natural log of each setting's likelihood pB^B · pR^R · (1 − pB − pR)^(G − B − R).
    std::array<double, 6> logLikelihood{};
    // The settings that share the highest posterior, in increasing order: those within a relative
    // kPosteriorTie of it. One setting unless there is a tie (no games at a uniform prior: all six).
    std::vector<int> topSettings;
    // The setting with the highest posterior when it has it alone; 0 on a tie, which names none.
    int mostLikely = 0;
    // Σ posterior(s) · payout rate of setting s (see SettingTheory::payoutRate).
    double expectedPayoutRate = 0;

    bool tied() const { return topSettings.size() > 1; }
};

// Posteriors within this distance of the highest, relative to it, share the top: settings whose
// posteriors are equal but for rounding tie.
inline constexpr double kPosteriorTie = 1e-12;

// Throws AnalysisInputError for counts no machine can show: a negative count, or B + R > G.
void checkBonusCounts(const BonusCounts& counts);

// Works in log space, so G up to 2^31 and beyond neither underflows nor loses the ranking.
// Uniform prior when none is given. Throws AnalysisInputError for negative counts, B + R > G, or a
// prior with a negative, infinite or NaN weight or with every weight zero.
SettingPosterior estimateSetting(const BonusCounts& counts, const std::optional<SettingPrior>& prior = std::nullopt);

// G, B and R of a play history as its report counts them: G is the last record's game count, B and
// R the normal records whose result is BIG or REG.
BonusCounts countBonuses(const PlayHistory& history);
