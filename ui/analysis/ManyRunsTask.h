// A many-run job of the analysis module, driven from a thread of its own so that the GUI thread
// only ever polls: building the job (which reserves a row per run), playing it on every core,
// summarising it, binning its histogram and working out the exact distribution the runs sample
// (beside the runs, on a thread of its own) all happen off the GUI thread. The job's threads run
// at a lower priority than the window, so the window stays responsive while they use every core.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "analysis/BalanceDistribution.h"
#include "analysis/ManyRuns.h"
#include "analysis/PayoutRateInterval.h"
#include "ui/analysis/BalanceHistogram.h"

class ManyRunsTask
{
public:
    // Everything the dialog shows of a finished (or stopped) job.
    struct Outcome
    {
        ManyRunsResult result;
        PayoutRateInterval payout;
        BalanceHistogram histogram;
        // The exact distribution of a run's final balance in medals at the job's setting (for "?"
        // the equal mixture of the six); none beyond kMaxDistributionGames games.
        std::optional<BalanceDistribution> exact;
        // The text to show when the job could not run (out of memory, no thread); result is then empty.
        std::string failure;
    };

    // Throws AnalysisInputError for a request the analysis module refuses. Nothing runs yet.
    explicit ManyRunsTask(const ManyRunsRequest& request);
    // Stops the job and waits for its threads: safe at any moment.
    ~ManyRunsTask();
    ManyRunsTask(const ManyRunsTask&) = delete;
    ManyRunsTask& operator=(const ManyRunsTask&) = delete;

    void start();
    // Asks the job to stop; finished runs are kept. Returns at once.
    void cancel();
    bool cancelRequested() const;

    ManyRunsProgress progress() const;
    // Seconds since start().
    double elapsedSeconds() const;
    // True once the outcome is ready.
    bool finished() const;
    // The outcome, once; nothing before finished() or after it has been taken.
    std::optional<Outcome> takeOutcome();

    const ManyRunsRequest& request() const { return request_; }

private:
    void drive();

    ManyRunsRequest request_;
    mutable std::mutex mutex_;
    std::unique_ptr<ManyRunsJob> job_; // built by the driver; guarded by mutex_
    bool cancelRequested_ = false;     // guarded by mutex_
    bool finished_ = false;            // guarded by mutex_
    std::optional<Outcome> outcome_;   // guarded by mutex_
    std::chrono::steady_clock::time_point started_;
    std::thread driver_;
};
