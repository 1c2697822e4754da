// Reading option values typed on the command line, with one-line messages that name the option.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// A whole number in plain decimal from minimum to maximum; throws CliUsageError otherwise.
std::int64_t wholeNumberValue(const std::string& option, const std::string& text, std::int64_t minimum,
                              std::int64_t maximum);
// A seed, 0 to 4294967295.
unsigned seedValue(const std::string& option, const std::string& text);
// "1" to "6", or "?" for a drawn setting (returned as 0).
int settingValue(const std::string& option, const std::string& text);
// "I/M" with 0 <= I < M.
struct ShardValue
{
    std::int64_t index = 0;
    std::int64_t count = 1;
};
ShardValue shardValue(const std::string& option, const std::string& text);
// "G,B,R": games, BIGs and REGs, three comma-separated whole numbers of 0 or more. Whether they
// fit together (B + R at most G) is for the posterior to check.
std::array<std::int64_t, 3> observedCountsValue(const std::string& option, const std::string& text);
// Six comma-separated non-negative numbers, not all zero.
std::array<double, 6> priorValue(const std::string& option, const std::string& text);
