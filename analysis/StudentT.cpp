#include "analysis/StudentT.h"

#include <algorithm>
#include <cmath>

#include "analysis/NotANumber.h"

namespace {

constexpr double kPi = 3.141592653589793238462643383279502884;
// The two-sided 95 % quantile of the standard normal distribution.
constexpr double kNormal975 = 1.959963984540054;
// Above this many degrees of freedom the quantile comes from its expansion in 1/df, whose first
// left-out term is below 1e-14 there; below it from the exact distribution, whose log-gamma terms
// keep their precision only while df is moderate.
constexpr std::int64_t kExpansionFrom = 1000;

// The continued fraction of the regularized incomplete beta function I_x(a, b) (modified Lentz),
// for x below (a + 1) / (a + b + 2) where it converges fast.
double betaContinuedFraction(double a, double b, double x)
{
    constexpr double kTiny = 1e-300;
    constexpr double kEpsilon = 1e-16;
    const double qab = a + b, qap = a + 1, qam = a - 1;
    double c = 1;
    double d = 1 - qab * x / qap;
    if (std::fabs(d) < kTiny)
        d = kTiny;
    d = 1 / d;
    double h = d;
    // One term of the fraction: the updated ratio of successive convergents.
    auto term = [&](double numerator) {
        d = 1 + numerator * d;
        if (std::fabs(d) < kTiny)
            d = kTiny;
        c = 1 + numerator / c;
        if (std::fabs(c) < kTiny)
            c = kTiny;
        d = 1 / d;
        return d * c;
    };
    for (int m = 1; m <= 100000; ++m) {
        const double m2 = 2.0 * m;
        h *= term(m * (b - m) * x / ((qam + m2) * (a + m2)));
        const double step = term(-(a + m) * (qab + m) * x / ((a + m2) * (qap + m2)));
        h *= step;
        if (std::fabs(step - 1) < kEpsilon)
            break;
    }
    return h;
}

// I_x(a, b) with y = 1 − x.
double regularizedIncompleteBeta(double a, double b, double x, double y)
{
    if (x <= 0)
        return 0;
    if (y <= 0)
        return 1;
    const double logFront = std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log(y);
    const double front = std::exp(logFront);
    if (x < (a + 1) / (a + b + 2))
        return front * betaContinuedFraction(a, b, x) / a;
    return 1 - front * betaContinuedFraction(b, a, y) / b;
}

// The density of Student's t at t.
double studentTDensity(double t, double df)
{
    const double logDensity = std::lgamma((df + 1) / 2) - std::lgamma(df / 2) - 0.5 * std::log(df * kPi)
                              - (df + 1) / 2 * std::log1p(t * t / df);
    return std::exp(logDensity);
}

// The Cornish-Fisher expansion of the quantile in powers of 1/df (Abramowitz and Stegun 26.7.5).
double expandedQuantile(double z, double df)
{
    const double z2 = z * z;
    const double g1 = (z2 + 1) * z / 4;
    const double g2 = ((5 * z2 + 16) * z2 + 3) * z / 96;
    const double g3 = (((3 * z2 + 19) * z2 + 17) * z2 - 15) * z / 384;
    const double g4 = ((((79 * z2 + 776) * z2 + 1482) * z2 - 1920) * z2 - 945) * z / 92160;
    return z + (g1 + (g2 + (g3 + g4 / df) / df) / df) / df;
}

} // namespace

double studentTUpperTail(double t, double df)
{
    // P(T > t) = I_x(df/2, 1/2) / 2 with x = df / (df + t²).
    const double t2 = t * t;
    return 0.5 * regularizedIncompleteBeta(df / 2, 0.5, df / (df + t2), t2 / (df + t2));
}

double studentT975(std::int64_t df)
{
    if (df < 1)
        return kNaN;
    const double n = static_cast<double>(df);
    if (df > kExpansionFrom)
        return expandedQuantile(kNormal975, n);

    // Newton's method on P(T > t) = 0.025 from the expansion's guess, kept inside a bracket that
    // halves whenever a step would leave it; the tail falls as t grows.
    constexpr double kTail = 0.025;
    double low = kNormal975;
    double high = 1.0;
    while (studentTUpperTail(high, n) > kTail)
        high *= 2;
    double t = std::min(std::max(expandedQuantile(kNormal975, n), low), high);
    for (int i = 0; i < 200; ++i) {
        const double excess = studentTUpperTail(t, n) - kTail;
        if (excess > 0)
            low = t;
        else
            high = t;
        double next = t + excess / studentTDensity(t, n);
        if (!(next > low && next < high))
            next = (low + high) / 2;
        if (std::fabs(next - t) <= 1e-15 * t)
            return next;
        t = next;
    }
    return t;
}
