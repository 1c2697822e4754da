#include "report/RunTally.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__x86_64__)
#include <immintrin.h>
#define DIZARUVAD_TALLY_X86 1
#endif

#include "model/MachineNumbers.h"
#include "report/RowSymbol.h"

namespace {

// Counts the normal games of data[0, count) by result code (7 for any code past 6) into counts,
// and writes in order the indices of the records that may touch the bonus list into candidates
// (room for count); returns how many it wrote. A candidate list may hold more records than
// those that touch it, never fewer.
using CountKernel = std::size_t (*)(const PlayRecord* data, std::size_t count, std::int64_t* counts,
                                    std::uint32_t* candidates);

// Normal games that win a bonus, and those with a gap of 1, the first after a bonus.
inline bool mayTouchBonusList(const PlayRecord& record, std::uint32_t code)
{
    return code == NormalBig || code == NormalReg || record.gapHistory == 1;
}

// From data[first] on. Four histograms, one per record of a group of four, so that runs of one
// result do not wait on one counter.
std::size_t countScalarFrom(const PlayRecord* data, std::size_t first, std::size_t count, std::int64_t* counts,
                            std::uint32_t* candidates, std::size_t written)
{
    std::array<std::array<std::int64_t, 8>, 4> lanes{};
    auto tally = [&](std::size_t i, std::array<std::int64_t, 8>& lane) __attribute__((always_inline)) {
        const PlayRecord& record = data[i];
        if (record.isBonusGame())
            return;
        // Clamped without a branch: results come in no order a branch predictor could follow.
        const std::uint32_t code = std::min(static_cast<std::uint32_t>(record.normalResultHistory),
                                            std::uint32_t{kNoSymbolCode});
        ++lane[code];
        if (mayTouchBonusList(record, code)) [[unlikely]]
            candidates[written++] = static_cast<std::uint32_t>(i);
    };
    std::size_t i = first;
    for (; i + 4 <= count; i += 4) {
        tally(i, lanes[0]);
        tally(i + 1, lanes[1]);
        tally(i + 2, lanes[2]);
        tally(i + 3, lanes[3]);
    }
    for (; i < count; ++i)
        tally(i, lanes[0]);
    for (const auto& lane : lanes)
        for (std::size_t code = 0; code < lane.size(); ++code)
            counts[code] += lane[code];
    return written;
}

std::size_t countScalar(const PlayRecord* data, std::size_t count, std::int64_t* counts, std::uint32_t* candidates)
{
    return countScalarFrom(data, 0, count, counts, candidates, 0);
}

#ifdef DIZARUVAD_TALLY_X86

// The vector kernels read each record's fields from the normal result on, 16 bytes: the normal
// result, the bonus game number, the JAC game number, and the next record's gap. Transposed, a
// register holds one field of four records (eight with AVX2). A normal game's key is its result
// code, a bonus game's is all ones, so that comparing keys with each code counts normal games
// only. Codes past 6 are the normal games no comparison counts. Lane counters are 32 bits wide:
// add() hands the kernels at most kChunkRecords records at a time.
constexpr int kCodeCount = 7;
constexpr std::size_t kResultOffset = offsetof(PlayRecord, normalResultHistory);
static_assert(kResultOffset + 16 == sizeof(PlayRecord) + 4, "16 bytes from the result reach the next gap");

const char* fieldsOf(const PlayRecord* data, std::size_t i)
{
    return reinterpret_cast<const char*>(data) + i * sizeof(PlayRecord) + kResultOffset;
}

// Adds what the lane counters hold: codes 0 to 6, then normal games, of which those no code
// counted are code 7.
void addLaneCounts(const std::int32_t (&lanes)[kCodeCount + 1][8], int laneCount, std::int64_t* counts)
{
    std::int64_t sums[kCodeCount + 1] = {};
    for (int code = 0; code <= kCodeCount; ++code)
        for (int lane = 0; lane < laneCount; ++lane)
            sums[code] += lanes[code][lane];
    std::int64_t coded = 0;
    for (int code = 0; code < kCodeCount; ++code) {
        counts[code] += sums[code];
        coded += sums[code];
    }
    counts[kCodeCount] += sums[kCodeCount] - coded;
}

std::size_t countSse2(const PlayRecord* data, std::size_t count, std::int64_t* counts, std::uint32_t* candidates)
{
    std::size_t written = 0;
    if (count == 0)
        return 0;
    __m128i acc[kCodeCount + 1];
    for (__m128i& lane : acc)
        lane = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi32(-1);
    const __m128i gapOne = _mm_set1_epi32(1);
    // Bit 0: the gap of the group's first record is 1 (the last group read it as the next one's).
    unsigned carry = data[0].gapHistory == 1 ? 1u : 0u;
    std::size_t i = 0;
    // Four records and the next one's gap.
    for (; i + 5 <= count; i += 4) {
        const char* const fields = fieldsOf(data, i);
        const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fields));
        const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fields + sizeof(PlayRecord)));
        const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fields + 2 * sizeof(PlayRecord)));
        const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fields + 3 * sizeof(PlayRecord)));
        const __m128i t0 = _mm_unpacklo_epi32(r0, r1); // result 0, result 1, bonus game 0, bonus game 1
        const __m128i t1 = _mm_unpacklo_epi32(r2, r3);
        const __m128i t2 = _mm_unpackhi_epi32(r0, r1); // JAC 0, JAC 1, gap 1, gap 2
        const __m128i t3 = _mm_unpackhi_epi32(r2, r3);
        const __m128i results = _mm_unpacklo_epi64(t0, t1);
        const __m128i bonusGames = _mm_unpackhi_epi64(t0, t1);
        const __m128i nextGaps = _mm_unpackhi_epi64(t2, t3);
        const __m128i normal = _mm_cmpeq_epi32(bonusGames, zero);
        const __m128i keys = _mm_or_si128(results, _mm_xor_si128(normal, ones));
        __m128i wins = zero;
        for (int code = 0; code < kCodeCount; ++code) {
            const __m128i equal = _mm_cmpeq_epi32(keys, _mm_set1_epi32(code));
            acc[code] = _mm_sub_epi32(acc[code], equal);
            if (code == NormalBig || code == NormalReg)
                wins = _mm_or_si128(wins, equal);
        }
        acc[kCodeCount] = _mm_sub_epi32(acc[kCodeCount], normal);
        const auto gapBits = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(nextGaps, gapOne))));
        unsigned bits = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(wins))) | ((gapBits << 1 | carry) & 0xFu);
        carry = gapBits >> 3;
        while (bits != 0) [[unlikely]] {
            candidates[written++] = static_cast<std::uint32_t>(i + static_cast<std::size_t>(std::countr_zero(bits)));
            bits &= bits - 1;
        }
    }
    std::int32_t lanes[kCodeCount + 1][8];
    for (int code = 0; code <= kCodeCount; ++code)
        std::memcpy(lanes[code], &acc[code], sizeof(acc[code]));
    addLaneCounts(lanes, 4, counts);
    return countScalarFrom(data, i, count, counts, candidates, written);
}

// Record k's 16 bytes in the low half, record k + 4's in the high half.
__attribute__((target("avx2"), always_inline)) inline __m256i loadPair(const char* low)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(low + 4 * sizeof(PlayRecord))), 1);
}

__attribute__((target("avx2"))) std::size_t countAvx2(const PlayRecord* data, std::size_t count, std::int64_t* counts,
                                                       std::uint32_t* candidates)
{
    std::size_t written = 0;
    if (count == 0)
        return 0;
    __m256i acc[kCodeCount + 1];
    for (__m256i& lane : acc)
        lane = _mm256_setzero_si256();
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi32(-1);
    const __m256i gapOne = _mm256_set1_epi32(1);
    unsigned carry = data[0].gapHistory == 1 ? 1u : 0u;
    std::size_t i = 0;
    // Eight records and the next one's gap.
    for (; i + 9 <= count; i += 8) {
        const char* const fields = fieldsOf(data, i);
        const __m256i r0 = loadPair(fields);
        const __m256i r1 = loadPair(fields + sizeof(PlayRecord));
        const __m256i r2 = loadPair(fields + 2 * sizeof(PlayRecord));
        const __m256i r3 = loadPair(fields + 3 * sizeof(PlayRecord));
        const __m256i t0 = _mm256_unpacklo_epi32(r0, r1);
        const __m256i t1 = _mm256_unpacklo_epi32(r2, r3);
        const __m256i t2 = _mm256_unpackhi_epi32(r0, r1);
        const __m256i t3 = _mm256_unpackhi_epi32(r2, r3);
        const __m256i results = _mm256_unpacklo_epi64(t0, t1);
        const __m256i bonusGames = _mm256_unpackhi_epi64(t0, t1);
        const __m256i nextGaps = _mm256_unpackhi_epi64(t2, t3);
        const __m256i normal = _mm256_cmpeq_epi32(bonusGames, zero);
        const __m256i keys = _mm256_or_si256(results, _mm256_xor_si256(normal, ones));
        __m256i wins = zero;
        for (int code = 0; code < kCodeCount; ++code) {
            const __m256i equal = _mm256_cmpeq_epi32(keys, _mm256_set1_epi32(code));
            acc[code] = _mm256_sub_epi32(acc[code], equal);
            if (code == NormalBig || code == NormalReg)
                wins = _mm256_or_si256(wins, equal);
        }
        acc[kCodeCount] = _mm256_sub_epi32(acc[kCodeCount], normal);
        const auto gapBits =
            static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(nextGaps, gapOne))));
        unsigned bits =
            static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(wins))) | ((gapBits << 1 | carry) & 0xFFu);
        carry = gapBits >> 7;
        while (bits != 0) [[unlikely]] {
            candidates[written++] = static_cast<std::uint32_t>(i + static_cast<std::size_t>(std::countr_zero(bits)));
            bits &= bits - 1;
        }
    }
    std::int32_t lanes[kCodeCount + 1][8];
    for (int code = 0; code <= kCodeCount; ++code)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes[code]), acc[code]);
    addLaneCounts(lanes, 8, counts);
    return countScalarFrom(data, i, count, counts, candidates, written);
}

#endif

TallyKernel bestKernel()
{
#ifdef DIZARUVAD_TALLY_X86
    static const TallyKernel best = __builtin_cpu_supports("avx2") ? TallyKernel::Avx2 : TallyKernel::Sse2;
    return best;
#else
    return TallyKernel::Scalar;
#endif
}

CountKernel kernelFor(TallyKernel kernel)
{
    if (!RunTally::supported(kernel) || kernel == TallyKernel::Best)
        kernel = bestKernel();
    switch (kernel) {
#ifdef DIZARUVAD_TALLY_X86
    case TallyKernel::Sse2:
        return countSse2;
    case TallyKernel::Avx2:
        return countAvx2;
#endif
    default:
        return countScalar;
    }
}

// Records per kernel call, as many as a block of the file: the vector kernels' 32-bit lane
// counters cannot overflow, and the candidate list fits on the stack whatever add() is handed.
constexpr std::size_t kChunkRecords = std::size_t{1} << 12;

// Bonus rows reserved at the first, in small pages: a short run's; then a large page's worth.
constexpr std::size_t kFirstBonusRows = std::size_t{1} << 10;

// A large page's size where the system has them: below it, memory comes from the heap.
constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

} // namespace

void* allocateLargePages(std::size_t bytes)
{
    if (bytes < kLargePageBytes)
        return ::operator new(bytes);
    const std::size_t rounded = (bytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
    void* const memory = std::aligned_alloc(kLargePageBytes, rounded);
    if (memory == nullptr)
        throw std::bad_alloc();
#if defined(__linux__)
    ::madvise(memory, rounded, MADV_HUGEPAGE); // a hint only; failure just means small pages
#endif
    return memory;
}

void freeLargePages(void* memory, std::size_t bytes) noexcept
{
    if (bytes < kLargePageBytes)
        ::operator delete(memory);
    else
        std::free(memory);
}

bool RunTally::supported(TallyKernel kernel)
{
    switch (kernel) {
    case TallyKernel::Best:
    case TallyKernel::Scalar:
        return true;
#ifdef DIZARUVAD_TALLY_X86
    case TallyKernel::Sse2:
        return true;
    case TallyKernel::Avx2:
        return bestKernel() == TallyKernel::Avx2;
#endif
    default:
        return false;
    }
}

void RunTally::add(std::span<const PlayRecord> records, TallyKernel kernel)
{
    if (records.empty())
        return;
    const CountKernel count = kernelFor(kernel);
    std::uint32_t candidates[kChunkRecords];
    const PlayRecord* const data = records.data();
    for (std::size_t first = 0; first < records.size(); first += kChunkRecords) {
        const std::size_t size = std::min(kChunkRecords, records.size() - first);
        const std::size_t found = count(data + first, size, counts_.data(), candidates);
        for (std::size_t k = 0; k < found; ++k)
            bonusStep(data, first + candidates[k]);
    }
    lastMedals_ = records.back().medalHistory;
    lastGames_ = records.back().gameHistory;
    records_ += records.size();
}

void RunTally::bonusStep(const PlayRecord* data, std::size_t i)
{
    const PlayRecord& record = data[i];
    if (record.isBonusGame())
        return;
    const auto code = static_cast<std::uint32_t>(record.normalResultHistory);
    const bool winsBonus = code == NormalBig || code == NormalReg;
    // The first normal game after a bonus (gap 1) closes the row waiting for the bonus's gain.
    if (bonusRowOpen_ && record.gapHistory == 1) {
        const std::int32_t lastMedals = i != 0 ? data[i - 1].medalHistory : lastMedals_;
        if (openRowEarlier_) {
            // The row is the earlier part's: append() finishes it.
            closesEarlierRow_ = true;
            closesAtFirstRecord_ = i == 0 && records_ == 0;
            earlierRowCloseMedals_ = lastMedals;
            openRowEarlier_ = false;
        } else {
            bonusRows_.back().gain = std::int64_t{lastMedals} - openBonusMedals_ + machine::kBonusWinPayout;
        }
        bonusRowOpen_ = false;
    }
    if (winsBonus) {
        // Grown in large steps, from the second in large pages: the room reserved but not yet
        // written costs no memory, while every doubling would copy the rows and touch fresh
        // pages, tens of thousands of rows in a long run.
        if (bonusRows_.size() == bonusRows_.capacity())
            bonusRows_.reserve(bonusRows_.empty() ? kFirstBonusRows
                                                  : std::max(kLargePageBytes / sizeof(BonusRow), bonusRows_.capacity() * 8));
        bonusRows_.push_back({record.gameHistory, record.gapHistory, code == NormalBig, std::nullopt});
        bonusRowOpen_ = true;
        openRowEarlier_ = false;
        openBonusMedals_ = record.medalHistory;
    }
}

RunTally::RunTally(LaterPart) : bonusRowOpen_(true), openRowEarlier_(true)
{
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
