#include "analysis/CsvFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ostream>
#include <string_view>
#include <system_error>

#include "analysis/AnalysisErrors.h"
#include "platform/AtomicFileWriter.h"
#include "record/PlayHistory.h"

namespace {

// Builds one CSV line in a fixed buffer: integer fields only, so no quoting is ever needed.
class CsvLine
{
public:
    template <typename Integer>
    CsvLine& field(Integer value)
    {
        if (cursor_ != buffer_)
            *cursor_++ = ',';
        cursor_ = std::to_chars(cursor_, buffer_ + sizeof buffer_, value).ptr;
        return *this;
    }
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

// Splits a line at commas into exactly `count` fields; false when the count differs.
template <std::size_t Count>
bool splitFields(std::string_view line, std::array<std::string_view, Count>& fields)
{
    std::size_t index = 0;
    for (;;) {
        const std::size_t comma = line.find(',');
        if (index == Count)
            return false;
        fields[index++] = line.substr(0, comma);
        if (comma == std::string_view::npos)
            break;
        line.remove_prefix(comma + 1);
    }
    return index == Count;
}

template <typename Integer>
bool parseField(std::string_view text, Integer& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::string readWholeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw AnalysisFileError(path, "Cannot open '" + path + "': " + std::strerror(errno), errno);
    std::string contents;
    char block[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            throw AnalysisFileError(path, "Cannot read '" + path + "': " + std::strerror(error), error);
        }
        if (got == 0)
            break;
        contents.append(block, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return contents;
}

} // namespace

void writeStatsCsv(std::ostream& out, std::span<const RunRow> rows)
{
    out << kStatsCsvHeader << '\n';
    CsvLine line;
    for (const RunRow& row : rows) {
        line.field(row.run).field(row.seed).field(row.setting).field(row.games).field(row.big).field(row.reg);
        line.field(row.balance).field(row.lowest).field(row.longestGap).field(row.bet);
        line.writeTo(out);
    }
}

void writeStatsCsvFile(const std::string& path, std::span<const RunRow> rows)
{
    AtomicFileWriter file(path);
    writeStatsCsv(file.stream(), rows);
    file.commit();
}

std::vector<RunRow> readStatsCsvFile(const std::string& path)
{
    const std::string contents = readWholeFile(path);
    std::string_view rest = contents;
    std::vector<RunRow> rows;
    std::size_t lineNumber = 0;
    auto refuse = [&](const std::string& why) {
        throw AnalysisInputError("'" + path + "' line " + std::to_string(lineNumber) + ": " + why);
    };
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') // saved again by a spreadsheet
            line.remove_suffix(1);
        if (lineNumber == 1) {
            if (line != kStatsCsvHeader)
                refuse(std::string("not a stats CSV: the header is not ") + kStatsCsvHeader);
            continue;
        }
        if (line.empty())
            continue;
        std::array<std::string_view, 10> fields;
        if (!splitFields(line, fields))
            refuse("a row needs 10 fields");
        RunRow row;
        if (!parseField(fields[0], row.run) || row.run < 0 || !parseField(fields[1], row.seed)
            || !parseField(fields[2], row.setting) || !parseField(fields[3], row.games)
            || !parseField(fields[4], row.big) || !parseField(fields[5], row.reg) || !parseField(fields[6], row.balance)
            || !parseField(fields[7], row.lowest) || !parseField(fields[8], row.longestGap)
            || !parseField(fields[9], row.bet))
            refuse("a field is not a whole number in range");
        rows.push_back(row);
    }
    if (lineNumber == 0)
        throw AnalysisInputError("'" + path + "' is empty: not a stats CSV");
    return rows;
}

void writeHistoryCsv(std::ostream& out, const PlayHistory& history)
{
    out << kHistoryCsvHeader << '\n';
    CsvLine line;
    std::int64_t game = 0;
    for (const PlayRecord& record : history.records()) {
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
