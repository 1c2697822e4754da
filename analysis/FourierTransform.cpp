/*
 * Precomputes the twiddle table once for a length, then runs radix-2 butterflies in place with no
 * reordering pass. forward() goes from the widest span down to span 1, and inverse() goes from
 * span 1 up with conjugated twiddles, then divides by the length. Both read the twiddles of span s
 * from twiddles_[s, 2s), so the constructor fills every span below the length. frequency() and
 * rootOfUnity() let pointwise work between the two passes tell which frequency a position holds
 * and what its root is.
 */
#include "analysis/FourierTransform.h"

#include <bit>
#include <cassert>
#include <cmath>
#include <numbers>

namespace {

// a · b multiplied out: the library's operator* also checks for infinities, at some cost.
inline std::complex<double> times(std::complex<double> a, std::complex<double> b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

} // namespace

FourierTransform::FourierTransform(std::size_t length)
    : length_(length)
    , bits_(static_cast<unsigned>(std::countr_zero(length)))
    , twiddles_(std::max<std::size_t>(length, 2))
{
    assert(std::has_single_bit(length));
    for (std::size_t span = 1; span < length; span <<= 1) {
        for (std::size_t k = 0; k < span; ++k) {
            // For span 4 and k = 1 the angle is −π/4, which is e^(−2πi·k/(2s)), the root of a
            // block of 2s values.
            const double angle = -std::numbers::pi * static_cast<double>(k) / static_cast<double>(span);
            twiddles_[span + k] = {std::cos(angle), std::sin(angle)};
        }
    }
}

void FourierTransform::forward(std::vector<std::complex<double>>& values) const
{
    assert(values.size() == length_);
    // Decimation in frequency: natural order in, bit-reversed order out.
    std::complex<double>* x = values.data();
    // For length 8 the spans are 4, 2, 1. For length 1 the loop never runs, and one value is its
    // own transform.
    for (std::size_t span = length_ / 2; span >= 1; span >>= 1) {
        const std::complex<double>* w = twiddles_.data() + span;
        for (std::size_t start = 0; start < length_; start += 2 * span) {
            for (std::size_t k = 0; k < span; ++k) {
                const std::complex<double> a = x[start + k];
                const std::complex<double> b = x[start + k + span];
                x[start + k] = a + b;
                // Frequency decimation subtracts first and then turns the difference; the inverse
                // turns b before it adds and subtracts.
                x[start + k + span] = times(a - b, w[k]);
            }
        }
    }
}

void FourierTransform::inverse(std::vector<std::complex<double>>& values) const
{
    assert(values.size() == length_);
    // Decimation in time with the conjugate twiddles: bit-reversed order in, natural order out.
    std::complex<double>* x = values.data();
    for (std::size_t span = 1; span < length_; span <<= 1) {
        const std::complex<double>* w = twiddles_.data() + span;
        for (std::size_t start = 0; start < length_; start += 2 * span) {
            for (std::size_t k = 0; k < span; ++k) {
                const std::complex<double> a = x[start + k];
                const std::complex<double> b = times(x[start + k + span], std::conj(w[k]));
                x[start + k] = a + b;
                x[start + k + span] = a - b;
            }
        }
    }
    // Dividing by L makes inverse(forward(x)) return x.
    const double scale = 1.0 / static_cast<double>(length_);
    for (std::size_t i = 0; i < length_; ++i)
        x[i] *= scale;
}

std::size_t FourierTransform::frequency(std::size_t position) const
{
    std::size_t reversed = 0;
    for (unsigned bit = 0; bit < bits_; ++bit)
        reversed |= ((position >> bit) & 1U) << (bits_ - 1 - bit);
    return reversed;
}

std::complex<double> FourierTransform::rootOfUnity(std::size_t k) const
{
    // k modulo L, since L is a power of two: with L = 8, k = 11 becomes 3.
    k &= length_ - 1;
    const std::size_t half = length_ / 2;
    if (half == 0)
        return 1;
    // The last span's twiddles are e^(−2πi·k/L) for k < L/2; the other half is their negation.
    return k < half ? twiddles_[half + k] : -twiddles_[k];
}
