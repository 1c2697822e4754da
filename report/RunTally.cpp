#include "RunTally.h"

#include <algorithm>

#include "MachineNumbers.h"
#include "RowSymbol.h"

void RunTally::add(std::span<const PlayRecord> records)
{
    if (records.empty())
        return;
    // Only normal games count and touch the bonus list. Four histograms, one per record of a
    // group of four, so that runs of one result do not wait on one counter; the open row's state
    // in locals, so that the compiler keeps it in registers.
    std::array<std::array<std::int64_t, 8>, 4> counts{};
    bool open = bonusRowOpen_;
    std::int32_t openMedals = openBonusMedals_;
    const PlayRecord* const data = records.data();
    const std::size_t count = records.size();

    auto tally = [&](std::size_t i, std::array<std::int64_t, 8>& lane) __attribute__((always_inline)) {
        const PlayRecord& record = data[i];
        if (record.isBonusGame())
            return;
        // Clamped without a branch: results come in no order a branch predictor could follow.
        const std::uint32_t code = std::min(static_cast<std::uint32_t>(record.normalResultHistory),
                                            std::uint32_t{kNoSymbolCode});
        ++lane[code];
        // A normal game that wins a bonus, or the first one after a bonus (gap 1) while its row
        // waits for the gain.
        const bool winsBonus = code == NormalBig || code == NormalReg;
        const bool closesBonus = open && record.gapHistory == 1;
        if (winsBonus || closesBonus) [[unlikely]] {
            if (closesBonus) {
                const std::int32_t lastMedals = i != 0 ? data[i - 1].medalHistory : lastMedals_;
                bonusRows_.back().gain = std::int64_t{lastMedals} - openMedals + machine::kBonusWinPayout;
                open = false;
            }
            if (winsBonus) {
                bonusRows_.push_back({record.gameHistory, record.gapHistory, code == NormalBig, std::nullopt});
                open = true;
                openMedals = record.medalHistory;
            }
        }
    };
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        tally(i, counts[0]);
        tally(i + 1, counts[1]);
        tally(i + 2, counts[2]);
        tally(i + 3, counts[3]);
    }
    for (; i < count; ++i)
        tally(i, counts[0]);

    for (const auto& lane : counts)
        for (std::size_t code = 0; code < lane.size(); ++code)
            counts_[code] += lane[code];
    bonusRowOpen_ = open;
    openBonusMedals_ = openMedals;
    lastMedals_ = records.back().medalHistory;
    lastGames_ = records.back().gameHistory;
    records_ += count;
}

std::string RunTally::summaryText() const
{
    return ::summaryText(lastGames_, bigCount(), regCount(), yenBalance());
}

std::array<SmallWinRow, kSmallWinCount> RunTally::smallWinRows() const
{
    std::array<std::int64_t, kSmallWinCount> counts{};
    for (std::size_t i = 0; i < kSmallWinCount; ++i)
        counts[i] = counts_[i];
    return ::smallWinRows(counts, lastGames_);
}
