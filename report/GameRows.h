// The per-game list of a displayed run: one compact row per play record, its four column texts
// made on demand, and the slump-graph points the rows imply.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "model/Slot.h"
#include "record/PlayRecord.h"
#include "report/RowSymbol.h"

// The four values of one row of the per-game list. Trivial, so that an array of rows can be
// sized without writing it.
struct GameRow
{
    std::int32_t play;  // "PLAY数": gameHistory of a normal game, bonusGameHistory inside a bonus
    std::int32_t play2; // "PLAY数2": gapHistory of a normal game, jacGameHistory inside a bonus
    std::int32_t medal; // "メダル数": medalHistory
    RowSymbol symbol;   // kind and result code

    friend bool operator==(const GameRow&, const GameRow&) = default;
};

static_assert(sizeof(GameRow) == 16, "a game row packs into 16 bytes");

inline GameRow gameRowOf(const PlayRecord& record)
{
    const RowSymbol symbol = rowSymbolOf(record);
    const bool bonus = isBonusSymbol(symbol);
    return {bonus ? record.bonusGameHistory : record.gameHistory, bonus ? record.jacGameHistory : record.gapHistory,
            record.medalHistory, symbol};
}

// The rows of a run: made on the fly from its play records, read in place, or held as rows (a
// copy of points, or rows made by hand). Whatever it reads must stay unchanged while it is used.
class GameRowSpan
{
public:
    class Iterator;

    GameRowSpan() = default;
    GameRowSpan(std::span<const PlayRecord> records) : records_(records.data()), size_(records.size()) {}
    GameRowSpan(std::span<const GameRow> rows) : rows_(rows.data()), size_(rows.size()) {}
    // Any contiguous range of rows or records (a vector, an array).
    template <class Range>
    requires(!std::same_as<std::remove_cvref_t<Range>, GameRowSpan>) && std::ranges::contiguous_range<Range>
                && (std::same_as<std::ranges::range_value_t<Range>, GameRow>
                    || std::same_as<std::ranges::range_value_t<Range>, PlayRecord>)
    GameRowSpan(const Range& range) : GameRowSpan(std::span(std::ranges::data(range), std::ranges::size(range)))
    {
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Whether the rows are made from play records, whose game numbers recordGame() reads.
    bool readsRecords() const { return records_ != nullptr; }
    // The gameHistory of record index: inside a bonus, normal games played before it.
    std::int32_t recordGame(std::size_t index) const { return records_[index].gameHistory; }
    GameRow operator[](std::size_t index) const
    {
        return records_ != nullptr ? gameRowOf(records_[index]) : rows_[index];
    }
    // Only the balance, which range queries read the most.
    std::int32_t medal(std::size_t index) const
    {
        return records_ != nullptr ? records_[index].medalHistory : rows_[index].medal;
    }
    Iterator begin() const;
    Iterator end() const;

private:
    const PlayRecord* records_ = nullptr; // set when reading play records
    const GameRow* rows_ = nullptr;       // set when reading rows
    std::size_t size_ = 0;
};

// Reads the rows one by one, each made as it is read.
class GameRowSpan::Iterator
{
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = GameRow;
    using difference_type = std::ptrdiff_t;

    Iterator() = default;
    Iterator(const GameRowSpan& rows, std::size_t index) : rows_(rows), index_(index) {}
    GameRow operator*() const { return rows_[index_]; }
    Iterator& operator++()
    {
        ++index_;
        return *this;
    }
    Iterator operator++(int)
    {
        Iterator before = *this;
        ++index_;
        return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }

private:
    GameRowSpan rows_;
    std::size_t index_ = 0;
};

inline GameRowSpan::Iterator GameRowSpan::begin() const
{
    return {*this, 0};
}

inline GameRowSpan::Iterator GameRowSpan::end() const
{
    return {*this, size_};
}

// The four column texts of a row, made without allocation; the views live as long as this.
class GameRowTexts
{
public:
    explicit GameRowTexts(const GameRow& row);

    std::string_view play() const { return {numbers_[0].data(), lengths_[0]}; }
    std::string_view play2() const { return {numbers_[1].data(), lengths_[1]}; }
    std::string_view symbol() const { return symbol_; }
    std::string_view medal() const { return {numbers_[2].data(), lengths_[2]}; }
    // Columns in list order: "PLAY数", "PLAY数2", "絵柄", "メダル数".
    std::string_view column(std::size_t index) const;

private:
    std::array<std::array<char, 11>, 3> numbers_; // "-2147483648" is the longest
    std::array<std::uint8_t, 3> lengths_;
    std::string_view symbol_;
};

// The same four texts as strings.
std::array<std::string, 4> gameRowTexts(const GameRow& row);

// A point of the slump graph or of a marker series.
struct ChartPoint
{
    std::int32_t x; // game number
    std::int32_t y; // medal balance after the game

    friend bool operator==(const ChartPoint&, const ChartPoint&) = default;
};

// The slump point of row index: X is the row's game number; a row of a game inside a bonus
// takes the game number of the nearest normal row before it (0 when there is none), since
// bonus games do not advance the game number. Scans back over the bonus's rows.
ChartPoint slumpPoint(const GameRowSpan& rows, std::size_t index);

// Calls fn(x, y) with the slump point of every row from first up to, not including, last.
template <class Fn>
void forEachSlumpPoint(const GameRowSpan& rows, std::size_t first, std::size_t last, Fn&& fn)
{
    if (first >= last)
        return;
    std::int32_t x = slumpPoint(rows, first).x;
    for (std::size_t i = first; i < last; ++i) {
        const GameRow row = rows[i];
        x = isBonusSymbol(row.symbol) ? x : row.play;
        fn(x, row.medal);
    }
}

template <class Fn>
void forEachSlumpPoint(const GameRowSpan& rows, Fn&& fn)
{
    forEachSlumpPoint(rows, 0, rows.size(), fn);
}

// The normal results that put a marker on the slump line: both cherries, Yama, Sansyaku, BIG
// and REG (not Replay, not Miss).
inline bool isMarkerSymbol(RowSymbol symbol)
{
    return symbol <= NormalReg && symbol != NormalReplay;
}

// Calls fn(NormalResultCode, x, y) for every row that carries a marker, in row order.
template <class Fn>
void forEachMarkerPoint(const GameRowSpan& rows, Fn&& fn)
{
    for (const GameRow row : rows)
        if (isMarkerSymbol(row.symbol))
            fn(static_cast<NormalResultCode>(row.symbol), row.play, row.medal);
}
