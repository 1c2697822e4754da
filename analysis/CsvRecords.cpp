/*
 * Splits CSV input into records one at a time. readLine pulls physical lines, counts them and
 * drops a leading byte order mark. next() walks each character with three flags: whether the field
 * has begun, whether it is inside quotes, and whether its quote has closed. A line end inside
 * quotes makes next() read another line, so one record can span several lines; recordLine_ keeps
 * the line it began on for refuse(). appendCsvField goes the other way, quoting a field only when
 * it needs quotes.
 */
#include "analysis/CsvRecords.h"

#include <cerrno>
#include <istream>
#include <utility>

#include "analysis/AnalysisErrors.h"
#include "platform/SystemErrorText.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

CsvRecordReader::CsvRecordReader(std::istream& in, std::string name) : in_(in), name_(std::move(name))
{
}

bool CsvRecordReader::readLine(std::string& line)
{
    // errno is cleared so that a bad stream reports this read's error, or EIO when none was set; a
    // failure that is not bad() is the end of the input and returns false.
    errno = 0;
    if (!std::getline(in_, line)) {
        if (in_.bad())
            throw AnalysisFileError(name_, "Cannot read " + name_ + ": " + systemErrorText(errno ? errno : EIO),
                                    errno ? errno : EIO);
        return false;
    }
    ++linesRead_;
    if (linesRead_ == 1 && std::string_view(line).starts_with(kByteOrderMark))
        line.erase(0, kByteOrderMark.size());
    return true;
}

void CsvRecordReader::refuse(const std::string& why) const
{
    throw AnalysisInputError(name_ + " line " + std::to_string(recordLine_) + ": " + why);
}

bool CsvRecordReader::next(std::vector<std::string>& fields)
{
    fields.clear();
    if (!readLine(line_))
        return false;
    // Taken before a quoted field can pull in more lines, so messages name the line the record
    // starts on.
    recordLine_ = linesRead_;

    std::string field;
    bool started = false;    // the field has a character, or an opening quote
    bool inQuotes = false;   // between a field's opening and closing quote
    bool afterQuote = false; // the field's closing quote has been read
    for (std::size_t i = 0;; ++i) {
        if (i == line_.size()) {
            if (!inQuotes)
                break;
            // A line end inside quotes belongs to the field.
            if (!readLine(line_))
                refuse("a quoted field is not closed before the end of the input");
            field += '\n';
            // npos wraps to 0 at the loop's ++i.
            i = std::string::npos; // the loop's ++i starts the new line at 0
            continue;
        }
        const char c = line_[i];
        if (inQuotes) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < line_.size() && line_[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                inQuotes = false;
                afterQuote = true;
            }
        } else if (c == ',') {
            fields.push_back(std::move(field));
            field.clear();
            started = afterQuote = false;
        } else if (c == '\r' && i + 1 == line_.size()) {
            // The CR of a CRLF line end.
        } else if (afterQuote) {
            // For example "a"b, where b follows the closing quote.
            refuse("text after the closing quote of a field");
        } else if (c == '"' && !started) {
            inQuotes = started = true;
        } else {
            field += c;
            started = true;
        }
    }
    // The last field is always pushed, so a,  gives two fields and a blank line gives one empty
    // field.
    fields.push_back(std::move(field));
    return true;
}

void appendCsvField(std::string& line, std::string_view field)
{
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        line += field;
        return;
    }
    line += '"';
    for (char c : field) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}
