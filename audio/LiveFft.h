#pragma once

#include <complex>
#include <vector>

// Single-precision FFT of the audio thread. The offline processing has its own
// double-precision transform; this one exists so that the live convolver can
// transform a block without allocating and without touching shared state.
//
// Packed half spectrum of a real block of N samples (N floats): element 0 is
// the real part of bin 0, element 1 the real part of bin N/2, then for
// k = 1 .. N/2-1 elements 2k and 2k+1 are the real and imaginary part of bin k.

namespace tq {

// In place on n complex floats (n a power of two), radix 2, decimation in time,
// unscaled; forward uses e^(-i...), inverse e^(+i...). The twiddle factor runs
// in double precision and is cast to float for each product.
void complexFft(std::complex<float>* data, int n, bool inverse) noexcept;

class Fft {
public:
    // False (and size 0) unless n is a power of two of at least 4. Allocates;
    // never call it on the audio thread.
    bool prepare(int n);

    int size() const noexcept { return n_; }

    // The same transform as complexFft, from tables made by prepare; the
    // results are bit for bit those of complexFft.
    void transform(std::complex<float>* data, bool inverse) noexcept;

    // N real samples to their packed half spectrum (N floats).
    void forward(const float* in, float* packed) noexcept;

    std::complex<float>* work() noexcept { return work_.data(); }

private:
    int n_ = 0;
    std::vector<std::complex<float>> work_;
    std::vector<std::complex<float>> twiddles_; // forward factors, stage after stage
    std::vector<std::pair<int, int>> swaps_;    // bit-reversal pairs (i < j)
};

// Packed half spectrum of N floats to N real samples, scaled by 1/N.
void inverseFft(Fft& fft, const float* packed, float* out) noexcept;

} // namespace tq
