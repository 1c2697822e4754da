// Number texts of the analysis windows, as players read them: odds as 1/x, rates in percent,
// money in whole yen; the digits dizaruvad-cli prints for the same figures. One place, so every
// window and its tests format alike.
#pragma once

#include <cstdint>

#include <QString>

namespace analysistext {

// "1/287.43" for a probability per game; "-" when it is 0 (never seen) or not a number.
QString odds(double probability);
// Observed odds of count in games: "1/285.71"; "-" for a count of 0.
QString observedOdds(std::int64_t count, std::int64_t games);
// 0.4521 -> "45.21%" (decimals after the point); "-" for NaN.
QString percent(double ratio, int decimals = 2);
// Whole number with its sign kept: "-12340", "560".
QString integer(std::int64_t value);
// A value rounded to `decimals`, a "+" in front of a positive one: "+152.3".
QString signedFixed(double value, int decimals);
// "12340円".
QString yen(std::int64_t value);
// A value in yen to two decimals, as the command line prints means: "-1234.50円"; "-" for NaN.
QString yen(double value);

// Typed or pasted text with full-width digits, letters, signs and spaces (０-９, ，, 　) made their
// ASCII selves (Unicode compatibility form), as a Japanese keyboard or page may give them.
QString halfWidth(const QString& text);

} // namespace analysistext
