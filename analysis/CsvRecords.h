// CSV as spreadsheets write it (RFC 4180): fields split at commas; a field in double quotes may
// hold commas, line ends and quotes (doubled). Read one record at a time from a stream, so that a
// file is checked as it is read, and written back with quotes only where a field needs them.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

class CsvRecordReader
{
public:
    // name is how messages call the input: "'hall.csv'", "standard input".
    CsvRecordReader(std::istream& in, std::string name);

    // Reads the next record into fields; false at the end of the input. A UTF-8 byte order mark
    // before the first record is dropped, and so is the CR of a CRLF line end outside quotes. A
    // blank line is a record of one empty field. A quote inside an unquoted field is taken as it
    // is. Throws AnalysisInputError for a quoted field left open or text after a closing quote,
    // and AnalysisFileError when the input cannot be read.
    bool next(std::vector<std::string>& fields);

    // The line, from 1, the record last read starts on.
    std::int64_t line() const { return recordLine_; }
    const std::string& name() const { return name_; }

    // Throws AnalysisInputError "<name> line <line>: <why>" for the record last read.
    [[noreturn]] void refuse(const std::string& why) const;

private:
    bool readLine(std::string& line);

    std::istream& in_;
    std::string name_;
    std::int64_t linesRead_ = 0;
    std::int64_t recordLine_ = 0;
    std::string line_;
};

// Appends field to a CSV line, in double quotes (its quotes doubled) when it holds a comma, a
// quote or a line end.
void appendCsvField(std::string& line, std::string_view field);
