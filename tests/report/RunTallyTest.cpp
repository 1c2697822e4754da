// The counting pass of `show` gives what the full report gives, whatever blocks it is fed in.
#include "RunTally.h"

#include <gtest/gtest.h>

#include <string>

#include "GameRowLines.h"
#include "Random.h"
#include "RunReport.h"
#include "SimulationRun.h"
#include "Slot.h"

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
        const RunReport report(history);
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
