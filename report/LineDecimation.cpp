/*
 * Reduces a slump line (medal balance over game number) to a few points per pixel column for
 * drawing, and thins marker series to one marker per pixel cell. SlumpLineIndex reads rows in
 * place or copies them as sorted points, then stacks levels of low/high balance bounds, each unit
 * covering kFanOut units of the level below. Range extremes are found by visiting whole coarse
 * blocks in record order and descending to the earliest matching record. scanSlumpLine, or
 * SlumpLineScanner fed in chunks, supplies the first level and decides whether rows can be read in
 * place. decimateSlumpLine works on one thread; SharedLineReduction splits the columns into
 * stretches that threads claim from an atomic counter and finish joins in order.
 */
#include "report/LineDecimation.h"

#include <algorithm>
#include <array>
#include <limits>

// Best candidates of a range query so far: the piece (level and unit) that first reached the
// lowest and the highest value, in record order.
struct SlumpLineIndex::Search
{
    // Starts at the int32 extremes so the first unit scanned replaces both values.
    std::int32_t low = std::numeric_limits<std::int32_t>::max();
    std::int32_t high = std::numeric_limits<std::int32_t>::min();
    // Stays at -1 with unit 0 when no unit is scanned; level -1 is also the records' level, so
    // descend then returns unit 0 as a record index.
    int lowLevel = -1;
    std::size_t lowUnit = 0;
    int highLevel = -1;
    std::size_t highUnit = 0;
};

SlumpLineIndex::SlumpLineIndex(GameRowSpan rows)
{
    assign(rows);
}

namespace {

// The lowest and highest balance of each block of SlumpLineIndex::kFanOut rows.
std::vector<BalanceBounds> blockBounds(const GameRowSpan& rows)
{
    constexpr std::size_t kFanOut = SlumpLineIndex::kFanOut;
    // Rows rounded up to whole blocks, so the last block may be partial.
    std::vector<BalanceBounds> blocks((rows.size() + kFanOut - 1) / kFanOut);
    for (std::size_t block = 0; block < blocks.size(); ++block) {
        const std::size_t first = block * kFanOut;
        const std::size_t last = std::min(first + kFanOut, rows.size());
        // Starts from the block's own first balance, so no sentinel value enters its bounds.
        std::int32_t low = rows.medal(first);
        std::int32_t high = low;
        for (std::size_t i = first + 1; i < last; ++i) {
            low = std::min(low, rows.medal(i));
            high = std::max(high, rows.medal(i));
        }
        blocks[block] = {low, high};
    }
    return blocks;
}

} // namespace

SlumpLineScan scanSlumpLine(GameRowSpan rows)
{
    SlumpLineScan scan;
    // Length of the current run of consecutive bonus rows; it resets at each normal row.
    std::size_t stack = 0;
    std::int32_t x = 0; // rows before the first normal row stand at X = 0
    // Can be true only when reading records, and stays true while every bonus row's recordGame
    // equals the game number of the last normal row before it (0 before any).
    scan.xInRecords = rows.readsRecords();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const GameRow row = rows[i];
        if (isBonusSymbol(row.symbol)) {
            // The pre-increment counts this row, e.g. the third bonus row in a run raises the
            // length to 3.
            scan.longestBonusStack = std::max(scan.longestBonusStack, ++stack);
            scan.xInRecords = scan.xInRecords && rows.recordGame(i) == x;
            continue;
        }
        stack = 0;
        // Stays true only while normal rows' game numbers never decrease; equal numbers keep it
        // true.
        scan.ascending = scan.ascending && row.play >= x;
        x = row.play;
    }
    // Blocks take the balances of every row, bonus rows included.
    scan.blocks = blockBounds(rows);
    return scan;
}

SlumpLineScanner::SlumpLineScanner()
{
    clear();
}

// State in scan_, records_, bonusStack_ and x_ carries across calls, so successive chunks extend
// one scan, with blocks continuing where the previous chunk stopped.
void SlumpLineScanner::add(std::span<const PlayRecord> records)
{
    constexpr std::size_t kFanOut = SlumpLineIndex::kFanOut;
    // Kept in locals, and each block's bounds too, so that the loop keeps them in registers.
    bool ascending = scan_.ascending;
    bool xInRecords = scan_.xInRecords;
    std::size_t longest = scan_.longestBonusStack;
    std::size_t stack = bonusStack_;
    std::int32_t x = x_;
    for (std::size_t i = 0; i < records.size();) {
        // records_ counts every record added so far, so its remainder is how far the current block
        // is filled; 0 means a new block must start.
        const std::size_t inBlock = records_ % kFanOut;
        // A new block starts at max/min sentinels so its first record's balance replaces both.
        if (inBlock == 0)
            scan_.blocks.push_back(
                {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()});
        // Takes records only up to the end of the current block, or fewer when the chunk ends
        // first.
        const std::size_t end = std::min(records.size(), i + (kFanOut - inBlock));
        BalanceBounds bounds = scan_.blocks.back();
        // Counted before the inner loop, which advances i up to end.
        records_ += end - i;
        for (; i < end; ++i) {
            const PlayRecord& record = records[i];
            bounds.low = std::min(bounds.low, record.medalHistory);
            bounds.high = std::max(bounds.high, record.medalHistory);
            // Same rules as scanSlumpLine: a bonus record lengthens the stack and must carry the
            // last normal game number; a normal record resets the stack and must not go below it.
            if (record.isBonusGame()) {
                longest = std::max(longest, ++stack);
                xInRecords = xInRecords && record.gameHistory == x;
            } else {
                stack = 0;
                ascending = ascending && record.gameHistory >= x;
                x = record.gameHistory;
            }
        }
        scan_.blocks.back() = bounds;
    }
    scan_.ascending = ascending;
    scan_.xInRecords = xInRecords;
    scan_.longestBonusStack = longest;
    bonusStack_ = stack;
    x_ = x;
}

void SlumpLineScanner::clear()
{
    scan_.blocks.clear();
    // Both flags start true and only records can clear them, so an empty scan counts as ascending.
    scan_.ascending = true;
    scan_.xInRecords = true;
    scan_.longestBonusStack = 0;
    records_ = 0;
    bonusStack_ = 0;
    x_ = 0;
}

void SlumpLineIndex::assign(GameRowSpan rows)
{
    assign(rows, scanSlumpLine(rows));
}

// The scan must come from these same rows, since in the in-place path its blocks become level 0
// unchanged.
void SlumpLineIndex::assign(GameRowSpan rows, const SlumpLineScan& scan)
{
    rows_ = rows;
    // Reset first; only the in-place path below may set it again.
    xInRecords_ = false;
    ownRows_.clear();
    levels_.clear();
    // No levels are kept, so minY and maxY return 0.
    if (rows.empty())
        return;

    // Rows out of X order, or a bonus run longer than kLongestBonusStack, are copied as resolved
    // slump points: X in play, balance in medal, kNoSymbolCode as symbol.
    if (!scan.ascending || scan.longestBonusStack > kLongestBonusStack) {
        ownRows_.reserve(rows.size());
        forEachSlumpPoint(rows, [this](std::int32_t pointX, std::int32_t pointY) {
            ownRows_.push_back({pointX, 0, pointY, kNoSymbolCode});
        });
        // stable_sort keeps rows of equal X in record order, which the earliest-record choice of
        // extremes relies on.
        if (!scan.ascending)
            std::stable_sort(ownRows_.begin(), ownRows_.end(),
                             [](const GameRow& a, const GameRow& b) { return a.play < b.play; });
        // rows_ now points into ownRows_'s buffer, so ownRows_ must not grow or be cleared while
        // rows_ reads it.
        rows_ = ownRows_;
        buildLevels();
        return;
    }
    // The rows are read in place, so the scan's blocks are theirs.
    xInRecords_ = scan.xInRecords && rows.readsRecords();
    // Level 0 is taken from the scan, which holds only because these rows are read in place.
    levels_.push_back(scan.blocks);
    buildUpperLevels();
}

void SlumpLineIndex::buildLevels()
{
    levels_.push_back(blockBounds(rows_));
    buildUpperLevels();
}

void SlumpLineIndex::buildUpperLevels()
{
    // Each pass folds kFanOut units of the top level into one until a single unit covers every
    // row; a level 0 of one block gets no upper level.
    while (levels_.back().size() > 1) {
        const std::vector<Bounds>& below = levels_.back();
        std::vector<Bounds> above((below.size() + kFanOut - 1) / kFanOut);
        for (std::size_t block = 0; block < above.size(); ++block) {
            const std::size_t first = block * kFanOut;
            const std::size_t last = std::min(first + kFanOut, below.size());
            Bounds bounds = below[first];
            for (std::size_t i = first + 1; i < last; ++i) {
                bounds.low = std::min(bounds.low, below[i].low);
                bounds.high = std::max(bounds.high, below[i].high);
            }
            above[block] = bounds;
        }
        levels_.push_back(std::move(above));
    }
}

void SlumpLineIndex::clear()
{
    rows_ = {};
    xInRecords_ = false;
    ownRows_.clear();
    // clear alone keeps the capacity; shrink_to_fit lets the copied points' memory go.
    ownRows_.shrink_to_fit();
    levels_.clear();
}

std::int32_t SlumpLineIndex::minY() const
{
    // The top level has exactly one unit when rows are present, so its bounds cover every row.
    return levels_.empty() ? 0 : levels_.back().front().low;
}

std::int32_t SlumpLineIndex::maxY() const
{
    return levels_.empty() ? 0 : levels_.back().front().high;
}

// Binary search relying on x ascending with the index: the first row whose X is not below value,
// e.g. X = 10, 20, 20, 30 and value 20 give 1.
std::size_t SlumpLineIndex::lowerBound(double value) const
{
    std::size_t first = 0;
    std::size_t count = rows_.size();
    while (count > 0) {
        const std::size_t half = count / 2;
        if (x(first + half) < value) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

// The first row whose X is above value; with X = 10, 20, 20, 30 and value 20 it gives 3, so
// [lowerBound(a), upperBound(b)) holds rows with a ≤ X ≤ b.
std::size_t SlumpLineIndex::upperBound(double value) const
{
    std::size_t first = 0;
    std::size_t count = rows_.size();
    while (count > 0) {
        const std::size_t half = count / 2;
        if (!(value < x(first + half))) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

// Level -1 is the records themselves.
std::int32_t SlumpLineIndex::lowAt(int level, std::size_t unit) const
{
    // At level -1 each unit is one record, whose low and high are both its balance.
    return level < 0 ? rows_.medal(unit) : levels_[static_cast<std::size_t>(level)][unit].low;
}

std::int32_t SlumpLineIndex::highAt(int level, std::size_t unit) const
{
    return level < 0 ? rows_.medal(unit) : levels_[static_cast<std::size_t>(level)][unit].high;
}

std::size_t SlumpLineIndex::unitCount(int level) const
{
    return level < 0 ? rows_.size() : levels_[static_cast<std::size_t>(level)].size();
}

void SlumpLineIndex::scanUnits(int level, std::size_t first, std::size_t last, Search& search) const
{
    // Strict comparisons keep the first unit that reaches a value, in visiting order.
    for (std::size_t unit = first; unit < last; ++unit) {
        const std::int32_t low = lowAt(level, unit);
        const std::int32_t high = highAt(level, unit);
        if (low < search.low) {
            search.low = low;
            search.lowLevel = level;
            search.lowUnit = unit;
        }
        if (high > search.high) {
            search.high = high;
            search.highLevel = level;
            search.highUnit = unit;
        }
    }
}

// Covers [first, last) in units of `level` with the coarsest whole blocks it contains, visiting
// the pieces from left to right so that the first piece to reach a value holds its earliest record.
void SlumpLineIndex::visit(int level, std::size_t first, std::size_t last, Search& search) const
{
    if (first >= last)
        return;
    // Climbs only while a coarser level exists.
    if (level + 1 < static_cast<int>(levels_.size())) {
        // firstWhole rounds first up and lastWhole rounds last down to the whole blocks of the
        // next level inside [first, last); with fan-out F, first 1 and last 3F + 2 give blocks 1
        // and 2, leaving units [1, F) and [3F, 3F + 2) scanned here.
        const std::size_t firstWhole = (first + kFanOut - 1) / kFanOut;
        const std::size_t lastWhole = last / kFanOut;
        if (firstWhole < lastWhole) {
            // Left part, whole blocks, then right part keeps the visit in record order.
            scanUnits(level, first, firstWhole * kFanOut, search);
            visit(level + 1, firstWhole, lastWhole, search);
            scanUnits(level, lastWhole * kFanOut, last, search);
            return;
        }
    }
    scanUnits(level, first, last, search);
}

// The earliest record inside a unit whose balance is the unit's lowest (or highest) value.
std::size_t SlumpLineIndex::descend(int level, std::size_t unit, bool lowest, std::int32_t value) const
{
    // Each unit's bound is the min or max of its children, so some child matches value; scanning
    // children left to right picks the earliest, down to level -1 where the unit is a record.
    while (level >= 0) {
        const int below = level - 1;
        const std::size_t first = unit * kFanOut;
        // min keeps a partial last block within the level below.
        const std::size_t last = std::min(first + kFanOut, unitCount(below));
        std::size_t child = first;
        while (child < last && (lowest ? lowAt(below, child) : highAt(below, child)) != value)
            ++child;
        unit = child;
        level = below;
    }
    return unit;
}

SlumpLineIndex::Extremes SlumpLineIndex::extremes(std::size_t first, std::size_t last) const
{
    Search search;
    // An empty range leaves the search at level -1, unit 0, so both extremes come back as record
    // 0.
    visit(-1, first, last, search);
    return {descend(search.lowLevel, search.lowUnit, true, search.low),
            descend(search.highLevel, search.highUnit, false, search.high)};
}

namespace {

// Ranges with at most this many records per column are drawn from every record.
constexpr std::size_t kAllPointsPerColumn = 4;

} // namespace

namespace {

// Appends the first, lowest, highest and last point of every pixel column that records
// [begin, end) fall into, column by column; begin must start a column and end must end one.
void reduceColumns(const SlumpLineIndex& line, std::size_t begin, std::size_t last, double xMin, double scale,
                   int columns, std::vector<ChartPoint>& out)
{
    while (begin < last) {
        // begin starts a column, so its column is the one being gathered.
        const int column = pixelColumn(line.x(begin), xMin, scale, columns);
        const auto inColumn = [&](std::size_t index) {
            return pixelColumn(line.x(index), xMin, scale, columns) <= column;
        };
        // The column ends at the first record that maps to a later column. A column holds a
        // small share of the range, so the search gallops out from its start, reading records
        // near each other, before it halves what is left.
        std::size_t end = begin + 1; // records before end are in the column
        std::size_t bound = last;    // records from bound on are past it
        // Probes end, then ever farther out as end doubles its distance from begin (from begin 0:
        // probes 1, 3, 7, 15 with end 2, 4, 8, 16), clamped below bound, until a probe leaves the
        // column.
        for (std::size_t step = 1; end < bound; step *= 2) {
            const std::size_t probe = std::min(bound - end, step) - 1 + end;
            if (!inColumn(probe)) {
                bound = probe;
                break;
            }
            end = probe + 1;
        }
        // Binary search over [end, bound) for the first record past the column.
        std::size_t count = bound - end;
        while (count > 0) {
            const std::size_t half = count / 2;
            if (inColumn(end + half)) {
                end += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }

        const SlumpLineIndex::Extremes extremes = line.extremes(begin, end);
        // At most four points per column; sorting restores record order and unique drops repeats,
        // e.g. a one-record column keeps one point.
        std::array<std::size_t, 4> kept = {begin, extremes.lowest, extremes.highest, end - 1};
        std::sort(kept.begin(), kept.end());
        const auto keptEnd = std::unique(kept.begin(), kept.end());
        for (auto index = kept.begin(); index != keptEnd; ++index)
            out.push_back(line.point(*index));
        begin = end;
    }
}

// Whether records [first, last) are few enough for a plot of `columns` columns to keep them all.
bool keepsEveryPoint(std::size_t first, std::size_t last, int columns)
{
    // e.g. 800 columns keep ranges of up to 3200 records whole.
    return last - first <= kAllPointsPerColumn * static_cast<std::size_t>(columns);
}

// Appends the point of every record in [first, last).
void appendEveryPoint(const SlumpLineIndex& line, std::size_t first, std::size_t last, std::vector<ChartPoint>& out)
{
    forEachSlumpPoint(line.rows(), first, last, [&out](std::int32_t x, std::int32_t y) { out.push_back({x, y}); });
}

} // namespace

void decimateSlumpLine(const SlumpLineIndex& line, double xMin, double xMax, int columns, std::vector<ChartPoint>& out)
{
    // Cleared even on early return, so an empty result means nothing to draw.
    out.clear();
    if (line.empty() || columns <= 0 || !(xMax > xMin))
        return;

    const std::size_t first = line.lowerBound(xMin);
    const std::size_t last = line.upperBound(xMax);
    // The point just before the range, and the one after it below, let the line run in from and
    // out past the edges.
    if (first > 0)
        out.push_back(line.point(first - 1));

    if (keepsEveryPoint(first, last, columns)) {
        appendEveryPoint(line, first, last, out);
    } else {
        // Pixel columns per X unit, e.g. 800 columns over X 0 to 4000 give 0.2.
        reduceColumns(line, first, last, xMin, columns / (xMax - xMin), columns, out);
    }

    if (last < line.size())
        out.push_back(line.point(last));
}

SharedLineReduction::SharedLineReduction(const SlumpLineIndex& line, double xMin, double xMax, int columns)
    : line_(line)
    , xMin_(xMin)
    , columns_(columns)
{
    // parts_ stays empty, so reduce claims no stretch and finish waits for none.
    if (line.empty() || columns <= 0 || !(xMax > xMin))
        return; // no stretch: no point
    first_ = line.lowerBound(xMin);
    last_ = line.upperBound(xMax);
    scale_ = columns / (xMax - xMin);
    if (first_ > 0)
        head_ = line.point(first_ - 1);
    if (last_ < line.size())
        tail_ = line.point(last_);
    // One stretch when every point is kept; otherwise at most kStretches and never more than
    // columns, so each stretch starts at a different column.
    const std::size_t stretches = keepsEveryPoint(first_, last_, columns)
                                      ? 1
                                      : std::min<std::size_t>(kStretches, static_cast<std::size_t>(columns));
    parts_.resize(stretches);
}

void SharedLineReduction::reduce()
{
    for (;;) {
        // Each caller claims the next stretch; several threads may run this at once, each writing
        // only its own parts_ entry.
        const std::size_t stretch = next_.fetch_add(1, std::memory_order_relaxed);
        if (stretch >= parts_.size())
            return;
        try {
            reduceStretch(stretch);
        } catch (...) {
            failed_.store(true, std::memory_order_relaxed);
        }
        // Release pairs with the acquire loads in waitForFinished, making the written part visible
        // to the thread that joins the parts.
        finished_.fetch_add(1, std::memory_order_release);
        finished_.notify_all();
    }
}

// The first record of stretch k, in which pixel columns [k * columns / stretches, ...) start.
std::size_t SharedLineReduction::stretchStart(std::size_t stretch) const
{
    if (stretch == 0)
        return first_;
    if (stretch >= parts_.size())
        return last_;
    // Stretch k starts at pixel column k * columns / stretches, e.g. 800 columns in 8 stretches
    // start stretch 3 at column 300; the search finds the first record at that column or later,
    // meeting reduceColumns' rule that begin starts a column.
    const auto column = static_cast<int>(stretch * static_cast<std::size_t>(columns_) / parts_.size());
    std::size_t low = first_;
    std::size_t count = last_ - first_;
    while (count > 0) {
        const std::size_t half = count / 2;
        if (pixelColumn(line_.x(low + half), xMin_, scale_, columns_) < column) {
            low += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return low;
}

void SharedLineReduction::reduceStretch(std::size_t stretch)
{
    std::vector<ChartPoint>& out = parts_[stretch];
    if (parts_.size() == 1 && keepsEveryPoint(first_, last_, columns_)) {
        appendEveryPoint(line_, first_, last_, out);
        return;
    }
    reduceColumns(line_, stretchStart(stretch), stretchStart(stretch + 1), xMin_, scale_, columns_, out);
}

void SharedLineReduction::waitForFinished(std::size_t count) const
{
    // Re-reads after each wake, since wait returns whenever the count moves and may wake
    // spuriously.
    for (std::size_t finished = finished_.load(std::memory_order_acquire); finished < count;
         finished = finished_.load(std::memory_order_acquire))
        finished_.wait(finished, std::memory_order_acquire);
}

bool SharedLineReduction::finish(std::vector<ChartPoint>& out)
{
    // The caller works through unclaimed stretches itself, then waits for those other threads
    // hold.
    reduce();
    waitForFinished(parts_.size());
    // On failure out is left untouched.
    if (failed_.load(std::memory_order_relaxed))
        return false;
    out.clear();
    std::size_t size = (head_ ? 1 : 0) + (tail_ ? 1 : 0);
    for (const std::vector<ChartPoint>& part : parts_)
        size += part.size();
    out.reserve(size);
    if (head_)
        out.push_back(*head_);
    // Stretches cover ascending record ranges, so joining them in index order keeps the points in
    // X order.
    for (const std::vector<ChartPoint>& part : parts_)
        out.insert(out.end(), part.begin(), part.end());
    if (tail_)
        out.push_back(*tail_);
    return true;
}

void SharedLineReduction::abandon() noexcept
{
    // Marks every stretch as claimed so none starts; taken can exceed parts_.size() because
    // reduce's fetch_add runs past the end, hence the min.
    const std::size_t taken = next_.exchange(parts_.size(), std::memory_order_relaxed);
    waitForFinished(std::min(taken, parts_.size()));
}

std::vector<ChartPoint> markerPoints(GameRowSpan rows, NormalResultCode code)
{
    std::vector<ChartPoint> markers;
    forEachMarkerPoint(rows, [&markers, code](NormalResultCode found, std::int32_t x, std::int32_t y) {
        if (found == code)
            markers.push_back({x, y});
    });
    const auto byX = [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; };
    // Sorted by X for the partition_point searches in thin; stable keeps markers of equal X in row
    // order.
    if (!std::is_sorted(markers.begin(), markers.end(), byX))
        std::stable_sort(markers.begin(), markers.end(), byX);
    return markers;
}

void MarkerThinner::thin(std::span<const ChartPoint> markers, const PlotWindow& window, std::vector<ChartPoint>& out)
{
    out.clear();
    if (window.width <= 0 || window.height <= 0 || !(window.xMax > window.xMin) || !(window.yMax > window.yMin))
        return;

    // One bit per pixel cell, in 64-bit words rounded up, e.g. 800 × 600 = 480000 cells need 7500
    // words.
    const std::size_t cellCount = static_cast<std::size_t>(window.width) * static_cast<std::size_t>(window.height);
    cells_.assign((cellCount + 63) / 64, 0);

    const auto begin = std::partition_point(markers.begin(), markers.end(),
                                            [&](const ChartPoint& marker) { return marker.x < window.xMin; });
    const auto end =
        std::partition_point(begin, markers.end(), [&](const ChartPoint& marker) { return !(window.xMax < marker.x); });

    const double scaleX = window.width / (window.xMax - window.xMin);
    const double scaleY = window.height / (window.yMax - window.yMin);
    for (auto marker = begin; marker != end; ++marker) {
        // Both tests, since markers out of order may lie anywhere.
        if (marker->x < window.xMin || marker->x > window.xMax || marker->y < window.yMin || marker->y > window.yMax)
            continue;
        const int column = pixelColumn(marker->x, window.xMin, scaleX, window.width);
        // Pixel rows count downwards from the top of the plot.
        const int pixelRow = pixelColumn(-static_cast<double>(marker->y), -window.yMax, scaleY, window.height);
        const std::size_t cell = static_cast<std::size_t>(pixelRow) * static_cast<std::size_t>(window.width)
                                 + static_cast<std::size_t>(column);
        std::uint64_t& word = cells_[cell / 64];
        const std::uint64_t bit = std::uint64_t{1} << (cell % 64);
        // The first marker to land in a cell is kept; later markers in the same cell are dropped.
        if ((word & bit) == 0) {
            word |= bit;
            out.push_back(*marker);
        }
    }
}

MarkerSeries::MarkerSeries(std::vector<ChartPoint> markers) : points_(std::move(markers))
{
    const auto byX = [](const ChartPoint& a, const ChartPoint& b) { return a.x < b.x; };
    if (!std::is_sorted(points_.begin(), points_.end(), byX))
        std::stable_sort(points_.begin(), points_.end(), byX);
    // Only whole blocks get a summary; trailing points are visited one by one.
    blocks_.resize(points_.size() / kBlock);
    for (std::size_t block = 0; block < blocks_.size(); ++block) {
        const ChartPoint* first = points_.data() + block * kBlock;
        Block summary{first->y, first->y};
        for (std::size_t i = 1; i < kBlock; ++i) {
            summary.low = std::min(summary.low, first[i].y);
            summary.high = std::max(summary.high, first[i].y);
        }
        blocks_[block] = summary;
    }
}

void MarkerThinner::thin(const MarkerSeries& series, const PlotWindow& window, std::vector<ChartPoint>& out)
{
    out.clear();
    if (window.width <= 0 || window.height <= 0 || !(window.xMax > window.xMin) || !(window.yMax > window.yMin))
        return;

    const std::size_t width = static_cast<std::size_t>(window.width);
    const std::size_t cellCount = width * static_cast<std::size_t>(window.height);
    cells_.assign((cellCount + 63) / 64, 0);
    const auto taken = [this](std::size_t cell) { return (cells_[cell / 64] >> (cell % 64) & 1) != 0; };

    const std::span<const ChartPoint> markers = series.points();
    const std::span<const MarkerSeries::Block> blocks = series.blocks();
    const std::size_t begin =
        static_cast<std::size_t>(std::partition_point(markers.begin(), markers.end(),
                                                      [&](const ChartPoint& marker) { return marker.x < window.xMin; })
                                 - markers.begin());
    const std::size_t end = static_cast<std::size_t>(
        std::partition_point(markers.begin() + static_cast<std::ptrdiff_t>(begin), markers.end(),
                             [&](const ChartPoint& marker) { return !(window.xMax < marker.x); })
        - markers.begin());

    const double scaleX = window.width / (window.xMax - window.xMin);
    const double scaleY = window.height / (window.yMax - window.yMin);
    const auto column = [&](double x) { return pixelColumn(x, window.xMin, scaleX, window.width); };
    const auto row = [&](double y) { return pixelColumn(-y, -window.yMax, scaleY, window.height); };
    const auto visit = [&](const ChartPoint& marker) {
        if (marker.x < window.xMin || marker.x > window.xMax || marker.y < window.yMin || marker.y > window.yMax)
            return;
        const std::size_t cell =
            static_cast<std::size_t>(row(marker.y)) * width + static_cast<std::size_t>(column(marker.x));
        std::uint64_t& word = cells_[cell / 64];
        const std::uint64_t bit = std::uint64_t{1} << (cell % 64);
        if ((word & bit) == 0) {
            word |= bit;
            out.push_back(marker);
        }
    };

    std::size_t i = begin;
    while (i < end) {
        // Markers not at a block start, or in a block that would run past end, are visited singly.
        if (i % MarkerSeries::kBlock != 0 || i + MarkerSeries::kBlock > end) {
            visit(markers[i++]);
            continue;
        }
        const MarkerSeries::Block& block = blocks[i / MarkerSeries::kBlock];
        const std::size_t last = i + MarkerSeries::kBlock - 1;
        const int blockColumn = column(markers[i].x);
        // In one column (X ascends) and inside the window: passed over when every cell between
        // its lowest and highest balance is taken.
        if (blockColumn == column(markers[last].x) && block.low >= window.yMin && block.high <= window.yMax) {
            const int top = row(block.high);
            const int bottom = row(block.low);
            bool allTaken = true;
            // top comes from the higher balance, so rows run from top down to bottom.
            for (int r = top; r <= bottom && allTaken; ++r)
                allTaken = taken(static_cast<std::size_t>(r) * width + static_cast<std::size_t>(blockColumn));
            if (allTaken) {
                i = last + 1;
                continue;
            }
        }
        // Otherwise every marker of the block is visited in order.
        for (; i <= last; ++i)
            visit(markers[i]);
    }
}
