#include "report/RunReport.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/UsableCores.h"

namespace {

// Records tallied and then scanned at a time: few enough that the scan finds them still in the
// processor's cache.
constexpr std::size_t kStepRecords = std::size_t{1} << 13;

// The progress bar's position after record index: division first, truncated toward zero.
int percentDone(std::size_t index, std::size_t records)
{
    return static_cast<int>(static_cast<double>(index + 1) / static_cast<double>(records) * 100.0);
}

// A progress position and the number of records read when it is reached.
struct Position
{
    int percent;
    std::size_t recordsRead;
};

// The positions of a pass over `records` records, in order: one per stretch of records that share a
// value, found by bisection so that no record is looked at.
std::vector<Position> progressPositions(std::size_t records)
{
    std::vector<Position> positions;
    std::size_t first = 0;
    while (first < records) {
        const int percent = percentDone(first, records);
        std::size_t last = first;
        std::size_t high = records - 1;
        while (last < high) {
            const std::size_t middle = last + (high - last + 1) / 2;
            if (percentDone(middle, records) == percent)
                last = middle;
            else
                high = middle - 1;
        }
        positions.push_back({percent, last + 1});
        first = last + 1;
    }
    return positions;
}

// Tallies and scans records, a step at a time.
void tallyAndScan(std::span<const PlayRecord> records, RunTally& tally, SlumpLineScanner& lineScanner)
{
    for (std::size_t first = 0; first < records.size(); first += kStepRecords) {
        const std::span<const PlayRecord> step = records.subspan(first, std::min(records.size() - first, kStepRecords));
        tally.add(step);
        lineScanner.add(step);
    }
}

} // namespace

RunReportFollower::RunReportFollower()
{
    // On a single core a second thread would only take turns with the run.
    if (usableCores() < 2)
        return;
    try {
        thread_ = std::thread([this] { follow(); });
    } catch (const std::system_error&) {
        // No thread to be had: the run's thread reads each block as it is written.
    }
}

RunReportFollower::~RunReportFollower()
{
    if (!thread_.joinable())
        return;
    {
        const std::lock_guard lock(mutex_);
        pending_.clear();
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void RunReportFollower::follow()
{
    std::vector<std::span<const PlayRecord>> taken;
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !pending_.empty() || ending_; });
        if (pending_.empty())
            return;
        taken.swap(pending_);
        reading_ = true;
        lock.unlock();
        try {
            for (const std::span<const PlayRecord> records : taken)
                tallyAndScan(records, tally_, lineScanner_);
        } catch (...) {
            lock.lock();
            failure_ = std::current_exception();
            pending_.clear();
            reading_ = false;
            changed_.notify_all();
            return;
        }
        taken.clear();
        lock.lock();
        reading_ = false;
        changed_.notify_all();
    }
}

void RunReportFollower::recordsWritten(std::span<const PlayRecord> records)
{
    if (!thread_.joinable()) {
        tallyAndScan(records, tally_, lineScanner_);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        if (failure_)
            return;
        pending_.push_back(records);
    }
    changed_.notify_all();
}

void RunReportFollower::recordsMoving()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pending_.empty() && !reading_; });
}

void RunReportFollower::finish()
{
    if (thread_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    if (failure_)
        std::rethrow_exception(failure_);
}

RunReport::RunReport(std::shared_ptr<const PlayHistory> history, const ReportProgress& progress)
{
    rebuild(std::move(history), progress);
}

RunReport::RunReport(PlayHistory&& history, const ReportProgress& progress)
{
    rebuild(std::move(history), progress);
}

void RunReport::rebuild(PlayHistory&& history, const ReportProgress& progress)
{
    rebuild(std::make_shared<const PlayHistory>(std::move(history)), progress);
}

void RunReport::rebuild(std::shared_ptr<const PlayHistory> history, const ReportProgress& progress)
{
    start(std::move(history));
    readRest(progress);
}

void RunReport::rebuild(std::shared_ptr<const PlayHistory> history, RunReportFollower&& followed,
                        const ReportProgress& progress)
{
    start(std::move(history));
    try {
        followed.finish();
    } catch (...) {
        clear();
        throw;
    }
    // The follower was told of a start of these records, unless it followed another run.
    if (followed.tally_.recordCount() <= records_.size()) {
        std::swap(tally_, followed.tally_);
        std::swap(lineScanner_, followed.lineScanner_);
    }
    readRest(progress);
}

void RunReport::start(std::shared_ptr<const PlayHistory> history)
{
    if (!history)
        throw std::invalid_argument("no play history");
    const std::span<const PlayRecord> records = history->records();
    if (records.empty())
        throw std::invalid_argument("the play history holds no record");
    if (records.back().gameHistory < 1)
        throw std::invalid_argument("the play history's last game number is below 1");
    clear();
    history_ = std::move(history);
    records_ = records;
}

void RunReport::readRest(const ReportProgress& progress)
{
    try {
        const auto readUpTo = [this](std::size_t end) {
            const std::size_t read = tally_.recordCount();
            if (read < end)
                tallyAndScan(records_.subspan(read, end - read), tally_, lineScanner_);
        };
        if (progress) {
            for (const Position& position : progressPositions(records_.size())) {
                readUpTo(position.recordsRead);
                progress(position.percent);
            }
        }
        readUpTo(records_.size());
    } catch (...) {
        clear();
        throw;
    }
}

void RunReport::clear()
{
    history_.reset();
    records_ = {};
    // Emptied in place: the next report reuses the memory.
    tally_.clear();
    lineScanner_.clear();
}
