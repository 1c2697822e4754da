#include "ui/analysis/ManyRunsTask.h"

#include <sys/resource.h>
#include <unistd.h>

#include <exception>
#include <new>
#include <system_error>
#include <thread>

namespace {

// Nice value of the job's threads: they take every idle cycle but yield to the window at once.
constexpr int kWorkerNice = 5;

void lowerThisThreadsPriority()
{
    // Linux keeps a nice value per thread, and threads started from this one inherit it.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kWorkerNice);
}

// What the runs sample: the setting's distribution, or for a drawn setting the equal mixture of
// the six, as outlook --setting works them out.
std::optional<BalanceDistribution> exactDistribution(const ManyRunsRequest& request)
{
    if (request.games < 1 || request.games > kMaxDistributionGames)
        return std::nullopt;
    if (request.setting != kDrawnSetting)
        return balanceDistribution(request.setting, request.games);
    SettingWeights equal;
    equal.fill(1.0 / 6);
    return mixBalanceDistributions(settingBalanceDistributions(request.games), equal);
}

} // namespace

ManyRunsTask::ManyRunsTask(const ManyRunsRequest& request) : request_(request)
{
    validate(request_);
}

ManyRunsTask::~ManyRunsTask()
{
    cancel();
    if (driver_.joinable())
        driver_.join();
}

void ManyRunsTask::start()
{
    if (driver_.joinable())
        return;
    started_ = std::chrono::steady_clock::now();
    driver_ = std::thread([this] { drive(); });
}

void ManyRunsTask::drive()
{
    lowerThisThreadsPriority();
    Outcome outcome;
    // The exact answer takes milliseconds for short runs and seconds at 10^7 games: worked out
    // beside the runs, not after them. Without memory for it the runs are shown alone.
    std::optional<BalanceDistribution> exact;
    std::jthread exactWorker;
    try {
        exactWorker = std::jthread([&] {
            lowerThisThreadsPriority();
            try {
                exact = exactDistribution(request_);
            } catch (const std::exception&) {
                exact.reset();
            }
        });
    } catch (const std::system_error&) {
        // No thread for it: the runs are shown alone.
    }
    try {
        auto job = std::make_unique<ManyRunsJob>(request_);
        ManyRunsJob* running = job.get();
        {
            std::lock_guard lock(mutex_);
            job_ = std::move(job);
            if (cancelRequested_)
                job_->cancel();
        }
        running->run();
        outcome.result = running->result();
        outcome.payout = payoutRateInterval(outcome.result.rows);
        outcome.histogram = balanceHistogram(outcome.result.rows);
    } catch (const std::bad_alloc&) {
        outcome = Outcome();
        outcome.result.request = request_;
        outcome.result.cancelled = true;
        outcome.failure = "メモリが足りなくなったため、処理を中断しました。";
    } catch (const std::exception& error) {
        // The system refused a thread, or the like: nothing ran.
        outcome = Outcome();
        outcome.result.request = request_;
        outcome.result.cancelled = true;
        outcome.failure = error.what();
    }
    if (exactWorker.joinable())
        exactWorker.join();
    if (outcome.failure.empty())
        outcome.exact = std::move(exact);
    std::lock_guard lock(mutex_);
    outcome_ = std::move(outcome);
    finished_ = true;
}

void ManyRunsTask::cancel()
{
    std::lock_guard lock(mutex_);
    cancelRequested_ = true;
    if (job_)
        job_->cancel();
}

bool ManyRunsTask::cancelRequested() const
{
    std::lock_guard lock(mutex_);
    return cancelRequested_;
}

ManyRunsProgress ManyRunsTask::progress() const
{
    std::lock_guard lock(mutex_);
    if (job_)
        return job_->progress();
    ManyRunsProgress progress;
    progress.runsTotal = request_.runs;
    progress.gamesTotal = request_.runs * request_.games;
    return progress;
}

double ManyRunsTask::elapsedSeconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

bool ManyRunsTask::finished() const
{
    std::lock_guard lock(mutex_);
    return finished_;
}

std::optional<ManyRunsTask::Outcome> ManyRunsTask::takeOutcome()
{
    std::lock_guard lock(mutex_);
    std::optional<Outcome> outcome = std::move(outcome_);
    outcome_.reset();
    return outcome;
}
