// The tally of a run gives what the plainest reading of its records gives, whatever blocks it is
// fed in; and the per-game lines of `show`.
#include "report/RunTally.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model/Random.h"
#include "model/Slot.h"
#include "record/SimulationRun.h"
#include "report/GameRowLines.h"
#include "report/GameRows.h"

namespace {

PlayHistory runOf(std::uint32_t seed, std::int32_t games, SettingChoice choice, int runsBefore = 0)
{
    Slot slot;
    SeedRandom(seed);
    PlayHistory history;
    for (int run = 0; run < runsBefore; ++run) // so that a run may start inside a bonus
        runSimulation(slot, history, 997, choice);
    runSimulation(slot, history, games, choice);
    return history;
}

// Records as files may hold them: every result code and codes past them or negative, bonus and
// normal games mixed, gaps of 1 inside and outside bonuses, extreme medals.
std::vector<PlayRecord> craftedRecords(std::uint32_t seed, std::size_t count)
{
    std::mt19937 random(seed);
    const std::int32_t results[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, -1, INT32_MIN, INT32_MAX, 5, 6};
    const std::int32_t gaps[] = {1, 1, 0, 2, 37, -1, INT32_MAX};
    const std::int32_t bonusGames[] = {0, 0, 0, 1, 12, -1, INT32_MIN};
    const std::int32_t medals[] = {0, 1, -7, INT32_MAX, INT32_MIN, 123456};
    auto pick = [&](const auto& values) { return values[random() % std::size(values)]; };
    std::vector<PlayRecord> records(count);
    for (std::size_t i = 0; i < count; ++i)
        records[i] = {pick(gaps),       pick(medals), static_cast<std::int32_t>(i), pick(results), pick(results),
                      pick(bonusGames), pick(results)};
    return records;
}

// What a tally must give, found the plainest way: normal games counted by result, and a row
// per bonus won whose gain comes from the first normal game of gap 1 after it, unless another
// bonus is won first.
struct Expected
{
    std::array<std::int64_t, 7> counts{};
    std::vector<BonusRow> rows;
};

Expected expectedTally(std::span<const PlayRecord> records)
{
    Expected expected;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const PlayRecord& won = records[i];
        if (won.isBonusGame())
            continue;
        const std::int32_t code = won.normalResultHistory;
        if (code >= 0 && code < 7)
            ++expected.counts[static_cast<std::size_t>(code)];
        if (code != NormalBig && code != NormalReg)
            continue;
        BonusRow row{won.gameHistory, won.gapHistory, code == NormalBig, std::nullopt};
        for (std::size_t j = i + 1; j < records.size(); ++j) {
            const PlayRecord& next = records[j];
            if (next.isBonusGame())
                continue;
            if (next.gapHistory == 1) {
                row.gain = std::int64_t{records[j - 1].medalHistory} - won.medalHistory + 15;
                break;
            }
            if (next.normalResultHistory == NormalBig || next.normalResultHistory == NormalReg)
                break;
        }
        expected.rows.push_back(row);
    }
    return expected;
}

void expectTally(const RunTally& tally, std::span<const PlayRecord> records, const ::testing::Message& where)
{
    const Expected expected = expectedTally(records);
    EXPECT_EQ(tally.recordCount(), records.size()) << where;
    EXPECT_EQ(tally.gameCount(), records.empty() ? 0 : records.back().gameHistory) << where;
    EXPECT_EQ(tally.finalMedals(), records.empty() ? 0 : records.back().medalHistory) << where;
    for (std::int32_t code = -1; code <= 8; ++code)
        EXPECT_EQ(tally.resultCount(code), code >= 0 && code < 7 ? expected.counts[static_cast<std::size_t>(code)] : 0)
            << where << ", code " << code;
    EXPECT_TRUE(std::ranges::equal(tally.bonusRows(), expected.rows)) << where;
}

RunTally tallyInPieces(std::span<const PlayRecord> records, std::size_t piece)
{
    RunTally tally;
    for (std::size_t first = 0; first < records.size(); first += piece)
        tally.add(records.subspan(first, std::min(piece, records.size() - first)));
    tally.add({});
    return tally;
}

} // namespace

// Played runs, one starting inside a bonus carried over from the run before, and records as
// files may hold them, fed whole, in pieces of 1 and 13, and split once at every index, so that
// a piece ends between a bonus and the game of gap 1 that closes its row.
TEST(RunTallyTest, CountsAsThePlainestReadingDoesWhereverTheRecordsAreSplit)
{
    std::vector<std::vector<PlayRecord>> sources;
    for (const PlayHistory& history :
         {runOf(1, 1, SettingChoice::chosen(1)), runOf(2, 20000, SettingChoice::chosen(6)),
          runOf(3, 20000, SettingChoice::drawn(), 3), runOf(4, 5000, SettingChoice::chosen(0))})
        sources.emplace_back(history.records().begin(), history.records().end());
    sources.push_back(craftedRecords(7, 5000));
    // One code throughout, as many as a counter can meet.
    sources.emplace_back(9000, PlayRecord{2, 0, 1, 0, 4, 0, 0});
    for (const std::vector<PlayRecord>& source : sources) {
        const std::span<const PlayRecord> records(source);
        for (const std::size_t piece : {records.size(), std::size_t{1}, std::size_t{13}})
            expectTally(tallyInPieces(records, std::max<std::size_t>(piece, 1)), records,
                        ::testing::Message() << records.size() << " records in pieces of " << piece);
    }
    for (const std::vector<PlayRecord>& source : {craftedRecords(11, 400), sources[2]}) {
        const std::span<const PlayRecord> records =
            std::span<const PlayRecord>(source).first(std::min<std::size_t>(source.size(), 2500));
        for (std::size_t split = 0; split <= records.size(); ++split) {
            RunTally tally;
            tally.add(records.first(split));
            tally.add(records.subspan(split));
            expectTally(tally, records, ::testing::Message() << records.size() << " records split at " << split);
        }
    }
}

// A run counted in parts, each later one without the records before it, then appended in
// order, gives the tally of the whole. Split at every index of crafted records and of a real run
// (with bonuses, their gaps of 1 and runs that start inside one), in two parts and in three.
TEST(RunTallyTest, PartsAppendedGiveTheWholeTallyWhereverSplit)
{
    const std::vector<PlayRecord> crafted = craftedRecords(11, 400);
    const PlayHistory run = runOf(5, 2500, SettingChoice::chosen(6), 1);
    const std::vector<PlayRecord> real(run.records().begin(), run.records().end());
    for (const std::vector<PlayRecord>* source : {&crafted, &real}) {
        const std::span<const PlayRecord> records(*source);
        for (std::size_t split = 0; split <= records.size(); ++split) {
            RunTally first;
            first.add(records.first(split));
            RunTally later{RunTally::LaterPart{}};
            // In two blocks, so that the row closes at a later block's first record too.
            const std::size_t half = (records.size() - split) / 2;
            later.add(records.subspan(split, half));
            later.add(records.subspan(split + half));
            first.append(later);
            expectTally(first, records, ::testing::Message() << source->size() << " records split at " << split);
        }
        // Three parts, the last two joined before the first takes them.
        for (std::size_t split = 0; split + 3 <= records.size(); split += 3) {
            for (const std::size_t second : {split, split + 1, split + 3}) {
                RunTally first;
                first.add(records.first(split));
                RunTally middle{RunTally::LaterPart{}};
                middle.add(records.subspan(split, second - split));
                RunTally last{RunTally::LaterPart{}};
                last.add(records.subspan(second));
                middle.append(last);
                first.append(middle);
                expectTally(first, records, ::testing::Message() << "split at " << split << " and " << second);
            }
        }
    }
}

TEST(RunTallyTest, TextsAreThoseOfTheCounts)
{
    const PlayHistory history = runOf(5, 20000, SettingChoice::chosen(6));
    RunTally tally;
    tally.add(history.records());
    std::array<std::int64_t, kSmallWinCount> smallWins{};
    for (std::size_t code = 0; code < kSmallWinCount; ++code)
        smallWins[code] = tally.resultCount(static_cast<std::int32_t>(code));
    EXPECT_EQ(tally.summaryText(),
              summaryText(tally.gameCount(), tally.bigCount(), tally.regCount(), tally.yenBalance()));
    EXPECT_EQ(tally.smallWinRows(), smallWinRows(smallWins, tally.gameCount()));
    EXPECT_EQ(tally.bigCount(), tally.resultCount(NormalBig));
    EXPECT_EQ(tally.regCount(), tally.resultCount(NormalReg));
    EXPECT_EQ(tally.yenBalance(), std::int64_t{20} * history.back().medalHistory);
    // Cleared, it tallies the next run as a fresh one does.
    tally.clear();
    tally.add(history.records().first(100));
    expectTally(tally, history.records().first(100), ::testing::Message() << "after clear()");
}

namespace {

TEST(GameRowLinesTest, LinesJoinTheRowTextsWithTabs)
{
    const PlayHistory history = runOf(9, 3000, SettingChoice::chosen(6), 2);
    // Extremes of every field, and codes no symbol belongs to.
    PlayHistory extremesHistory;
    PlayHistory& extremes = extremesHistory;
    extremes.append({INT32_MIN, INT32_MAX, INT32_MIN, 6, 99, 0, 0});
    extremes.append({0, INT32_MIN, 0, -1, 5, INT32_MAX, INT32_MIN});
    extremes.append({1, 0, 1, 6, 0, 1, 8});
    for (const PlayHistory* source : {&history, static_cast<const PlayHistory*>(&extremes)}) {
        const auto records = source->records();
        std::string expected;
        for (const PlayRecord& record : records) {
            const GameRowTexts texts(gameRowOf(record));
            expected += std::string(texts.play()) + '\t' + std::string(texts.play2()) + '\t'
                        + std::string(texts.symbol()) + '\t' + std::string(texts.medal()) + '\n';
        }
        std::string text(records.size() * kGameRowLineCapacity, '\0');
        text.resize(writeGameRowLines(records, text.data()));
        EXPECT_EQ(text, expected);
    }
}

TEST(GameRowLinesTest, EveryLineFitsItsCapacity)
{
    for (unsigned symbol = 0; symbol < 16; ++symbol)
        EXPECT_LE(3 * 11 + symbolText(static_cast<RowSymbol>(symbol)).size() + 4, kGameRowLineCapacity);
}

} // namespace
