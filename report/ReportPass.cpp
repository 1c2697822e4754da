#include "report/ReportPass.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>

#include "model/MachineNumbers.h"
#include "report/RowSymbol.h"
#include "model/Slot.h"
#include "platform/UsableCores.h"

namespace {

constexpr std::size_t kFanOut = SlumpLineIndex::kFanOut;
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
// Below this many records a second thread costs more to start than it saves.
constexpr std::size_t kTwoPartsFrom = std::size_t{1} << 18;
// Records read between two looks at the other part's progress or at a request to stop.
constexpr std::size_t kChunk = std::size_t{1} << 16;
// Records a following thread reads between two looks at a request to stop.
constexpr std::size_t kFollowStep = std::size_t{1} << 12;

// The progress bar's position after record index: division first, truncated toward zero.
int percentDone(std::size_t index, std::size_t records)
{
    return static_cast<int>(static_cast<double>(index + 1) / static_cast<double>(records) * 100.0);
}

// A progress position and the number of records read when it is reached.
struct Position
{
    int percent;
    std::size_t recordsRead;
};

// The positions of a pass over `records` records, in order: one per stretch of records that share a
// value, found by bisection so that no record is looked at.
std::vector<Position> progressPositions(std::size_t records)
{
    std::vector<Position> positions;
    std::size_t first = 0;
    while (first < records) {
        const int percent = percentDone(first, records);
        std::size_t last = first;
        std::size_t high = records - 1;
        while (last < high) {
            const std::size_t middle = last + (high - last + 1) / 2;
            if (percentDone(middle, records) == percent)
                last = middle;
            else
                high = middle - 1;
        }
        positions.push_back({percent, last + 1});
        first = last + 1;
    }
    return positions;
}

// What a stretch of records gives when read without knowing the records before it; joined to the
// part before it by join() below.
struct Part
{
    std::span<const PlayRecord> records; // the whole run: indexes are the run's
    std::vector<BonusRow>* bonusRows = nullptr;
    std::vector<BalanceBounds>* blocks = nullptr;

    // Indexed by RowSymbol; only the normal results 0 to 6 are read in the end.
    std::array<std::int64_t, 16> symbolCounts{};
    bool bonusRowOpen = false;
    std::size_t openBonusRecord = 0;
    // A later part starts with a row open that the part before may have left. The first normal
    // record with gap 1 before this part wins a bonus closes it: join() gives that row its gain.
    bool openRowBefore = false;
    std::size_t firstClose = kNone;

    // The slump line's scan: X of the latest normal record (lowest value while there is none),
    // bonus records since it, and those before the part's first normal record.
    bool ascending = true;
    std::int32_t lineX = std::numeric_limits<std::int32_t>::min();
    bool normalSeen = false;
    std::int32_t firstX = 0;
    std::size_t bonusStack = 0;
    std::size_t leadingStack = 0;
    std::size_t longestStack = 0;
    // Whether the bonus records after the part's first normal one carry the X of the normal one
    // before them as their game number (SlumpLineScan::xInRecords), and whether the leading ones
    // all carry one number, leadingGame.
    bool xKnown = false; // a normal record has been read, so lineX is an X
    bool bonusAtX = true;
    bool leadingAtOneGame = true;
    std::int32_t leadingGame = 0;

    void read(std::size_t first, std::size_t last);
    void bonusRowEvent(std::size_t index);
};

void Part::read(std::size_t first, std::size_t last)
{
    if (first >= last)
        return;
    if (!normalSeen) {
        // The part's leading bonus records, up to its first normal one, found once.
        std::size_t j = first;
        for (; j < last && records[j].isBonusGame(); ++j) {
            if (leadingStack == 0 && j == first)
                leadingGame = records[j].gameHistory;
            leadingAtOneGame = leadingAtOneGame && records[j].gameHistory == leadingGame;
        }
        leadingStack += j - first;
        if (j < last) {
            normalSeen = true;
            firstX = records[j].gameHistory;
        }
    }

    const PlayRecord* const data = records.data();
    std::array<std::int64_t, 16> counts{};
    bool stillAscending = ascending;
    std::size_t longest = longestStack;
    std::int32_t x = lineX;
    bool known = xKnown;
    bool atX = bonusAtX;
    std::size_t stack = bonusStack;
    // Block by block of the line index, so that each block's balance bounds stay in registers.
    for (std::size_t j = first; j < last;) {
        const std::size_t block = j / kFanOut;
        const std::size_t blockEnd = std::min(last, (block + 1) * kFanOut);
        std::int32_t low = (*blocks)[block].low;
        std::int32_t high = (*blocks)[block].high;
        for (; j < blockEnd; ++j) {
            const PlayRecord& record = data[j];
            const RowSymbol symbol = rowSymbolOf(record);
            ++counts[symbol];
            low = std::min(low, record.medalHistory);
            high = std::max(high, record.medalHistory);
            if (isBonusSymbol(symbol)) {
                ++stack;
                longest = std::max(longest, stack);
                atX = atX && (!known || record.gameHistory == x);
            } else {
                stack = 0;
                stillAscending = stillAscending && record.gameHistory >= x;
                x = record.gameHistory;
                known = true;
            }
            // Only normal games touch the bonus list: one that wins a bonus, or the first one after
            // a bonus (gap 1) while its row waits for the gain.
            const bool winsBonus = symbol == NormalBig || symbol == NormalReg;
            const bool closesBonus = bonusRowOpen && symbol < kBonusSymbolFlag && record.gapHistory == 1;
            if (winsBonus || closesBonus) [[unlikely]]
                bonusRowEvent(j);
        }
        (*blocks)[block] = {low, high};
    }
    ascending = stillAscending;
    longestStack = longest;
    lineX = x;
    xKnown = known;
    bonusAtX = atX;
    bonusStack = stack;
    for (std::size_t i = 0; i < counts.size(); ++i)
        symbolCounts[i] += counts[i];
}

void Part::bonusRowEvent(std::size_t index)
{
    const PlayRecord& record = records[index];
    if (bonusRowOpen && record.gapHistory == 1) {
        if (openRowBefore)
            firstClose = index;
        else
            bonusRows->back().gain = std::int64_t{records[index - 1].medalHistory}
                                     - records[openBonusRecord].medalHistory + machine::kBonusWinPayout;
        bonusRowOpen = false;
        openRowBefore = false;
    }
    const std::int32_t result = record.normalResultHistory;
    if (result == NormalBig || result == NormalReg) {
        bonusRows->push_back({record.gameHistory, record.gapHistory, result == NormalBig, std::nullopt});
        bonusRowOpen = true;
        openRowBefore = false;
        openBonusRecord = index;
    }
}

// Joins into `first` what the pass reports of `second`, the part read after it: counts, the gain of
// a bonus row left open across the two, and the line's scan, as one part reading both in order
// gives them. The bonus rows of `second` are appended to those of `first` by the caller.
void join(Part& first, const Part& second)
{
    for (std::size_t i = 0; i < first.symbolCounts.size(); ++i)
        first.symbolCounts[i] += second.symbolCounts[i];
    if (first.bonusRowOpen && second.firstClose != kNone) {
        first.bonusRows->back().gain = std::int64_t{first.records[second.firstClose - 1].medalHistory}
                                       - first.records[first.openBonusRecord].medalHistory
                                       + machine::kBonusWinPayout;
    }
    first.ascending = first.ascending && second.ascending
                      && (!first.normalSeen || !second.normalSeen || second.firstX >= first.lineX);
    first.longestStack =
        std::max({first.longestStack, second.longestStack, first.bonusStack + second.leadingStack});
    if (first.xKnown) {
        first.bonusAtX = first.bonusAtX && second.bonusAtX
                         && (second.leadingStack == 0 || (second.leadingAtOneGame && second.leadingGame == first.lineX));
    } else {
        // All of the first part leads: the second's leading records join its stack.
        first.bonusAtX = second.bonusAtX;
        if (second.leadingStack != 0) {
            if (first.leadingStack == 0)
                first.leadingGame = second.leadingGame;
            first.leadingAtOneGame =
                first.leadingAtOneGame && second.leadingAtOneGame && second.leadingGame == first.leadingGame;
        }
        first.leadingStack += second.leadingStack;
        first.xKnown = second.xKnown;
        first.lineX = second.lineX;
    }
    if (!first.normalSeen) {
        // The run's first normal record, which the final check of the scan reads.
        first.normalSeen = second.normalSeen;
        first.firstX = second.firstX;
    }
}

// Stops and waits for the second part's thread, whatever way the first part ends.
class SecondThread
{
public:
    explicit SecondThread(std::atomic<bool>& stop) : stop_(stop) {}
    ~SecondThread() { finish(true); }
    SecondThread(const SecondThread&) = delete;
    SecondThread& operator=(const SecondThread&) = delete;

    template <class Fn>
    bool start(Fn&& fn)
    {
        try {
            thread_ = std::thread(std::forward<Fn>(fn));
            return true;
        } catch (const std::system_error&) {
            return false; // no thread to be had: the caller reads the part itself
        }
    }
    void finish(bool stopFirst)
    {
        if (!thread_.joinable())
            return;
        if (stopFirst)
            stop_.store(true, std::memory_order_relaxed);
        thread_.join();
    }

private:
    std::atomic<bool>& stop_;
    std::thread thread_;
};

// Where the rest of a pass, records [from, count), splits between two threads; count for one.
std::size_t splitOfRest(std::size_t from, std::size_t count)
{
    if (count - from < kTwoPartsFrom || usableCores() < 2)
        return count;
    return (from + (count - from) / 2) / kFanOut * kFanOut;
}

// Makes blocks hold one per kFanOut of count records, the new ones empty.
void sizeBlocks(std::vector<BalanceBounds>& blocks, std::size_t count)
{
    blocks.resize((count + kFanOut - 1) / kFanOut,
                  {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()});
}

// Reads records [from, count) into `first`, which has read [0, from) into out's bonus rows and
// blocks, and fills out. The second part, when secondPartFrom lies after from, is read on a
// thread of its own. Progress positions of records before from are given first.
void completePass(Part& first, std::size_t from, ReportPassResult& out, const ReportProgress& progress,
                  std::size_t secondPartFrom)
{
    const std::span<const PlayRecord> records = first.records;
    const std::size_t count = records.size();
    if (secondPartFrom <= from || secondPartFrom % kFanOut != 0 || secondPartFrom > count)
        secondPartFrom = count;
    sizeBlocks(out.lineScan.blocks, count);

    std::vector<BonusRow> secondRows;
    Part second{records, &secondRows, &out.lineScan.blocks};
    second.bonusRowOpen = true;
    second.openRowBefore = true;

    const std::vector<Position> positions = progress ? progressPositions(count) : std::vector<Position>{};
    std::size_t nextPosition = 0;
    const auto reportUpTo = [&](std::size_t recordsRead) {
        while (nextPosition < positions.size() && positions[nextPosition].recordsRead <= recordsRead)
            progress(positions[nextPosition++].percent);
    };
    reportUpTo(from);

    std::atomic<bool> stop{false};
    std::atomic<std::size_t> secondRead{0};
    std::exception_ptr secondFailure;
    SecondThread thread(stop);
    const bool twoThreads = secondPartFrom < count && thread.start([&, begin = secondPartFrom] {
        try {
            for (std::size_t j = begin; j < count && !stop.load(std::memory_order_relaxed);) {
                const std::size_t end = std::min(count, j + kChunk);
                second.read(j, end);
                secondRead.store(end - begin, std::memory_order_relaxed);
                j = end;
            }
        } catch (...) {
            secondFailure = std::current_exception();
        }
    });

    if (!twoThreads) {
        // One thread: the positions are reached in record order.
        std::size_t j = from;
        while (nextPosition < positions.size()) {
            const std::size_t end = positions[nextPosition].recordsRead;
            first.read(j, end);
            j = end;
            reportUpTo(j);
        }
        first.read(j, count);
    } else {
        // Two threads: a position is reached when both parts together have read its records.
        for (std::size_t j = from; j < secondPartFrom;) {
            const std::size_t end = std::min(secondPartFrom, j + kChunk);
            first.read(j, end);
            j = end;
            if (progress)
                reportUpTo(j + secondRead.load(std::memory_order_relaxed));
        }
        thread.finish(false);
        if (secondFailure)
            std::rethrow_exception(secondFailure);
        join(first, second);
        out.bonusRows.insert(out.bonusRows.end(), secondRows.begin(), secondRows.end());
        if (progress)
            reportUpTo(count);
    }

    for (std::size_t code = 0; code < out.resultCounts.size(); ++code)
        out.resultCounts[code] = first.symbolCounts[code];
    // A run's game numbers start from 0: rows before the first normal one stand at X = 0.
    out.lineScan.ascending = first.ascending && (!first.normalSeen || first.firstX >= 0);
    out.lineScan.longestBonusStack = first.longestStack;
    // Records before the run's first normal one stand at X = 0.
    out.lineScan.xInRecords =
        first.bonusAtX && (first.leadingStack == 0 || (first.leadingAtOneGame && first.leadingGame == 0));
}

} // namespace

std::size_t reportPassSplit(std::size_t records)
{
    return splitOfRest(0, records);
}

void runReportPass(std::span<const PlayRecord> records, ReportPassResult& out, const ReportProgress& progress,
                   std::size_t secondPartFrom)
{
    out.bonusRows.clear();
    out.lineScan.blocks.clear();
    Part first{records, &out.bonusRows, &out.lineScan.blocks};
    completePass(first, 0, out, progress, secondPartFrom);
}

// Waits until value is no longer old. The run's next block, the request to stop and the end of
// the following thread's reading all come within a fraction of a millisecond, while waking a
// thread that sleeps can take a millisecond and more: so the wait stays awake for a while first,
// giving way to any other thread that wants the core, and only then sleeps.
template <class T>
void awaitChange(const std::atomic<T>& value, T old)
{
    constexpr auto kAwake = std::chrono::milliseconds(2);
    const auto until = std::chrono::steady_clock::now() + kAwake;
    for (unsigned i = 1; value.load(std::memory_order_acquire) == old; ++i) {
        if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) {
            value.wait(old, std::memory_order_acquire);
            return;
        }
        std::this_thread::yield();
    }
}

// What the following thread and the run's thread share. The thread alone touches `part` and `read`
// while it runs; `signal` carries the count of records written, times two, plus one once the
// thread is to stop, so that one atomic wait wakes for either.
struct FollowingReportPass::State
{
    std::vector<BonusRow> bonusRows;
    std::vector<BalanceBounds> blocks;
    Part part{{}, &bonusRows, &blocks};
    std::size_t read = 0;

    std::atomic<const PlayRecord*> data{nullptr};
    std::atomic<std::size_t> signal{0};
    std::atomic<bool> ended{false}; // follow() has returned
    bool following = true;          // the run's thread only, as the two below
    bool started = false;
    std::thread ownThread;          // when no thread was given
    std::exception_ptr failure;

    void follow()
    {
        try {
            std::size_t seen = signal.load(std::memory_order_acquire);
            // Once asked to stop, the thread leaves what it has not read to finish(), which reads
            // it from the core that wrote it: faster than this one reading it after the run.
            while (seen % 2 == 0) {
                const std::size_t written = seen / 2;
                if (written > read) {
                    // Short steps, so that a request to stop is seen soon.
                    const std::size_t end = std::min(written, read + kFollowStep);
                    part.records = {data.load(std::memory_order_relaxed), written};
                    sizeBlocks(blocks, written);
                    part.read(read, end);
                    read = end;
                } else {
                    awaitChange(signal, seen);
                }
                seen = signal.load(std::memory_order_acquire);
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
};

FollowingReportPass::FollowingReportPass(const ThreadStarter& startThread)
    : state_(std::make_shared<State>())
{
    State& state = *state_;
    const auto job = [shared = state_] {
        shared->follow();
        shared->ended.store(true, std::memory_order_release);
        shared->ended.notify_all();
    };
    state.started = startThread && startThread(job);
    if (state.started)
        return;
    try {
        state.ownThread = std::thread(job);
        state.started = true;
    } catch (const std::system_error&) {
        state.following = false; // no thread to be had: finish() reads every record
    }
}

FollowingReportPass::~FollowingReportPass()
{
    stopThread();
}

void FollowingReportPass::stopThread()
{
    State& state = *state_;
    state.following = false;
    if (!state.started)
        return;
    state.started = false;
    state.signal.fetch_or(1, std::memory_order_release);
    state.signal.notify_one();
    awaitChange(state.ended, false);
    if (state.ownThread.joinable())
        state.ownThread.join();
}

void FollowingReportPass::recordsWritten(std::span<const PlayRecord> records)
{
    State& state = *state_;
    if (!state.following)
        return;
    state.data.store(records.data(), std::memory_order_relaxed);
    state.signal.store(records.size() * 2, std::memory_order_release);
    state.signal.notify_one();
}

void FollowingReportPass::recordsMoving()
{
    stopThread();
}

void FollowingReportPass::finish(std::span<const PlayRecord> records, ReportPassResult& out,
                                 const ReportProgress& progress)
{
    stopThread();
    State& state = *state_;
    if (state.failure)
        std::rethrow_exception(state.failure);
    if (state.read > records.size()) {
        // Not the run that was followed: read these records afresh.
        runReportPass(records, out, progress, reportPassSplit(records.size()));
        return;
    }
    // The records may have moved since they were read: the part reads them where they are now.
    const std::size_t from = state.read;
    out.bonusRows.swap(state.bonusRows);
    out.lineScan.blocks.swap(state.blocks);
    Part& first = state.part;
    first.records = records;
    first.bonusRows = &out.bonusRows;
    first.blocks = &out.lineScan.blocks;
    completePass(first, from, out, progress, splitOfRest(from, records.size()));
}

bool FollowingReportPass::worthFollowing(std::size_t expectedRecords)
{
    return expectedRecords >= kTwoPartsFrom && usableCores() >= 2;
}
