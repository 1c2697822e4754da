#pragma once

#include <limits>

// The value of a figure that the data cannot give: the mean of no runs, the spread of one run,
// a rate of nothing bet.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
