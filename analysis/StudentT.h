// Student's t distribution, for intervals of a mean of K values with K − 1 degrees of freedom.
#pragma once

#include <cstdint>

// The two-sided 95 % quantile of Student's t with df degrees of freedom: the t with
// P(T ≤ t) = 0.975 (12.7062047361747 at df 1, 2.0422724563012 at df 30, tending to the normal
// 1.959963984540054). Accurate to about 1e-13 relative. NaN for df < 1.
double studentT975(std::int64_t df);

// P(T > t) for Student's t with df > 0 degrees of freedom and t ≥ 0.
double studentTUpperTail(double t, double df);
