// The 95 % interval of the pooled payout rate of many runs. The rate is a ratio of two sums
// (Σ payout / Σ bet), so its standard error comes from the runs' residuals about it: the usual
// ratio estimator, SE = √(Σ (payout_i − R·bet_i)² / (K (K − 1))) / mean bet. Like the interval of a
// mean, it takes Student's t with K − 1 degrees of freedom.
#pragma once

#include <span>

#include "analysis/RunStatistics.h"

struct PayoutRateInterval
{
    double rate = 0; // Σ payout / Σ bet, as StatsSummary::payoutRate
    double se = 0;   // NaN with fewer than two runs or nothing bet
    double low = 0;  // rate ± studentT975(K − 1) · se
    double high = 0;
};

// Rows in run order, as summarizeRuns takes them.
PayoutRateInterval payoutRateInterval(std::span<const RunRow> rows);
