/*
 * Parses option text into checked values; each failure is a CliUsageError whose message names the
 * option and repeats the text. Numbers must be plain ASCII digits, with a leading minus only where
 * wholeNumberValue allows negatives, so plus signs, spaces and trailing characters are refused.
 * The list parsers demand an exact count of comma-separated items, and observedCountsValue and
 * shardValue reuse wholeNumberValue for each part.
 */
#include "cli/OptionValues.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "cli/CliErrors.h"

namespace {

// Empty text is not a number, so "" and a lone "-" are refused.
bool allDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

std::int64_t wholeNumberValue(const std::string& option, const std::string& text, std::int64_t minimum,
                              std::int64_t maximum)
{
    // The minus is dropped only for the digit check; from_chars parses the whole text, sign
    // included.
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (negative)
        digits.remove_prefix(1);
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (!allDigits(digits) || result.ec == std::errc::result_out_of_range || value < minimum || value > maximum) {
        // The message is chosen by shape. "-5" for --games with minimum 0 is all digits after its
        // minus and reads "must be 0 to …", as does a value too large for int64. "12x" or "-"
        // reads "is not a whole number".
        if (allDigits(digits))
            throw CliUsageError(option + " must be " + std::to_string(minimum) + " to " + std::to_string(maximum)
                                + ", not " + text);
        throw CliUsageError(option + " '" + text + "' is not a whole number");
    }
    return value;
}

unsigned seedValue(const std::string& option, const std::string& text)
{
    std::uint64_t seed = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), seed);
    // No sign is taken, and the value must fit 32 bits: 4294967296 is refused.
    if (!allDigits(text) || result.ec != std::errc() || seed > 4294967295u)
        throw CliUsageError(option + " '" + text + "' is not a number from 0 to 4294967295");
    return static_cast<unsigned>(seed);
}

int settingValue(const std::string& option, const std::string& text)
{
    // ? comes back as 0, outside 1 to 6, so callers can tell it from a fixed setting.
    if (text == "?")
        return 0;
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '6')
        return text[0] - '0';
    throw CliUsageError(option + " '" + text + "' is not 1 to 6 or ?");
}

ShardValue shardValue(const std::string& option, const std::string& text)
{
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos || !allDigits(std::string_view(text).substr(0, slash))
        || !allDigits(std::string_view(text).substr(slash + 1)))
        throw CliUsageError(option + " '" + text + "' is not I/M (this shard's number I of M shards, from 0)");
    ShardValue shard;
    shard.index = wholeNumberValue(option, text.substr(0, slash), 0, INT64_MAX);
    shard.count = wholeNumberValue(option, text.substr(slash + 1), 1, INT64_MAX);
    // For example, "3/4" gives index 3 of 4 shards and passes, while "4/4" is refused; the count
    // is at least 1 from the call above.
    if (shard.index >= shard.count)
        throw CliUsageError(option + " '" + text + "': the shard number must be below the shard count");
    return shard;
}

std::array<std::int64_t, 3> observedCountsValue(const std::string& option, const std::string& text)
{
    static constexpr const char* kNames[] = {"G", "B", "R"};
    std::array<std::int64_t, 3> counts{};
    std::string_view rest = text;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const std::size_t comma = rest.find(',');
        // A comma must follow the first two items and none the third: "8000,40" fails at the
        // second item and "1,2,3,4" at the third.
        if ((comma == std::string_view::npos) != (i == counts.size() - 1))
            throw CliUsageError(option + " '" + text + "' is not three whole numbers G,B,R");
        const std::string item(rest.substr(0, comma));
        counts[i] = wholeNumberValue(option + " " + kNames[i], item, 0, INT64_MAX);
        if (comma != std::string_view::npos)
            rest.remove_prefix(comma + 1);
    }
    return counts;
}

std::array<double, 6> priorValue(const std::string& option, const std::string& text)
{
    std::array<double, 6> prior{};
    std::string_view rest = text;
    for (std::size_t i = 0; i < prior.size(); ++i) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        double value = 0;
        const auto result = std::from_chars(item.data(), item.data() + item.size(), value);
        // The item must be wholly a finite number ≥ 0 as from_chars reads it, so forms such as
        // 1e-3 pass but "inf" or "0.5x" do not.
        if (item.empty() || result.ec != std::errc() || result.ptr != item.data() + item.size() || !std::isfinite(value)
            || value < 0)
            throw CliUsageError(option + " '" + text + "' is not six non-negative numbers p1,...,p6");
        prior[i] = value;
        if ((comma == std::string_view::npos) != (i == prior.size() - 1))
            throw CliUsageError(option + " '" + text + "' is not six non-negative numbers p1,...,p6");
        if (comma != std::string_view::npos)
            rest.remove_prefix(comma + 1);
    }
    double sum = 0;
    for (double value : prior)
        sum += value;
    // The weights need not sum to 1, but at least one must be above zero.
    if (sum <= 0)
        throw CliUsageError(option + " '" + text + "' gives every setting zero weight");
    return prior;
}
