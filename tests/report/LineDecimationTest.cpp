// The slump-line reduction and marker thinning against brute-force references on random runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "model/Random.h"
#include "record/PlayHistory.h"
#include "record/SimulationRun.h"
#include "report/GameRows.h"
#include "report/LineDecimation.h"

namespace {

// A random run shaped like a real one: game numbers rise by one per normal game, bonuses are
// stacks of up to 60 rows at the number of the game that won them, and the run may start inside
// a bonus (rows at X = 0). A small step keeps balances repeating, so ties between equal values occur.
std::vector<GameRow> randomRows(std::size_t count, std::uint32_t seed, int step)
{
    // A fixed Mersenne Twister per seed makes every generated run reproducible.
    std::mt19937 random(seed);
    // Balance change per row, from -step to step.
    std::uniform_int_distribution<int> delta(-step, step);
    // Normal result codes 0 to 7.
    std::uniform_int_distribution<int> normal(0, 7);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> bonusLength(1, 60);

    std::vector<GameRow> rows;
    rows.reserve(count);
    std::int32_t medal = 0;
    std::int32_t game = 0;
    // Appends a bonus stack of up to length rows, stopping early at count so the run never grows
    // past it.
    auto addBonus = [&](int length) {
        for (int i = 0; i < length && rows.size() < count; ++i) {
            medal += delta(random);
            // Bonus rows store play 1 and their position in the stack; their X comes from the last
            // normal row before them, as forEachSlumpPoint reads it.
            rows.push_back({1, i + 1, medal, static_cast<RowSymbol>(kBonusSymbolFlag | 4)});
        }
    };
    // Half the runs open with a bonus stack, whose rows sit at X 0.
    if (percent(random) < 50)
        addBonus(bonusLength(random));
    while (rows.size() < count) {
        medal += delta(random);
        // Game numbers go 1, 2, 3 and so on, one per normal row.
        rows.push_back({++game, 1, medal, static_cast<RowSymbol>(normal(random))});
        // About 3 normal games in 100 are followed by a bonus.
        if (percent(random) < 3)
            addBonus(bonusLength(random));
    }
    return rows;
}

// Every slump point in record order, from the full pass over the rows.
std::vector<ChartPoint> allPoints(std::span<const GameRow> rows)
{
    std::vector<ChartPoint> points;
    forEachSlumpPoint(rows, [&points](std::int32_t x, std::int32_t y) { points.push_back({x, y}); });
    return points;
}

// The reduction written the slow, obvious way: every point is looked at. The points in the order
// the line holds them, ascending X.
std::vector<ChartPoint> referenceReduction(const std::vector<ChartPoint>& points, double xMin, double xMax, int columns)
{
    // first is the first point with x ≥ xMin and last the first with x > xMax; this holds only
    // because the points ascend in X.
    std::size_t first = 0;
    while (first < points.size() && points[first].x < xMin)
        ++first;
    std::size_t last = first;
    while (last < points.size() && points[last].x <= xMax)
        ++last;

    std::vector<ChartPoint> out;
    // The point just left of the range is kept, so the line enters from the left edge.
    if (first > 0)
        out.push_back(points[first - 1]);
    // With at most four points per column on average, the range is kept whole; 300 columns keep up
    // to 1200 points this way.
    if (last - first <= 4 * static_cast<std::size_t>(columns)) {
        out.insert(out.end(), points.begin() + static_cast<std::ptrdiff_t>(first),
                   points.begin() + static_cast<std::ptrdiff_t>(last));
    } else {
        // Pixel columns per unit of X; pixelColumn turns an X into a column in 0..columns-1.
        const double scale = columns / (xMax - xMin);
        std::map<int, std::vector<std::size_t>> byColumn;
        // The map keeps columns in ascending order, which is also the X order of their points.
        for (std::size_t i = first; i < last; ++i)
            byColumn[pixelColumn(points[i].x, xMin, scale, columns)].push_back(i);
        for (const auto& [column, indices] : byColumn) {
            std::size_t lowest = indices.front();
            std::size_t highest = indices.front();
            for (std::size_t i : indices) {
                // Strict comparisons keep the earliest index among equal values.
                if (points[i].y < points[lowest].y)
                    lowest = i;
                if (points[i].y > points[highest].y)
                    highest = i;
            }
            // The column's first, lowest, highest and last points are put back into index order
            // with duplicates dropped, so a column gives one to four points.
            std::vector<std::size_t> kept = {indices.front(), lowest, highest, indices.back()};
            std::sort(kept.begin(), kept.end());
            kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
            for (std::size_t i : kept)
                out.push_back(points[i]);
        }
    }
    // Likewise the point just right of the range, so the line leaves at the right edge.
    if (last < points.size())
        out.push_back(points[last]);
    return out;
}

struct ColumnExtent
{
    // Starting values that any point replaces, so an extent holds real values once a point falls
    // in its column.
    std::int32_t low = std::numeric_limits<std::int32_t>::max();
    std::int32_t high = std::numeric_limits<std::int32_t>::min();
    friend bool operator==(const ColumnExtent&, const ColumnExtent&) = default;
};

// Lowest and highest Y per pixel column of the points that lie in [xMin, xMax].
std::map<int, ColumnExtent> columnExtents(const std::vector<ChartPoint>& points, double xMin, double xMax, int columns)
{
    const double scale = columns / (xMax - xMin);
    std::map<int, ColumnExtent> extents;
    for (const ChartPoint& point : points) {
        // Points outside the range are skipped, so the edge points a reduction adds do not count.
        if (point.x < xMin || point.x > xMax)
            continue;
        ColumnExtent& extent = extents[pixelColumn(point.x, xMin, scale, columns)];
        extent.low = std::min(extent.low, point.y);
        extent.high = std::max(extent.high, point.y);
    }
    return extents;
}

struct ReductionCase
{
    const char* name;
    std::size_t records;
    int columns;
    int step;        // balance change per game at most
    double from, to; // visible range as shares of the run's X range, may reach beyond it
};

void PrintTo(const ReductionCase& c, std::ostream* os)
{
    *os << c.name;
}

class SlumpReduction : public testing::TestWithParam<ReductionCase>
{
};

TEST_P(SlumpReduction, MatchesBruteForceAndKeepsEveryColumnsLowestAndHighest)
{
    const ReductionCase& c = GetParam();
    for (std::uint32_t seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(seed);
        const std::vector<GameRow> rows = randomRows(c.records, seed, c.step);
        const SlumpLineIndex line(rows);
        // Game numbers only rise here, so the last row has the largest X; the floor of 1 keeps the
        // range nonzero when every row sits at X 0.
        const double span = std::max(1, line.x(rows.size() - 1));
        // from and to may lie outside 0..1, giving ranges beyond the run.
        const double xMin = c.from * span;
        const double xMax = c.to * span;

        std::vector<ChartPoint> reduced;
        decimateSlumpLine(line, xMin, xMax, c.columns, reduced);

        EXPECT_EQ(reduced, referenceReduction(allPoints(rows), xMin, xMax, c.columns));
        EXPECT_FALSE(line.copied());
        // Whatever points are dropped, each column keeps its lowest and highest Y, so the drawn
        // line keeps its vertical extent.
        EXPECT_EQ(columnExtents(reduced, xMin, xMax, c.columns), columnExtents(allPoints(rows), xMin, xMax, c.columns));
        // Four points per column plus the two edge points.
        EXPECT_LE(reduced.size(), 4 * static_cast<std::size_t>(c.columns) + 2);

        // Shared between threads, or made by one, the reduction gives the same points.
        for (const bool helped : {false, true}) {
            SCOPED_TRACE(helped ? "two threads" : "one thread");
            // The same reduction through SharedLineReduction, once alone and once with a helper
            // thread calling reduce alongside.
            SharedLineReduction shared(line, xMin, xMax, c.columns);
            std::thread helper;
            if (helped)
                helper = std::thread([&shared] { shared.reduce(); });
            std::vector<ChartPoint> sharedPoints;
            // finish must deliver the same points whether or not a helper ran, and report true.
            EXPECT_TRUE(shared.finish(sharedPoints));
            // The helper exists only in the two-thread pass.
            if (helper.joinable())
                helper.join();
            EXPECT_EQ(sharedPoints, reduced);
        }
    }
}

// An abandoned reduction takes no stretch after abandon() returns: the line may go then.
TEST(SharedLineReduction, AbandonedReductionNoLongerReadsTheLine)
{
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        auto rows = std::make_unique<std::vector<GameRow>>(randomRows(200000, seed, 3));
        auto line = std::make_unique<SlumpLineIndex>(*rows);
        // A reduction across the whole 200000-row run at 600 columns, so the helper has much to
        // read when abandon is called.
        SharedLineReduction shared(*line, 0, line->x(rows->size() - 1), 600);
        std::thread helper([&shared] { shared.reduce(); });
        // Once abandon returns, the line and rows are freed before the helper is joined; the
        // helper must not touch them after that.
        shared.abandon();
        line.reset();
        rows.reset();
        helper.join();
    }
}

// A range left of the run keeps only the run's first point, as the point after the range; a range
// right of it keeps only the last point, as the point before.
INSTANTIATE_TEST_SUITE_P(RandomRuns, SlumpReduction,
                         testing::Values(ReductionCase{"FullRunManyRecordsPerColumn", 200000, 300, 3, 0.0, 1.0},
                                         ReductionCase{"FullRunTiesEverywhere", 100000, 97, 1, 0.0, 1.0},
                                         ReductionCase{"ZoomedIntoTheMiddle", 200000, 250, 3, 0.41, 0.47},
                                         ReductionCase{"ZoomedIntoFewRecordsPerColumn", 50000, 400, 3, 0.5, 0.502},
                                         ReductionCase{"RangeBeyondBothEnds", 60000, 128, 15, -0.3, 1.4},
                                         ReductionCase{"RangeLeftOfTheRun", 20000, 100, 3, -2.0, -1.0},
                                         ReductionCase{"RangeRightOfTheRun", 20000, 100, 3, 2.0, 3.0},
                                         ReductionCase{"OneColumn", 30000, 1, 3, 0.0, 1.0},
                                         ReductionCase{"SmallerThanOneBlock", 50, 3, 3, 0.0, 1.0},
                                         ReductionCase{"ColumnsWiderThanTheRun", 1000, 2000, 3, 0.0, 1.0}),
                         [](const testing::TestParamInfo<ReductionCase>& info) { return info.param.name; });

TEST(SlumpLineIndex, APlayedRunsLineReadsEachXFromItsRecord)
{
    // A played run numbers its games inside a bonus as the game that won it, so the line reads
    // their X in place; a record numbered apart makes it scan back, as rows do.
    Slot slot;
    SeedRandom(77);
    PlayHistory history;
    runSimulation(slot, history, 30000, SettingChoice::chosen(6));
    // A copy of the records, so one can be renumbered below.
    std::vector<PlayRecord> records(history.records().begin(), history.records().end());
    // The first bonus record after the opening 100 records.
    const auto bonus = std::find_if(records.begin() + 100, records.end(),
                                    [](const PlayRecord& record) { return record.isBonusGame(); });
    ASSERT_NE(bonus, records.end());
    for (const bool apart : {false, true}) {
        SCOPED_TRACE(apart);
        // Moving the bonus record's game number off the game that won it makes the scan report
        // that X can no longer be read from the records.
        if (apart)
            ++bonus->gameHistory;
        const SlumpLineScan scan = scanSlumpLine(records);
        EXPECT_EQ(scan.xInRecords, !apart);
        SlumpLineIndex line;
        // assign takes the scan's findings, so both ways of finding X are tested on the same
        // records.
        line.assign(records, scan);
        std::vector<GameRow> rows;
        for (const PlayRecord& record : records)
            rows.push_back(gameRowOf(record));
        for (std::size_t i = 0; i < records.size(); ++i)
            ASSERT_EQ(line.point(i), slumpPoint(rows, i)) << i;
        const double span = line.x(records.size() - 1);
        // The whole run, a narrow slice and a wide one, at 700 columns.
        for (const auto& [from, to] : {std::pair{0.0, 1.0}, {0.3, 0.31}, {0.5, 0.9}}) {
            std::vector<ChartPoint> reduced;
            decimateSlumpLine(line, from * span, to * span, 700, reduced);
            EXPECT_EQ(reduced, referenceReduction(allPoints(rows), from * span, to * span, 700));
        }
    }
}

TEST(SlumpLineIndex, ExtremesAreTheEarliestLowestAndHighestOfAnyRange)
{
    // Step 1 makes many equal balances, testing which of several equal extremes is chosen.
    const std::vector<GameRow> rows = randomRows(300000, 11, 1);
    const SlumpLineIndex line(rows);
    std::mt19937 random(3);
    for (int trial = 0; trial < 300; ++trial) {
        std::uniform_int_distribution<std::size_t> index(0, rows.size() - 1);
        std::size_t first = index(random);
        std::size_t last = index(random);
        if (first > last)
            std::swap(first, last);
        // last is made exclusive, so the range always holds at least one row.
        ++last;
        std::size_t lowest = first;
        std::size_t highest = first;
        for (std::size_t i = first; i < last; ++i) {
            // Strict comparisons give the earliest lowest and earliest highest, which extremes
            // must also return.
            if (rows[i].medal < rows[lowest].medal)
                lowest = i;
            if (rows[i].medal > rows[highest].medal)
                highest = i;
        }
        const SlumpLineIndex::Extremes extremes = line.extremes(first, last);
        ASSERT_EQ(extremes.lowest, lowest) << first << ".." << last;
        ASSERT_EQ(extremes.highest, highest) << first << ".." << last;
    }
    const auto [low, high] = std::minmax_element(rows.begin(), rows.end(),
                                                 [](const GameRow& a, const GameRow& b) { return a.medal < b.medal; });
    // minY and maxY cover the whole line.
    EXPECT_EQ(line.minY(), low->medal);
    EXPECT_EQ(line.maxY(), high->medal);
}

TEST(SlumpLineIndex, BoundsFindTheRecordsOfAnXRangeIncludingBonusStacks)
{
    const std::vector<GameRow> rows = randomRows(5000, 5, 3);
    const SlumpLineIndex line(rows);
    const std::vector<ChartPoint> points = allPoints(rows);
    // Values before, at, between and far past the game numbers; lowerBound counts the points with
    // x below the value, and upperBound those with x at or below it.
    for (double x : {-1.0, 0.0, 0.5, 1.0, 17.0, 17.5, 1000.0, 1e9}) {
        const auto lower =
            std::partition_point(points.begin(), points.end(), [x](const ChartPoint& p) { return p.x < x; });
        const auto upper =
            std::partition_point(points.begin(), points.end(), [x](const ChartPoint& p) { return p.x <= x; });
        EXPECT_EQ(line.lowerBound(x), static_cast<std::size_t>(lower - points.begin())) << x;
        EXPECT_EQ(line.upperBound(x), static_cast<std::size_t>(upper - points.begin())) << x;
    }
}

TEST(SlumpReductionEdges, NothingForAnEmptyLineNoColumnsOrAnEmptyRange)
{
    std::vector<ChartPoint> out = {{1, 1}};
    // out starts non-empty, to show that decimateSlumpLine clears it.
    decimateSlumpLine(SlumpLineIndex(), 0, 10, 100, out);
    EXPECT_TRUE(out.empty());

    const std::vector<GameRow> rows = randomRows(100, 1, 3);
    const SlumpLineIndex line(rows);
    // Zero columns, and then an empty range [10, 10], also give nothing.
    decimateSlumpLine(line, 0, 10, 0, out);
    EXPECT_TRUE(out.empty());
    decimateSlumpLine(line, 10, 10, 100, out);
    EXPECT_TRUE(out.empty());
}

TEST(MarkerPoints, AreTheNormalRowsOfOneResultInRecordOrder)
{
    const std::vector<GameRow> rows = randomRows(20000, 9, 3);
    // Replay and miss codes are left out, as they get no marker.
    for (NormalResultCode code : {NormalCherry2, NormalCherry4, NormalYama, NormalSansyaku, NormalBig, NormalReg}) {
        std::vector<ChartPoint> expected;
        for (const GameRow& row : rows)
            if (row.symbol == code)
                expected.push_back({row.play, row.medal});
        EXPECT_EQ(markerPoints(rows, code), expected) << code;
    }
}

struct ThinningCase
{
    const char* name;
    std::size_t records;
    int width;
    int height;
    double from, to; // visible X range as shares of the run
    double yShrink;  // visible Y range as a share of the run's, centred
};

void PrintTo(const ThinningCase& c, std::ostream* os)
{
    *os << c.name;
}

class MarkerThinning : public testing::TestWithParam<ThinningCase>
{
};

TEST_P(MarkerThinning, KeepsTheFirstMarkerOfEveryOccupiedCellInsideTheWindow)
{
    const ThinningCase& c = GetParam();
    const std::vector<GameRow> rows = randomRows(c.records, 21, 3);
    const std::vector<ChartPoint> markers = markerPoints(rows, NormalCherry4);
    const SlumpLineIndex line(rows);
    // span is the last row's X; the Y range is centred on the line's middle and scaled by yShrink.
    const double span = line.x(rows.size() - 1);
    const double middle = (line.minY() + line.maxY()) / 2.0;
    // The added 0.5 keeps the Y range from being empty when all balances are equal; e.g. minY
    // -100, maxY 300 and yShrink 0.4 give middle 100 and half 80.5.
    const double half = (line.maxY() - line.minY()) / 2.0 * c.yShrink + 0.5;
    const PlotWindow window{c.from * span, c.to * span, middle - half, middle + half, c.width, c.height};

    std::vector<ChartPoint> expected;
    std::set<std::pair<int, int>> taken;
    for (const ChartPoint& marker : markers) {
        // Markers outside the window are dropped before any cell is counted.
        if (marker.x < window.xMin || marker.x > window.xMax || marker.y < window.yMin || marker.y > window.yMax)
            continue;
        const int column = pixelColumn(marker.x, window.xMin, window.width / (window.xMax - window.xMin), window.width);
        // Y is negated and measured from -yMax, so pixel row 0 is the top of the window and rows
        // grow downwards.
        const int pixelRow = pixelColumn(-static_cast<double>(marker.y), -window.yMax,
                                         window.height / (window.yMax - window.yMin), window.height);
        // insert fails on a taken cell, so only the first marker in record order per cell is kept.
        if (taken.insert({column, pixelRow}).second)
            expected.push_back(marker);
    }

    MarkerThinner thinner;
    std::vector<ChartPoint> thinned;
    thinner.thin(markers, window, thinned);
    EXPECT_EQ(thinned, expected);
    std::vector<ChartPoint> fromSeries;
    // MarkerSeries over the same markers must thin identically.
    thinner.thin(MarkerSeries(markers), window, fromSeries);
    EXPECT_EQ(fromSeries, expected);
    // At most one marker per cell.
    EXPECT_LE(thinned.size(), static_cast<std::size_t>(c.width) * static_cast<std::size_t>(c.height));
    // A second call with the same window gives the same points: the cell map starts empty.
    std::vector<ChartPoint> again;
    // Reusing the thinner must not carry cells over from the previous call.
    thinner.thin(markers, window, again);
    EXPECT_EQ(again, thinned);
}

INSTANTIATE_TEST_SUITE_P(RandomRuns, MarkerThinning,
                         testing::Values(ThinningCase{"WholeRunSmallPlot", 100000, 120, 40, 0.0, 1.0, 1.0},
                                         ThinningCase{"WholeRunLargePlot", 100000, 600, 200, 0.0, 1.0, 1.0},
                                         ThinningCase{"ZoomedInBothAxes", 100000, 500, 150, 0.3, 0.35, 0.4},
                                         ThinningCase{"EveryMarkerInItsOwnCell", 5000, 2000, 2000, 0.0, 1.0, 1.0},
                                         ThinningCase{"ManyMarkersPerCell", 1000000, 60, 20, 0.0, 1.0, 1.0},
                                         ThinningCase{"ManyMarkersPerCellCutByTheWindow", 1000000, 97, 31, 0.13, 0.71,
                                                      0.5}),
                         [](const testing::TestParamInfo<ThinningCase>& info) { return info.param.name; });

// Rows as a file may hold them: game numbers that go down, repeat or sit at the ends of the
// 32-bit range, balances likewise.
struct FileRowsCase
{
    const char* name;
    std::vector<GameRow> rows;
};

void PrintTo(const FileRowsCase& c, std::ostream* os)
{
    *os << c.name;
}

GameRow normalRow(std::int32_t game, std::int32_t medal, NormalResultCode code)
{
    // Gap 1; play is the game number and gives the row's X.
    return {game, 1, medal, static_cast<RowSymbol>(code)};
}

GameRow bonusRow(std::int32_t medal)
{
    // Bonus rows store play 1; their X comes from the normal row before them.
    return {1, 1, medal, static_cast<RowSymbol>(kBonusSymbolFlag | 4)};
}

std::vector<FileRowsCase> fileRowsCases()
{
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    std::vector<FileRowsCase> cases;
    // One drop in game numbers: X jumps back to -2000000000 and then up again.
    cases.push_back({"GamesGoDownOnce",
                     {normalRow(100, -3, NormalCherry2), normalRow(150, 10, NormalSansyaku), bonusRow(25),
                      normalRow(160, 40, NormalCherry2), normalRow(-2000000000, -7, NormalCherry2),
                      normalRow(200, 12, NormalBig)}});
    // Game numbers and balances at both ends of the range, in both orders.
    cases.push_back({"EndsOfTheRange",
                     {normalRow(kMax, kMin, NormalYama), normalRow(kMin, kMax, NormalYama), normalRow(0, 0, NormalYama),
                      normalRow(kMax, kMax, NormalYama), normalRow(kMin, kMin, NormalYama), bonusRow(kMin),
                      normalRow(1, kMax, NormalReg)}});
    std::vector<GameRow> repeated;
    // 5000 rows at one game number with balances cycling through -50..50, then a lower game number
    // at the end.
    for (int i = 0; i < 5000; ++i)
        repeated.push_back(normalRow(7, (i * 37) % 101 - 50, i % 3 == 0 ? NormalCherry4 : NormalMiss));
    repeated.push_back(normalRow(3, 0, NormalCherry4));
    cases.push_back({"OneGameNumberRepeated", repeated});
    std::vector<GameRow> longStack = {bonusRow(5)};
    // A stack longer than kLongestBonusStack before the first normal row, then one twice that long
    // after game 1.
    for (std::size_t i = 0; i < SlumpLineIndex::kLongestBonusStack + 10; ++i)
        longStack.push_back(bonusRow(static_cast<std::int32_t>(i % 200)));
    longStack.push_back(normalRow(1, 3, NormalCherry2));
    for (std::size_t i = 0; i < SlumpLineIndex::kLongestBonusStack * 2; ++i)
        longStack.push_back(bonusRow(-static_cast<std::int32_t>(i % 300)));
    longStack.push_back(normalRow(2, 3, NormalCherry2));
    cases.push_back({"LongBonusStacks", longStack});
    std::vector<GameRow> shuffled = randomRows(30000, 17, 3);
    std::mt19937 random(5);
    std::uniform_int_distribution<std::int32_t> anyValue(kMin, kMax);
    // Every 97th row, when it is a normal row, gets any 32-bit game number and, on even indices,
    // any balance.
    for (std::size_t i = 0; i < shuffled.size(); i += 97) {
        if (isBonusSymbol(shuffled[i].symbol))
            continue;
        shuffled[i].play = anyValue(random);
        if (i % 2 == 0)
            shuffled[i].medal = anyValue(random);
    }
    cases.push_back({"RandomRunWithAnyValuesMixedIn", shuffled});
    return cases;
}

// The points of rows in the order the line holds them: ascending X, an equal X in record order.
std::vector<ChartPoint> pointsByX(std::span<const GameRow> rows)
{
    // stable_sort keeps record order among equal X, the order the line must hold.
    std::vector<ChartPoint> points = allPoints(rows);
    std::stable_sort(points.begin(), points.end(), [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; });
    return points;
}

std::vector<PlotWindow> windowsAcross(const std::vector<ChartPoint>& points, int width, int height)
{
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    const auto [low, high] = std::minmax_element(points.begin(), points.end(),
                                                 [](const ChartPoint& a, const ChartPoint& b) { return a.y < b.y; });
    const double yLow = low->y;
    // The Y and X spans are widened to at least 1, so no window here has zero size.
    const double yHigh = std::max<double>(high->y, yLow + 1);
    const double xLow = points.front().x;
    const double xHigh = std::max<double>(points.back().x, xLow + 1);
    // At least 2, so the window from X 1 has positive width.
    const double xLast = std::max(2.0, static_cast<double>(points.back().x));
    // The whole line, X 1 to the end, the whole 32-bit range, ranges far past it, a small
    // fractional window, one right of every value, and one only 0.001 wide at the lowest corner.
    return {
        {xLow, xHigh, yLow, yHigh, width, height},
        {1, xLast, yLow, yHigh, width, height},
        {kMin, kMax, kMin, kMax, width, height},
        {-3e9, 3e9, -1e300, 1e300, width, height},
        {2.5, 3.75, -1, 4, width, height},
        {1e12, 1e13, yLow, yHigh, width, height},
        {kMin, kMin + 0.001, kMin, kMin + 0.001, width, height},
    };
}

class FileRows : public testing::TestWithParam<FileRowsCase>
{
};

TEST_P(FileRows, LineHoldsThePointsByXAndReducesLikeTheReference)
{
    const std::vector<GameRow>& rows = GetParam().rows;
    const std::vector<ChartPoint> points = pointsByX(rows);
    const SlumpLineIndex line(rows);
    // The line holds every point once, in the stable X order.
    ASSERT_EQ(line.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        ASSERT_EQ(line.point(i), points[i]) << i;
    const auto [low, high] = std::minmax_element(points.begin(), points.end(),
                                                 [](const ChartPoint& a, const ChartPoint& b) { return a.y < b.y; });
    EXPECT_EQ(line.minY(), low->y);
    EXPECT_EQ(line.maxY(), high->y);

    for (const int columns : {1, 97, 535}) {
        // Height 1 suffices: the reduction is handed only the window's X range and the column
        // count.
        for (const PlotWindow& window : windowsAcross(points, columns, 1)) {
            SCOPED_TRACE(testing::Message() << columns << " columns, " << window.xMin << " ... " << window.xMax);
            std::vector<ChartPoint> reduced;
            decimateSlumpLine(line, window.xMin, window.xMax, columns, reduced);
            // The reference reads the X-sorted points, so it matches even where game numbers go
            // down in the rows.
            EXPECT_EQ(reduced, referenceReduction(points, window.xMin, window.xMax, columns));
            SharedLineReduction shared(line, window.xMin, window.xMax, columns);
            std::vector<ChartPoint> sharedPoints;
            EXPECT_TRUE(shared.finish(sharedPoints));
            EXPECT_EQ(sharedPoints, reduced);
        }
    }
}

TEST_P(FileRows, MarkersComeByXAndThinLikeTheReference)
{
    const std::vector<GameRow>& rows = GetParam().rows;
    for (NormalResultCode code : {NormalCherry2, NormalCherry4, NormalYama, NormalSansyaku, NormalBig, NormalReg}) {
        std::vector<ChartPoint> expected;
        for (const GameRow& row : rows)
            if (row.symbol == code)
                expected.push_back({row.play, row.medal});
        // markerPoints must return markers sorted by X, keeping record order among equal X.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; });
        const std::vector<ChartPoint> markers = markerPoints(rows, code);
        ASSERT_EQ(markers, expected) << code;
        if (markers.empty())
            continue;

        MarkerThinner thinner;
        // 535 × 150 cells across the same windows as the line.
        for (const PlotWindow& window : windowsAcross(pointsByX(rows), 535, 150)) {
            SCOPED_TRACE(testing::Message() << code << ": " << window.xMin << " ... " << window.xMax);
            std::vector<ChartPoint> kept;
            std::set<std::pair<int, int>> taken;
            for (const ChartPoint& marker : markers) {
                if (marker.x < window.xMin || marker.x > window.xMax || marker.y < window.yMin
                    || marker.y > window.yMax)
                    continue;
                const int column =
                    pixelColumn(marker.x, window.xMin, window.width / (window.xMax - window.xMin), window.width);
                const int pixelRow = pixelColumn(-static_cast<double>(marker.y), -window.yMax,
                                                 window.height / (window.yMax - window.yMin), window.height);
                if (taken.insert({column, pixelRow}).second)
                    kept.push_back(marker);
            }
            std::vector<ChartPoint> thinned;
            thinner.thin(markers, window, thinned);
            EXPECT_EQ(thinned, kept);
            // thinned is reused, so thin must replace its contents rather than append.
            thinner.thin(MarkerSeries(markers), window, thinned);
            EXPECT_EQ(thinned, kept);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AnyValues, FileRows, testing::ValuesIn(fileRowsCases()),
                         [](const testing::TestParamInfo<FileRowsCase>& info) { return info.param.name; });

TEST(MarkerThinning, MarkersOutOfOrderNeverReachOutsideTheWindow)
{
    // Handed over in record order, as a file may hold them: the game numbers go down.
    const std::vector<ChartPoint> markers = {{100, 5},
                                             {150, 9},
                                             {160, 12},
                                             {-2000000000, 3},
                                             {200, 40},
                                             {120, -4},
                                             {2147483647, -2147483647 - 1},
                                             {-2147483647 - 1, 2147483647},
                                             {170, 20}};
    // Window X 1..200 by Y -10..50; several markers lie outside it, some at the ends of the 32-bit
    // range.
    const PlotWindow window{1, 200, -10, 50, 535, 150};
    MarkerThinner thinner;
    std::vector<ChartPoint> thinned;
    thinner.thin(markers, window, thinned);
    // The markers come in any X order, so each kept one must still lie inside the window.
    for (const ChartPoint& marker : thinned) {
        EXPECT_GE(marker.x, window.xMin);
        EXPECT_LE(marker.x, window.xMax);
        EXPECT_GE(marker.y, window.yMin);
        EXPECT_LE(marker.y, window.yMax);
    }
}

TEST(PixelColumn, EveryValueFallsIntoAColumn)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // 535 columns across the window from X 1 to 200.
    const double scale = 535 / 199.0;
    // Infinities, NaN and values far outside the window must all land in a valid column.
    for (const double x : {-kInf, -3e9, 0.0, 0.999, 1.0, 100.0, 200.0, 200.5, 3e9, kInf, std::nan("")}) {
        const int column = pixelColumn(x, 1, scale, 535);
        EXPECT_GE(column, 0) << x;
        EXPECT_LT(column, 535) << x;
    }
    // Values left of the window clamp to column 0, and those right of it to the last column, 534.
    EXPECT_EQ(pixelColumn(-3e9, 1, scale, 535), 0);
    EXPECT_EQ(pixelColumn(3e9, 1, scale, 535), 534);
    // 99 × 535 / 199 ≈ 266.16, so X 100 falls in column 266.
    EXPECT_EQ(pixelColumn(100, 1, scale, 535), static_cast<int>(std::floor(99 * scale)));
}

} // namespace
