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

namespace kernels {
struct Set;
}

// How a half spectrum lies in its N floats. Both keep bin 0's real part (DC)
// and bin N/2's real part (Nyquist) in the real and imaginary place of bin 0.
enum class SpectrumLayout {
    packed,  // as above: real and imaginary part of each bin side by side
    // For products bin by bin, which need no order: bin k at place reversed(k)
    // (its log2(N/2) bits in reverse order), G = min(8, N/2) real parts, then
    // their G imaginary parts, group after group. Its transforms need no
    // reordering of the data.
    grouped,
};

// In place on n complex floats (n a power of two), radix 2, decimation in time,
// unscaled; forward uses e^(-i...), inverse e^(+i...). The twiddle factor runs
// in double precision and is cast to float for each product. The plain form of
// the transform, kept as the reference for the fast real transforms below.
void complexFft(std::complex<float>* data, int n, bool inverse) noexcept;

// Real transforms of one size N. Each runs as a complex transform of N/2
// points over split real and imaginary parts, from tables made by prepare, so
// that the audio thread neither allocates nor computes a sine. In the grouped
// layout the forward transform decimates in frequency (natural order in,
// bit-reversed out) and the inverse in time (bit-reversed in, natural out).
class Fft {
public:
    // False (and size 0) unless n is a power of two of at least 4. Allocates;
    // never call it on the audio thread.
    bool prepare(int n);

    int size() const noexcept { return n_; }

    // N real samples to their half spectrum (N floats).
    void forward(const float* in, float* spectrum, SpectrumLayout layout = SpectrumLayout::packed) noexcept;

    // Half spectrum (N floats) to N real samples, scaled by 1/N.
    void inverse(const float* spectrum, float* out, SpectrumLayout layout = SpectrumLayout::packed) noexcept;

    // The grouped transforms in steps, so that one can be spread over several
    // calls: a load, passes() passes over the work buffer (in order), a store.
    // The work buffer holds the transform between the steps.
    int passes() const noexcept { return passes_; }
    void loadForward(const float* in) noexcept;
    void forwardPass(int i) noexcept;
    void storeForward(float* spectrum) noexcept;
    void loadInverse(const float* spectrum) noexcept;
    void inversePass(int i) noexcept;
    // Samples [first, first + count) of the N (both even) into out[0 .. count).
    void storeInverse(float* out, int first, int count) noexcept;

private:

    const kernels::Set* kernels_ = nullptr;
    int n_ = 0;
    int half_ = 0;
    int passes_ = 0;
    std::vector<float> re_, im_;         // work buffer: N/2 complex values, split
    std::vector<float> zRe_, zIm_;       // the packed inverse's input before its reordering
    std::vector<int> reversed_;          // bit reversal of 0 .. N/2-1
    std::vector<float> stageRe_, stageIm_; // twiddles of every stage from length 4 on
    std::vector<float> postRe_, postIm_;   // e^(-2 pi i k / N), k < N/2
    std::vector<float> placeRe_, placeIm_; // the same for the bin at place k, bit-reversed
};

// Packed half spectrum of N floats to N real samples, scaled by 1/N.
inline void inverseFft(Fft& fft, const float* packed, float* out) noexcept
{
    fft.inverse(packed, out);
}

} // namespace tq
