/*
 * Tests of RunReport, which is built from a PlayHistory, either copied through copyOf or shared by
 * pointer, optionally with a progress callback or a RunReportFollower. The report exposes game
 * rows, bonus rows, counts, summary text, small-win rows, pie slices and a slump-line scan.
 * Hand-built histories pin down row texts, bonus gains and number formats. Simulated runs check
 * that every output agrees with the Slot that played them. Other tests check that rebuild replaces
 * all state, that progress and followers leave outputs unchanged, and that a rejected or
 * interrupted rebuild leaves a defined state.
 */
#include "report/RunReport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/Random.h"
#include "model/Slot.h"
#include "record/SimulationRun.h"
#include "report/NumberText.h"
#include "tests/report/ReportFixtures.h"

namespace {

using namespace reportfixtures;
using Texts = std::array<std::string, 4>;

// Turns each game row into its four texts, in order, so a whole report can be compared as one
// vector.
std::vector<Texts> allGameRowTexts(const RunReport& report)
{
    std::vector<Texts> texts;
    for (const GameRow& row : report.gameRows())
        texts.push_back(gameRowTexts(row));
    return texts;
}

// Copies the bonus rows into a vector so they compare with == against a braced list.
std::vector<BonusRow> bonusRowsOf(const RunReport& report)
{
    return {report.bonusRows().begin(), report.bonusRows().end()};
}

// G normal games numbered 1 to G, gap = game number (so no row ever closes), all misses except
// the results given; the last game's balance is lastMedal.
PlayHistory normalGames(std::int32_t games, const std::map<std::int32_t, std::int32_t>& results, std::int32_t lastMedal)
{
    PlayHistory history;
    for (std::int32_t game = 1; game <= games; ++game) {
        const auto found = results.find(game);
        history.append(
            normalGame(game, game, found != results.end() ? found->second : NormalMiss, game == games ? lastMedal : 0));
    }
    return history;
}

TEST(RunReport, RegRowsAndTheRowTheyClose)
{
    PlayHistory history = historyOf({normalGame(1, 1, NormalMiss, -3), normalGame(2, 2, NormalReg, 9)});
    // The eight bonus games carry the winning game's number and gap. Their balance rises 14 per
    // JAC, so the last one holds 9 + 14 * 8 = 121.
    for (std::int32_t jac = 1; jac <= 8; ++jac)
        history.append(bonusGame(2, 2, BonusJacIn, 1, jac, 9 + 14 * jac, NormalReg));
    // Gap 1 is what closes the open REG row. The gain is read from the record before this one
    // (121), not from this game's 120.
    history.append(normalGame(3, 1, NormalCherry2, 120));

    const RunReport report(copyOf(history));
    const std::vector<Texts> texts = allGameRowTexts(report);
    ASSERT_EQ(texts.size(), 11u);
    EXPECT_EQ(texts[0], (Texts{"1", "1", "", "-3"}));
    EXPECT_EQ(texts[1], (Texts{"2", "2", "REG", "9"}));
    // Bonus rows show the bonus game's own counters in the first two columns: 1, then the JAC
    // number.
    for (std::int32_t jac = 1; jac <= 8; ++jac)
        EXPECT_EQ(texts[jac + 1], (Texts{"1", std::to_string(jac), "リプレイ(JACIN)", std::to_string(9 + 14 * jac)}));
    EXPECT_EQ(texts[10], (Texts{"3", "1", "2枚チェリー", "120"}));

    // Gain: balance of the last REG game minus that of the winning game, plus 15.
    EXPECT_EQ(bonusRowsOf(report), (std::vector<BonusRow>{{2, 2, false, 121 - 9 + 15}}));
    EXPECT_EQ(bonusRowTexts(report.bonusRows()[0]), (Texts{"2", "2", "REG", "127"}));
    EXPECT_EQ(report.gameCount(), 3);
    // recordCount counts all 11 records, while gameCount is the last game number, 3.
    EXPECT_EQ(report.recordCount(), 11u);
    EXPECT_EQ(report.regCount(), 1);
    EXPECT_EQ(report.resultCount(NormalCherry2), 1);
    EXPECT_EQ(report.resultCount(BonusJacIn), 0); // bonus records count nowhere
    // 20 yen per medal on the final balance: 20 * 120 = 2400.
    EXPECT_EQ(report.yenBalance(), 2400);
}

TEST(RunReport, BonusWonOnTheLastGameKeepsAnEmptyGain)
{
    const RunReport report(historyOf({normalGame(1, 1, NormalMiss, -3), normalGame(2, 2, NormalBig, 9)}));
    // No gap-1 game follows the winning game, so the row stays open and its gain text is empty.
    EXPECT_EQ(bonusRowsOf(report), (std::vector<BonusRow>{{2, 2, true, std::nullopt}}));
    EXPECT_EQ(bonusRowTexts(report.bonusRows()[0]), (Texts{"2", "2", "BIG", ""}));
}

TEST(RunReport, BonusWonRightAfterABonusClosesThatRowFirst)
{
    PlayHistory history = historyOf({normalGame(1, 1, NormalReg, 12)});
    for (std::int32_t jac = 1; jac <= 8; ++jac)
        history.append(bonusGame(1, 1, BonusJacIn, 1, jac, 12 + 14 * jac, NormalReg));
    // Game 2 has gap 1, so it first closes the REG row (124 - 12 + 15 = 127) and only then opens
    // its own BIG row.
    history.append(normalGame(2, 1, NormalBig, 136));
    history.append(bonusGame(2, 1, BonusCherry2, 1, 0, 135, NormalBig));
    // This gap-1 game closes the BIG row from the bonus game's balance: 135 - 136 + 15 = 14.
    history.append(normalGame(3, 1, NormalMiss, 132));

    const RunReport report(copyOf(history));
    EXPECT_EQ(bonusRowsOf(report), (std::vector<BonusRow>{{1, 1, false, 124 - 12 + 15}, {2, 1, true, 135 - 136 + 15}}));
    const BonusBar second = bonusBarOf(1, report.bonusRows()[1]);
    EXPECT_EQ(second.number, 2);
    EXPECT_EQ(second.height, 1);
    EXPECT_TRUE(second.isBig);
}

TEST(RunReport, CarriedOverBonusMakesNoRowAndClosesNothing)
{
    // Bonus games numbered 0 before any normal game belong to a bonus won in an earlier run. They
    // open no row, so the gap-1 game 1 has nothing to close.
    const RunReport report(historyOf({
        bonusGame(0, 0, BonusJac, 5, 12, 14, NormalBig),
        bonusGame(0, 0, BonusSansyaku, 6, 12, 21, NormalBig),
        normalGame(1, 1, NormalMiss, 18),
        normalGame(2, 2, NormalCherry4, 19),
    }));
    EXPECT_TRUE(report.bonusRows().empty());
    EXPECT_EQ(report.bigCount(), 0);
    EXPECT_EQ(report.resultCount(NormalCherry4), 1);
    // Record 1 is the second bonus game, drawn at X 0 because no normal game precedes it, with Y
    // equal to its balance of 21.
    EXPECT_EQ(slumpPoint(report.gameRows(), 1), (ChartPoint{0, 21}));
    // With no bonus won, both rates print as 1/0. The yen figure is 20 * 19 = 380.
    EXPECT_EQ(report.summaryText(), "BIG回数:0　BEG回数:0\nBIG確率:1/0  REG確率:1/0\n収支:380円");
}

TEST(RunReport, SummaryText)
{
    // 1000 games with 3 BIG give 1/333 (333.33 shown without decimals), and 2 REG give 1/500. The
    // yen figure is 20 * -250 = -5000.
    const RunReport report(normalGames(
        1000, {{100, NormalBig}, {200, NormalBig}, {300, NormalBig}, {400, NormalReg}, {500, NormalReg}}, -250));
    EXPECT_EQ(report.summaryText(), "BIG回数:3　BEG回数:2\nBIG確率:1/333  REG確率:1/500\n収支:-5000円");
}

TEST(RunReport, SummaryProbabilityIsSinglePrecisionAndYenDoesNotOverflow)
{
    // Game number INT32_MAX over one BIG prints 2147483648 because the rate is held in single
    // precision, which rounds 2^31 - 1 up to 2^31. The yen figure 20 * INT32_MIN needs 64 bits.
    const RunReport report(
        historyOf({normalGame(1, 1, NormalBig, 12), normalGame(2147483647, 7, NormalMiss, -2147483647 - 1)}));
    EXPECT_EQ(report.summaryText(), "BIG回数:1　BEG回数:0\nBIG確率:1/2147483648  REG確率:1/0\n収支:-42949672960円");
}

TEST(RunReport, SmallWinRowsAndPie)
{
    const RunReport report(normalGames(1000,
                                       {{1, NormalCherry2},
                                        {2, NormalCherry2},
                                        {3, NormalCherry2},
                                        {4, NormalCherry2},
                                        {5, NormalCherry2},
                                        {6, NormalCherry2},
                                        {7, NormalCherry2},
                                        {8, NormalReplay}},
                                       0));
    const auto rows = report.smallWinRows();
    // Seven cherries in 1000 games give a rate of 0.007 and odds of 1000 / 7 = 142.857142857143. A
    // zero count prints 0 for both rate and odds.
    EXPECT_EQ(rows[0], (SmallWinRow{"2枚チェリー", "7", "0.007", "1/142.857142857143"}));
    EXPECT_EQ(rows[1], (SmallWinRow{"4チェリー", "0", "0", "0"}));
    EXPECT_EQ(rows[2], (SmallWinRow{"山", "0", "0", "0"}));
    EXPECT_EQ(rows[3], (SmallWinRow{"三尺玉", "0", "0", "0"}));
    EXPECT_EQ(rows[4], (SmallWinRow{"リプレイ", "1", "0.001", "1/1000"}));

    const auto slices = report.pieSlices();
    const std::vector<std::string_view> labels = {slices[0].label, slices[1].label, slices[2].label, slices[3].label,
                                                  slices[4].label};
    EXPECT_EQ(labels, (std::vector<std::string_view>{"2枚チェリー", "4枚チェリー", "山", "三尺玉", "リプレイ"}));
    EXPECT_EQ(slices[0].count, 7);
    EXPECT_EQ(slices[1].count, 0);
    EXPECT_EQ(slices[4].count, 1);
}

TEST(RunReport, RareSmallWinRateIsScientific)
{
    // One Yama in 40000 games gives a rate of 1/40000 = 0.000025, which is printed in scientific
    // form.
    const RunReport report(normalGames(40000, {{123, NormalYama}}, 0));
    EXPECT_EQ(report.smallWinRows()[2], (SmallWinRow{"山", "1", "2.5E-5", "1/40000"}));
}

TEST(RunReport, RefusesHistoriesWithoutGamesAndKeepsThePreviousReport)
{
    RunReport report(historyOf({normalGame(1, 1, NormalYama, 3)}));
    // Three rejected inputs: an empty history, one with only a carried-over bonus game, and a
    // normal game numbered -4. Each throws invalid_argument before the current report is touched.
    EXPECT_THROW(report.rebuild(PlayHistory{}), std::invalid_argument);
    EXPECT_THROW(report.rebuild(historyOf({bonusGame(0, 0, BonusJac, 3, 2, 28, NormalBig)})), std::invalid_argument);
    EXPECT_THROW(report.rebuild(historyOf({normalGame(-4, 1, NormalMiss, -3)})), std::invalid_argument);
    // The report from construction survives all three throws: one record, one Yama, balance 3.
    EXPECT_EQ(report.recordCount(), 1u);
    EXPECT_EQ(report.resultCount(NormalYama), 1);
    EXPECT_EQ(report.finalMedals(), 3);
}

TEST(RunReport, ProgressReportsEachPercentOnceUpTo100)
{
    std::vector<int> calls;
    const auto record = [&](int percent) { calls.push_back(percent); };

    // With three games the percents land at 33, 66 and 100, and 0 is not reported. With 1000 games
    // every percent from 0 to 100 appears exactly once, in order.
    RunReport(normalGames(3, {}, 0), record);
    EXPECT_EQ(calls, (std::vector<int>{33, 66, 100}));

    calls.clear();
    const PlayHistory history = normalGames(1000, {{10, NormalBig}, {11, NormalCherry4}, {999, NormalReg}}, -8);
    const RunReport withProgress(copyOf(history), record);
    ASSERT_EQ(calls.size(), 101u);
    for (int percent = 0; percent <= 100; ++percent)
        EXPECT_EQ(calls[percent], percent);

    // Stretching the pass changes nothing of the report.
    const RunReport without(copyOf(history));
    EXPECT_TRUE(std::ranges::equal(withProgress.gameRows(), without.gameRows()));
    EXPECT_EQ(bonusRowsOf(withProgress), bonusRowsOf(without));
    EXPECT_EQ(withProgress.summaryText(), without.summaryText());
}

TEST(RunReport, RebuildReplacesEverything)
{
    // The first report is much longer and holds a Sansyaku, so anything left over from it would
    // show in the comparison with a fresh report.
    RunReport report(normalGames(5000, {{3, NormalBig}, {4, NormalReg}, {7, NormalSansyaku}}, 40));

    PlayHistory smaller = historyOf({normalGame(1, 1, NormalReg, 12)});
    for (std::int32_t jac = 1; jac <= 8; ++jac)
        smaller.append(bonusGame(1, 1, BonusJacIn, 1, jac, 12 + 14 * jac, NormalReg));
    smaller.append(normalGame(2, 1, NormalMiss, 121));
    report.rebuild(copyOf(smaller));

    const RunReport fresh(copyOf(smaller));
    EXPECT_TRUE(std::ranges::equal(report.gameRows(), fresh.gameRows()));
    EXPECT_EQ(bonusRowsOf(report), bonusRowsOf(fresh));
    EXPECT_EQ(report.summaryText(), fresh.summaryText());
    EXPECT_EQ(report.smallWinRows(), fresh.smallWinRows());
    // The old report's Sansyaku count must not linger after the rebuild.
    EXPECT_EQ(report.resultCount(NormalSansyaku), 0);
}

// A real run checked against the machine that played it and against its own history.
void expectConsistentWithRun(const RunReport& report, const PlayHistory& history, const Slot& slot, std::int32_t plays)
{
    ASSERT_EQ(report.gameCount(), plays);
    ASSERT_EQ(report.recordCount(), history.size());
    EXPECT_EQ(report.bigCount(), slot.bigCount);
    EXPECT_EQ(report.regCount(), slot.regCount);
    EXPECT_EQ(report.finalMedals(), slot.medals);
    // Yen is 20 per medal, multiplied in 64 bits (20LL) so large balances cannot overflow.
    EXPECT_EQ(report.yenBalance(), 20LL * slot.medals);

    std::int64_t normalRows = 0;
    std::int64_t missRows = 0;
    for (const GameRow& row : report.gameRows()) {
        // Each normal game gives exactly one row without a bonus symbol, so these rows must number
        // the plays.
        normalRows += !isBonusSymbol(row.symbol);
        missRows += row.symbol == NormalMiss;
    }
    std::int64_t counted = 0;
    // The counts for codes 0 to NormalReg, plus the miss rows, must equal the plays, so misses are
    // not among the counted codes.
    for (std::int32_t code = 0; code <= NormalReg; ++code)
        counted += report.resultCount(code);
    EXPECT_EQ(normalRows, plays);
    EXPECT_EQ(counted + missRows, plays);

    // One row per bonus won, whether BIG or REG.
    ASSERT_EQ(report.bonusRows().size(), static_cast<std::size_t>(slot.bigCount + slot.regCount));
    for (std::size_t i = 0; i < report.bonusRows().size(); ++i) {
        const BonusRow& row = report.bonusRows()[i];
        // Only the last row may stay open, when the run ends before any gap-1 game follows its
        // bonus.
        if (i + 1 < report.bonusRows().size()) {
            EXPECT_TRUE(row.gain.has_value()) << i;
        }
        if (!row.isBig && row.gain) {
            // 15 + 8 * 14 = 127 medals for every closed REG row.
            EXPECT_EQ(*row.gain, 15 + 8 * 14) << i; // every REG pays the same
        }
    }

    // Every record yields one slump point, in record order, with X from gameHistory and Y from
    // medalHistory.
    std::size_t index = 0;
    forEachSlumpPoint(report.gameRows(), [&](std::int32_t x, std::int32_t y) {
        EXPECT_EQ(x, history[index].gameHistory) << index;
        EXPECT_EQ(y, history[index].medalHistory) << index;
        ++index;
    });
    EXPECT_EQ(index, history.size());

    std::int64_t markers = 0;
    forEachMarkerPoint(report.gameRows(), [&](NormalResultCode, std::int32_t, std::int32_t) { ++markers; });
    // A marker is drawn for each counted result except replays.
    EXPECT_EQ(markers, counted - report.resultCount(NormalReplay));
}

TEST(RunReport, AgreesWithARecordedRun)
{
    Slot slot;
    // A fixed seed makes the 30000-game run repeatable. The two asserts below ensure the bonus
    // checks are not vacuous.
    SeedRandom(20240611);
    PlayHistory history;
    runSimulation(slot, history, 30000, SettingChoice::chosen(6));
    ASSERT_GT(slot.bigCount, 0);
    ASSERT_GT(slot.regCount, 0);
    expectConsistentWithRun(RunReport(copyOf(history)), history, slot, 30000);
}

TEST(RunReport, AgreesWithARunThatStartsInsideACarriedOverBonus)
{
    Slot slot;
    SeedRandom(7);
    PlayHistory history;
    // One-game runs until one wins a bonus on its last game; the next run starts with that bonus.
    const auto endsWithBonusWon = [&] {
        const std::int32_t last = history.back().normalResultHistory;
        return last == NormalBig || last == NormalReg;
    };
    runSimulation(slot, history, 1, SettingChoice::chosen(6));
    // One-game runs, tried up to 100000 times, until the last one wins a bonus that the next run
    // must carry over.
    for (int attempt = 0; attempt < 100000 && !endsWithBonusWon(); ++attempt)
        runSimulation(slot, history, 1, SettingChoice::chosen(6));
    ASSERT_TRUE(endsWithBonusWon());

    runSimulation(slot, history, 2000, SettingChoice::chosen(6));
    // The first record being a bonus game proves the 2000-game run really starts inside the
    // carried-over bonus, whose rows stand at X 0.
    ASSERT_TRUE(history[0].isBonusGame());
    EXPECT_EQ(slumpPoint(RunReport(copyOf(history)).gameRows(), 0).x, 0);
    expectConsistentWithRun(RunReport(copyOf(history)), history, slot, 2000);
}

// The slump line's scan gathered by the pass equals a scan of the finished rows: on a recorded run
// (with and without progress, whose stretches do not fall on block boundaries), on rows from a
// file whose X goes down, on a bonus stack too long to read in place, and after a rebuild over a
// longer report.
TEST(RunReport, GathersTheScanOfItsRows)
{
    Slot slot;
    SeedRandom(20240611);
    PlayHistory recorded;
    runSimulation(slot, recorded, 30000, SettingChoice::chosen(6));

    // Game 5 followed by game 3 makes X go down, so the scan cannot report ascending.
    PlayHistory descending = historyOf({normalGame(5, 5, NormalMiss, -3), normalGame(3, 6, NormalYama, 4)});
    for (std::int32_t game = 4; game < 300; ++game)
        descending.append(normalGame(game, game, NormalReplay, game % 17 - 8));

    // 5000 bonus games after a single BIG form a stack longer than kLongestBonusStack.
    PlayHistory longStack = historyOf({normalGame(1, 1, NormalBig, 0)});
    for (std::int32_t i = 0; i < 5000; ++i)
        longStack.append(bonusGame(1, 1, BonusJac, 1, 1, i % 100, NormalBig));
    longStack.append(normalGame(2, 1, NormalMiss, 7));

    // One report is reused across every rebuild, so a scan after a shorter history must carry
    // nothing from the longer one before it.
    RunReport report;
    for (const PlayHistory* history : {&recorded, &descending, &longStack}) {
        for (const bool withProgress : {false, true}) {
            if (withProgress)
                report.rebuild(copyOf(*history), [](int) {});
            else
                report.rebuild(copyOf(*history));
            // The expected scan is computed from the finished rows, independently of the scan the
            // report gathered during its pass.
            const SlumpLineScan expected = scanSlumpLine(report.gameRows());
            EXPECT_EQ(report.slumpLineScan(), expected) << history->size() << ' ' << withProgress;
        }
    }
    EXPECT_FALSE(RunReport(copyOf(descending)).slumpLineScan().ascending);
    EXPECT_GT(RunReport(copyOf(longStack)).slumpLineScan().longestBonusStack, SlumpLineIndex::kLongestBonusStack);
    EXPECT_TRUE(RunReport(copyOf(recorded)).slumpLineScan().ascending);
}

// The line index made from the report's scan answers as one made from the rows alone.
TEST(RunReport, LineIndexFromItsScanMatchesOneFromTheRows)
{
    Slot slot;
    SeedRandom(99);
    PlayHistory history;
    runSimulation(slot, history, 20000, SettingChoice::chosen(6));
    const RunReport report(copyOf(history), [](int) {});
    SlumpLineIndex fromScan;
    fromScan.assign(report.gameRows(), report.slumpLineScan());
    const SlumpLineIndex fromRows(report.gameRows());
    EXPECT_EQ(fromScan.minY(), fromRows.minY());
    EXPECT_EQ(fromScan.maxY(), fromRows.maxY());
    std::vector<ChartPoint> a;
    std::vector<ChartPoint> b;
    // Column counts both below and above the 20000 games. The second range starts at a fractional
    // X.
    for (const int columns : {7, 640, 100000}) {
        decimateSlumpLine(fromScan, 1, 20000, columns, a);
        decimateSlumpLine(fromRows, 1, 20000, columns, b);
        EXPECT_EQ(a, b) << columns;
        decimateSlumpLine(fromScan, 1234.5, 1300, columns, a);
        decimateSlumpLine(fromRows, 1234.5, 1300, columns, b);
        EXPECT_EQ(a, b) << columns;
    }
}

} // namespace

namespace {

// A snapshot of every compared output of a report. positions is filled by the caller, because the
// report does not keep its progress calls.
struct Shown
{
    std::vector<int> positions;
    std::vector<BonusRow> bonusRows;
    std::string summary;
    std::array<SmallWinRow, kSmallWinCount> smallWins;
    SlumpLineScan scan;

    explicit Shown(const RunReport& report)
        : bonusRows(bonusRowsOf(report))
        , summary(report.summaryText())
        , smallWins(report.smallWinRows())
        , scan(report.slumpLineScan())
    {
    }
    // The defaulted equality compares every field, progress positions included.
    bool operator==(const Shown&) const = default;
};

// The report rebuilt from history with a follower told of the records up to each of `told`
// first, as a run writes them, the records moving to where toldRecords are before block number
// moveBefore (none when out of range); the positions its progress took come first in the result.
Shown followedReport(RunReport& report, const std::shared_ptr<const PlayHistory>& history,
                     const std::vector<std::size_t>& told, std::span<const PlayRecord> toldRecords,
                     std::size_t moveBefore = SIZE_MAX)
{
    // The follower first reads a copy of the records, so that a later move can make that copy
    // stale.
    std::vector<PlayRecord> before(toldRecords.begin(), toldRecords.end());
    std::span<const PlayRecord> where = before;
    RunReportFollower follower;
    std::size_t written = 0;
    for (std::size_t i = 0; i < told.size(); ++i) {
        // From block moveBefore on, spans come from toldRecords. The copy is blanked, so any span
        // still kept from it reads only PlayRecord{} values.
        if (i == moveBefore) {
            follower.recordsMoving();
            where = toldRecords;
            before.assign(before.size(), PlayRecord{}); // what was left behind is gone
        }
        // Each call passes only the records between the previous told count and this one, so the
        // spans are consecutive and cover told.back() records.
        follower.recordsWritten(where.subspan(written, told[i] - written));
        written = told[i];
    }
    std::vector<int> positions;
    // The follower is moved into the rebuild, and the progress positions are gathered alongside.
    report.rebuild(history, std::move(follower), [&positions](int percent) { positions.push_back(percent); });
    Shown shown(report);
    shown.positions = std::move(positions);
    return shown;
}

} // namespace

// A follower told of the records as a run writes them, of some of them, or of none, and of the
// records moving half way, gives the report a rebuild reading every record gives, progress
// positions included; one that followed another, longer run is set aside.
TEST(RunReport, AFollowerGivesWhatReadingEveryRecordGives)
{
    Slot slot;
    SeedRandom(4242);
    const auto history = std::make_shared<PlayHistory>();
    runSimulation(slot, *history, 30000, SettingChoice::chosen(6));
    const std::span<const PlayRecord> records = history->records();
    std::vector<int> positions;
    RunReport report(history, [&positions](int percent) { positions.push_back(percent); });
    Shown expected(report);
    expected.positions = positions;

    PlayHistory longer = copyOf(*history);
    longer.append(records.back());
    // The told lists: everything at once, several uneven blocks, blocks stopping at 5000 short of
    // the end, and none at all.
    const std::vector<std::vector<std::size_t>> tolds = {
        {records.size()}, {1, 2, 3, 500, 999, records.size()}, {37, 74, 111, 5000}, {}};
    for (const std::vector<std::size_t>& told : tolds)
        EXPECT_EQ(followedReport(report, history, told, records), expected) << told.size() << " blocks told";
    // The move happens before the third block, after 128 records have been read from the copy.
    EXPECT_EQ(followedReport(report, history, {64, 128, 640, records.size()}, records, 2), expected) << "moved";
    // The follower is told of a history one record longer, so what it gathered must be set aside.
    EXPECT_EQ(followedReport(report, history, {longer.size()}, longer.records()), expected) << "another run";
}

TEST(RunReport, APlayedRunFollowedAsItIsWritten)
{
    Slot slot;
    SeedRandom(4242);
    auto history = std::make_shared<PlayHistory>();
    RunReportFollower follower;
    beginRun(slot, *history, SettingChoice::chosen(6));
    // The follower is handed to playRun, so it sees the records of 300000 games as they are
    // written.
    playRun(slot, *history, 300000, &follower);
    RunReport followed;
    followed.rebuild(history, std::move(follower));
    const RunReport read(copyOf(*history));
    EXPECT_EQ(Shown(followed), Shown(read));
}

TEST(RunReport, AThrowingProgressLeavesTheReportEmpty)
{
    RunReport report(normalGames(10, {}, 0));
    int calls = 0;
    // The callback throws once it receives 40, after 41 calls covering 0 to 40.
    EXPECT_THROW(report.rebuild(normalGames(1000, {{10, NormalBig}}, 5),
                                [&calls](int percent) {
                                    ++calls;
                                    if (percent == 40)
                                        throw std::runtime_error("stop");
                                }),
                 std::runtime_error);
    EXPECT_EQ(calls, 41);
    // The interrupted rebuild leaves an empty report, not the earlier 10-game one.
    EXPECT_TRUE(report.empty());
    EXPECT_EQ(report.bonusRows().size(), 0u);
    EXPECT_EQ(report.gameCount(), 0);
}
