// Everything the display of a run shows, derived in one pass from a play history alone: counts,
// summary text, small-win rows and pie, bonus rows and bars; per-game rows and chart points read
// from the history in place.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/BonusRows.h"
#include "report/GameRows.h"
#include "report/LineDecimation.h"
#include "record/PlayHistory.h"
#include "report/ReportPass.h"
#include "model/Slot.h"

// A row of the small-win list: caption, "出現回数", "出現率", "出現率(1/X)".
struct SmallWinRow
{
    std::string caption;
    std::string count;
    std::string rate;
    std::string inverseRate;

    friend bool operator==(const SmallWinRow&, const SmallWinRow&) = default;
};

// A slice of the small-win pie.
struct PieSlice
{
    std::string_view label;
    std::int64_t count;
};

inline constexpr std::size_t kSmallWinCount = 5; // normal results 0 (Cherry2) to 4 (Replay)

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
    // The same for the history of a run that `followed` followed while it was played, which
    // finishes that pass instead of reading every record anew.
    void rebuild(std::shared_ptr<const PlayHistory> history, FollowingReportPass& followed,
                 const ReportProgress& progress = {});
    // Back to the empty report, letting go of the history.
    void clear();

    bool empty() const { return records_.empty(); }
    // The history the report reads; null when empty.
    const std::shared_ptr<const PlayHistory>& history() const { return history_; }

    std::int32_t gameCount() const { return gameCount_; } // G, normal games of the run
    std::size_t recordCount() const { return records_.size(); } // E
    // Normal games by result, codes 0 (Cherry2) to 6 (Reg); 0 for any other code.
    std::int64_t resultCount(std::int32_t code) const;
    std::int64_t bigCount() const { return pass_.resultCounts[NormalBig]; }
    std::int64_t regCount() const { return pass_.resultCounts[NormalReg]; }
    std::int32_t finalMedals() const { return finalMedals_; } // medal balance of the last record
    // 20 yen per medal, in 64 bits so that no medal balance overflows.
    std::int64_t yenBalance() const { return std::int64_t{20} * finalMedals_; }

    // Three lines joined by LF: bonus counts, bonus probabilities, balance in yen.
    std::string summaryText() const;
    // Cherry2, Cherry4, Yama, Sansyaku, Replay in this order.
    std::array<SmallWinRow, kSmallWinCount> smallWinRows() const;
    std::array<PieSlice, kSmallWinCount> pieSlices() const;

    std::span<const BonusRow> bonusRows() const { return pass_.bonusRows; }
    // One row per record, made from the record as it is read.
    GameRowSpan gameRows() const { return records_; }
    // scanSlumpLine(gameRows()), gathered by the same pass that counted the rows.
    const SlumpLineScan& slumpLineScan() const { return pass_.lineScan; }

private:
    template <class Pass>
    void rebuildWith(std::shared_ptr<const PlayHistory> history, const Pass& pass);

    std::shared_ptr<const PlayHistory> history_;
    std::span<const PlayRecord> records_;
    std::int32_t gameCount_ = 0;
    std::int32_t finalMedals_ = 0;
    ReportPassResult pass_;
};

// Rate, count and 1/X texts of one small win: c, c / G and "1/" G / c ("0" twice when c is 0).
SmallWinRow smallWinRow(std::string_view caption, std::int64_t count, std::int32_t games);

// The five small-win rows for the counts of results 0 (Cherry2) to 4 (Replay).
std::array<SmallWinRow, kSmallWinCount> smallWinRows(const std::array<std::int64_t, kSmallWinCount>& counts,
                                                     std::int32_t games);

// "BIG回数:" ... as three lines; the probabilities are G div count (0 for no bonus) held in
// single precision, so the label shows the digits of a float, not of a double.
std::string summaryText(std::int32_t games, std::int64_t bigs, std::int64_t regs, std::int64_t yen);
