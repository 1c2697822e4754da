// The per-game list of a displayed run: one compact row per play record, its four column texts
// made on demand, and the slump-graph points the rows imply.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "PlayRecord.h"
#include "RowSymbol.h"
#include "Slot.h"

// Copied out of the history so that the list keeps showing its run after the history has been
// overwritten. Trivial, so that an array of rows can be sized without writing it.
struct GameRow
{
    std::int32_t play;  // "PLAY数": gameHistory of a normal game, bonusGameHistory inside a bonus
    std::int32_t play2; // "PLAY数2": gapHistory of a normal game, jacGameHistory inside a bonus
    std::int32_t medal; // "メダル数": medalHistory
    RowSymbol symbol;   // kind and result code

    friend bool operator==(const GameRow&, const GameRow&) = default;
};

static_assert(sizeof(GameRow) == 16, "a game row takes 16 bytes per record");

inline GameRow gameRowOf(const PlayRecord& record)
{
    const RowSymbol symbol = rowSymbolOf(record);
    const bool bonus = isBonusSymbol(symbol);
    return {bonus ? record.bonusGameHistory : record.gameHistory,
            bonus ? record.jacGameHistory : record.gapHistory, record.medalHistory, symbol};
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
ChartPoint slumpPoint(std::span<const GameRow> rows, std::size_t index);

// Calls fn(x, y) with the slump point of every row from first up to, not including, last.
template <class Fn>
void forEachSlumpPoint(std::span<const GameRow> rows, std::size_t first, std::size_t last, Fn&& fn)
{
    if (first >= last)
        return;
    std::int32_t x = slumpPoint(rows, first).x;
    for (std::size_t i = first; i < last; ++i) {
        const GameRow& row = rows[i];
        x = isBonusSymbol(row.symbol) ? x : row.play;
        fn(x, row.medal);
    }
}

template <class Fn>
void forEachSlumpPoint(std::span<const GameRow> rows, Fn&& fn)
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
void forEachMarkerPoint(std::span<const GameRow> rows, Fn&& fn)
{
    for (const GameRow& row : rows)
        if (isMarkerSymbol(row.symbol))
            fn(static_cast<NormalResultCode>(row.symbol), row.play, row.medal);
}
