// The summary of many runs as the stats and summarize commands print it, as text or JSON.
#pragma once

#include <iosfwd>
#include <string>

#include "analysis/BalanceDistribution.h"
#include "analysis/RunStatistics.h"
#include "cli/JsonText.h"

Json summaryJson(const StatsSummary& summary);
// seedNote follows the seed on its line, e.g. " (from the clock)".
// With `exact`, the exact mean and P(balance > 0) stand beside the simulated ones.
void printSummaryText(std::ostream& out, const StatsSummary& summary, const std::string& seedNote = {},
                      const BalanceDistribution* exact = nullptr);
