// The slump line's scan made from records fed block by block gives what scanSlumpLine gives of
// them all, wherever the blocks meet: in a bonus, in a long bonus stack, where X goes down, or
// where a block holds no normal game at all.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "model/Random.h"
#include "model/Slot.h"
#include "record/SimulationRun.h"
#include "report/LineDecimation.h"
#include "tests/report/ReportFixtures.h"

namespace {

using namespace reportfixtures;

// Records of any shape: stretches of normal games and of bonus games of any length, gaps of 1
// with and without a bonus before them, bonuses won anywhere, game numbers that now and then go
// down or start below 0.
std::vector<PlayRecord> recordsOfAnyShape(unsigned seed, std::size_t count)
{
    std::mt19937 random(seed);
    const auto chance = [&random](int percent) { return static_cast<int>(random() % 100) < percent; };
    std::vector<PlayRecord> records;
    std::int32_t game = chance(20) ? -5 : 0;
    std::int32_t medal = 0;
    while (records.size() < count) {
        if (chance(15)) {
            // A stretch of bonus games, now and then far longer than a bonus.
            const std::size_t length = chance(10) ? 100 + random() % 200 : 1 + random() % 12;
            for (std::size_t i = 0; i < length && records.size() < count; ++i) {
                medal += static_cast<std::int32_t>(random() % 30) - 10;
                // Now and then a game inside a bonus carries a game number of its own.
                records.push_back(bonusGame(chance(1) ? game + 1 : game, 1, static_cast<std::int32_t>(random() % 9),
                                            1 + static_cast<std::int32_t>(i), static_cast<std::int32_t>(i % 8), medal,
                                            chance(50) ? NormalBig : NormalReg));
            }
        }
        game += chance(5) ? -static_cast<std::int32_t>(random() % 40) : 1;
        medal += static_cast<std::int32_t>(random() % 16) - 8;
        const std::int32_t gap = chance(25) ? 1 : 2 + static_cast<std::int32_t>(random() % 300);
        records.push_back(normalGame(game, gap, static_cast<std::int32_t>(random() % 10), medal));
    }
    return records;
}

SlumpLineScan scanInPieces(std::span<const PlayRecord> records, std::initializer_list<std::size_t> splits)
{
    SlumpLineScanner scanner;
    std::size_t from = 0;
    for (const std::size_t split : splits) {
        scanner.add(records.subspan(from, split - from));
        from = split;
    }
    scanner.add(records.subspan(from));
    return scanner.scan();
}

// The scan fed whole, split once at every index, and in pieces of 1 and of 13 records.
void expectScanAnywhereSplit(std::span<const PlayRecord> records, const char* what)
{
    const SlumpLineScan expected = scanSlumpLine(records);
    for (std::size_t split = 0; split <= records.size(); ++split)
        ASSERT_EQ(scanInPieces(records, {split}), expected) << what << ", split at " << split;
    for (const std::size_t piece : {std::size_t{1}, std::size_t{13}}) {
        SlumpLineScanner scanner;
        for (std::size_t first = 0; first < records.size(); first += piece)
            scanner.add(records.subspan(first, std::min(piece, records.size() - first)));
        EXPECT_EQ(scanner.scan(), expected) << what << ", in pieces of " << piece;
    }
}

} // namespace

TEST(SlumpLineScanner, CraftedRecordsSplitAnywhere)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        const std::vector<PlayRecord> records = recordsOfAnyShape(seed, 1000);
        expectScanAnywhereSplit(records, "crafted");
    }
}

TEST(SlumpLineScanner, ShapedRecordsSplitAnywhere)
{
    struct Case
    {
        const char* what;
        std::vector<PlayRecord> records;
        bool ascending;
        std::size_t longestBonusStack;
        bool xInRecords;
    };
    std::vector<Case> cases;
    {
        // Only bonus games before a normal game, then only bonus games after it.
        std::vector<PlayRecord> records(128, bonusGame(0, 1, BonusJac, 1, 1, 5, NormalBig));
        records.push_back(normalGame(3, 1, NormalMiss, 9));
        records.resize(256, bonusGame(3, 1, BonusJac, 1, 1, 7, NormalReg));
        cases.push_back({"stretches without a normal game", records, true, 128, true});
    }
    {
        // Rows before the first normal game stand at X = 0, so a first game number below 0 is a
        // descent, however many bonus games come before it.
        std::vector<PlayRecord> records(130, bonusGame(0, 1, BonusJac, 1, 1, 5, NormalBig));
        for (std::int32_t game = -1; records.size() < 256; ++game)
            records.push_back(normalGame(game, 1, NormalMiss, game));
        cases.push_back({"the first normal game below 0", records, false, 130, true});
    }
    {
        // X goes down once, from the last normal game before a bonus to the first one after it.
        std::vector<PlayRecord> records;
        for (std::int32_t game = 1; game <= 127; ++game)
            records.push_back(normalGame(game, game, NormalMiss, game));
        records.push_back(bonusGame(127, 127, BonusJac, 1, 1, 0, NormalReg));
        for (std::int32_t game = 100; records.size() < 256; ++game)
            records.push_back(normalGame(game, game, NormalMiss, game));
        cases.push_back({"a descent after a bonus", records, false, 1, true});
    }
    // The line reads a bonus game's X from its record only when every bonus game carries the
    // number of the normal game before it (0 before any).
    struct Numbering
    {
        const char* what;
        std::int32_t leadingGame;      // games inside a bonus before any normal game, up to 64
        std::int32_t laterLeadingGame; // the ones after 64, before the first normal game
        std::int32_t afterGame;        // the ones after game 64
        bool xInRecords;
    };
    const Numbering numberings[] = {
        {"as played", 0, 0, 64, true},
        {"a bonus game after a normal one numbered apart", 0, 0, 65, false},
        {"leading bonus games numbered apart", 0, 3, 64, false},
        {"leading bonus games not at 0", 2, 2, 64, false},
    };
    for (const Numbering& n : numberings) {
        std::vector<PlayRecord> records(64, bonusGame(n.leadingGame, 1, BonusJac, 1, 1, 5, NormalBig));
        records.resize(100, bonusGame(n.laterLeadingGame, 1, BonusJac, 1, 1, 5, NormalBig));
        for (std::int32_t game = 1; records.size() < 128; ++game)
            records.push_back(normalGame(game + 36, 1, NormalMiss, game));
        records.resize(150, bonusGame(n.afterGame, 1, BonusJac, 1, 1, 7, NormalReg));
        records.push_back(normalGame(70, 1, NormalMiss, 9));
        cases.push_back({n.what, records, true, 100, n.xInRecords});
    }
    for (const Case& c : cases) {
        const SlumpLineScan scan = scanSlumpLine(c.records);
        EXPECT_EQ(scan.ascending, c.ascending) << c.what;
        EXPECT_EQ(scan.longestBonusStack, c.longestBonusStack) << c.what;
        EXPECT_EQ(scan.xInRecords, c.xInRecords) << c.what;
        expectScanAnywhereSplit(c.records, c.what);
    }
}

TEST(SlumpLineScanner, ARecordedRunInLargeBlocks)
{
    Slot slot;
    SeedRandom(4242);
    PlayHistory history;
    runSimulation(slot, history, 300000, SettingChoice::chosen(6));
    const std::span<const PlayRecord> records = history.records();
    constexpr std::size_t kBlock = 5000; // no multiple of a block of the line
    SlumpLineScanner scanner;
    for (std::size_t first = 0; first < records.size(); first += kBlock)
        scanner.add(records.subspan(first, std::min(kBlock, records.size() - first)));
    EXPECT_EQ(scanner.scan(), scanSlumpLine(records));
    // Cleared, it scans the next run as a fresh one does.
    scanner.clear();
    scanner.add(records.first(1000));
    EXPECT_EQ(scanner.scan(), scanSlumpLine(records.first(1000)));
}
