// dizaruvad-cli stats: many runs on every core, with reproducible substreams and shards.
#include <chrono>
#include <ctime>
#include <optional>
#include <ostream>
#include <thread>

#include "analysis/CsvFiles.h"
#include "analysis/ManyRuns.h"
#include "cli/CliErrors.h"
#include "cli/Commands.h"
#include "cli/OptionValues.h"
#include "cli/StatsOutput.h"
#include "cli/TextTable.h"
#include "platform/AtomicFileWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

// The loop wakes every 20 ms to check for an interrupt. It prints progress at most once per
// wake-up, so progress comes about every 250 ms, on the first poll after each mark.
constexpr auto kPollInterval = std::chrono::milliseconds(20);
constexpr auto kProgressInterval = std::chrono::milliseconds(250);

// Checks the options and builds the job request. seedFromClock is set when no --seed was given;
// the seed then comes from options.clockSeed if present, else from the current time.
ManyRunsRequest requestOf(const StatsOptions& options, bool& seedFromClock)
{
    if (!options.games)
        throw CliUsageError("--games is required");
    if (!options.runs)
        throw CliUsageError("--runs is required");
    ManyRunsRequest request;
    request.games = static_cast<std::int32_t>(wholeNumberValue("--games", *options.games, 1, INT32_MAX));
    // --games is read first because maxRunsFor(request.games) caps --runs.
    request.runs = wholeNumberValue("--runs", *options.runs, 1, maxRunsFor(request.games));
    request.setting = settingValue("--setting", options.setting);
    seedFromClock = !options.seed;
    request.seed = options.seed ? seedValue("--seed", *options.seed)
                                : options.clockSeed.value_or(static_cast<unsigned>(std::time(nullptr)));
    if (options.threads)
        request.threads = static_cast<unsigned>(wholeNumberValue("--threads", *options.threads, 1, 4096));
    if (options.shard) {
        const ShardValue shard = shardValue("--shard", *options.shard);
        request.shardIndex = shard.index;
        request.shardCount = shard.count;
    }
    if (options.csv && options.csv->empty())
        throw CliUsageError("--csv needs a file name, or - for standard output");
    if (options.csv && *options.csv == "-" && options.json)
        throw CliUsageError("--csv - prints the CSV instead of the summary: it does not go with --json");
    return request;
}

// Seconds as "MM:SS", or "H:MM:SS" from one hour up, rounded to the nearest second. For example,
// 3725.4 rounds to 3725 and gives "1:02:05", and 65 gives "01:05". NaN, negatives (printProgress
// passes -1 when no rate is known yet) and anything over 1e7 give "--:--".
std::string durationText(double seconds)
{
    if (!(seconds >= 0) || seconds > 1e7)
        return "--:--";
    const auto whole = static_cast<long long>(seconds + 0.5);
    char buffer[32];
    if (whole >= 3600)
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", whole / 60, whole % 60);
    return buffer;
}

// The rate is games played over elapsed seconds, and the time left is the games still to play over
// that rate. For example, 50M of 200M games in 10 s gives "5.0 M games/s" and "00:30 left". The
// leading '\r' redraws the same line, and the trailing spaces cover the end of a longer earlier
// line.
void printProgress(std::ostream& err, const ManyRunsProgress& progress, double seconds)
{
    const double rate = seconds > 0 ? double(progress.gamesPlayed) / seconds : 0;
    const double left = rate > 0 ? double(progress.gamesTotal - progress.gamesPlayed) / rate : -1;
    err << '\r' << progress.runsDone << '/' << progress.runsTotal << " runs, " << fixedText(rate / 1e6, 1)
        << " M games/s, " << durationText(left) << " left   " << std::flush;
}

} // namespace

// Builds the request, opens any CSV file, runs the job while polling for interrupts and progress,
// then writes the CSV to out, or else the JSON or text summary followed by any CSV file. It
// returns kCliInterrupted, kCliOutputFailed or kCliOk.
int statsCommand(const StatsOptions& options, std::ostream& out, std::ostream& err)
{
    bool seedFromClock = false;
    const ManyRunsRequest request = requestOf(options, seedFromClock);
    // The CSV file is started before the runs are played, not after: a mistyped folder must not
    // cost the user the whole job. An interrupted job drops it.
    // "-" prints the CSV on out instead of the summary, as outlook --csv - does.
    const bool csvToStdout = options.csv && *options.csv == "-";
    std::optional<AtomicFileWriter> csvFile;
    if (options.csv && !csvToStdout)
        csvFile.emplace(*options.csv);
    ManyRunsJob job(request);
    const bool showProgress = options.progress && !options.quiet;

    const auto started = Clock::now();
    auto nextProgress = started + kProgressInterval;
    // The job runs apart from this thread; this loop only polls finished(), so the sleep sets how
    // late a finish or an interrupt is seen.
    job.start();
    while (!job.finished()) {
        std::this_thread::sleep_for(kPollInterval);
        if (options.interrupt && options.interrupt->load())
            job.cancel();
        if (showProgress && Clock::now() >= nextProgress) {
            printProgress(err, job.progress(), std::chrono::duration<double>(Clock::now() - started).count());
            // Advancing from the previous mark rather than from now keeps progress on a fixed 250
            // ms schedule.
            nextProgress += kProgressInterval;
        }
    }
    // Waits for the job to end fully after finished() reports it, before result() is read.
    job.wait();
    if (showProgress)
        err << '\r' << std::string(60, ' ') << '\r' << std::flush;

    if (options.runsPlayed)
        options.runsPlayed();

    const ManyRunsResult result = job.result();
    // The flag is checked again here, so an interrupt that arrives after the last poll still
    // discards a job that finished.
    if (result.cancelled || (options.interrupt && options.interrupt->load())) {
        err << "dizaruvad-cli: stats interrupted after " << result.rows.size() << " of " << job.progress().runsTotal
            << " runs; nothing written\n";
        return kCliInterrupted;
    }
    if (csvToStdout) {
        writeStatsCsv(out, result.rows);
        return kCliOk;
    }
    // The summary first: a CSV that cannot be written at the end of a long job (a full disk) must
    // not take the job's results with it.
    if (options.json) {
        // This SummaryJob hides the ManyRunsJob named job for the rest of this block. A drawn
        // setting is reported as kJobSettingDrawn.
        SummaryJob job;
        job.setting = request.setting == kDrawnSetting ? kJobSettingDrawn : request.setting;
        if (options.shard)
            job.shard = SummaryJob::Shard{request.shardIndex, request.shardCount, request.runs};
        printJson(out, summaryJson(result.summary, job));
    } else {
        // A fixed setting has an exact answer to hold the simulation against.
        std::optional<BalanceDistribution> exact;
        // Worked out only for a fixed setting and for games within kMaxDistributionGames;
        // otherwise the text has no exact figures.
        if (request.setting != kDrawnSetting && request.games <= kMaxDistributionGames)
            exact = balanceDistribution(request.setting, request.games);
        printSummaryText(out, result.summary, seedFromClock ? " (from the clock)" : "", exact ? &*exact : nullptr);
    }
    if (csvFile) {
        try {
            writeStatsCsv(csvFile->stream(), result.rows);
            csvFile->commit();
        } catch (const FileWriteError& error) {
            // The summary is flushed out before the error goes to err.
            out.flush();
            err << "dizaruvad-cli: " << error.what() << '\n';
            return kCliOutputFailed;
        }
    }
    return kCliOk;
}
