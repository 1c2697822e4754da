// The tally of a run: counts by result, the summary text, the small-win rows and the bonus rows,
// from its records fed in order, block by block, without keeping the records. The window's report
// and the command line's show both show a run through it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/MachineNumbers.h"
#include "platform/LargePages.h"
#include "record/PlayRecord.h"
#include "report/BonusRows.h"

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

// Bonus rows, a few per thousand games: megabytes in a long run.
using BonusRowList = std::vector<BonusRow, LargePageAllocator<BonusRow>>;

class RunTally
{
public:
    // The tally of a run's first records.
    RunTally() = default;
    // The tally of a later part of a run, counted without the records before it (on another
    // thread, say) and then appended to the tally of the part before it.
    struct LaterPart
    {
    };
    explicit RunTally(LaterPart);

    // The next records of the run, after those added before.
    void add(std::span<const PlayRecord> records);
    // Appends the tally of the records that follow this tally's, counted as a LaterPart: the
    // result is the tally of all the records in order. later is left as it was.
    void append(const RunTally& later);
    // Back to the tally of no records, keeping the bonus rows' memory for the next run.
    void clear();

    std::size_t recordCount() const { return records_; }     // E
    std::int32_t gameCount() const { return lastGames_; }    // G: gameHistory of the last record
    std::int32_t finalMedals() const { return lastMedals_; } // medal balance of the last record
    // Normal games by result, codes 0 (Cherry2) to 6 (Reg); 0 for any other code.
    std::int64_t resultCount(std::int32_t code) const;
    std::int64_t bigCount() const;
    std::int64_t regCount() const;
    // In 64 bits, so that no medal balance overflows.
    std::int64_t yenBalance() const { return machine::kYenPerMedal * lastMedals_; }

    // Three lines joined by LF: bonus counts, bonus probabilities, balance in yen.
    std::string summaryText() const;
    // Cherry2, Cherry4, Yama, Sansyaku, Replay in this order.
    std::array<SmallWinRow, kSmallWinCount> smallWinRows() const;
    std::array<PieSlice, kSmallWinCount> pieSlices() const;
    std::span<const BonusRow> bonusRows() const { return bonusRows_; }

private:
    // The bonus list's part of add() for a normal game that wins a bonus or has a gap of 1;
    // medalsBefore are those of the record before it; firstOfTally tells the first record added.
    void bonusEvent(const PlayRecord& record, std::int32_t medalsBefore, bool firstOfTally);

    std::array<std::int64_t, 8> counts_{}; // normal games by result code, 7 for any code past 6
    BonusRowList bonusRows_;
    bool bonusRowOpen_ = false;
    std::int32_t openBonusMedals_ = 0; // medals of the record that won the open row's bonus
    // A later part starts with a row open that a part before it may have left: a bonus won
    // before its first record. The first normal game of gap 1 that comes before this part's
    // first win closes it, with the medals of the record before that game, which is the earlier
    // part's last record when that game is this part's first.
    bool openRowEarlier_ = false;
    bool closesEarlierRow_ = false;
    bool closesAtFirstRecord_ = false;
    std::int32_t earlierRowCloseMedals_ = 0;
    std::int32_t lastMedals_ = 0;
    std::int32_t lastGames_ = 0;
    std::size_t records_ = 0;
};

// Rate, count and 1/X texts of one small win: c, c / G and "1/" G / c ("0" twice when c is 0).
SmallWinRow smallWinRow(std::string_view caption, std::int64_t count, std::int32_t games);

// The five small-win rows for the counts of results 0 (Cherry2) to 4 (Replay).
std::array<SmallWinRow, kSmallWinCount> smallWinRows(const std::array<std::int64_t, kSmallWinCount>& counts,
                                                     std::int32_t games);

// "BIG回数:" ... as three lines; the probabilities are G div count (0 for no bonus) held in
// single precision, so the label shows the digits of a float, not of a double.
std::string summaryText(std::int32_t games, std::int64_t bigs, std::int64_t regs, std::int64_t yen);
