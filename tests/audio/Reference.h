/*
 * Convolves two real sequences by zero-padding both to a power of two, multiplying their spectra
 * and transforming the product back.
 */
#pragma once

#include <complex>
#include <numbers>
#include <vector>

namespace test {

// Linear convolution in double precision, the reference for the float paths.
inline std::vector<double> referenceConvolve(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.empty() || b.empty())
        return {};
    // The FFT convolves circularly, so n must cover the full output or the tail would wrap onto
    // the start: lengths 3 and 4 give 6 outputs and n = 8.
    const std::size_t out = a.size() + b.size() - 1;
    std::size_t n = 1;
    while (n < out)
        n <<= 1;
    auto fft = [n](std::vector<std::complex<double>>& x, int dir) {
        // Bit-reversal order: j is i with its bits mirrored, and i < j swaps each pair once.
        for (std::size_t i = 1, j = 0; i < n; ++i) {
            std::size_t bit = n >> 1;
            for (; j & bit; bit >>= 1)
                j ^= bit;
            j |= bit;
            if (i < j)
                std::swap(x[i], x[j]);
        }
        for (std::size_t len = 2; len <= n; len <<= 1) {
            for (std::size_t s = 0; s < n; s += len)
                for (std::size_t k = 0; k < len / 2; ++k) {
                    // Each factor is computed directly, not by repeated multiplication, so
                    // rounding does not build up.
                    const auto w = std::polar(1.0, dir * 2.0 * std::numbers::pi * double(k) / double(len));
                    const auto t = x[s + k + len / 2] * w;
                    x[s + k + len / 2] = x[s + k] - t;
                    x[s + k] += t;
                }
        }
    };
    std::vector<std::complex<double>> A(n), B(n);
    for (std::size_t i = 0; i < a.size(); ++i)
        A[i] = a[i];
    for (std::size_t i = 0; i < b.size(); ++i)
        B[i] = b[i];
    fft(A, -1);
    fft(B, -1);
    for (std::size_t i = 0; i < n; ++i)
        A[i] *= B[i];
    fft(A, 1);
    std::vector<double> r(out);
    // Neither transform scales, so the round trip leaves a factor of n to divide out.
    for (std::size_t i = 0; i < out; ++i)
        r[i] = A[i].real() / double(n);
    return r;
}

} // namespace test
