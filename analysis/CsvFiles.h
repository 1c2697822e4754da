// The CSV files analysts read: the rows of a many-run job (stats --csv) and a run's play history
// (export). Files are written through an AtomicFileWriter, so a failed or interrupted write leaves
// no partial file; a target that is not a regular file (a pipe, /dev/stdout) is written in place.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "analysis/RunStatistics.h"

class PlayHistory;

// Header line of a stats CSV, without the line end.
inline constexpr const char* kStatsCsvHeader = "run,seed,setting,games,big,reg,balance,lowest,longest_gap,bet";
// Header line of a history CSV, without the line end.
inline constexpr const char* kHistoryCsvHeader =
    "game,games_since_bonus,medals,total_games,bonus_result,normal_result,bonus_games,jac_games";

// Stats CSV: the header, then one line per row in the given order, LF line ends.
void writeStatsCsv(std::ostream& out, std::span<const RunRow> rows);
// The same bytes into a file. Throws FileWriteError.
void writeStatsCsvFile(const std::string& path, std::span<const RunRow> rows);
// Reads a stats CSV back. Throws AnalysisFileError when it cannot be read and AnalysisInputError
// (naming the file and line) for a wrong header or a malformed row.
std::vector<RunRow> readStatsCsvFile(const std::string& path);

// History CSV: the header, then one line per record; `game` counts the records from 1 and the
// other columns are the record's fields (normal_result, bonus_result as their codes).
void writeHistoryCsv(std::ostream& out, const PlayHistory& history);
// The same bytes into a file. Throws FileWriteError.
void writeHistoryCsvFile(const std::string& path, const PlayHistory& history);
