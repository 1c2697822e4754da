/*
 * Adds up bet and payout over every run to get the pooled rate. Each run's residual against that
 * rate then gives the ratio estimator's standard error, which is widened by Student's t into a 95
 * % interval.
 */
#include "analysis/PayoutRateInterval.h"

#include <cmath>
#include <cstdint>

#include "analysis/NotANumber.h"
#include "analysis/StudentT.h"

PayoutRateInterval payoutRateInterval(std::span<const RunRow> rows)
{
    PayoutRateInterval interval;
    std::int64_t bet = 0;
    std::int64_t payout = 0;
    for (const RunRow& row : rows) {
        bet += row.bet;
        payout += row.payout();
    }
    // Nothing bet at all leaves even the rate undefined, so all four figures are NaN.
    if (bet == 0) {
        interval.rate = interval.se = interval.low = interval.high = kNaN;
        return interval;
    }
    interval.rate = static_cast<double>(payout) / static_cast<double>(bet);
    const double count = static_cast<double>(rows.size());
    // One run gives a rate but no spread, so the rate is kept while se and both bounds stay NaN.
    if (rows.size() < 2) {
        interval.se = interval.low = interval.high = kNaN;
        return interval;
    }
    double squares = 0;
    for (const RunRow& row : rows) {
        const double residual = static_cast<double>(row.payout()) - interval.rate * static_cast<double>(row.bet);
        squares += residual * residual;
    }
    const double meanBet = static_cast<double>(bet) / count;
    interval.se = std::sqrt(squares / (count * (count - 1))) / meanBet;
    // The se of a ratio of two means: Student's t with K − 1 degrees of freedom, as for a mean.
    const double t = studentT975(static_cast<std::int64_t>(rows.size()) - 1);
    interval.low = interval.rate - t * interval.se;
    interval.high = interval.rate + t * interval.se;
    return interval;
}
