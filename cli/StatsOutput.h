// The summary of many runs as the stats and summarize commands print it, as text or JSON.
#pragma once

#include <iosfwd>
#include <string>

#include "analysis/RunStatistics.h"
#include "cli/JsonText.h"

Json summaryJson(const StatsSummary& summary);
// seedNote follows the seed on its line, e.g. " (from the clock)".
void printSummaryText(std::ostream& out, const StatsSummary& summary, const std::string& seedNote = {});
