#include "RunTally.h"

#include "MachineNumbers.h"
#include "RowSymbol.h"

void RunTally::add(std::span<const PlayRecord> records)
{
    if (records.empty())
        return;
    std::array<std::int64_t, 16> counts{};
    for (const PlayRecord& record : records) {
        const RowSymbol symbol = rowSymbolOf(record);
        ++counts[symbol];
        // Only normal games touch the bonus list: one that wins a bonus, or the first one after
        // a bonus (gap 1) while its row waits for the gain.
        const bool winsBonus = symbol == NormalBig || symbol == NormalReg;
        const bool closesBonus = bonusRowOpen_ && symbol < kBonusSymbolFlag && record.gapHistory == 1;
        if (winsBonus || closesBonus) [[unlikely]] {
            if (closesBonus) {
                bonusRows_.back().gain = std::int64_t{lastMedals_} - openBonusMedals_ + machine::kBonusWinPayout;
                bonusRowOpen_ = false;
            }
            if (winsBonus) {
                bonusRows_.push_back({record.gameHistory, record.gapHistory, symbol == NormalBig, std::nullopt});
                bonusRowOpen_ = true;
                openBonusMedals_ = record.medalHistory;
            }
        }
        lastMedals_ = record.medalHistory;
    }
    for (std::size_t i = 0; i < counts.size(); ++i)
        counts_[i] += counts[i];
    lastGames_ = records.back().gameHistory;
    records_ += records.size();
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
