/*
 * Reads and writes a hall's CSV and works out each row. HallCsvReader wraps a CsvRecordReader and
 * checks the header once in its constructor, noting where games, big and reg sit. After that,
 * next() yields one checked row at a time and turns every problem into a HallCsvError that carries
 * the line, column and cell. readHallCsvFile drives that reader over a file that openHallCsvFile
 * opened. writeHallCsv builds the whole text before one write, and writeHallCsvFile commits it
 * through an AtomicFileWriter. estimateHallRow pairs a row's posterior with an optional outlook
 * mixed over the per-setting distributions.
 */
#include "analysis/HallEstimate.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <utility>

#include "analysis/AnalysisErrors.h"
#include "platform/AtomicFileWriter.h"
#include "platform/SystemErrorText.h"

namespace {

bool isBlank(const std::vector<std::string>& fields)
{
    // A line of only commas has several empty fields, so it is not blank and fails the cell count
    // instead.
    return fields.size() == 1 && fields[0].empty();
}

} // namespace

std::optional<std::size_t> HallColumns::machine() const
{
    // A column named machine wins over 台番号, and either wins over the fallback below.
    for (const std::string_view name : {std::string_view("machine"), std::string_view("台番号")}) {
        const auto found = std::ranges::find(names, name);
        if (found != names.end())
            return static_cast<std::size_t>(found - names.begin());
    }
    // With the header games,big,reg,id this gives 3, and with games,big,reg alone it gives none.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (i != games && i != big && i != reg)
            return i;
    return std::nullopt;
}

void HallCsvReader::refuse(HallCsvError::Problem problem, std::int64_t line, const std::string& why, std::string column,
                           std::string cell) const
{
    throw HallCsvError(reader_.name() + " line " + std::to_string(line) + ": " + why, problem, line, std::move(column),
                       std::move(cell));
}

std::int64_t HallCsvReader::countOf(std::string_view column, const std::string& cell) const
{
    using enum HallCsvError::Problem;
    std::string_view text = cell;
    // Only spaces and tabs are trimmed.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    const std::string name(column);
    if (text.empty())
        refuse(EmptyCell, reader_.line(), "the cell of " + name + " is empty", name);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes a leading minus, so the all-digits test is what refuses -3. A value past
    // int64 fails with result_out_of_range and is also NotACount. The message quotes the untrimmed
    // cell.
    const bool digits = std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || error != std::errc() || end != text.data() + text.size())
        refuse(NotACount, reader_.line(), name + " '" + cell + "' is not a whole number of 0 or more", name, cell);
    return value;
}

HallCsvReader::HallCsvReader(std::istream& in, std::string name, std::span<const std::string_view> reserved)
    : reader_(in, std::move(name))
{
    using enum HallCsvError::Problem;
    if (!reader_.next(columns_.names))
        throw HallCsvError(reader_.name() + " is empty: it needs a header naming games, big and reg", Empty, 0);
    const auto& names = columns_.names;
    const std::int64_t line = reader_.line();
    // Each name is compared with every earlier one, so the message names the later copy. A name
    // the output adds, such as p1, is refused so that the written CSV cannot hold the column
    // twice.
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j)
            if (names[j] == names[i])
                refuse(ColumnTwice, line, "the header names the column '" + names[i] + "' twice", names[i]);
        if (std::ranges::find(reserved, names[i]) != reserved.end())
            refuse(AddedColumn, line, "the header has a column '" + names[i] + "', which the output adds", names[i]);
    }
    // Same order as kHallCountColumns: games, big, reg.
    std::size_t* places[] = {&columns_.games, &columns_.big, &columns_.reg};
    for (std::size_t k = 0; k < std::size(kHallCountColumns); ++k) {
        const std::string column(kHallCountColumns[k]);
        const auto found = std::ranges::find(names, column);
        // Duplicates were refused above, so the first match is the only one.
        if (found == names.end())
            refuse(NoColumn, line, "the header names no column " + column + " (it needs games, big and reg)", column);
        *places[k] = static_cast<std::size_t>(found - names.begin());
    }
}

bool HallCsvReader::next(std::vector<std::string>& cells, BonusCounts& counts)
{
    using enum HallCsvError::Problem;
    while (reader_.next(cells)) {
        // Only the first blank line is remembered. A later row refuses by naming it, while blank
        // lines at the end are skipped without a word.
        if (isBlank(cells)) {
            if (!blankLine_)
                blankLine_ = reader_.line();
            continue;
        }
        if (blankLine_)
            refuse(BlankLine, *blankLine_, "a blank line between rows");
        const std::size_t width = columns_.names.size();
        // A 3-cell row under a 4-column header gives "3 cells where the header has 4: a cell is
        // missing", and cell holds "3".
        if (cells.size() != width)
            refuse(CellCount, reader_.line(),
                   std::to_string(cells.size()) + " cells where the header has " + std::to_string(width)
                       + (cells.size() < width ? ": a cell is missing" : ""),
                   {}, std::to_string(cells.size()));
        counts = {countOf("games", cells[columns_.games]), countOf("big", cells[columns_.big]),
                  countOf("reg", cells[columns_.reg])};
        // checkBonusCounts's message is kept, but it is rethrown as a HallCsvError of kind
        // TooManyBonuses with the name and line in front.
        try {
            checkBonusCounts(counts);
        } catch (const AnalysisInputError& error) {
            refuse(TooManyBonuses, reader_.line(), error.what());
        }
        return true;
    }
    return false;
}

HallRowEstimate estimateHallRow(const BonusCounts& counts, const std::optional<SettingPrior>& prior,
                                const std::array<BalanceDistribution, 6>* perSetting)
{
    HallRowEstimate row;
    row.setting = estimateSetting(counts, prior);
    // Indices 4 and 5 are settings 5 and 6.
    row.highSettings = row.setting.posterior[4] + row.setting.posterior[5];
    if (perSetting)
        row.next = mixtureOutlook(*perSetting, row.setting.posterior);
    return row;
}

std::optional<int> mostLikelySetting(const SettingPosterior& result)
{
    // When settings tie, none is named rather than picking one of them.
    if (result.tied())
        return std::nullopt;
    return result.mostLikely;
}

void writeHallCsv(std::ostream& out, std::span<const HallMachine> machines)
{
    std::string text = kHallCsvHeader;
    text += '\n';
    for (const HallMachine& m : machines) {
        // Only the machine's text can need quotes; the counts are bare integers.
        appendCsvField(text, m.machine);
        text += ',' + std::to_string(m.counts.games) + ',' + std::to_string(m.counts.big) + ','
                + std::to_string(m.counts.reg) + '\n';
    }
    // The whole table goes out in one write.
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void writeHallCsvFile(const std::string& path, std::span<const HallMachine> machines)
{
    AtomicFileWriter writer(path);
    writeHallCsv(writer.stream(), machines);
    // commit() is reached only after the whole text is written, so an exception from writeHallCsv
    // skips it.
    writer.commit();
}

std::ifstream openHallCsvFile(const std::string& path)
{
    std::error_code ignored;
    // A folder is refused with EISDIR before opening. An is_directory error is ignored, so a path
    // it cannot check falls through to the open below.
    if (std::filesystem::is_directory(path, ignored))
        throw AnalysisFileError(path, "Cannot read '" + path + "': " + systemErrorText(EISDIR), EISDIR);
    std::ifstream file(path, std::ios::binary);
    // errno is the reason the open failed.
    if (!file)
        throw AnalysisFileError(path, "Cannot open '" + path + "': " + systemErrorText(errno), errno);
    return file;
}

std::vector<HallMachine> readHallCsvFile(const std::string& path)
{
    std::ifstream file = openHallCsvFile(path);
    HallCsvReader reader(file, "'" + path + "'");
    const std::optional<std::size_t> machineColumn = reader.columns().machine();
    std::vector<HallMachine> machines;
    std::vector<std::string> cells;
    BonusCounts counts;
    while (reader.next(cells, counts))
        machines.push_back({machineColumn ? cells[*machineColumn] : std::string(), counts});
    return machines;
}
