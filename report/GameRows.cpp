/*
 * Turns a game row into its column texts held in fixed inline buffers, and finds a row's
 * slump-graph point by scanning back past bonus rows to the nearest normal one.
 */
#include "report/GameRows.h"

#include <charconv>

GameRowTexts::GameRowTexts(const GameRow& row) : symbol_(symbolText(row.symbol))
{
    const std::int32_t values[3] = {row.play, row.play2, row.medal};
    for (std::size_t i = 0; i < 3; ++i) {
        char* first = numbers_[i].data();
        const auto result = std::to_chars(first, first + numbers_[i].size(), values[i]);
        // Each buffer holds 11 chars, enough for any int32, so ptr always marks the end of the
        // digits and the length fits a uint8.
        lengths_[i] = static_cast<std::uint8_t>(result.ptr - first);
    }
}

std::string_view GameRowTexts::column(std::size_t index) const
{
    switch (index) {
    case 0:
        return play();
    case 1:
        return play2();
    case 2:
        return symbol();
    case 3:
        return medal();
    default:
        // Any index past 3 yields an empty view.
        return {};
    }
}

std::array<std::string, 4> gameRowTexts(const GameRow& row)
{
    const GameRowTexts texts(row);
    return {std::string(texts.play()), std::string(texts.play2()), std::string(texts.symbol()),
            std::string(texts.medal())};
}

ChartPoint slumpPoint(const GameRowSpan& rows, std::size_t index)
{
    const std::int32_t y = rows.medal(index);
    // Counts i down from index to 0 inclusive; testing i-- > 0 stops before the unsigned value
    // wraps, e.g. index 5 visits 5, 4, 3, 2, 1, 0.
    for (std::size_t i = index + 1; i-- > 0;) {
        const GameRow row = rows[i];
        if (!isBonusSymbol(row.symbol))
            return {row.play, y};
    }
    // Rows 0 through index are all bonus rows, so X falls back to 0 while Y is still row index's
    // balance.
    return {0, y};
}
