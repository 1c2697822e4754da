// Reduction of the slump graph to what a plot of a given pixel size can show, so that a run of
// ten million games draws in a few thousand points: per pixel column the line keeps its first,
// lowest, highest and last point in record order (which draws the same pixels as every point),
// and each marker series keeps one point per occupied pixel cell.
#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "model/Slot.h"
#include "report/GameRows.h"

// The part of the chart's value space that the plot shows, and the plot's size in pixels.
struct PlotWindow
{
    double xMin = 0;
    double xMax = 0;
    double yMin = 0;
    double yMax = 0;
    int width = 0;  // pixel columns
    int height = 0; // pixel rows

    friend bool operator==(const PlotWindow&, const PlotWindow&) = default;
};

// Pixel column of value x in [xMin, xMax] mapped onto `columns` columns; x = xMax falls into the
// last column. The one mapping used by the reduction, so that columns never overlap. Values
// outside the range fall into the nearest end column: the result is always a valid column, and
// the conversion to int only ever sees a value inside [0, columns).
inline int pixelColumn(double x, double xMin, double scale, int columns)
{
    const double column = (x - xMin) * scale;
    if (!(column > 0)) // also NaN
        return 0;
    if (column >= columns)
        return columns - 1;
    return static_cast<int>(column); // the floor, for a positive value
}

// Lowest and highest balance of a stretch of records.
struct BalanceBounds
{
    std::int32_t low;
    std::int32_t high;

    friend bool operator==(const BalanceBounds&, const BalanceBounds&) = default;
};

// What the slump line index needs to know of a run's rows before it can read them in place, found
// in one pass over them: whether their X values never go down, the longest stack of bonus rows,
// and the balance bounds of each block of SlumpLineIndex::kFanOut rows. The report gathers it
// while it makes the rows, so that showing the run does not read every row a second time.
struct SlumpLineScan
{
    bool ascending = true;
    std::size_t longestBonusStack = 0;
    std::vector<BalanceBounds> blocks;
    // Whether the rows are play records whose games inside a bonus carry the number of the normal
    // game before them (0 before any) as their own, as a played run's do: then a row's X is its
    // record's game number, read without scanning back to the normal row.
    bool xInRecords = false;

    friend bool operator==(const SlumpLineScan&, const SlumpLineScan&) = default;
};

// The scan of rows on its own.
SlumpLineScan scanSlumpLine(GameRowSpan rows);

// The scan of a run's play records fed in order, block by block: what scanSlumpLine gives of
// them, gathered by the report in the same pass that tallies the run.
class SlumpLineScanner
{
public:
    SlumpLineScanner();
    // The next records of the run, after those added before.
    void add(std::span<const PlayRecord> records);
    // Back to the scan of no records, keeping the memory of its blocks.
    void clear();

    const SlumpLineScan& scan() const { return scan_; }

private:
    SlumpLineScan scan_;
    std::size_t records_ = 0;
    std::size_t bonusStack_ = 0; // games inside a bonus since the latest normal game
    std::int32_t x_ = 0;         // X of the latest normal game; rows before the first stand at 0
};

// The slump line of a displayed run read straight from its game rows (no copy per record),
// with a coarse pyramid of per-block lowest and highest balances for range queries.
// The rows must stay unchanged for as long as the index is used.
//
// The line keeps its points in ascending X, an equal X after the points before it, as the chart
// series does. A run's game numbers never go down, so its rows are used as they are; rows from a
// file may hold any numbers, and when their X goes down somewhere, or a bonus stack is so long
// that finding a row's X would scan far back, the index keeps its own copy of the points, sorted
// by X in that way.
class SlumpLineIndex
{
public:
    static constexpr std::size_t kFanOut = 64; // rows per first-level block, blocks per higher block

    SlumpLineIndex() = default;
    explicit SlumpLineIndex(GameRowSpan rows);

    void assign(GameRowSpan rows);
    // The same index from the scan of these rows (scanSlumpLine(rows), or the report's).
    void assign(GameRowSpan rows, const SlumpLineScan& scan);
    void clear();

    bool empty() const { return rows_.empty(); }
    std::size_t size() const { return rows_.size(); }
    // The rows the line is drawn from: those given, or the index's sorted copy of their points.
    GameRowSpan rows() const { return rows_; }
    // Whether the index drew its points from a copy rather than the rows given.
    bool copied() const { return !ownRows_.empty(); }

    // Longest stack of bonus rows read in place; longer ones make the index copy the points.
    static constexpr std::size_t kLongestBonusStack = 4096;

    // The slump point of record index (a game inside a bonus takes the number of the game
    // that won it).
    ChartPoint point(std::size_t index) const
    {
        return xInRecords_ ? ChartPoint{rows_.recordGame(index), rows_.medal(index)} : slumpPoint(rows_, index);
    }
    std::int32_t x(std::size_t index) const { return point(index).x; }

    // Lowest and highest balance of the whole run; 0 when empty.
    std::int32_t minY() const;
    std::int32_t maxY() const;

    // First record whose X is at least x, or greater than x; size() when there is none.
    std::size_t lowerBound(double x) const;
    std::size_t upperBound(double x) const;

    // Records of the lowest and of the highest balance in [first, last), the earliest of equals.
    // Requires first < last <= size().
    struct Extremes
    {
        std::size_t lowest;
        std::size_t highest;
    };
    Extremes extremes(std::size_t first, std::size_t last) const;

private:
    using Bounds = BalanceBounds;
    struct Search;

    std::int32_t lowAt(int level, std::size_t unit) const;
    std::int32_t highAt(int level, std::size_t unit) const;
    std::size_t unitCount(int level) const;
    void scanUnits(int level, std::size_t first, std::size_t last, Search& search) const;
    void visit(int level, std::size_t first, std::size_t last, Search& search) const;
    std::size_t descend(int level, std::size_t unit, bool lowest, std::int32_t value) const;
    void buildLevels();
    void buildUpperLevels();

    GameRowSpan rows_;
    bool xInRecords_ = false; // see SlumpLineScan::xInRecords
    std::vector<GameRow> ownRows_;
    // levels_[k][i]: bounds of block i of level k, which covers kFanOut^(k+1) records. The top
    // level has one block.
    std::vector<std::vector<Bounds>> levels_;
};

// The points of the slump line that a plot of `columns` pixel columns over [xMin, xMax] needs:
// the record before the range and the record after it (the line enters and leaves the plot
// through them), and for each column the first, lowest, highest and last record of the range
// that falls into it, in record order. When the range holds few records per column they are
// all kept. out is replaced; its capacity is reused.
void decimateSlumpLine(const SlumpLineIndex& line, double xMin, double xMax, int columns, std::vector<ChartPoint>& out);

// decimateSlumpLine() cut into stretches of whole pixel columns that several threads reduce at
// once, each taking the next stretch left: the same points, in the same order. The line must stay
// unchanged until finish() or abandon() has returned.
class SharedLineReduction
{
public:
    // Stretches a reduction is cut into: enough for threads that start late to share the rest.
    static constexpr std::size_t kStretches = 16;

    SharedLineReduction(const SlumpLineIndex& line, double xMin, double xMax, int columns);
    SharedLineReduction(const SharedLineReduction&) = delete;
    SharedLineReduction& operator=(const SharedLineReduction&) = delete;

    // Reduces stretches until none is left to take; any thread may call it, at any time.
    void reduce();
    // Reduces what is left, waits for the stretches other threads are reducing and puts the
    // points in out. False, with out unchanged, when a stretch failed (out of memory).
    bool finish(std::vector<ChartPoint>& out);
    // Takes no further stretch and waits for those being reduced: then the line is no longer read.
    void abandon() noexcept;

private:
    std::size_t stretchStart(std::size_t stretch) const;
    void reduceStretch(std::size_t stretch);
    void waitForFinished(std::size_t count) const;

    const SlumpLineIndex& line_;
    double xMin_;
    int columns_;
    double scale_ = 0;
    std::size_t first_ = 0;
    std::size_t last_ = 0;
    std::optional<ChartPoint> head_; // the record before the range
    std::optional<ChartPoint> tail_; // the record after it
    std::vector<std::vector<ChartPoint>> parts_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> finished_{0};
    std::atomic<bool> failed_{false};
};

// The points of the markers of normal result `code` on the slump line in ascending X, an equal X
// in record order (for a run, record order). Kept side by side, since thinning reads every
// marker in view.
std::vector<ChartPoint> markerPoints(GameRowSpan rows, NormalResultCode code);

// The markers of one series in ascending X, as markerPoints gives them, with the lowest and
// highest balance of each block of them: a block that falls into one pixel column, all of whose
// cells between those balances are taken already, adds nothing to a thinning, which passes over
// it without reading its markers.
class MarkerSeries
{
public:
    static constexpr std::size_t kBlock = 64;

    MarkerSeries() = default;
    // Markers out of X order are put in it, an equal X keeping its order.
    explicit MarkerSeries(std::vector<ChartPoint> markers);

    std::span<const ChartPoint> points() const { return points_; }
    bool empty() const { return points_.empty(); }

    struct Block
    {
        std::int32_t low;
        std::int32_t high;
    };
    std::span<const Block> blocks() const { return blocks_; }

private:
    std::vector<ChartPoint> points_;
    std::vector<Block> blocks_; // one per whole block of kBlock markers
};

// Thins the markers of one series to the first marker of each pixel cell that the window shows;
// markers outside the window are left out. The markers are expected in ascending X, as
// markerPoints gives them (others are never read out of bounds, but markers of the window may be
// missed). Any values are accepted. Keeps its cell map between calls.
class MarkerThinner
{
public:
    void thin(std::span<const ChartPoint> markers, const PlotWindow& window, std::vector<ChartPoint>& out);
    // The same markers as thin() gives for series.points(), found without reading every one.
    void thin(const MarkerSeries& series, const PlotWindow& window, std::vector<ChartPoint>& out);

private:
    std::vector<std::uint64_t> cells_;
};
