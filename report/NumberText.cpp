#include "report/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

namespace {

constexpr int kSignificantDigits = 15;

// Decimal digits of a magnitude rounded to kSignificantDigits, value = 0.d1d2... x 10^exponent.
struct RoundedDecimal
{
    std::array<char, kSignificantDigits> digits;
    int exponent;
};

// Writes the first precision + 1 significant digits of magnitude, as printf rounds them, to the
// start of text and returns the exponent of the form d.ddd x 10^exponent.
int printDigits(double magnitude, int precision, std::span<char> text)
{
    std::snprintf(text.data(), text.size(), "%.*e", precision, magnitude);
    // Layout: d '.' d2 ... 'e' sign exponent; drop the point so that digit k sits at k - 1.
    std::memmove(text.data() + 1, text.data() + 2, static_cast<std::size_t>(precision) + 8);
    return std::atoi(text.data() + precision + 2);
}

RoundedDecimal roundToSignificantDigits(double magnitude)
{
    // 41 digits decide the rounding unless they read exactly d1..d15 5 0...0: then the value may
    // lie just below the half-way point, so the exact expansion decides (767 digits at most).
    constexpr int kDecidingPrecision = 40;
    constexpr int kExactPrecision = 1100;
    char text[kExactPrecision + 16];
    int exponent = printDigits(magnitude, kDecidingPrecision, text);
    const auto ambiguous = [&] {
        if (text[kSignificantDigits] != '5')
            return false;
        for (int i = kSignificantDigits + 1; i <= kDecidingPrecision; ++i)
            if (text[i] != '0')
                return false;
        return true;
    };
    if (ambiguous())
        exponent = printDigits(magnitude, kExactPrecision, text);
    // Halves round away from zero.
    const bool roundUp = text[kSignificantDigits] >= '5';

    RoundedDecimal result{};
    result.exponent = exponent + 1;
    for (int i = 0; i < kSignificantDigits; ++i)
        result.digits[i] = text[i];
    if (roundUp) {
        int i = kSignificantDigits - 1;
        while (i >= 0 && result.digits[i] == '9')
            result.digits[i--] = '0';
        if (i >= 0) {
            ++result.digits[i];
        } else {
            result.digits[0] = '1';
            ++result.exponent;
        }
    }
    return result;
}

} // namespace

std::size_t writeIntegerText(std::int64_t value, char* out)
{
    return static_cast<std::size_t>(std::to_chars(out, out + kIntegerTextCapacity, value).ptr - out);
}

std::string integerText(std::int64_t value)
{
    char buffer[kIntegerTextCapacity];
    return std::string(buffer, writeIntegerText(value, buffer));
}

std::string floatText(double value)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    if (value == 0)
        return "0";

    const RoundedDecimal decimal = roundToSignificantDigits(std::fabs(value));
    int digitCount = kSignificantDigits;
    while (digitCount > 1 && decimal.digits[digitCount - 1] == '0')
        --digitCount;
    const std::string_view digits(decimal.digits.data(), static_cast<std::size_t>(digitCount));
    const int e = decimal.exponent;

    std::string text;
    if (value < 0)
        text += '-';
    if (e >= -3 && e <= kSignificantDigits) {
        if (e <= 0) {
            text += "0.";
            text.append(static_cast<std::size_t>(-e), '0');
            text += digits;
        } else if (e >= digitCount) {
            text += digits;
            text.append(static_cast<std::size_t>(e - digitCount), '0');
        } else {
            text += digits.substr(0, static_cast<std::size_t>(e));
            text += '.';
            text += digits.substr(static_cast<std::size_t>(e));
        }
    } else {
        text += digits[0];
        if (digitCount > 1) {
            text += '.';
            text += digits.substr(1);
        }
        text += 'E';
        text += std::to_string(e - 1);
    }
    return text;
}

std::optional<std::int32_t> parseWholeNumber(std::string_view text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);

    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;

    // Accumulate the magnitude in 64 bits and stop as soon as it leaves the 32-bit range.
    constexpr std::int64_t kLimit = std::int64_t{1} << 31; // |INT32_MIN|
    std::int64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > kLimit)
            return std::nullopt;
    }
    if (negative)
        return static_cast<std::int32_t>(-magnitude);
    if (magnitude == kLimit)
        return std::nullopt;
    return static_cast<std::int32_t>(magnitude);
}

std::string notWholeNumberMessage(std::string_view text)
{
    std::string message = "'";
    message += text;
    message += "' は整数ではありません";
    return message;
}
