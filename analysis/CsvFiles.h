// The CSV files analysts read: the rows of a many-run job (stats --csv) and a run's play history
// (export). Files are written through an AtomicFileWriter, so a failed or interrupted write leaves
// no partial file; a target that is not a regular file (a pipe, /dev/stdout) is written in place.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "analysis/RunStatistics.h"

class PlayHistory;

// Header line of a stats CSV, without the line end. job_setting is the job's setting, 1 to 6 or ?,
// the same on every row, so that shards of jobs that differ only in their setting are told apart.
inline constexpr const char* kStatsCsvHeader =
    "run,seed,setting,games,big,reg,balance,lowest,longest_gap,bet,job_setting";
// Header of stats CSVs written before job_setting: still read, their job setting unknown.
inline constexpr const char* kStatsCsvHeaderWithoutJobSetting =
    "run,seed,setting,games,big,reg,balance,lowest,longest_gap,bet";
// Longest line a stats CSV may have, its line end included; a row takes under 200 bytes.
inline constexpr std::size_t kMaxStatsCsvLine = 4096;
// Header line of a history CSV, without the line end.
inline constexpr const char* kHistoryCsvHeader =
    "game,games_since_bonus,medals,total_games,bonus_result,normal_result,bonus_games,jac_games";

// Stats CSV: the header, then one line per row in the given order, LF line ends.
void writeStatsCsv(std::ostream& out, std::span<const RunRow> rows);
// The same bytes into a file. Throws FileWriteError.
void writeStatsCsvFile(const std::string& path, std::span<const RunRow> rows);
// Reads a stats CSV back, line by line, after a UTF-8 byte order mark if there is one. Throws
// AnalysisFileError when it cannot be read and AnalysisInputError (naming the file and line) for a
// wrong header, a line over kMaxStatsCsvLine bytes, a malformed row, or a row no run of its game
// count can give: a run number at or past maxRunsFor(games), a setting outside 1 to 6, more
// bonuses than games, a bet, lowest or balance out of reach, or a seed, game count or job setting
// other than the first row's.
std::vector<RunRow> readStatsCsvFile(const std::string& path);
// The same from an open file (standard input), read from where it stands; name stands for it in
// messages.
std::vector<RunRow> readStatsCsvFrom(int fd, const std::string& name);

// History CSV: the header, then one line per record; `game` counts the records from 1 and the
// other columns are the record's fields (normal_result, bonus_result as their codes).
void writeHistoryCsv(std::ostream& out, const PlayHistory& history);
// The same bytes into a file. Throws FileWriteError.
void writeHistoryCsvFile(const std::string& path, const PlayHistory& history);
