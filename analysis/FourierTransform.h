// The discrete Fourier transform of a power-of-two length, for convolutions: the forward transform
// leaves the frequencies in bit-reversed order and the inverse takes them so, which spares both
// the reordering pass. Pointwise work between the two does not care about the order; frequency()
// says which frequency a position holds. Every twiddle factor is taken from the sine and cosine of
// its own angle, so that the rounding error grows with the logarithm of the length only.
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

class FourierTransform
{
public:
    // length: a power of two, at least 1.
    explicit FourierTransform(std::size_t length);

    std::size_t length() const { return length_; }
    // X[k] = Σ x[n] · e^(−2πi·kn/L), with X[k] left at position bitReversed(k).
    void forward(std::vector<std::complex<double>>& values) const;
    // x[n] = (1/L) Σ X[k] · e^(+2πi·kn/L), with X[k] taken from position bitReversed(k).
    void inverse(std::vector<std::complex<double>>& values) const;
    // The frequency k held at `position` between the two: its bits reversed.
    std::size_t frequency(std::size_t position) const;
    // e^(−2πi·k/L) for any k.
    std::complex<double> rootOfUnity(std::size_t k) const;

private:
    std::size_t length_;
    unsigned bits_;
    // The twiddles of the butterflies of span s, e^(−πi·k/s) for k < s, at [s, 2s).
    std::vector<std::complex<double>> twiddles_;
};
