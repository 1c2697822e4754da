// The six settings' exact balance distributions after a number of games, for a window that draws
// them while the player types: a short run is worked out at once, a long one (up to seconds) on a
// thread of its own while the window goes on. One run at a time: games asked for meanwhile are
// worked out when the current run is done, only the latest of them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include <QObject>

#include "analysis/BalanceDistribution.h"

class SettingDistributionsJob : public QObject
{
    Q_OBJECT

public:
    using Distributions = std::array<BalanceDistribution, 6>;

    explicit SettingDistributionsJob(QObject* parent = nullptr);
    // Waits for a run being worked out: it cannot be stopped midway.
    ~SettingDistributionsJob() override;

    // The distributions after games games, when they are the last worked out or a short run
    // (worked out now). Else nullptr: they are worked out off the thread, and ready(games) says
    // when they are at hand.
    const Distributions* distributions(std::int64_t games);
    bool isWorking() const { return worker_.joinable(); }
    // Frees the last distributions worked out (about 90 MB at 10^7 games), for a window that keeps
    // only what it drew of them.
    void release() { last_.reset(); }

signals:
    // A long run has started on its thread.
    void started(std::int64_t games);
    // A long run is done: distributions(games) now gives it.
    void ready(std::int64_t games);
    // A long run needed more memory than there is.
    void outOfMemory(std::int64_t games);

private:
    void start(std::int64_t games);
    void workerDone(std::int64_t games, const std::shared_ptr<Distributions>& worked);

    std::optional<Distributions> last_;
    std::int64_t workingGames_ = 0;
    std::int64_t pendingGames_ = 0;
    std::thread worker_;
};
