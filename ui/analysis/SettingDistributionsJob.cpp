#include "ui/analysis/SettingDistributionsJob.h"

#include <new>
#include <utility>

#include <QMetaObject>

namespace {

// Up to this many games the six distributions take a few milliseconds and are worked out at once;
// beyond, up to seconds.
constexpr std::int64_t kWorkOutAtOnceGames = 100'000;

} // namespace

SettingDistributionsJob::SettingDistributionsJob(QObject* parent) : QObject(parent)
{
}

SettingDistributionsJob::~SettingDistributionsJob()
{
    if (worker_.joinable())
        worker_.join();
}

const SettingDistributionsJob::Distributions* SettingDistributionsJob::distributions(std::int64_t games)
{
    if (worker_.joinable()) {
        // The run being worked out is the one asked for, or the latest asked for follows it.
        pendingGames_ = games == workingGames_ ? 0 : games;
        return nullptr;
    }
    if (last_ && last_->front().games == games)
        return &*last_;
    if (games <= kWorkOutAtOnceGames) {
        last_ = settingBalanceDistributions(games);
        return &*last_;
    }
    start(games);
    return nullptr;
}

void SettingDistributionsJob::start(std::int64_t games)
{
    workingGames_ = games;
    worker_ = std::thread([this, games] {
        auto worked = std::make_shared<Distributions>();
        try {
            *worked = settingBalanceDistributions(games);
        } catch (const std::bad_alloc&) {
            worked.reset();
        }
        QMetaObject::invokeMethod(
            this, [this, games, worked] { workerDone(games, worked); }, Qt::QueuedConnection);
    });
    emit started(games);
}

void SettingDistributionsJob::workerDone(std::int64_t games, const std::shared_ptr<Distributions>& worked)
{
    worker_.join();
    workingGames_ = 0;
    const std::int64_t pending = std::exchange(pendingGames_, 0);
    if (worked) {
        last_ = std::move(*worked);
        emit ready(games);
    } else {
        emit outOfMemory(games);
    }
    // The latest games asked for meanwhile, unless the window has just asked for them again.
    if (pending != 0 && !worker_.joinable() && !(last_ && last_->front().games == pending) && distributions(pending))
        emit ready(pending);
}
