// The counting pass of `show` gives what the full report gives, whatever blocks it is fed in.
#include "report/RunTally.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "report/GameRowLines.h"
#include "tests/report/ReportFixtures.h"
#include "model/Random.h"
#include "report/RunReport.h"
#include "record/SimulationRun.h"
#include "model/Slot.h"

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

TEST(RunTallyTest, MatchesTheReportInBlocksOfAnySize)
{
    const PlayHistory histories[] = {
        runOf(1, 1, SettingChoice::chosen(1)),
        runOf(2, 20000, SettingChoice::chosen(6)),
        runOf(3, 20000, SettingChoice::drawn(), 3),
        runOf(4, 5000, SettingChoice::chosen(0)),
    };
    for (const PlayHistory& history : histories) {
        const RunReport report(reportfixtures::copyOf(history));
        for (const std::size_t blockSize : {std::size_t{1}, std::size_t{13}, history.size()}) {
            RunTally tally;
            const auto records = history.records();
            for (std::size_t first = 0; first < records.size(); first += blockSize)
                tally.add(records.subspan(first, std::min(blockSize, records.size() - first)));
            tally.add({});
            EXPECT_EQ(tally.recordCount(), report.recordCount());
            EXPECT_EQ(tally.gameCount(), report.gameCount());
            EXPECT_EQ(tally.summaryText(), report.summaryText()) << "blocks of " << blockSize;
            EXPECT_EQ(tally.smallWinRows(), report.smallWinRows());
            EXPECT_TRUE(std::ranges::equal(tally.bonusRows(), report.bonusRows())) << "blocks of " << blockSize;
        }
    }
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
        records[i] = {pick(gaps), pick(medals), static_cast<std::int32_t>(i), pick(results), pick(results),
                      pick(bonusGames), pick(results)};
    return records;
}

TEST(RunTallyTest, EveryKernelCountsAsTheScalarOne)
{
    const std::size_t lengths[] = {0, 1, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 4095, 4097, 8999, 9000};
    for (const TallyKernel kernel : {TallyKernel::Best, TallyKernel::Sse2, TallyKernel::Avx2}) {
        if (!RunTally::supported(kernel))
            continue;
        for (const std::size_t length : lengths) {
            std::vector<PlayRecord> records = craftedRecords(static_cast<std::uint32_t>(length), length);
            // The longest lengths again with one code throughout, as many as a counter can meet.
            if (length == 9000)
                std::ranges::fill(records, PlayRecord{2, 0, 1, 0, 4, 0, 0});
            // Fed whole, and in odd pieces so that a piece may end between a bonus and its gap of 1.
            for (const std::size_t piece : {length, std::size_t{3}, std::size_t{10}}) {
                RunTally scalar;
                RunTally vector;
                for (std::size_t first = 0; first < length; first += std::max<std::size_t>(piece, 1)) {
                    const auto part = std::span(records).subspan(first, std::min(piece, length - first));
                    scalar.add(part, TallyKernel::Scalar);
                    vector.add(part, kernel);
                }
                const auto where = ::testing::Message()
                                   << "kernel " << static_cast<int>(kernel) << ", " << length << " records in pieces of " << piece;
                EXPECT_EQ(vector.summaryText(), scalar.summaryText()) << where;
                EXPECT_EQ(vector.bigCount(), scalar.bigCount()) << where;
                EXPECT_EQ(vector.regCount(), scalar.regCount()) << where;
                EXPECT_EQ(vector.smallWinRows(), scalar.smallWinRows()) << where;
                EXPECT_TRUE(std::ranges::equal(vector.bonusRows(), scalar.bonusRows())) << where;
            }
        }
    }
}

// The scalar kernel on the same records against the full report.
TEST(RunTallyTest, ScalarKernelMatchesTheReportOnCraftedRecords)
{
    const std::vector<PlayRecord> records = craftedRecords(7, 5000);
    PlayHistory history;
    for (const PlayRecord& record : records)
        history.append(record);
    const RunReport report(std::move(history));
    RunTally tally;
    tally.add(records, TallyKernel::Scalar);
    EXPECT_EQ(tally.summaryText(), report.summaryText());
    EXPECT_EQ(tally.smallWinRows(), report.smallWinRows());
    EXPECT_TRUE(std::ranges::equal(tally.bonusRows(), report.bonusRows()));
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
        RunTally whole;
        whole.add(records, TallyKernel::Scalar);
        auto expectSame = [&](const RunTally& joined, const ::testing::Message& where) {
            EXPECT_EQ(joined.recordCount(), whole.recordCount()) << where;
            EXPECT_EQ(joined.gameCount(), whole.gameCount()) << where;
            EXPECT_EQ(joined.bigCount(), whole.bigCount()) << where;
            EXPECT_EQ(joined.regCount(), whole.regCount()) << where;
            EXPECT_EQ(joined.summaryText(), whole.summaryText()) << where;
            EXPECT_EQ(joined.smallWinRows(), whole.smallWinRows()) << where;
            EXPECT_TRUE(std::ranges::equal(joined.bonusRows(), whole.bonusRows())) << where;
        };
        for (std::size_t split = 0; split <= records.size(); ++split) {
            RunTally first;
            first.add(records.first(split));
            RunTally later{RunTally::LaterPart{}};
            // In two blocks, so that the row closes at a later block's first record too.
            const std::size_t half = (records.size() - split) / 2;
            later.add(records.subspan(split, half));
            later.add(records.subspan(split + half));
            first.append(later);
            expectSame(first, ::testing::Message() << source->size() << " records split at " << split);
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
                expectSame(first, ::testing::Message() << "split at " << split << " and " << second);
            }
        }
    }
}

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
