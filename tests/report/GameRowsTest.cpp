/*
 * Tests for turning PlayRecords into GameRows and for reading those rows as table texts and chart
 * points. gameRowOf fixes each row's kind and symbol. symbolText and GameRowTexts give the table's
 * columns, and forEachSlumpPoint and slumpPoint give the balance line's (X, Y) points.
 * forEachMarkerPoint picks the normal-game results that get a marker. The records come from the
 * normalGame and bonusGame fixture helpers.
 */
#include "report/GameRows.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/report/ReportFixtures.h"

namespace {

using namespace reportfixtures;

struct SymbolCase
{
    PlayRecord record;
    const char* symbol;
};

// gtest prints a case through this on failure: the kind and the one result code that decides the
// symbol.
void PrintTo(const SymbolCase& c, std::ostream* out)
{
    *out << (c.record.isBonusGame() ? "bonus " : "normal ")
         << (c.record.isBonusGame() ? c.record.bonusResultHistory : c.record.normalResultHistory);
}

class SymbolTextTest : public testing::TestWithParam<SymbolCase>
{
};

TEST_P(SymbolTextTest, ByKindAndResult)
{
    const GameRow row = gameRowOf(GetParam().record);
    // symbolText and GameRowTexts::symbol must agree for every code, including the out-of-range
    // ones that give empty text.
    EXPECT_EQ(symbolText(row.symbol), GetParam().symbol);
    EXPECT_EQ(GameRowTexts(row).symbol(), GetParam().symbol);
}

// A normal game reads its normal result, a game inside a bonus its bonus result, whatever the
// other code of the record holds.
INSTANTIATE_TEST_SUITE_P(
    Codes, SymbolTextTest,
    testing::Values(SymbolCase{normalGame(1, 1, 0, 0), "2枚チェリー"},
                    SymbolCase{normalGame(1, 1, 1, 0), "4枚チェリー"}, SymbolCase{normalGame(1, 1, 2, 0), "山"},
                    SymbolCase{normalGame(1, 1, 3, 0), "三尺玉"}, SymbolCase{normalGame(1, 1, 4, 0), "リプレイ"},
                    SymbolCase{normalGame(1, 1, 5, 0), "BIG"}, SymbolCase{normalGame(1, 1, 6, 0), "REG"},
                    SymbolCase{normalGame(1, 1, 7, 0), ""}, SymbolCase{normalGame(1, 1, -1, 0), ""},
                    SymbolCase{normalGame(1, 1, 12, 0), ""}, SymbolCase{bonusGame(1, 1, 0, 1, 0, 0, 5), "2枚チェリー"},
                    SymbolCase{bonusGame(1, 1, 1, 1, 0, 0, 5), "4枚チェリー"},
                    SymbolCase{bonusGame(1, 1, 2, 1, 0, 0, 5), "三尺玉"},
                    SymbolCase{bonusGame(1, 1, 3, 1, 0, 0, 5), "ゾルテ"},
                    SymbolCase{bonusGame(1, 1, 4, 1, 0, 0, 6), "リプレイ(JACIN)"},
                    SymbolCase{bonusGame(1, 1, 5, 1, 1, 0, 5), "リプレイ(JAC)"},
                    SymbolCase{bonusGame(1, 1, 6, 3, 16, 0, 5), "リプレイはずし"},
                    SymbolCase{bonusGame(1, 1, 7, 1, 0, 0, 5), ""}, SymbolCase{bonusGame(1, 1, -2, 1, 0, 0, 5), ""}));

TEST(GameRowTexts, NormalRowShowsGameAndGapBonusRowShowsItsGameNumbers)
{
    // A normal row shows its game and gap; code 7 has no symbol text.
    const GameRow normal = gameRowOf(normalGame(120, 35, 7, -3));
    EXPECT_EQ(gameRowTexts(normal), (std::array<std::string, 4>{"120", "35", "", "-3"}));

    // A bonus row shows its bonus-game and JAC-game numbers in the first two columns, not its game
    // and gap.
    const GameRow bonus = gameRowOf(bonusGame(120, 35, 5, 12, 9, 2147483647, 5));
    EXPECT_EQ(gameRowTexts(bonus), (std::array<std::string, 4>{"12", "9", "リプレイ(JAC)", "2147483647"}));

    // -2147483647 - 1 writes INT32_MIN without overflowing a literal; it must print in full in
    // both number columns.
    const GameRowTexts texts(gameRowOf(normalGame(-2147483647 - 1, 0, 2, -2147483647 - 1)));
    // column(i) returns views over the same texts that gameRowTexts gives as strings.
    const std::vector<std::string_view> columns = {texts.column(0), texts.column(1), texts.column(2), texts.column(3)};
    EXPECT_EQ(columns, (std::vector<std::string_view>{"-2147483648", "0", "山", "-2147483648"}));
}

std::vector<GameRow> rowsOf(std::initializer_list<PlayRecord> records)
{
    std::vector<GameRow> rows;
    for (const PlayRecord& record : records)
        rows.push_back(gameRowOf(record));
    return rows;
}

TEST(SlumpPoints, BonusRowsTakeTheGameNumberOfTheLastNormalRowOrZero)
{
    // Bonus rows before the first normal row have no game to follow and sit at X 0.
    const std::vector<GameRow> rows = rowsOf({
        bonusGame(0, 0, 5, 4, 10, 14, 5), // carried over from the previous run
        bonusGame(0, 0, 2, 5, 10, 21, 5),
        normalGame(1, 1, 7, 18),
        normalGame(2, 2, 6, 30),
        bonusGame(2, 2, 4, 1, 1, 44, 6),
        bonusGame(2, 2, 4, 1, 2, 58, 6),
        normalGame(3, 1, 0, 57),
    });
    // Each bonus row takes the X of the last normal row above it, so the rows at index 4 and 5
    // share game 2's X.
    const std::vector<ChartPoint> expected = {{0, 14}, {0, 21}, {1, 18}, {2, 30}, {2, 44}, {2, 58}, {3, 57}};

    std::vector<ChartPoint> all;
    forEachSlumpPoint(std::span<const GameRow>(rows), [&](std::int32_t x, std::int32_t y) { all.push_back({x, y}); });
    EXPECT_EQ(all, expected);

    // A stretch that starts inside a bonus still finds the game number before it.
    std::vector<ChartPoint> stretch;
    // The stretch [5, 7) starts on a bonus row, which must still look back to row 3 for its X of
    // 2.
    forEachSlumpPoint(std::span<const GameRow>(rows), 5, 7, [&](std::int32_t x, std::int32_t y) {
        stretch.push_back({x, y});
    });
    EXPECT_EQ(stretch, (std::vector<ChartPoint>{{2, 58}, {3, 57}}));
    // slumpPoint for a single index must match the point at that position of the full pass.
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(slumpPoint(rows, i), expected[i]) << i;
}

TEST(MarkerPoints, OnlyNormalCherriesYamaSansyakuBigAndReg)
{
    // Codes 4 and 7 and every bonus row get no marker, even bonus rows whose code equals a marked
    // normal code.
    const std::vector<GameRow> rows = rowsOf({
        normalGame(1, 1, 0, -1),
        normalGame(2, 2, 1, 0),
        normalGame(3, 3, 2, 3),
        normalGame(4, 4, 3, 10),
        normalGame(5, 5, 4, 7),
        normalGame(6, 6, 7, 7),
        normalGame(7, 7, 5, 19),
        bonusGame(7, 7, 0, 1, 0, 18, 5),
        bonusGame(7, 7, 2, 2, 0, 25, 5),
        normalGame(8, 1, 6, 37),
    });
    std::vector<std::array<std::int32_t, 3>> markers;
    forEachMarkerPoint(std::span<const GameRow>(rows), [&](NormalResultCode code, std::int32_t x, std::int32_t y) {
        // Each marker holds its code and point, so a wrong code or position shows in the
        // comparison.
        markers.push_back({code, x, y});
    });
    EXPECT_EQ(markers, (std::vector<std::array<std::int32_t, 3>>{
                           {0, 1, -1}, {1, 2, 0}, {2, 3, 3}, {3, 4, 10}, {5, 7, 19}, {6, 8, 37}}));
}

} // namespace
