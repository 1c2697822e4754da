#include "cli/HallEstimate.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/AnalysisErrors.h"
#include "analysis/BalanceDistribution.h"
#include "analysis/SettingEstimate.h"
#include "cli/CliErrors.h"
#include "cli/Commands.h"
#include "cli/CsvRecords.h"
#include "cli/JsonText.h"
#include "cli/OptionValues.h"
#include "platform/SystemErrorText.h"

namespace {

// The columns every row adds after those it came with.
constexpr std::string_view kPosteriorColumns[] = {
    "p1", "p2", "p3", "p4", "p5", "p6", "most_likely", "p_high", "expected_payout_rate"};
constexpr std::string_view kNextColumns[] = {"next_mean", "next_p_profit"};
// The columns of the counts, which the header must name.
constexpr std::string_view kCountColumns[] = {"games", "big", "reg"};

// The setting a row's posterior points to, if any: most_likely, empty in the CSV and null in JSON
// when several settings share the highest posterior. Every row reads it here and nowhere else.
std::optional<int> mostLikelySetting(const SettingPosterior& result)
{
    if (result.tied())
        return std::nullopt;
    return result.mostLikely;
}

// Where each count is among the columns.
struct HallColumns
{
    std::vector<std::string> names;
    std::size_t games = 0, big = 0, reg = 0;
};

HallColumns readHeader(CsvRecordReader& reader, bool withNext)
{
    HallColumns columns;
    if (!reader.next(columns.names))
        throw AnalysisInputError(reader.name() + " is empty: it needs a header naming games, big and reg");
    const auto& names = columns.names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j)
            if (names[j] == names[i])
                reader.refuse("the header names the column '" + names[i] + "' twice");
        auto added = [&](std::string_view name) { return names[i] == name; };
        if (std::ranges::any_of(kPosteriorColumns, added) || (withNext && std::ranges::any_of(kNextColumns, added)))
            reader.refuse("the header has a column '" + names[i] + "', which the output adds");
    }
    std::size_t* places[] = {&columns.games, &columns.big, &columns.reg};
    for (std::size_t k = 0; k < std::size(kCountColumns); ++k) {
        const auto found = std::ranges::find(names, kCountColumns[k]);
        if (found == names.end())
            reader.refuse("the header names no column " + std::string(kCountColumns[k])
                          + " (it needs games, big and reg)");
        *places[k] = static_cast<std::size_t>(found - names.begin());
    }
    return columns;
}

bool isBlank(const std::vector<std::string>& fields)
{
    return fields.size() == 1 && fields[0].empty();
}

std::int64_t countOf(const CsvRecordReader& reader, std::string_view column, const std::string& cell)
{
    std::string_view text = cell;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.empty())
        reader.refuse("the cell of " + std::string(column) + " is empty");
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool digits = std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || error != std::errc() || end != text.data() + text.size())
        reader.refuse(std::string(column) + " '" + cell + "' is not a whole number of 0 or more");
    return value;
}

void appendNumber(std::string& line, double value)
{
    line += ',';
    appendShortestText(line, value);
}

// What one row works out to.
struct RowEstimate
{
    BonusCounts counts;
    SettingPosterior result;
    std::optional<MixtureOutlook> next; // with --next
};

void appendCsvHeader(std::string& text, const HallColumns& columns, bool withNext)
{
    for (std::size_t i = 0; i < columns.names.size(); ++i) {
        if (i > 0)
            text += ',';
        appendCsvField(text, columns.names[i]);
    }
    for (std::string_view name : kPosteriorColumns)
        (text += ',') += name;
    if (withNext)
        for (std::string_view name : kNextColumns)
            (text += ',') += name;
    text += '\n';
}

void appendCsvRow(std::string& text, const std::vector<std::string>& cells, const RowEstimate& row)
{
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            text += ',';
        appendCsvField(text, cells[i]);
    }
    for (double p : row.result.posterior)
        appendNumber(text, p);
    text += ',';
    if (const std::optional<int> setting = mostLikelySetting(row.result))
        text += std::to_string(*setting);
    appendNumber(text, row.result.posterior[4] + row.result.posterior[5]);
    appendNumber(text, row.result.expectedPayoutRate);
    if (row.next) {
        appendNumber(text, row.next->mean);
        appendNumber(text, row.next->probabilityOfProfit);
    }
    text += '\n';
}

// The counts as numbers, the other cells as the strings they came as.
Json rowJson(const HallColumns& columns, const std::vector<std::string>& cells, const RowEstimate& row)
{
    Json json = Json::object();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::string& name = columns.names[i];
        if (i == columns.games)
            json[name] = row.counts.games;
        else if (i == columns.big)
            json[name] = row.counts.big;
        else if (i == columns.reg)
            json[name] = row.counts.reg;
        else
            json[name] = cells[i];
    }
    for (std::size_t s = 0; s < row.result.posterior.size(); ++s)
        json[std::string(kPosteriorColumns[s])] = row.result.posterior[s];
    const std::optional<int> setting = mostLikelySetting(row.result);
    json["most_likely"] = setting ? Json(*setting) : Json(nullptr);
    json["p_high"] = row.result.posterior[4] + row.result.posterior[5];
    json["expected_payout_rate"] = row.result.expectedPayoutRate;
    if (row.next) {
        json["next_mean"] = row.next->mean;
        json["next_p_profit"] = row.next->probabilityOfProfit;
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
    if (!fromStandardInput) {
        const std::string& path = *options.csv;
        std::error_code ignored;
        if (std::filesystem::is_directory(path, ignored))
            throw AnalysisFileError(path, "Cannot read '" + path + "': " + systemErrorText(EISDIR), EISDIR);
        file.open(path, std::ios::binary);
        if (!file)
            throw AnalysisFileError(path, "Cannot open '" + path + "': " + systemErrorText(errno), errno);
    }
    std::istream& in = fromStandardInput ? (options.input ? *options.input : std::cin) : file;
    CsvRecordReader reader(in, fromStandardInput ? "standard input" : "'" + *options.csv + "'");

    const HallColumns columns = readHeader(reader, next.has_value());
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
    std::optional<std::int64_t> blankLine; // blank lines are taken only at the end
    bool firstRow = true;
    while (reader.next(cells)) {
        if (isBlank(cells)) {
            if (!blankLine)
                blankLine = reader.line();
            continue;
        }
        if (blankLine)
            throw AnalysisInputError(reader.name() + " line " + std::to_string(*blankLine)
                                     + ": a blank line between rows");
        if (cells.size() != columns.names.size())
            reader.refuse(std::to_string(cells.size()) + " cells where the header has "
                          + std::to_string(columns.names.size())
                          + (cells.size() < columns.names.size() ? ": a cell is missing" : ""));
        RowEstimate row;
        row.counts = {countOf(reader, "games", cells[columns.games]), countOf(reader, "big", cells[columns.big]),
                      countOf(reader, "reg", cells[columns.reg])};
        try {
            row.result = estimateSetting(row.counts, prior);
        } catch (const AnalysisInputError& error) {
            reader.refuse(error.what());
        }
        if (perSetting)
            row.next = mixtureOutlook(*perSetting, row.result.posterior);

        if (!options.json) {
            appendCsvRow(text, cells, row);
        } else {
            if (!firstRow)
                text += ',';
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
