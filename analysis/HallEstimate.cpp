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

} // namespace

std::optional<std::size_t> HallColumns::machine() const
{
    for (const std::string_view name : {std::string_view("machine"), std::string_view("台番号")}) {
        const auto found = std::ranges::find(names, name);
        if (found != names.end())
            return static_cast<std::size_t>(found - names.begin());
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        if (i != games && i != big && i != reg)
            return i;
    return std::nullopt;
}

HallCsvReader::HallCsvReader(std::istream& in, std::string name, std::span<const std::string_view> reserved)
    : reader_(in, std::move(name))
{
    if (!reader_.next(columns_.names))
        throw AnalysisInputError(reader_.name() + " is empty: it needs a header naming games, big and reg");
    const auto& names = columns_.names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j)
            if (names[j] == names[i])
                reader_.refuse("the header names the column '" + names[i] + "' twice");
        if (std::ranges::find(reserved, names[i]) != reserved.end())
            reader_.refuse("the header has a column '" + names[i] + "', which the output adds");
    }
    std::size_t* places[] = {&columns_.games, &columns_.big, &columns_.reg};
    for (std::size_t k = 0; k < std::size(kHallCountColumns); ++k) {
        const auto found = std::ranges::find(names, kHallCountColumns[k]);
        if (found == names.end())
            reader_.refuse("the header names no column " + std::string(kHallCountColumns[k])
                           + " (it needs games, big and reg)");
        *places[k] = static_cast<std::size_t>(found - names.begin());
    }
}

bool HallCsvReader::next(std::vector<std::string>& cells, BonusCounts& counts)
{
    while (reader_.next(cells)) {
        if (isBlank(cells)) {
            if (!blankLine_)
                blankLine_ = reader_.line();
            continue;
        }
        if (blankLine_)
            throw AnalysisInputError(reader_.name() + " line " + std::to_string(*blankLine_)
                                     + ": a blank line between rows");
        const std::size_t width = columns_.names.size();
        if (cells.size() != width)
            reader_.refuse(std::to_string(cells.size()) + " cells where the header has " + std::to_string(width)
                           + (cells.size() < width ? ": a cell is missing" : ""));
        counts = {countOf(reader_, "games", cells[columns_.games]), countOf(reader_, "big", cells[columns_.big]),
                  countOf(reader_, "reg", cells[columns_.reg])};
        try {
            checkBonusCounts(counts);
        } catch (const AnalysisInputError& error) {
            reader_.refuse(error.what());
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
    row.highSettings = row.setting.posterior[4] + row.setting.posterior[5];
    if (perSetting)
        row.next = mixtureOutlook(*perSetting, row.setting.posterior);
    return row;
}

std::optional<int> mostLikelySetting(const SettingPosterior& result)
{
    if (result.tied())
        return std::nullopt;
    return result.mostLikely;
}

void writeHallCsv(std::ostream& out, std::span<const HallMachine> machines)
{
    std::string text = kHallCsvHeader;
    text += '\n';
    for (const HallMachine& m : machines) {
        appendCsvField(text, m.machine);
        text += ',' + std::to_string(m.counts.games) + ',' + std::to_string(m.counts.big) + ','
                + std::to_string(m.counts.reg) + '\n';
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void writeHallCsvFile(const std::string& path, std::span<const HallMachine> machines)
{
    AtomicFileWriter writer(path);
    writeHallCsv(writer.stream(), machines);
    writer.commit();
}

std::ifstream openHallCsvFile(const std::string& path)
{
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
        throw AnalysisFileError(path, "Cannot read '" + path + "': " + systemErrorText(EISDIR), EISDIR);
    std::ifstream file(path, std::ios::binary);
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
