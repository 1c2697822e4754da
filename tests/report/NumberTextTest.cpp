/*
 * Tests the report's number text: integers as plain decimal, doubles in a general format with 15
 * significant digits, and strict reading of signed 32-bit whole numbers with a message for text
 * that is not one. The float cases show that notation is fixed while the decimal exponent, after
 * rounding to 15 digits, lies from -4 to 14, and scientific with an "E" outside that range. Each
 * parameterised suite pairs an input with its expected output and gives gtest a PrintTo so a
 * failing case is named by its text.
 */
#include "report/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

namespace {

TEST(IntegerText, PlainDecimalWithMinusSign)
{
    EXPECT_EQ(integerText(0), "0");
    EXPECT_EQ(integerText(12), "12");
    EXPECT_EQ(integerText(-5000), "-5000");
    // The int64 minimum is here because its magnitude has no positive int64 counterpart.
    EXPECT_EQ(integerText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");

    // The expected string is built from the returned length, so the check does not depend on a
    // terminator being written.
    char buffer[kIntegerTextCapacity];
    const std::size_t length = writeIntegerText(-2147483648LL, buffer);
    EXPECT_EQ(std::string(buffer, length), "-2147483648");
}

struct FloatCase
{
    double value;
    const char* text;
};

// gtest prints parameters through this overload, so a failure names the case by its expected text
// instead of raw bytes.
void PrintTo(const FloatCase& c, std::ostream* out)
{
    *out << c.text;
}

class FloatTextTest : public testing::TestWithParam<FloatCase>
{
};

TEST_P(FloatTextTest, GeneralFormatWith15Digits)
{
    // Streaming the double adds the input value to any failure message.
    EXPECT_EQ(floatText(GetParam().value), GetParam().text) << GetParam().value;
}

// Worked thresholds: 9.999999999999999e-5 rounds at 15 digits to 1.00000000000000e-4, so its
// exponent becomes -4 and it prints fixed as "0.0001". The float of 2147483647 holds 2147483648,
// since a float has only 24 mantissa bits.
INSTANTIATE_TEST_SUITE_P(
    Values, FloatTextTest,
    testing::Values(
        FloatCase{0.0, "0"}, FloatCase{0.007, "0.007"}, FloatCase{1000.0 / 7, "142.857142857143"},
        FloatCase{333.0, "333"}, FloatCase{0.5, "0.5"}, FloatCase{-0.5, "-0.5"}, FloatCase{0.1 + 0.2, "0.3"},
        FloatCase{1.0 / 3, "0.333333333333333"}, FloatCase{2.0 / 3, "0.666666666666667"},
        FloatCase{-2.0 / 3, "-0.666666666666667"},
        // Smallest fixed and largest scientific magnitudes at the low end.
        FloatCase{0.0001, "0.0001"}, FloatCase{0.000123, "0.000123"}, FloatCase{0.000025, "2.5E-5"},
        FloatCase{-0.000025, "-2.5E-5"}, FloatCase{1e-5, "1E-5"}, FloatCase{9.99999999999999e-5, "9.99999999999999E-5"},
        // Rounding to 15 digits carries into the next decade and back to fixed notation.
        FloatCase{9.999999999999999e-5, "0.0001"}, FloatCase{0.9999999999999999, "1"},
        // The high end: 15 integer digits are fixed, 16 are scientific.
        FloatCase{123456789012345.0, "123456789012345"}, FloatCase{999999999999999.0, "999999999999999"},
        FloatCase{1e14, "100000000000000"}, FloatCase{1e15, "1E15"}, FloatCase{-1e15, "-1E15"},
        FloatCase{1234567890123456.0, "1.23456789012346E15"}, FloatCase{9999999999999999.0, "1E16"},
        FloatCase{1e100, "1E100"}, FloatCase{1.5e-300, "1.5E-300"},
        FloatCase{std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        // A float probability above 2^24 reads as the float holds it.
        FloatCase{static_cast<float>(2147483647), "2147483648"}, FloatCase{static_cast<float>(16777217), "16777216"},
        // An exact half at the 16th digit rounds away from zero; just below it, down.
        FloatCase{2000000001.0 / 512, "3906250.00195313"}, FloatCase{-2000000001.0 / 512, "-3906250.00195313"},
        FloatCase{std::nextafter(2000000001.0 / 512, 0.0), "3906250.00195312"},
        FloatCase{1000000000000005.0, "1.00000000000001E15"},
        FloatCase{std::numeric_limits<double>::quiet_NaN(), "NAN"},
        FloatCase{std::numeric_limits<double>::infinity(), "INF"},
        FloatCase{-std::numeric_limits<double>::infinity(), "-INF"}));

struct ParseCase
{
    const char* text;
    // An empty optional means the text must be rejected.
    std::optional<std::int32_t> value;
};

void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << '"' << c.text << '"';
}

class ParseWholeNumberTest : public testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseWholeNumberTest, ReadsSigned32BitDecimal)
{
    // Comparing optionals makes a value where rejection is expected fail, and the reverse as well.
    EXPECT_EQ(parseWholeNumber(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// -2147483647 - 1 stands for the int32 minimum because the literal 2147483648 does not fit an
// int32. The rejected cases cover overflow, a lone or doubled sign, a fraction, an inner space,
// hex and full-width digits.
INSTANTIATE_TEST_SUITE_P(Texts, ParseWholeNumberTest,
                         testing::Values(ParseCase{"0", 0}, ParseCase{"12", 12}, ParseCase{"007", 7},
                                         ParseCase{"+7", 7}, ParseCase{"-5", -5}, ParseCase{" 12", 12},
                                         ParseCase{"12 ", 12}, ParseCase{"\t-3 ", -3},
                                         ParseCase{"2147483647", 2147483647}, ParseCase{"-2147483648", -2147483647 - 1},
                                         ParseCase{"2147483648", std::nullopt}, ParseCase{"-2147483649", std::nullopt},
                                         ParseCase{"99999999999999999999", std::nullopt}, ParseCase{"", std::nullopt},
                                         ParseCase{" ", std::nullopt}, ParseCase{"-", std::nullopt},
                                         ParseCase{"+-1", std::nullopt}, ParseCase{"1.5", std::nullopt},
                                         ParseCase{"abc", std::nullopt}, ParseCase{"1 2", std::nullopt},
                                         ParseCase{"0x10", std::nullopt}, ParseCase{"１２", std::nullopt}));

// The text is quoted even when it is empty.
TEST(NotWholeNumberMessage, QuotesTheText)
{
    EXPECT_EQ(notWholeNumberMessage("1.5"), "'1.5' は整数ではありません");
    EXPECT_EQ(notWholeNumberMessage(""), "'' は整数ではありません");
}

} // namespace
