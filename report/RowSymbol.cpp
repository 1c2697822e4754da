/*
 * Turns a result code and its kind into one index of a sixteen-text table: the code, clamped to 7,
 * fills the low three bits and bit 3 picks the bonus half.
 */
#include "report/RowSymbol.h"

#include <array>

namespace {

// Entries 0-7 serve normal games and 8-15 games inside a bonus; entry 7 of each half is the empty
// text for a clamped code.
constexpr std::array<std::string_view, 16> kSymbolTexts = {
    // Normal games, NormalResultCode 0-6, then any other code (Miss).
    "2枚チェリー",
    "4枚チェリー",
    "山",
    "三尺玉",
    "リプレイ",
    "BIG",
    "REG",
    "",
    // Games inside a bonus, BonusResultCode 0-6, then any other code.
    "2枚チェリー",
    "4枚チェリー",
    "三尺玉",
    "ゾルテ",
    "リプレイ(JACIN)",
    "リプレイ(JAC)",
    "リプレイはずし",
    "",
};

RowSymbol symbolOf(std::int32_t code, RowSymbol kindFlag)
{
    // A negative code becomes a large unsigned value, so it clamps to 7 too. For example, -1 gives
    // 7, and 9 gives 7.
    const auto unsignedCode = static_cast<std::uint32_t>(code);
    const auto clamped = unsignedCode < kNoSymbolCode ? unsignedCode : kNoSymbolCode;
    return static_cast<RowSymbol>(clamped | kindFlag);
}

} // namespace

std::string_view symbolText(RowSymbol symbol)
{
    // Masking with 15 keeps any byte within the table's sixteen entries.
    return kSymbolTexts[symbol & 15u];
}

std::string_view normalResultText(std::int32_t code)
{
    return symbolText(symbolOf(code, 0));
}

std::string_view bonusResultText(std::int32_t code)
{
    return symbolText(symbolOf(code, kBonusSymbolFlag));
}
