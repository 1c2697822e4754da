// The bonus list of a displayed run: one row per bonus won, and the bar each row puts in the
// bonus graph.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct BonusRow
{
    std::int32_t game; // gameHistory of the winning game: the normal game that won the bonus
    std::int32_t gap;  // gapHistory of the winning game: normal games it took, the winning one included
    bool isBig;        // BIG, else REG
    // Medals of the bonus's last game minus those of the winning game, plus 15; missing while no
    // normal game follows the bonus.
    std::optional<std::int64_t> gain;

    friend bool operator==(const BonusRow&, const BonusRow&) = default;
};

// "PLAY数", "PLAY数2", "絵柄" ("BIG" or "REG"), "獲得メダル" (empty while the gain is missing).
std::array<std::string, 4> bonusRowTexts(const BonusRow& row);

// A bar of the bonus graph: bonuses numbered 1, 2, ... in the order won, as high as the games
// it took to win them; drawn red for a BIG and black for a REG.
struct BonusBar
{
    std::int64_t number;
    std::int32_t height;
    bool isBig;
};

// The bar of the row at index (0-based) of the bonus list.
inline BonusBar bonusBarOf(std::size_t index, const BonusRow& row)
{
    return {static_cast<std::int64_t>(index) + 1, row.gap, row.isBig};
}
