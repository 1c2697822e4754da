#include "RunReport.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "BackgroundPrefault.h"
#include "MachineNumbers.h"
#include "NumberText.h"

namespace {

constexpr std::array<std::string_view, kSmallWinCount> kSmallWinCaptions = {
    "2枚チェリー", "4チェリー", "山", "三尺玉", "リプレイ"};

constexpr std::array<std::string_view, kSmallWinCount> kPieLabels = {
    "2枚チェリー", "4枚チェリー", "山", "三尺玉", "リプレイ"};

// The progress bar's position after record index: division first, truncated toward zero.
int percentDone(std::size_t index, std::size_t records)
{
    return static_cast<int>(static_cast<double>(index + 1) / static_cast<double>(records) * 100.0);
}

// The bonus probability as the summary shows it: G div count in single precision, 0 without a bonus.
float bonusProbability(std::int32_t games, std::int64_t count)
{
    return count != 0 ? static_cast<float>(games / count) : 0.0f;
}

} // namespace

// Working values carried from one stretch of records to the next.
struct RunReport::PassState
{
    // Indexed by RowSymbol; only the normal results 0 to 6 are read in the end.
    std::array<std::int64_t, 16> symbolCounts{};
    bool bonusRowOpen = false;
    std::size_t openBonusRecord = 0;
    // The slump line's scan: X of the latest normal row and the bonus rows since it.
    std::int32_t lineX = 0;
    std::size_t bonusStack = 0;
};

RunReport::RunReport(const PlayHistory& history, const ReportProgress& progress)
{
    rebuild(history, progress);
}

void RunReport::rebuild(const PlayHistory& history, const ReportProgress& progress)
{
    const std::span<const PlayRecord> records = history.records();
    if (records.empty())
        throw std::invalid_argument("the play history holds no record");
    const std::int32_t games = records.back().gameHistory;
    if (games < 1)
        throw std::invalid_argument("the play history's last game number is below 1");

    try {
        const std::size_t count = records.size();
        bonusRows_.clear();
        // Emptied first so that growing copies nothing; within the capacity of an earlier
        // report this touches no fresh memory.
        gameRows_.clear();
        gameRows_.resize(count);
        constexpr std::size_t kFanOut = SlumpLineIndex::kFanOut;
        lineScan_.ascending = true;
        lineScan_.longestBonusStack = 0;
        lineScan_.blocks.assign((count + kFanOut - 1) / kFanOut,
                                {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()});
        // Fresh rows are faulted in beside the pass rather than page by page inside it.
        BackgroundPrefault prefault;
        prefault.start(gameRows_.data(), count * sizeof(GameRow));

        PassState state;
        if (!progress) {
            fillRows(records, 0, count, state);
        } else {
            // Stretches of records that share one progress value, so the loop itself checks nothing.
            std::size_t first = 0;
            while (first < count) {
                const int percent = percentDone(first, count);
                std::size_t last = first;
                std::size_t high = count - 1;
                while (last < high) {
                    const std::size_t middle = last + (high - last + 1) / 2;
                    if (percentDone(middle, count) == percent)
                        last = middle;
                    else
                        high = middle - 1;
                }
                fillRows(records, first, last + 1, state);
                progress(percent);
                first = last + 1;
            }
        }

        gameCount_ = games;
        finalMedals_ = records.back().medalHistory;
        for (std::size_t code = 0; code < resultCounts_.size(); ++code)
            resultCounts_[code] = state.symbolCounts[code];
    } catch (...) {
        clear();
        throw;
    }
}

void RunReport::fillRows(std::span<const PlayRecord> records, std::size_t first, std::size_t last,
                         PassState& state)
{
    constexpr std::size_t kFanOut = SlumpLineIndex::kFanOut;
    GameRow* const rows = gameRows_.data();
    std::array<std::int64_t, 16> counts{};
    bool ascending = lineScan_.ascending;
    std::size_t longestStack = lineScan_.longestBonusStack;
    std::int32_t x = state.lineX;
    std::size_t stack = state.bonusStack;
    // Block by block of the line index, so that each block's balance bounds stay in registers.
    for (std::size_t j = first; j < last;) {
        const std::size_t block = j / kFanOut;
        const std::size_t blockEnd = std::min(last, (block + 1) * kFanOut);
        std::int32_t low = lineScan_.blocks[block].low;
        std::int32_t high = lineScan_.blocks[block].high;
        for (; j < blockEnd; ++j) {
            const PlayRecord& record = records[j];
            const GameRow row = gameRowOf(record);
            rows[j] = row;
            ++counts[row.symbol];
            low = std::min(low, row.medal);
            high = std::max(high, row.medal);
            if (isBonusSymbol(row.symbol)) {
                ++stack;
                longestStack = std::max(longestStack, stack);
            } else {
                stack = 0;
                ascending = ascending && row.play >= x;
                x = row.play;
            }
            // Only normal games touch the bonus list: one that wins a bonus, or the first one after
            // a bonus (gap 1) while its row waits for the gain.
            const bool winsBonus = row.symbol == NormalBig || row.symbol == NormalReg;
            const bool closesBonus = state.bonusRowOpen && row.symbol < kBonusSymbolFlag && record.gapHistory == 1;
            if (winsBonus || closesBonus) [[unlikely]]
                updateBonusRows(records, j, state);
        }
        lineScan_.blocks[block] = {low, high};
    }
    lineScan_.ascending = ascending;
    lineScan_.longestBonusStack = longestStack;
    state.lineX = x;
    state.bonusStack = stack;
    for (std::size_t i = 0; i < counts.size(); ++i)
        state.symbolCounts[i] += counts[i];
}

void RunReport::updateBonusRows(std::span<const PlayRecord> records, std::size_t index, PassState& state)
{
    const PlayRecord& record = records[index];
    if (state.bonusRowOpen && record.gapHistory == 1) {
        bonusRows_.back().gain = std::int64_t{records[index - 1].medalHistory}
                                 - records[state.openBonusRecord].medalHistory + machine::kBonusWinPayout;
        state.bonusRowOpen = false;
    }
    const std::int32_t result = record.normalResultHistory;
    if (result == NormalBig || result == NormalReg) {
        bonusRows_.push_back({record.gameHistory, record.gapHistory, result == NormalBig, std::nullopt});
        state.bonusRowOpen = true;
        state.openBonusRecord = index;
    }
}

void RunReport::clear()
{
    gameCount_ = 0;
    finalMedals_ = 0;
    resultCounts_ = {};
    bonusRows_.clear();
    gameRows_.clear();
    lineScan_ = {};
}

std::int64_t RunReport::resultCount(std::int32_t code) const
{
    return code >= 0 && code < static_cast<std::int32_t>(resultCounts_.size()) ? resultCounts_[code] : 0;
}

std::string RunReport::summaryText() const
{
    return ::summaryText(gameCount_, bigCount(), regCount(), yenBalance());
}

std::array<SmallWinRow, kSmallWinCount> RunReport::smallWinRows() const
{
    std::array<std::int64_t, kSmallWinCount> counts;
    std::copy_n(resultCounts_.begin(), kSmallWinCount, counts.begin());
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
        slices[i] = {kPieLabels[i], resultCounts_[i]};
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
