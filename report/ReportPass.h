// The one pass over a run's play records that its report needs: the normal games counted by
// result, the bonus list and the slump line's scan. A long run is read in two parts at once, the
// second on a thread of its own, and the parts are joined to what one pass in order gives.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "report/BonusRows.h"
#include "report/LineDecimation.h"
#include "record/PlayRecord.h"
#include "record/SimulationRun.h"

// Called with the share of records done, 0 to 100, each time that share changes.
using ReportProgress = std::function<void(int percent)>;

struct ReportPassResult
{
    std::array<std::int64_t, 7> resultCounts{}; // normal games by result code 0 to 6
    std::vector<BonusRow> bonusRows;
    SlumpLineScan lineScan;
};

// Replaces out with the pass over records, reusing its memory. progress, when set, is called with
// every value that (j + 1) / E * 100, truncated, takes for the records j = 0 ... E - 1, in
// increasing order and each once: the positions the progress bar takes while the records are read.
// The second part starts at record secondPartFrom, a multiple of SlumpLineIndex::kFanOut; at 0 or
// at records.size() one thread reads them all. If progress throws, or memory runs out, the second
// thread is stopped and the exception passes on, with out left in an unspecified state.
void runReportPass(std::span<const PlayRecord> records, ReportPassResult& out, const ReportProgress& progress,
                   std::size_t secondPartFrom);

// Where the pass of a run of this many records splits: half way, on a block boundary, when the run
// is long enough for a second thread to pay and the machine has a second core; otherwise at the
// end (one thread).
std::size_t reportPassSplit(std::size_t records);

// The same pass made while the run is played: a thread of its own reads the records as playRun
// writes them, so that little is left to read when the run ends. Give it to playRun as the run's
// follower, then finish() it with the run's records. Worth its thread only for a long run on a
// machine with a second core (see worthFollowing).
class FollowingReportPass final : public RunFollower
{
public:
    // Starts a job on a thread that is already there (a pool's), or returns false when it has none
    // free. A new thread costs more to start than the pass saves on a short run.
    using ThreadStarter = std::function<bool(std::function<void()> job)>;

    // The thread is startThread's when it has one, else one of the pass's own.
    explicit FollowingReportPass(const ThreadStarter& startThread = {});
    ~FollowingReportPass() override; // stops and waits for the thread
    FollowingReportPass(const FollowingReportPass&) = delete;
    FollowingReportPass& operator=(const FollowingReportPass&) = delete;

    void recordsWritten(std::span<const PlayRecord> records) override;
    // Stops following: the records read so far count, finish() reads the rest.
    void recordsMoving() override;

    // Replaces out with the pass over records, the whole run this pass followed, as runReportPass
    // gives it, progress positions included: those of the records already read come at once.
    // Failures are those of runReportPass, and one of the following thread passes on from here.
    void finish(std::span<const PlayRecord> records, ReportPassResult& out, const ReportProgress& progress);

    // Whether a run expected to write this many records is worth following.
    static bool worthFollowing(std::size_t expectedRecords);

private:
    struct State;
    void stopThread();

    std::shared_ptr<State> state_; // shared with the job on the thread
};
