// dizaruvad-cli summarize: the stats CSVs of several shards merged into one summary.
#include <ostream>

#include "analysis/CsvFiles.h"
#include "cli/CliErrors.h"
#include "cli/Commands.h"
#include "cli/StatsOutput.h"

namespace {

constexpr std::size_t kListedRanges = 20;

// "3, 5-9, 12": runs in increasing order, neighbours joined into ranges; after 20 ranges the count
// of the rest (the JSON output lists them all).
std::string runListText(const std::vector<std::int64_t>& runs)
{
    std::string text;
    std::size_t ranges = 0;
    for (std::size_t i = 0; i < runs.size();) {
        if (ranges++ == kListedRanges) {
            text += " and " + std::to_string(runs.size() - i) + " more";
            break;
        }
        std::size_t j = i;
        while (j + 1 < runs.size() && runs[j + 1] == runs[j] + 1)
            ++j;
        if (!text.empty())
            text += ", ";
        text += std::to_string(runs[i]);
        if (j > i)
            text += "-" + std::to_string(runs[j]);
        i = j + 1;
    }
    return text;
}

} // namespace

int summarizeCommand(const SummarizeOptions& options, std::ostream& out, std::ostream& err)
{
    if (options.files.empty())
        throw CliUsageError("summarize needs at least one stats CSV");
    std::vector<std::vector<RunRow>> shards;
    for (const std::string& file : options.files)
        shards.push_back(readStatsCsvFile(file));
    const MergedRuns merged = mergeShardRows(std::move(shards));
    if (merged.rows.empty())
        throw CliUsageError("the stats CSVs hold no runs");
    const StatsSummary summary = summarizeRuns(merged.rows);
    if (!merged.missingRuns.empty())
        err << "dizaruvad-cli: " << merged.missingRuns.size()
            << " runs missing from the shards: " << runListText(merged.missingRuns) << '\n';

    if (options.json) {
        Json json = summaryJson(summary);
        json["missing_runs"] = merged.missingRuns;
        printJson(out, json);
    } else {
        printSummaryText(out, summary);
        if (!merged.missingRuns.empty())
            out << "Missing runs: " << runListText(merged.missingRuns) << '\n';
    }
    return kCliOk;
}
