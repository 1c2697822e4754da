#include "report/RunTally.h"

#include <algorithm>

#include "model/MachineNumbers.h"
#include "model/Slot.h"
#include "report/NumberText.h"
#include "report/RowSymbol.h"

namespace {

// Bonus rows reserved at the first, in small pages: a short run's; then a large page's worth.
constexpr std::size_t kFirstBonusRows = std::size_t{1} << 10;

constexpr std::array<std::string_view, kSmallWinCount> kSmallWinCaptions = {"2枚チェリー", "4チェリー", "山", "三尺玉",
                                                                            "リプレイ"};

constexpr std::array<std::string_view, kSmallWinCount> kPieLabels = {"2枚チェリー", "4枚チェリー", "山", "三尺玉",
                                                                     "リプレイ"};

// The bonus probability as the summary shows it: G div count in single precision, 0 without a bonus.
float bonusProbability(std::int32_t games, std::int64_t count)
{
    return count != 0 ? static_cast<float>(games / count) : 0.0f;
}

} // namespace

void RunTally::add(std::span<const PlayRecord> records)
{
    if (records.empty())
        return;
    // Four histograms, one per record of a group of four, so that a stretch of one result does
    // not wait on one counter. They are indexed by row symbol, so that games inside a bonus take
    // counters of their own, never read, instead of a branch. A lane counts a quarter of the
    // records handed over at once, which 32 bits hold for any run a history can hold.
    std::array<std::array<std::uint32_t, 16>, 4> lanes{};
    const PlayRecord* const data = records.data();
    const auto tally = [&](std::size_t i, std::array<std::uint32_t, 16> & lane) __attribute__((always_inline))
    {
        const PlayRecord& record = data[i];
        const bool normal = !record.isBonusGame();
        const std::uint32_t code =
            std::min(static_cast<std::uint32_t>(record.normalResultHistory), std::uint32_t{kNoSymbolCode});
        const std::uint32_t symbol = code | (normal ? 0u : kBonusSymbolFlag);
        ++lane[symbol];
        // Only normal games touch the bonus list: one that wins a bonus, or the first one after a
        // bonus (gap 1), which closes the row waiting for that bonus's gain.
        if (symbol == NormalBig || symbol == NormalReg || (normal & (record.gapHistory == 1))) [[unlikely]]
            bonusEvent(record, i != 0 ? data[i - 1].medalHistory : lastMedals_, i == 0 && records_ == 0);
    };
    std::size_t i = 0;
    for (; i + 4 <= records.size(); i += 4) {
        tally(i, lanes[0]);
        tally(i + 1, lanes[1]);
        tally(i + 2, lanes[2]);
        tally(i + 3, lanes[3]);
    }
    for (; i < records.size(); ++i)
        tally(i, lanes[0]);
    for (const auto& lane : lanes)
        for (std::size_t code = 0; code < counts_.size(); ++code)
            counts_[code] += lane[code];
    lastMedals_ = records.back().medalHistory;
    lastGames_ = records.back().gameHistory;
    records_ += records.size();
}

RunTally::RunTally(LaterPart) : bonusRowOpen_(true), openRowEarlier_(true)
{
}

void RunTally::bonusEvent(const PlayRecord& record, std::int32_t medalsBefore, bool firstOfTally)
{
    if (bonusRowOpen_ && record.gapHistory == 1) {
        if (openRowEarlier_) {
            // The row is the earlier part's: append() finishes it.
            closesEarlierRow_ = true;
            closesAtFirstRecord_ = firstOfTally;
            earlierRowCloseMedals_ = medalsBefore;
            openRowEarlier_ = false;
        } else {
            bonusRows_.back().gain = std::int64_t{medalsBefore} - openBonusMedals_ + machine::kBonusWinPayout;
        }
        bonusRowOpen_ = false;
    }
    const std::int32_t code = record.normalResultHistory;
    if (code == NormalBig || code == NormalReg) {
        // Grown in large steps, from the second in large pages: the room reserved but not yet
        // written costs no memory, while every regrowth would copy the rows and touch fresh
        // pages, tens of thousands of rows in a long run.
        if (bonusRows_.size() == bonusRows_.capacity())
            bonusRows_.reserve(bonusRows_.empty()
                                   ? kFirstBonusRows
                                   : std::max(kLargePageBytes / sizeof(BonusRow), bonusRows_.capacity() * 8));
        bonusRows_.push_back({record.gameHistory, record.gapHistory, code == NormalBig, std::nullopt});
        bonusRowOpen_ = true;
        openRowEarlier_ = false;
        openBonusMedals_ = record.medalHistory;
    }
}

void RunTally::append(const RunTally& later)
{
    if (later.records_ == 0)
        return;
    for (std::size_t code = 0; code < counts_.size(); ++code)
        counts_[code] += later.counts_[code];
    if (later.closesEarlierRow_ && bonusRowOpen_) {
        const std::int32_t closeMedals = later.closesAtFirstRecord_ ? lastMedals_ : later.earlierRowCloseMedals_;
        if (openRowEarlier_) {
            // Both parts are later ones: the row stays for the part before this one to finish.
            closesEarlierRow_ = true;
            closesAtFirstRecord_ = later.closesAtFirstRecord_ && records_ == 0;
            earlierRowCloseMedals_ = closeMedals;
            openRowEarlier_ = false;
        } else {
            bonusRows_.back().gain = std::int64_t{closeMedals} - openBonusMedals_ + machine::kBonusWinPayout;
        }
        bonusRowOpen_ = false;
    }
    // A row still open here and not closed above gets no gain: the later part won a bonus first.
    if (!later.bonusRows_.empty()) {
        bonusRows_.insert(bonusRows_.end(), later.bonusRows_.begin(), later.bonusRows_.end());
        bonusRowOpen_ = later.bonusRowOpen_;
        openRowEarlier_ = false;
        openBonusMedals_ = later.openBonusMedals_;
    }
    lastMedals_ = later.lastMedals_;
    lastGames_ = later.lastGames_;
    records_ += later.records_;
}

void RunTally::clear()
{
    counts_ = {};
    bonusRows_.clear();
    bonusRowOpen_ = false;
    openBonusMedals_ = 0;
    openRowEarlier_ = false;
    closesEarlierRow_ = false;
    closesAtFirstRecord_ = false;
    earlierRowCloseMedals_ = 0;
    lastMedals_ = 0;
    lastGames_ = 0;
    records_ = 0;
}

std::int64_t RunTally::resultCount(std::int32_t code) const
{
    return code >= 0 && code < NormalMiss ? counts_[static_cast<std::size_t>(code)] : 0;
}

std::int64_t RunTally::bigCount() const
{
    return counts_[NormalBig];
}

std::int64_t RunTally::regCount() const
{
    return counts_[NormalReg];
}

std::string RunTally::summaryText() const
{
    return ::summaryText(lastGames_, bigCount(), regCount(), yenBalance());
}

std::array<SmallWinRow, kSmallWinCount> RunTally::smallWinRows() const
{
    std::array<std::int64_t, kSmallWinCount> counts;
    std::copy_n(counts_.begin(), kSmallWinCount, counts.begin());
    return ::smallWinRows(counts, lastGames_);
}

std::array<PieSlice, kSmallWinCount> RunTally::pieSlices() const
{
    std::array<PieSlice, kSmallWinCount> slices;
    for (std::size_t i = 0; i < kSmallWinCount; ++i)
        slices[i] = {kPieLabels[i], counts_[i]};
    return slices;
}

std::array<SmallWinRow, kSmallWinCount> smallWinRows(const std::array<std::int64_t, kSmallWinCount>& counts,
                                                     std::int32_t games)
{
    std::array<SmallWinRow, kSmallWinCount> rows;
    for (std::size_t i = 0; i < kSmallWinCount; ++i)
        rows[i] = smallWinRow(kSmallWinCaptions[i], counts[i], games);
    return rows;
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
