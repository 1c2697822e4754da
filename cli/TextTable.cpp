/*
 * Turns numbers into fixed-decimal, percent and 1/x odds text, and prints tables of such cells.
 * print makes two passes over the stored rows: the first finds each column's width as its widest
 * cell, the second pads every cell to that width.
 */
#include "cli/TextTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

namespace {

// Display width: each UTF-8 sequence counts as one column.
std::size_t widthOf(const std::string& text)
{
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte character
    // adds 1.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

std::string fixedText(double value, int decimals, bool sign)
{
    if (std::isnan(value))
        return "n/a";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, sign ? "%+.*f" : "%.*f", decimals, value);
    return buffer;
}

std::string oddsText(double probability)
{
    // The negated test also catches NaN and negatives, so 1 / probability is never taken of zero;
    // 0.25 gives "1/4.00".
    if (!(probability > 0))
        return "-";
    return "1/" + fixedText(1 / probability, 2);
}

std::string percentText(double ratio, int decimals)
{
    if (std::isnan(ratio))
        return "n/a";
    return fixedText(100 * ratio, decimals) + "%";
}

void TextTable::print(std::ostream& out) const
{
    std::vector<std::size_t> widths;
    for (const auto& row : rows_) {
        // Rows may differ in length: widths grows to the longest row, and shorter rows leave later
        // columns out.
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], widthOf(row[i]));
    }
    for (const auto& row : rows_) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::string padding(widths[i] - widthOf(row[i]), ' ');
            if (i > 0)
                line += "  ";
            // With widths {3, 5}, row {"ab", "7"} prints "ab" + " " + "  " + "    7"; a lone first
            // cell gets no padding, so lines carry no trailing spaces.
            line += i == 0 ? row[i] + (i + 1 < row.size() ? padding : "") : padding + row[i];
        }
        out << line << '\n';
    }
}
