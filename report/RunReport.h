// Everything the display of a run shows, derived in one pass from a play history alone: counts,
// summary text, small-win rows and pie, bonus rows and bars; per-game rows and chart points read
// from the history in place.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "record/PlayHistory.h"
#include "record/SimulationRun.h"
#include "report/BonusRows.h"
#include "report/GameRows.h"
#include "report/LineDecimation.h"
#include "report/RunTally.h"

// Called with the share of records done, 0 to 100, each time that share changes.
using ReportProgress = std::function<void(int percent)>;

// The tally and the line's scan of a run made while it plays, on a thread of its own where the
// machine has a second core (else on the run's thread): playRun hands it each block of records as
// it writes them, so that little is left to read when a long run ends. Hand it to
// RunReport::rebuild once the run has ended.
class RunReportFollower final : public RunFollower
{
public:
    RunReportFollower();
    ~RunReportFollower() override; // stops the thread, leaving what it has not read
    RunReportFollower(const RunReportFollower&) = delete;
    RunReportFollower& operator=(const RunReportFollower&) = delete;

    void recordsWritten(std::span<const PlayRecord> records) override;
    void recordsMoving() override;

private:
    friend class RunReport;
    // Waits until every block told of is read and ends the thread; a failure of the thread (memory
    // running out) passes on from here.
    void finish();
    void follow();

    RunTally tally_;
    SlumpLineScanner lineScanner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::span<const PlayRecord>> pending_; // told of, not yet taken by the thread
    bool reading_ = false;                             // the thread reads blocks it took
    bool ending_ = false;
    std::exception_ptr failure_;
    std::thread thread_;
};

// The report reads the history's records in place for the per-game rows and the charts, and keeps
// the history alive for as long as it shows it.
class RunReport
{
public:
    // An empty report: nothing shown yet.
    RunReport() = default;
    // Same as rebuild(history) on an empty report.
    explicit RunReport(std::shared_ptr<const PlayHistory> history, const ReportProgress& progress = {});
    explicit RunReport(PlayHistory&& history, const ReportProgress& progress = {});

    // Replaces the report with that of history, which it keeps alive and which must not change
    // while the report holds it. Requires at least one record and a last game number (G) of 1 or
    // more; otherwise throws std::invalid_argument and leaves the report as it was. When memory
    // runs out or progress throws, the report is left empty and the exception passes on.
    void rebuild(std::shared_ptr<const PlayHistory> history, const ReportProgress& progress = {});
    // The same for a history handed over to the report.
    void rebuild(PlayHistory&& history, const ReportProgress& progress = {});
    // The same for the history of a run that `followed` followed while it was played: only the
    // records it was not told of are read. progress is told at once of the positions of those it
    // read. A follower of another run is set aside and every record read anew.
    void rebuild(std::shared_ptr<const PlayHistory> history, RunReportFollower&& followed,
                 const ReportProgress& progress = {});
    // Back to the empty report, letting go of the history.
    void clear();

    bool empty() const { return records_.empty(); }
    // The history the report reads; null when empty.
    const std::shared_ptr<const PlayHistory>& history() const { return history_; }

    std::int32_t gameCount() const { return tally_.gameCount(); } // G, normal games of the run
    std::size_t recordCount() const { return records_.size(); }   // E
    // Normal games by result, codes 0 (Cherry2) to 6 (Reg); 0 for any other code.
    std::int64_t resultCount(std::int32_t code) const { return tally_.resultCount(code); }
    std::int64_t bigCount() const { return tally_.bigCount(); }
    std::int64_t regCount() const { return tally_.regCount(); }
    std::int32_t finalMedals() const { return tally_.finalMedals(); } // medal balance of the last record
    std::int64_t yenBalance() const { return tally_.yenBalance(); }

    // Three lines joined by LF: bonus counts, bonus probabilities, balance in yen.
    std::string summaryText() const { return tally_.summaryText(); }
    // Cherry2, Cherry4, Yama, Sansyaku, Replay in this order.
    std::array<SmallWinRow, kSmallWinCount> smallWinRows() const { return tally_.smallWinRows(); }
    std::array<PieSlice, kSmallWinCount> pieSlices() const { return tally_.pieSlices(); }

    std::span<const BonusRow> bonusRows() const { return tally_.bonusRows(); }
    // One row per record, made from the record as it is read.
    GameRowSpan gameRows() const { return records_; }
    // scanSlumpLine(gameRows()), gathered by the same pass that counted the rows.
    const SlumpLineScan& slumpLineScan() const { return lineScanner_.scan(); }

private:
    // Takes history for the report, checked as rebuild() says, and empties the tally and scan.
    void start(std::shared_ptr<const PlayHistory> history);
    // Tallies and scans the records after those the tally holds, telling progress of every
    // position on the way, those of the records already tallied first.
    void readRest(const ReportProgress& progress);

    std::shared_ptr<const PlayHistory> history_;
    std::span<const PlayRecord> records_;
    RunTally tally_;
    SlumpLineScanner lineScanner_;
};
