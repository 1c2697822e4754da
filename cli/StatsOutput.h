// The summary of many runs as the stats and summarize commands print it, as text or JSON.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>

#include "analysis/BalanceDistribution.h"
#include "analysis/RunStatistics.h"
#include "cli/JsonText.h"

// The job a summary is of: its setting (1 to 6, kJobSettingDrawn, or kJobSettingUnknown for
// stats CSVs written before they named it) and the shard it played, when it played one.
struct SummaryJob
{
    int setting = kJobSettingUnknown;
    struct Shard
    {
        std::int64_t index = 0;
        std::int64_t count = 1;
        std::int64_t jobRuns = 0; // the whole job's K, of which this shard plays its share
    };
    std::optional<Shard> shard;
};

// "setting" (1 to 6, "?" or null), "seed", "games", "runs", "shard" ({index, count, job_runs} or
// null), then the figures.
Json summaryJson(const StatsSummary& summary, const SummaryJob& job);
// seedNote follows the seed on its line, e.g. " (from the clock)".
// With `exact`, the exact mean and P(balance > 0) stand beside the simulated ones.
void printSummaryText(std::ostream& out, const StatsSummary& summary, const std::string& seedNote = {},
                      const BalanceDistribution* exact = nullptr);
