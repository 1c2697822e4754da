// dizaruvad-cli summarize: the stats CSVs of several shards merged into one summary.
#include <unistd.h>

#include <algorithm>
#include <ostream>

#include "analysis/CsvFiles.h"
#include "cli/CliErrors.h"
#include "cli/Commands.h"
#include "cli/FileTally.h"
#include "cli/StatsOutput.h"

namespace {

constexpr std::size_t kListedRanges = 20;

// "3, 5-9, 12": the ranges in increasing order; after 20 of them the count of the runs in the rest.
std::string runListText(const std::vector<RunRange>& ranges)
{
    std::string text;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (i == kListedRanges) {
            std::int64_t rest = 0;
            for (std::size_t j = i; j < ranges.size(); ++j)
                rest += ranges[j].last - ranges[j].first + 1;
            text += " and " + std::to_string(rest) + " more";
            break;
        }
        if (!text.empty())
            text += ", ";
        text += std::to_string(ranges[i].first);
        if (ranges[i].last > ranges[i].first)
            text += "-" + std::to_string(ranges[i].last);
    }
    return text;
}

} // namespace

int summarizeCommand(const SummarizeOptions& options, std::ostream& out, std::ostream& err)
{
    if (options.files.empty())
        throw CliUsageError("summarize needs at least one stats CSV");
    // "-" reads standard input, once.
    if (std::count(options.files.begin(), options.files.end(), "-") > 1)
        throw CliUsageError("standard input (-) can be read only once");
    std::vector<std::vector<RunRow>> shards;
    std::vector<std::string> names;
    for (const std::string& file : options.files) {
        const bool fromStdin = file == "-";
        names.push_back(fromStdin ? kStandardInputName : file);
        shards.push_back(fromStdin ? readStatsCsvFrom(STDIN_FILENO, names.back()) : readStatsCsvFile(file));
    }
    const MergedRuns merged = mergeShardRows(std::move(shards), names);
    if (merged.rows.empty())
        throw CliUsageError("the stats CSVs hold no runs");
    const StatsSummary summary = summarizeRuns(merged.rows);
    if (!merged.missingRuns.empty())
        err << "dizaruvad-cli: " << merged.missingRunCount
            << " runs missing from the shards: " << runListText(merged.missingRuns) << '\n';

    if (options.json) {
        // The merged job's setting, as its rows name it; a merge is of no one shard.
        SummaryJob job;
        for (const RunRow& row : merged.rows)
            if (row.jobSetting != kJobSettingUnknown) {
                job.setting = row.jobSetting;
                break;
            }
        Json json = summaryJson(summary, job);
        // As [first, last] ranges: never more of them than rows, however far apart the runs are.
        Json ranges = Json::array();
        for (const RunRange& range : merged.missingRuns)
            ranges.push_back({range.first, range.last});
        json["missing_runs"] = ranges;
        json["missing_run_count"] = merged.missingRunCount;
        printJson(out, json);
    } else {
        printSummaryText(out, summary);
        if (!merged.missingRuns.empty())
            out << "Missing runs: " << runListText(merged.missingRuns) << '\n';
    }
    return kCliOk;
}
