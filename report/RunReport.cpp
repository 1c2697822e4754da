#include "report/RunReport.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "report/NumberText.h"

namespace {

constexpr std::array<std::string_view, kSmallWinCount> kSmallWinCaptions = {
    "2枚チェリー", "4チェリー", "山", "三尺玉", "リプレイ"};

constexpr std::array<std::string_view, kSmallWinCount> kPieLabels = {
    "2枚チェリー", "4枚チェリー", "山", "三尺玉", "リプレイ"};

// The bonus probability as the summary shows it: G div count in single precision, 0 without a bonus.
float bonusProbability(std::int32_t games, std::int64_t count)
{
    return count != 0 ? static_cast<float>(games / count) : 0.0f;
}

} // namespace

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
    rebuildWith(std::move(history), [&](std::span<const PlayRecord> records, ReportPassResult& out) {
        runReportPass(records, out, progress, reportPassSplit(records.size()));
    });
}

void RunReport::rebuild(std::shared_ptr<const PlayHistory> history, FollowingReportPass& followed,
                        const ReportProgress& progress)
{
    rebuildWith(std::move(history), [&](std::span<const PlayRecord> records, ReportPassResult& out) {
        followed.finish(records, out, progress);
    });
}

template <class Pass>
void RunReport::rebuildWith(std::shared_ptr<const PlayHistory> history, const Pass& pass)
{
    if (!history)
        throw std::invalid_argument("no play history");
    const std::span<const PlayRecord> records = history->records();
    if (records.empty())
        throw std::invalid_argument("the play history holds no record");
    const std::int32_t games = records.back().gameHistory;
    if (games < 1)
        throw std::invalid_argument("the play history's last game number is below 1");

    try {
        clear();
        history_ = std::move(history);
        records_ = records;
        pass(records, pass_);
        gameCount_ = games;
        finalMedals_ = records.back().medalHistory;
    } catch (...) {
        clear();
        throw;
    }
}

void RunReport::clear()
{
    history_.reset();
    records_ = {};
    gameCount_ = 0;
    finalMedals_ = 0;
    // Emptied in place: the next report reuses the memory.
    pass_.resultCounts = {};
    pass_.bonusRows.clear();
    pass_.lineScan.ascending = true;
    pass_.lineScan.longestBonusStack = 0;
    pass_.lineScan.blocks.clear();
}

std::int64_t RunReport::resultCount(std::int32_t code) const
{
    return code >= 0 && code < static_cast<std::int32_t>(pass_.resultCounts.size()) ? pass_.resultCounts[code] : 0;
}

std::string RunReport::summaryText() const
{
    return ::summaryText(gameCount_, bigCount(), regCount(), yenBalance());
}

std::array<SmallWinRow, kSmallWinCount> RunReport::smallWinRows() const
{
    std::array<std::int64_t, kSmallWinCount> counts;
    std::copy_n(pass_.resultCounts.begin(), kSmallWinCount, counts.begin());
    return ::smallWinRows(counts, gameCount_);
}

std::array<SmallWinRow, kSmallWinCount> smallWinRows(const std::array<std::int64_t, kSmallWinCount>& counts,
                                                     std::int32_t games)
{
    std::array<SmallWinRow, kSmallWinCount> rows;
    for (std::size_t i = 0; i < kSmallWinCount; ++i)
        rows[i] = smallWinRow(kSmallWinCaptions[i], counts[i], games);
    return rows;
}

std::array<PieSlice, kSmallWinCount> RunReport::pieSlices() const
{
    std::array<PieSlice, kSmallWinCount> slices;
    for (std::size_t i = 0; i < kSmallWinCount; ++i)
        slices[i] = {kPieLabels[i], pass_.resultCounts[i]};
    return slices;
}

SmallWinRow smallWinRow(std::string_view caption, std::int64_t count, std::int32_t games)
{
    const auto c = static_cast<double>(count);
    const auto g = static_cast<double>(games);
    return {std::string(caption), integerText(count), floatText(c / g),
            count > 0 ? "1/" + floatText(g / c) : std::string("0")};
}

std::string summaryText(std::int32_t games, std::int64_t bigs, std::int64_t regs, std::int64_t yen)
{
    std::string text;
    text += "BIG回数:";
    text += integerText(bigs);
    text += "　BEG回数:";
    text += integerText(regs);
    text += "\nBIG確率:1/";
    text += floatText(bonusProbability(games, bigs));
    text += "  REG確率:1/";
    text += floatText(bonusProbability(games, regs));
    text += "\n収支:";
    text += integerText(yen);
    text += "円";
    return text;
}
