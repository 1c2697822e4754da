/*
 * Formats play records as tab-separated text lines straight into a caller's buffer without
 * allocating. Each record becomes a GameRow, its three numbers are written with std::to_chars, and
 * its symbol text is copied from a table that is filled once, on the first call.
 */
#include "report/GameRowLines.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "report/GameRows.h"
#include "report/RowSymbol.h"

namespace {

struct SymbolTexts
{
    // Symbol texts indexed by the RowSymbol's integer value, so the loop copies a view instead of
    // calling symbolText for every row.
    std::array<std::string_view, 16> texts;
    SymbolTexts()
    {
        for (std::size_t symbol = 0; symbol < texts.size(); ++symbol)
            texts[symbol] = symbolText(static_cast<RowSymbol>(symbol));
    }
};

char* putInteger(char* out, std::int32_t value)
{
    // Gives to_chars room for 11 chars, the length of "-2147483648", so any int32 fits;
    // kGameRowLineCapacity counts on this width.
    return std::to_chars(out, out + 11, value).ptr;
}

} // namespace

std::size_t writeGameRowLines(std::span<const PlayRecord> records, char* out)
{
    static const SymbolTexts symbols;
    char* cursor = out;
    for (const PlayRecord& record : records) {
        const GameRow row = gameRowOf(record);
        cursor = putInteger(cursor, row.play);
        *cursor++ = '\t';
        cursor = putInteger(cursor, row.play2);
        *cursor++ = '\t';
        const std::string_view symbol = symbols.texts[row.symbol];
        std::memcpy(cursor, symbol.data(), symbol.size());
        cursor += symbol.size();
        *cursor++ = '\t';
        cursor = putInteger(cursor, row.medal);
        *cursor++ = '\n';
    }
    // The distance from out is the count of chars written; no terminating null is added.
    return static_cast<std::size_t>(cursor - out);
}
