#include "analysis/PayoutRateInterval.h"

#include <cmath>
#include <cstdint>
#include <limits>

PayoutRateInterval payoutRateInterval(std::span<const RunRow> rows)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    PayoutRateInterval interval;
    std::int64_t bet = 0;
    std::int64_t payout = 0;
    for (const RunRow& row : rows) {
        bet += row.bet;
        payout += row.payout();
    }
    if (bet == 0) {
        interval.rate = interval.se = interval.low = interval.high = kNaN;
        return interval;
    }
    interval.rate = static_cast<double>(payout) / static_cast<double>(bet);
    const double count = static_cast<double>(rows.size());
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
    interval.low = interval.rate - kNormalQuantile95 * interval.se;
    interval.high = interval.rate + kNormalQuantile95 * interval.se;
    return interval;
}
