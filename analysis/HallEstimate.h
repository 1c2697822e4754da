// A hall's data: one machine per row with its normal games, BIGs and REGs, as the CSV of
// `estimate --csv` holds it, and what each row's counts say about its setting and, mixed over
// the six exact distributions of N games, about its next N games. The command line and the
// window's 台データ一括推測 work out every row here, so both show the same figures.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/AnalysisErrors.h"
#include "analysis/BalanceDistribution.h"
#include "analysis/CsvRecords.h"
#include "analysis/SettingEstimate.h"

// The columns of the counts, which a hall's header must name.
inline constexpr std::string_view kHallCountColumns[] = {"games", "big", "reg"};
// The columns estimate --csv adds after a row's own, and with --next.
inline constexpr std::string_view kHallPosteriorColumns[] = {
    "p1", "p2", "p3", "p4", "p5", "p6", "most_likely", "p_high", "expected_payout_rate"};
inline constexpr std::string_view kHallNextColumns[] = {"next_mean", "next_p_profit"};

// The header of a hall's CSV and where the counts are in it.
struct HallColumns
{
    std::vector<std::string> names;
    std::size_t games = 0, big = 0, reg = 0;

    // The column that names a machine: the one called machine (or 台番号), else the first one
    // that is not games, big or reg; none when the header has only the counts.
    std::optional<std::size_t> machine() const;
};

// A header or row of a hall's CSV that cannot be taken. what() is the message the command line
// prints; the rest lets a window say the same in its own words.
class HallCsvError : public AnalysisInputError
{
public:
    enum class Problem {
        Empty,          // no header
        NoColumn,       // the header lacks column
        ColumnTwice,    // the header names column twice
        AddedColumn,    // the header names column, which the output adds
        CellCount,      // a row has cells, not as many as the header
        EmptyCell,      // the cell of column is empty
        NotACount,      // the cell of column is not a whole number of 0 or more
        TooManyBonuses, // B + R > G
        BlankLine,      // a blank line before another row
    };

    HallCsvError(const std::string& message, Problem problem, std::int64_t line, std::string column = {},
                 std::string cell = {})
        : AnalysisInputError(message)
        , problem(problem)
        , line(line)
        , column(std::move(column))
        , cell(std::move(cell))
    {
    }

    Problem problem;
    std::int64_t line; // from 1; 0 for an empty input
    std::string column;
    std::string cell; // the cell's text; for CellCount, the number of cells
};

// Reads a hall's CSV row by row, so that a caller can refuse a row by its line as it goes.
class HallCsvReader
{
public:
    // Reads the header from in; name is how messages call the input ("'hall.csv'"). The header
    // must name games, big and reg, no column twice, and none of `reserved` (the columns an output
    // adds). Throws HallCsvError naming the line, AnalysisFileError when in cannot be read.
    HallCsvReader(std::istream& in, std::string name, std::span<const std::string_view> reserved = {});

    const HallColumns& columns() const { return columns_; }

    // The next machine's cells, as many as the header has, and its counts: whole numbers of 0 or
    // more with B + R ≤ G. False at the end; blank lines are taken at the end only. Throws
    // HallCsvError "<name> line <n>: <why>" for a bad row (AnalysisInputError for broken quotes).
    bool next(std::vector<std::string>& cells, BonusCounts& counts);

    // Throws AnalysisInputError "<name> line <n>: <why>" for the row last read.
    [[noreturn]] void refuse(const std::string& why) const { reader_.refuse(why); }

private:
    // Throws HallCsvError "<name> line <line>: <why>".
    [[noreturn]] void refuse(HallCsvError::Problem problem, std::int64_t line, const std::string& why,
                             std::string column = {}, std::string cell = {}) const;
    std::int64_t countOf(std::string_view column, const std::string& cell) const;

    CsvRecordReader reader_;
    HallColumns columns_;
    std::optional<std::int64_t> blankLine_;
};

// What one row's counts work out to.
struct HallRowEstimate
{
    SettingPosterior setting;
    double highSettings = 0; // P(5) + P(6), p_high
    // The next N games at the row's posterior mixture, when the distributions of N games are given.
    std::optional<MixtureOutlook> next;
};

// The posterior of counts at prior (uniform when none) and, with perSetting (the six
// settingBalanceDistributions of N games, worked out once for all rows), the outlook of the next N
// games. Throws AnalysisInputError as estimateSetting does.
HallRowEstimate estimateHallRow(const BonusCounts& counts, const std::optional<SettingPrior>& prior,
                                const std::array<BalanceDistribution, 6>* perSetting = nullptr);

// The setting a posterior names: none when several settings share the highest posterior.
std::optional<int> mostLikelySetting(const SettingPosterior& result);

// One machine as a hall's table holds it: its number (any text) and its counts.
struct HallMachine
{
    std::string machine;
    BonusCounts counts;
};

// The header of the CSV writeHallCsv writes; estimate --csv reads it back, machine first.
inline constexpr const char* kHallCsvHeader = "machine,games,big,reg";

// The machines as a hall's CSV: the header, one line per machine, LF line ends, the machine's
// number quoted where it needs it.
void writeHallCsv(std::ostream& out, std::span<const HallMachine> machines);
// The same bytes into a file, whole or not at all. Throws FileWriteError.
void writeHallCsvFile(const std::string& path, std::span<const HallMachine> machines);
// Opens a hall's CSV file to read. Throws AnalysisFileError for a folder or a file that cannot be
// opened, naming it with the system's reason.
std::ifstream openHallCsvFile(const std::string& path);
// Reads a hall's CSV file: each row's machine (the cell of HallColumns::machine(), empty without
// one) and counts. Throws AnalysisInputError naming the line and AnalysisFileError as
// HallCsvReader does, AnalysisFileError for a file that cannot be opened.
std::vector<HallMachine> readHallCsvFile(const std::string& path);
