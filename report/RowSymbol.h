// The symbol of a play record: its kind (normal game or game inside a bonus) and result code,
// packed in one byte, with the texts the lists show for it.
#pragma once

#include <cstdint>
#include <string_view>

#include "record/PlayRecord.h"

// Bits 0-2: the result code, 0 to 6, or 7 for any other code (a miss, or a code no symbol
// belongs to); bit 3: set for a game inside a bonus.
using RowSymbol = std::uint8_t;

inline constexpr RowSymbol kBonusSymbolFlag = 8;
inline constexpr RowSymbol kNoSymbolCode = 7;

// Branch-free, since the report pass calls it once per record.
inline RowSymbol rowSymbolOf(const PlayRecord& record)
{
    const bool bonus = record.isBonusGame();
    const auto code = static_cast<std::uint32_t>(bonus ? record.bonusResultHistory : record.normalResultHistory);
    const std::uint32_t clamped = code < kNoSymbolCode ? code : kNoSymbolCode;
    return static_cast<RowSymbol>(clamped | (bonus ? kBonusSymbolFlag : 0u));
}

inline bool isBonusSymbol(RowSymbol symbol)
{
    return (symbol & kBonusSymbolFlag) != 0;
}

// The "絵柄" text: "2枚チェリー" ... "REG" for normal results 0-6, "2枚チェリー" ... "リプレイはずし"
// for bonus results 0-6, empty for any other code.
std::string_view symbolText(RowSymbol symbol);

// Texts of result codes as they are stored in the history; empty outside 0 to 6.
std::string_view normalResultText(std::int32_t code);
std::string_view bonusResultText(std::int32_t code);
