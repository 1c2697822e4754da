// What the summary, the small-win list and the bonus list of a run show, counted from its
// records fed in order, block by block, without keeping the records or building per-game rows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "report/BonusRows.h"
#include "record/PlayRecord.h"
#include "report/RunReport.h"

// Memory for many rows that the system may back with large pages: a long run's bonus rows fill
// megabytes, and each fresh small page costs a fault, together more than writing the rows.
// Below a large page's size (2 MiB) the memory comes from the ordinary heap.
void* allocateLargePages(std::size_t bytes);
void freeLargePages(void* memory, std::size_t bytes) noexcept;

template <class T>
struct LargePageAllocator
{
    using value_type = T;
    LargePageAllocator() = default;
    template <class U>
    LargePageAllocator(const LargePageAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t count) { return static_cast<T*>(allocateLargePages(count * sizeof(T))); }
    void deallocate(T* memory, std::size_t count) noexcept { freeLargePages(memory, count * sizeof(T)); }
    template <class U>
    friend bool operator==(const LargePageAllocator&, const LargePageAllocator<U>&) noexcept
    {
        return true;
    }
};

using BonusRowList = std::vector<BonusRow, LargePageAllocator<BonusRow>>;

// How add() counts: one record at a time, or several at once with SSE2 or AVX2 registers. All
// give the same tallies; Best is the fastest the processor supports.
enum class TallyKernel { Best, Scalar, Sse2, Avx2 };

class RunTally
{
public:
    static bool supported(TallyKernel kernel);

    // The tally of a run's first records.
    RunTally() = default;
    // The tally of a later part of a run, counted without the records before it (on another
    // thread, say) and then appended to the tally of the part before it.
    struct LaterPart
    {
    };
    explicit RunTally(LaterPart);

    // The next records of the run, after those added before. A kernel the processor lacks counts
    // as Best does.
    void add(std::span<const PlayRecord> records, TallyKernel kernel = TallyKernel::Best);

    // Appends the tally of the records that follow this tally's, counted as a LaterPart: the
    // result is the tally of all the records in order. later is left as it was.
    void append(const RunTally& later);

    std::size_t recordCount() const { return records_; } // E
    std::int32_t gameCount() const { return lastGames_; } // G: gameHistory of the last record
    std::int64_t bigCount() const { return counts_[NormalBig]; }
    std::int64_t regCount() const { return counts_[NormalReg]; }
    std::int64_t yenBalance() const { return std::int64_t{20} * lastMedals_; }

    // The same texts and rows as RunReport's for the same records.
    std::string summaryText() const;
    std::array<SmallWinRow, kSmallWinCount> smallWinRows() const;
    const BonusRowList& bonusRows() const { return bonusRows_; }

private:
    // The bonus list's part of add() for the record at data[i]; the records a kernel may pass
    // over are those that cannot touch the list (bonus games, and normal games that neither win
    // a bonus nor have a gap of 1).
    void bonusStep(const PlayRecord* data, std::size_t i);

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
