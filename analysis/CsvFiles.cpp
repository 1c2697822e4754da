/*
 * Writes run rows and play histories as CSV files that hold only integers, and reads a stats CSV
 * back. Writing builds each row in a CsvLine, and the file variants wrap the stream in an
 * AtomicFileWriter and commit after the last row. Reading takes one line at a time from a
 * BoundedLineReader. It checks the header (with or without the job_setting column), then splits
 * and parses each row. impossibleRow checks each row against bounds derived from the machine's
 * numbers, and every row must share the first row's seed, games and job setting. Open and read
 * failures throw AnalysisFileError; bad content throws AnalysisInputError, naming the path and
 * line.
 */
#include "analysis/CsvFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ostream>
#include <span>
#include <string_view>
#include <system_error>

#include "analysis/AnalysisErrors.h"
#include "analysis/ManyRuns.h"
#include "model/MachineNumbers.h"
#include "platform/AtomicFileWriter.h"
#include "platform/SystemErrorText.h"
#include "record/PlayHistory.h"

namespace {

// Builds one CSV line in a fixed buffer: integer fields only, so no quoting is ever needed.
class CsvLine
{
public:
    // A comma goes before every field but the first; to_chars writes plain decimal, e.g. -42 as
    // "-42".
    template <typename Integer>
    CsvLine& field(Integer value)
    {
        if (cursor_ != buffer_)
            *cursor_++ = ',';
        cursor_ = std::to_chars(cursor_, buffer_ + sizeof buffer_, value).ptr;
        return *this;
    }
    // An empty value still writes its comma, so "…,30," ends in an empty last field that the
    // reader maps back to an unknown job setting.
    CsvLine& text(std::string_view value)
    {
        if (cursor_ != buffer_)
            *cursor_++ = ',';
        cursor_ = std::copy(value.begin(), value.end(), cursor_);
        return *this;
    }
    // The cursor is reset after the line is written, so one CsvLine serves every row.
    void writeTo(std::ostream& out)
    {
        *cursor_++ = '\n';
        out.write(buffer_, cursor_ - buffer_);
        cursor_ = buffer_;
    }

private:
    char buffer_[256];
    char* cursor_ = buffer_;
};

// Splits a line at commas into exactly fields.size() fields; false when the count differs.
bool splitFields(std::string_view line, std::span<std::string_view> fields)
{
    // A line with no comma is one field. "a,,b" gives three fields with an empty middle one, and a
    // trailing comma gives an empty last field. Extra fields fail as soon as one more is found:
    // with 10 slots, an 11th field returns false.
    std::size_t index = 0;
    for (;;) {
        const std::size_t comma = line.find(',');
        if (index == fields.size())
            return false;
        fields[index++] = line.substr(0, comma);
        if (comma == std::string_view::npos)
            break;
        line.remove_prefix(comma + 1);
    }
    return index == fields.size();
}

// The whole text must be consumed: "12x", " 12" and "" are refused, and so is a value out of the
// type's range. A leading '+' is refused by from_chars.
template <typename Integer>
bool parseField(std::string_view text, Integer& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Reads a file a line at a time, each at most kMaxStatsCsvLine bytes, the line end included.
class BoundedLineReader
{
public:
    explicit BoundedLineReader(const std::string& path) : path_(path)
    {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            throw AnalysisFileError(path, "Cannot open '" + path + "': " + systemErrorText(errno), errno);
    }
    // Reads an open file (standard input) through a descriptor of its own; name stands for it.
    BoundedLineReader(int fd, const std::string& name) : path_(name)
    {
        // A duplicate is used so that closing fd_ in the destructor leaves the caller's descriptor
        // open.
        fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0)
            throw AnalysisFileError(name, "Cannot open '" + name + "': " + systemErrorText(errno), errno);
    }
    ~BoundedLineReader() { ::close(fd_); }
    BoundedLineReader(const BoundedLineReader&) = delete;
    BoundedLineReader& operator=(const BoundedLineReader&) = delete;

    enum class Result { Line, End, TooLong };

    // The next line without its LF (a CR before it stays); End after the last one.
    Result next(std::string_view& line)
    {
        // searched skips bytes already scanned for LF, so after a fill only the new bytes are
        // searched. The returned view points into buffer_ and is valid only until the next call,
        // since fill moves bytes.
        for (std::size_t searched = 0;;) {
            const char* start = buffer_ + begin_;
            const void* lf = std::memchr(start + searched, '\n', end_ - begin_ - searched);
            if (lf) {
                const auto length = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
                // The LF counts toward the limit: content of kMaxStatsCsvLine − 1 bytes plus its
                // LF is accepted.
                if (length + 1 > kMaxStatsCsvLine)
                    return Result::TooLong;
                line = {start, length};
                begin_ += length + 1;
                return Result::Line;
            }
            searched = end_ - begin_;
            // With no LF among at least kMaxStatsCsvLine buffered bytes, the line is refused
            // without reading further. This is why a partial line never outgrows the buffer.
            if (searched >= kMaxStatsCsvLine)
                return Result::TooLong;
            // A last line without a trailing LF is still returned. End comes only when no bytes
            // are left.
            if (eof_) {
                if (searched == 0)
                    return Result::End;
                line = {start, searched};
                begin_ = end_;
                return Result::Line;
            }
            fill();
        }
    }

private:
    // The unread tail is moved to the front so each read has room. With the tail under
    // kMaxStatsCsvLine, more than half the buffer is free.
    void fill()
    {
        if (begin_ > 0) {
            std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        for (;;) {
            const ssize_t got = ::read(fd_, buffer_ + end_, sizeof buffer_ - end_);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                const int error = errno;
                throw AnalysisFileError(path_, "Cannot read '" + path_ + "': " + systemErrorText(error), error);
            }
            eof_ = got == 0;
            end_ += static_cast<std::size_t>(got);
            return;
        }
    }

    std::string path_;
    int fd_ = -1;
    char buffer_[1 << 16];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
};

static_assert(kMaxStatsCsvLine < (1 << 16) / 2, "a whole line fits in the buffer after what came before it");

// Most medals one normal game can bet, with the bonus it wins: its own bet and that of each of a
// BIG's small-win games.
constexpr std::int64_t kMostBetPerGame = machine::kBet * (1 + machine::kMaxBigSmallWinGames);
// Most medals one normal game can gain, with the bonus it wins: a BIG (15 for the win, after the
// bet) with three accepted JAC-ins and their JAC sets and the most a small-win game pays in each of
// its other small-win games.
constexpr std::int64_t kMostGainPerGame =
    (machine::kBonusWinPayout - machine::kBet)
    + machine::kMaxJacIns
          * (machine::kBonusWinPayout - machine::kBet + machine::kJacGamesPerSet * machine::kJacGamePayout)
    + (machine::kMaxBigSmallWinGames - machine::kMaxJacIns)
          * (*std::max_element(machine::kBigGamePayout.begin(), machine::kBigGamePayout.end()) - machine::kBet);
static_assert(kMostGainPerGame == 708);
// A normal game loses at most its bet; no bonus loses medals over its games.
constexpr std::int64_t kMostLossPerGame = machine::kBet;

// Why a row no run of its game count can give is refused, or empty when it is possible.
std::string impossibleRow(const RunRow& row)
{
    // For 100 games, balance must lie in −kBet·100 to 70800 (708 per game). lowest must be at most
    // −kBet, since the first game always bets.
    const std::int64_t games = row.games;
    if (games < 1)
        return "games must be at least 1, not " + std::to_string(games);
    const std::int64_t maxRuns = maxRunsFor(row.games);
    if (row.run >= maxRuns)
        return "run " + std::to_string(row.run) + " is past the last of a job of " + std::to_string(games) + " games ("
               + std::to_string(maxRuns - 1) + ")";
    if (row.setting < 1 || row.setting > machine::kSettingCount)
        return "setting must be 1 to 6, not " + std::to_string(row.setting);
    // A drawn or unknown job setting allows any row setting; a fixed one must match the row's.
    if (row.jobSetting != kJobSettingDrawn && row.jobSetting != kJobSettingUnknown && row.jobSetting != row.setting)
        return "setting " + std::to_string(row.setting) + " in a job of setting " + std::to_string(row.jobSetting);
    // The sum is taken in 64 bits, so big + reg cannot overflow before the comparison.
    if (row.big < 0 || row.reg < 0 || std::int64_t{row.big} + row.reg > games)
        return "big and reg must be 0 or more and add up to at most the games";
    if (row.longestGap < 1 || row.longestGap > games)
        return "longest_gap must be 1 to the games";
    if (row.bet < machine::kBet || row.bet > kMostBetPerGame * games)
        return "bet " + std::to_string(row.bet) + " is out of reach of " + std::to_string(games) + " games";
    if (row.lowest > -machine::kBet || row.lowest < -kMostBetPerGame * games)
        return "lowest " + std::to_string(row.lowest) + " is out of reach of " + std::to_string(games) + " games";
    if (row.balance < -kMostLossPerGame * games || row.balance > kMostGainPerGame * games)
        return "balance " + std::to_string(row.balance) + " is out of reach of " + std::to_string(games) + " games";
    return {};
}

} // namespace

void writeStatsCsv(std::ostream& out, std::span<const RunRow> rows)
{
    out << kStatsCsvHeader << '\n';
    CsvLine line;
    for (const RunRow& row : rows) {
        line.field(row.run).field(row.seed).field(row.setting).field(row.games).field(row.big).field(row.reg);
        line.field(row.balance).field(row.lowest).field(row.longestGap).field(row.bet);
        // Drawn is written as "?" and unknown as an empty field; readStatsCsv maps both back.
        if (row.jobSetting == kJobSettingDrawn)
            line.text("?");
        else if (row.jobSetting == kJobSettingUnknown)
            line.text("");
        else
            line.field(row.jobSetting);
        line.writeTo(out);
    }
}

void writeStatsCsvFile(const std::string& path, std::span<const RunRow> rows)
{
    AtomicFileWriter file(path);
    writeStatsCsv(file.stream(), rows);
    // Reached only if every row was written without an exception.
    file.commit();
}

namespace {

std::vector<RunRow> readStatsCsv(BoundedLineReader& reader, const std::string& path)
{
    std::vector<RunRow> rows;
    std::size_t lineNumber = 0;
    // lineNumber counts every line read, the header and blank ones included, so the message points
    // at the line in the file.
    auto refuse = [&](const std::string& why) {
        throw AnalysisInputError("'" + path + "' line " + std::to_string(lineNumber) + ": " + why);
    };
    bool hasJobSetting = true;
    std::string_view line;
    for (;;) {
        const BoundedLineReader::Result result = reader.next(line);
        if (result == BoundedLineReader::Result::End)
            break;
        ++lineNumber;
        if (result == BoundedLineReader::Result::TooLong)
            refuse("longer than " + std::to_string(kMaxStatsCsvLine) + " bytes: not a stats CSV");
        if (!line.empty() && line.back() == '\r') // saved again by a spreadsheet
            line.remove_suffix(1);
        // The first line must be one of the two headers. It also decides whether rows have 10 or
        // 11 fields.
        if (lineNumber == 1) {
            if (line.starts_with("\xEF\xBB\xBF")) // a UTF-8 byte order mark, as some spreadsheets save
                line.remove_prefix(3);
            hasJobSetting = line == kStatsCsvHeader;
            if (!hasJobSetting && line != kStatsCsvHeaderWithoutJobSetting)
                refuse(std::string("not a stats CSV: the header is not ") + kStatsCsvHeader);
            continue;
        }
        // Blank lines after the header are skipped wherever they appear.
        if (line.empty())
            continue;
        std::array<std::string_view, 11> fields;
        if (!splitFields(line, std::span(fields).first(hasJobSetting ? 11 : 10)))
            refuse(hasJobSetting ? "a row needs 11 fields" : "a row needs 10 fields");
        RunRow row;
        // Only run has its range checked here; the other fields are checked by impossibleRow.
        if (!parseField(fields[0], row.run) || row.run < 0 || !parseField(fields[1], row.seed)
            || !parseField(fields[2], row.setting) || !parseField(fields[3], row.games)
            || !parseField(fields[4], row.big) || !parseField(fields[5], row.reg) || !parseField(fields[6], row.balance)
            || !parseField(fields[7], row.lowest) || !parseField(fields[8], row.longestGap)
            || !parseField(fields[9], row.bet))
            refuse("a field is not a whole number in range");
        if (hasJobSetting) {
            if (fields[10] == "?")
                row.jobSetting = kJobSettingDrawn;
            else if (fields[10].empty())
                row.jobSetting = kJobSettingUnknown;
            else if (!parseField(fields[10], row.jobSetting) || row.jobSetting < 1
                     || row.jobSetting > machine::kSettingCount)
                refuse("job_setting must be 1 to 6 or ?");
        }
        if (const std::string why = impossibleRow(row); !why.empty())
            refuse(why);
        // Every row is compared with the first, so a file that joins two jobs is refused at the
        // first row that differs.
        if (!rows.empty()) {
            const RunRow& first = rows.front();
            if (row.seed != first.seed || row.games != first.games || row.jobSetting != first.jobSetting)
                refuse("a row of another job: its seed, games or job_setting differ from the first row's");
        }
        rows.push_back(row);
    }
    // Zero lines means not even a header was found. A file with only a header returns no rows.
    if (lineNumber == 0)
        throw AnalysisInputError("'" + path + "' is empty: not a stats CSV");
    return rows;
}

} // namespace

std::vector<RunRow> readStatsCsvFile(const std::string& path)
{
    BoundedLineReader reader(path);
    return readStatsCsv(reader, path);
}

std::vector<RunRow> readStatsCsvFrom(int fd, const std::string& name)
{
    BoundedLineReader reader(fd, name);
    return readStatsCsv(reader, name);
}

void writeHistoryCsv(std::ostream& out, const PlayHistory& history)
{
    out << kHistoryCsvHeader << '\n';
    CsvLine line;
    std::int64_t game = 0;
    for (const PlayRecord& record : history.records()) {
        // Games are numbered from 1, in the order of history.records().
        line.field(++game).field(record.gapHistory).field(record.medalHistory).field(record.gameHistory);
        line.field(record.bonusResultHistory).field(record.normalResultHistory).field(record.bonusGameHistory);
        line.field(record.jacGameHistory);
        line.writeTo(out);
    }
}

void writeHistoryCsvFile(const std::string& path, const PlayHistory& history)
{
    AtomicFileWriter file(path);
    writeHistoryCsv(file.stream(), history);
    file.commit();
}
