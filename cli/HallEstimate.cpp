/*
 * Turns a hall's CSV into one setting estimate per row. HallCsvReader yields each row's cells and
 * counts, and estimateHallRow works them out. The output is built in one string that is written
 * only after the last row is read. Each output row repeats the input cells, then adds the
 * posterior columns, the most likely setting, the high-setting weight and the expected payout
 * rate, and with --next the mean and the chance of profit after N games. The six per-setting
 * balance distributions for --next are made once and shared by every row.
 */
#include "cli/HallEstimate.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/AnalysisErrors.h"
#include "analysis/BalanceDistribution.h"
#include "analysis/HallEstimate.h"
#include "analysis/SettingEstimate.h"
#include "cli/CliErrors.h"
#include "cli/Commands.h"
#include "cli/JsonText.h"
#include "cli/OptionValues.h"

namespace {

// A row's counts and what they work out to.
struct HallRow
{
    // The counts read from the row's games, big and reg columns; estimate is what estimateHallRow
    // makes of them with the shared prior and distributions.
    BonusCounts counts;
    HallRowEstimate estimate;
};

void appendNumber(std::string& line, double value)
{
    line += ',';
    appendShortestText(line, value);
}

void appendCsvHeader(std::string& text, const HallColumns& columns, bool withNext)
{
    for (std::size_t i = 0; i < columns.names.size(); ++i) {
        if (i > 0)
            text += ',';
        appendCsvField(text, columns.names[i]);
    }
    for (std::string_view name : kHallPosteriorColumns)
        (text += ',') += name;
    if (withNext)
        for (std::string_view name : kHallNextColumns)
            (text += ',') += name;
    text += '\n';
}

// The fields follow appendCsvHeader's order. The most-likely field is left empty when
// mostLikelySetting gives none, and the two next fields are written only when the estimate carries
// them.
void appendCsvRow(std::string& text, const std::vector<std::string>& cells, const HallRow& row)
{
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            text += ',';
        appendCsvField(text, cells[i]);
    }
    for (double p : row.estimate.setting.posterior)
        appendNumber(text, p);
    text += ',';
    if (const std::optional<int> setting = mostLikelySetting(row.estimate.setting))
        text += std::to_string(*setting);
    appendNumber(text, row.estimate.highSettings);
    appendNumber(text, row.estimate.setting.expectedPayoutRate);
    if (row.estimate.next) {
        appendNumber(text, row.estimate.next->mean);
        appendNumber(text, row.estimate.next->probabilityOfProfit);
    }
    text += '\n';
}

// The counts as numbers, the other cells as the strings they came as.
Json rowJson(const HallColumns& columns, const std::vector<std::string>& cells, const HallRow& row)
{
    Json json = Json::object();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::string& name = columns.names[i];
        // Each cell's index is matched to the counts' column indices, so those three columns
        // become JSON numbers from the parsed counts while every other cell stays a string.
        if (i == columns.games)
            json[name] = row.counts.games;
        else if (i == columns.big)
            json[name] = row.counts.big;
        else if (i == columns.reg)
            json[name] = row.counts.reg;
        else
            json[name] = cells[i];
    }
    for (std::size_t s = 0; s < row.estimate.setting.posterior.size(); ++s)
        json[std::string(kHallPosteriorColumns[s])] = row.estimate.setting.posterior[s];
    const std::optional<int> setting = mostLikelySetting(row.estimate.setting);
    json["most_likely"] = setting ? Json(*setting) : Json(nullptr);
    json["p_high"] = row.estimate.highSettings;
    json["expected_payout_rate"] = row.estimate.setting.expectedPayoutRate;
    if (row.estimate.next) {
        json["next_mean"] = row.estimate.next->mean;
        json["next_p_profit"] = row.estimate.next->probabilityOfProfit;
    }
    return json;
}

} // namespace

int hallEstimateCommand(const EstimateOptions& options, std::ostream& out)
{
    if (options.file || options.games || options.big || options.reg)
        throw CliUsageError("estimate --csv takes the counts from the CSV: no FILE, --games, --big or --reg");
    if (options.csv->empty())
        throw CliUsageError("--csv needs a file name, or - for standard input");
    std::optional<std::int64_t> next;
    if (options.next)
        next = wholeNumberValue("--next", *options.next, 1, kMaxDistributionGames);
    std::optional<SettingPrior> prior;
    if (options.prior)
        prior = priorValue("--prior", *options.prior);

    const bool fromStandardInput = *options.csv == "-";
    std::ifstream file;
    if (!fromStandardInput)
        file = openHallCsvFile(*options.csv);
    // The file stream is declared in this scope so the reference stays valid; standard input is
    // options.input when set, which lets tests feed it, or std::cin otherwise.
    std::istream& in = fromStandardInput ? (options.input ? *options.input : std::cin) : file;
    // A header may not name a column the output adds.
    std::vector<std::string_view> added(std::begin(kHallPosteriorColumns), std::end(kHallPosteriorColumns));
    // The next columns are reserved only with --next, so without it a header may carry those
    // names.
    if (next)
        added.insert(added.end(), std::begin(kHallNextColumns), std::end(kHallNextColumns));
    HallCsvReader reader(in, fromStandardInput ? "standard input" : "'" + *options.csv + "'", added);
    const HallColumns& columns = reader.columns();

    // The six distributions once; each row only weighs them.
    std::optional<std::array<BalanceDistribution, 6>> perSetting;
    if (next)
        perSetting = settingBalanceDistributions(*next);

    // Nothing is printed before the last row is read: a bad row refuses the whole file.
    std::string text;
    if (options.json)
        text += '[';
    else
        appendCsvHeader(text, columns, next.has_value());

    std::vector<std::string> cells;
    HallRow row;
    bool firstRow = true;
    while (reader.next(cells, row.counts)) {
        try {
            // An estimate error goes to reader.refuse so its message names the row's line; by
            // HallEstimate.h's contract the first bad row throws and nothing is printed.
            row.estimate = estimateHallRow(row.counts, prior, perSetting ? &*perSetting : nullptr);
        } catch (const AnalysisInputError& error) {
            reader.refuse(error.what());
        }
        if (!options.json) {
            appendCsvRow(text, cells, row);
        } else {
            if (!firstRow)
                text += ',';
            // jsonText writes strings with the library's strict error handler, which throws
            // type_error on text that is not valid UTF-8.
            try {
                text += jsonText(rowJson(columns, cells, row));
            } catch (const Json::type_error&) {
                reader.refuse("a cell is not UTF-8 text, which JSON cannot hold");
            }
        }
        firstRow = false;
    }
    if (options.json)
        text += "]\n";
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return kCliOk;
}
