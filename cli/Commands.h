// The commands of dizaruvad-cli, each on options already split up by the parser (CliApp.cpp).
// Bad input throws CliUsageError, AnalysisInputError, AnalysisFileError or SimFileError, and a
// file that cannot be written FileWriteError; the caller prints one line and exits with 2, or
// with 1 for FileWriteError.
#pragma once

#include <atomic>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

struct RunOptions
{
    std::optional<std::string> games;
    std::optional<std::string> setting; // 1 to 6 or ?; 1 when not given
    std::optional<std::string> runs;
    std::optional<std::string> seed;
    std::optional<std::string> out;        // "-" for standard output (one run)
    bool standardOutputIsTerminal = false; // out "-" is then refused
};
// Plays runs into .sim files and prints each file's name; with out "-" writes the .sim to out.
int runCommand(const RunOptions& options, std::ostream& out);

struct ShowOptions
{
    std::string file;
    bool games = false; // one line per record after the lists
};
// The report of a .sim file: summary, small wins, bonus rows, TAB-separated.
int showCommand(const ShowOptions& options, std::ostream& out);

struct TheoryOptions
{
    bool json = false;
};
// Exact figures per setting and of the BIG and REG.
int theoryCommand(const TheoryOptions& options, std::ostream& out);

struct EstimateOptions
{
    std::optional<std::string> file; // counts from a .sim file, or:
    std::optional<std::string> games, big, reg;
    std::optional<std::string> prior; // "p1,…,p6"
    // Or a hall's CSV, "-" for standard input: one posterior per row, printed as CSV (or JSON).
    std::optional<std::string> csv;
    std::optional<std::string> next; // with csv: the outlook of each machine's next N games
    std::istream* input = nullptr;   // standard input for csv "-"; std::cin when not set
    bool json = false;
};
// The setting posterior, of one machine or of every row of a hall's CSV.
int estimateCommand(const EstimateOptions& options, std::ostream& out);

struct OutlookOptions
{
    std::optional<std::string> games;
    // One of: a setting 1 to 6 or ?; counts "G,B,R"; a .sim file to count.
    std::optional<std::string> setting, observed, from;
    std::optional<std::string> prior; // "p1,…,p6", with observed or from
    std::optional<std::string> csv;   // a file, or "-" for the CSV instead of the summary on out
    bool json = false;
};
// The exact distribution of the balance after the next N games, at a setting or at the mixture
// of settings the counts point to.
int outlookCommand(const OutlookOptions& options, std::ostream& out);

struct StatsOptions
{
    std::optional<std::string> games;
    std::optional<std::string> runs;
    std::string setting = "1"; // 1 to 6 or ?
    std::optional<std::string> seed;
    std::optional<std::string> threads;
    std::optional<std::string> shard; // "I/M"
    std::optional<std::string> csv;
    bool json = false;
    bool quiet = false;
    // Progress on err: when err is a terminal, unless quiet.
    bool progress = false;
    // Raised to stop the job as Ctrl-C does; the command then writes nothing and returns 130.
    const std::atomic<bool>* interrupt = nullptr;
    // Called once the runs are played, before the CSV file is written: the caller stops turning
    // Ctrl-C into interrupt, so that it ends the write as it ends any other (exit 130, the old
    // file kept). An interrupt raised until then still stops the command before it writes.
    std::function<void()> runsPlayed;
    // The seed used when none is given (the clock's seconds by default); tests fix it.
    std::optional<unsigned> clockSeed;
};
// Many runs on every core, summarised; optionally every run's row as CSV.
int statsCommand(const StatsOptions& options, std::ostream& out, std::ostream& err);

struct SummarizeOptions
{
    std::vector<std::string> files;
    bool json = false;
};
// Shards' CSVs merged into one summary. Missing runs are named on err and in the output.
int summarizeCommand(const SummarizeOptions& options, std::ostream& out, std::ostream& err);

struct ExportOptions
{
    std::string file;
    std::optional<std::string> out; // stdout when not given
};
// The play history of a .sim file as CSV.
int exportCommand(const ExportOptions& options, std::ostream& out);

// The report of a .sim file as JSON: summary, small-win table, bonus rows.
int showJsonCommand(const std::string& file, std::ostream& out);
