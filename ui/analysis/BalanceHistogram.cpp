/*
 * Bins the runs' final balances, counted in medals, into equal yen bins a whole number of medals
 * wide. It also spreads an exact balance distribution over those same bins, so expected counts can
 * stand beside observed ones. expectedBinCounts takes start and width from a histogram that
 * balanceHistogram made.
 */
#include "ui/analysis/BalanceHistogram.h"
#include "model/MachineNumbers.h"

#include <algorithm>

namespace {
using machine::kYenPerMedal;

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    // Division rounding down, where C++ / rounds toward zero: floorDiv(-30, 20) is -1 - 1 = -2, so
    // negative balances land in the bin below zero.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
} // namespace

BalanceHistogram balanceHistogram(std::span<const RunRow> rows, int bins)
{
    BalanceHistogram histogram;
    if (rows.empty() || bins < 1)
        return histogram;
    auto [low, high] = std::minmax_element(rows.begin(), rows.end(),
                                           [](const RunRow& a, const RunRow& b) { return a.balance < b.balance; });
    const std::int64_t lowest = kYenPerMedal * low->balance;
    const std::int64_t highest = kYenPerMedal * high->balance;
    // The smallest whole-medal width that fits the span into `bins` bins.
    const std::int64_t medalsSpan = (highest - lowest) / kYenPerMedal + 1;
    // Example: balances from -3 to 120 medals with 50 bins give (2400 + 60) / 20 + 1 = 124 medals.
    // That rounds up to (124 + 49) / 50 = 3 medals a bin, a width of 60 yen.
    const std::int64_t medalsPerBin = std::max<std::int64_t>(1, (medalsSpan + bins - 1) / bins);
    histogram.width = medalsPerBin * kYenPerMedal;
    histogram.start = floorDiv(lowest, histogram.width) * histogram.width;
    // start is aligned down to a multiple of width, below or at the lowest balance, so the count
    // can come out one above bins.
    const std::int64_t count = (highest - histogram.start) / histogram.width + 1;
    histogram.counts.assign(static_cast<std::size_t>(count), 0);
    for (const RunRow& row : rows)
        ++histogram.counts[static_cast<std::size_t>((kYenPerMedal * row.balance - histogram.start) / histogram.width)];
    return histogram;
}

ExpectedBinCounts expectedBinCounts(const BalanceDistribution& exact, const BalanceHistogram& histogram,
                                    std::int64_t runs)
{
    ExpectedBinCounts expected;
    if (histogram.width <= 0 || exact.probabilities.empty())
        return expected;
    auto binOf = [&](std::int64_t medals) {
        // The index can be negative or past the histogram's last bin where the distribution
        // reaches balances that no run had.
        return floorDiv(kYenPerMedal * medals - histogram.start, histogram.width);
    };
    expected.firstBin = binOf(exact.first);
    expected.counts.assign(static_cast<std::size_t>(binOf(exact.last()) - expected.firstBin + 1), 0.0);
    for (std::size_t i = 0; i < exact.probabilities.size(); ++i)
        expected
            .counts[static_cast<std::size_t>(binOf(exact.first + static_cast<std::int64_t>(i)) - expected.firstBin)] +=
            exact.probabilities[i];
    for (double& count : expected.counts)
        count *= static_cast<double>(runs);
    return expected;
}
