#pragma once

// The offline signal-processing core: an in-place radix-2 FFT over complex
// doubles and the linear convolution built on it. The twiddle factors come from
// sine and cosine functions of our own, so results do not depend on the
// platform's mathematics library. Computed in double; never on the audio thread.

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

namespace tq {

// Transforms `data` in place: direction -1 forward (kernel e^-i theta), +1
// inverse (e^+i theta), no scaling either way. The length must be a power of
// two; a buffer of fewer than two values, or of any other length, is left
// unchanged.
void fft(std::vector<std::complex<double>>& data, int direction);

// The linear convolution, n + m - 1 samples for inputs of n and m samples;
// empty when either input is empty.
std::vector<double> convolve(std::span<const double> a, std::span<const double> b);
// The same through double precision, converted back to float.
std::vector<float> convolve(std::span<const float> a, std::span<const float> b);

// An angle reduced by multiples of pi/2: x = r + k * pi/2 with |r| <= pi/4 and
// quadrant = k modulo 4. |x| >= 2^24 (or a non-finite x) gives r = NaN.
struct ReducedAngle
{
    double r = 0.0;
    int quadrant = 0;
};

ReducedAngle reduceAngle(double x);
// Fixed polynomials (Taylor terms up to r^15 and r^16) for a reduced angle.
double polySin(double r);
double polyCos(double r);

namespace detail {

// Whether the transform may use the processor's vector unit where it has one
// (it does unless told otherwise). Either way the bits are the same; tests
// check that by running both.
void allowVectorKernels(bool allowed);

// The same transform on any contiguous buffer.
void fft(std::span<std::complex<double>> data, int direction);

// The smallest power of two not below n (1 for n <= 1); 0 when a buffer of
// that many complex values could not be made.
std::size_t transformSize(std::size_t n);

// The transform length a convolution of n and m samples uses: the smallest
// power of two not below n + m - 1 (1 for single samples, 0 when either is 0).
std::size_t convolutionSize(std::size_t n, std::size_t m);

// The forward transform of `x` zero-padded (or cut) to `size` values.
std::vector<std::complex<double>> spectrum(std::span<const double> x, std::size_t size);

// a[k] = a[k] * b[k], the product step of the convolution (a no shorter than b).
void multiplySpectra(std::span<std::complex<double>> a, std::span<const std::complex<double>> b);

} // namespace detail

} // namespace tq
