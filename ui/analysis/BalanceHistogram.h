// The histogram of the runs' final balances in yen: about 50 equal bins whose width is a whole
// number of medals (20 yen), so every bin holds the same number of possible balances.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "analysis/BalanceDistribution.h"
#include "analysis/RunStatistics.h"

struct BalanceHistogram
{
    std::int64_t start = 0; // lower edge of the first bin, in yen
    std::int64_t width = 0; // bin width in yen, a multiple of 20
    // Runs per bin; bin k holds balances in [start + k·width, start + (k+1)·width).
    std::vector<std::int64_t> counts;
};

inline constexpr int kHistogramBins = 50;

// Bins the rows' balances; empty (no bins) without rows.
BalanceHistogram balanceHistogram(std::span<const RunRow> rows, int bins = kHistogramBins);

// What an exact distribution expects of `runs` runs on the histogram's bins: bin firstBin + i (of
// the histogram's start and width, the index may lie outside its bins) expects counts[i] runs.
// Every bin the distribution reaches is there, so the counts add up to `runs`.
struct ExpectedBinCounts
{
    std::int64_t firstBin = 0;
    std::vector<double> counts;
};

// Empty for a histogram without bins.
ExpectedBinCounts expectedBinCounts(const BalanceDistribution& exact, const BalanceHistogram& histogram,
                                    std::int64_t runs);
