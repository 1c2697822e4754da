/*
 * Turns noted game, BIG and REG counts into a posterior over settings 1 to 6, using the per-game
 * bonus probabilities from machineTheory(). checkBonusCounts guards every estimate; the posterior
 * is built in log space, shifted by its largest term, exponentiated and normalised, and then
 * yields the tied top settings and the expected payout rate. countBonuses derives the same counts
 * from a play history.
 */
#include "analysis/SettingEstimate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "analysis/AnalysisErrors.h"
#include "analysis/Theory.h"
#include "model/Slot.h"
#include "record/PlayHistory.h"

void checkBonusCounts(const BonusCounts& counts)
{
    if (counts.games < 0 || counts.big < 0 || counts.reg < 0)
        throw AnalysisInputError("games, BIG and REG counts must not be negative");
    // Written as a subtraction because games − reg cannot overflow once both are non-negative,
    // while big + reg could. Example: games 10, reg 4, big 7 gives 7 > 6 and throws.
    if (counts.big > counts.games - counts.reg)
        throw AnalysisInputError("BIG + REG (" + std::to_string(counts.big) + " + " + std::to_string(counts.reg)
                                 + ") is more than the games played (" + std::to_string(counts.games) + ")");
}

SettingPosterior estimateSetting(const BonusCounts& counts, const std::optional<SettingPrior>& prior)
{
    checkBonusCounts(counts);

    // Weights are left unnormalised: a constant factor adds the same log term to every setting and
    // cancels in the final division by sum.
    SettingPrior weights;
    weights.fill(1);
    if (prior) {
        double sum = 0;
        for (double weight : *prior) {
            if (!std::isfinite(weight) || weight < 0)
                throw AnalysisInputError("prior weights must be finite and not negative");
            sum += weight;
        }
        if (sum <= 0)
            throw AnalysisInputError("prior weights are all zero");
        weights = *prior;
    }

    const MachineTheory theory = machineTheory();
    SettingPosterior result;
    result.counts = counts;
    const double big = static_cast<double>(counts.big);
    const double reg = static_cast<double>(counts.reg);
    const double none = static_cast<double>(counts.games - counts.big - counts.reg);
    constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
    std::array<double, 6> logPosterior{};
    double highest = kMinusInfinity;
    for (std::size_t i = 0; i < 6; ++i) {
        const SettingTheory& setting = theory.settings[i];
        // A count of 0 contributes nothing, also where the probability would make 0 · log 0.
        double logLikelihood = 0;
        if (big > 0)
            logLikelihood += big * std::log(setting.bigProbability);
        if (reg > 0)
            logLikelihood += reg * std::log(setting.regProbability);
        // log1p keeps precision when pB + pR is small, where log(1 − p) would round.
        if (none > 0)
            logLikelihood += none * std::log1p(-(setting.bigProbability + setting.regProbability));
        result.logLikelihood[i] = logLikelihood;
        // A zero weight rules the setting out. Because at least one weight is positive, highest is
        // set by an included setting.
        logPosterior[i] = weights[i] > 0 ? logLikelihood + std::log(weights[i]) : kMinusInfinity;
        if (logPosterior[i] > highest)
            highest = logPosterior[i];
    }
    // Scaled by the largest term, the exponentials lie in (0, 1] and the largest is exactly 1.
    double sum = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        // Subtracting highest keeps the terms from underflowing. At G near 2^31 the
        // log-likelihoods are in the millions below zero, so exp of them alone would give 0 for
        // every setting and a 0/0 posterior.
        result.posterior[i] = logPosterior[i] == kMinusInfinity ? 0 : std::exp(logPosterior[i] - highest);
        sum += result.posterior[i];
    }
    double top = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        result.posterior[i] /= sum;
        result.expectedPayoutRate += result.posterior[i] * theory.settings[i].payoutRate;
        top = std::max(top, result.posterior[i]);
    }
    for (std::size_t i = 0; i < 6; ++i)
        if (top - result.posterior[i] <= kPosteriorTie * top)
            result.topSettings.push_back(static_cast<int>(i) + 1);
    result.mostLikely = result.topSettings.size() == 1 ? result.topSettings.front() : 0;
    return result;
}

BonusCounts countBonuses(const PlayHistory& history)
{
    BonusCounts counts;
    if (history.empty())
        return counts;
    counts.games = history.back().gameHistory;
    for (const PlayRecord& record : history.records()) {
        // Bonus games are skipped because they keep the last normal result, so counting them would
        // count the same win again.
        if (record.isBonusGame())
            continue;
        counts.big += record.normalResultHistory == NormalBig;
        counts.reg += record.normalResultHistory == NormalReg;
    }
    return counts;
}
