// Number texts as the program shows them: plain decimal integers, floating-point values in the
// 15-digit general format, and the reading of whole-number input with its error message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Longest integer text: "-9223372036854775808".
inline constexpr std::size_t kIntegerTextCapacity = 20;

// Plain decimal, a leading "-" when negative, no digit grouping.
std::string integerText(std::int64_t value);

// Writes integerText(value) to out, which must hold kIntegerTextCapacity chars; returns the
// length. No allocation, for texts made on demand row by row.
std::size_t writeIntegerText(std::int64_t value, char* out);

// The general format with 15 significant digits: rounded to 15 digits (halves away from zero),
// trailing zeros dropped, "." as separator; fixed notation for decimal exponents -3 to 15
// (value = 0.d1d2... x 10^e), else scientific ("2.5E-5", "1E15"). Zero is "0"; a NaN is "NAN"
// and infinities are "INF" and "-INF".
std::string floatText(double value);

// Reads a signed 32-bit whole number: blanks around it allowed, an optional sign, decimal
// digits. Anything else, an empty text or a value outside the 32-bit range gives nullopt.
std::optional<std::int32_t> parseWholeNumber(std::string_view text);

// The message for a text that is not a whole number: "'<text>' は整数ではありません".
std::string notWholeNumberMessage(std::string_view text);
