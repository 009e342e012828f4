#pragma once

// Inner loops of the live convolver, in a portable form and, where the
// processor has them, with AVX2 and FMA. Sums stay in single precision; the
// variants differ only in rounding.

namespace tq::kernels {

struct Set {
    // out[k] = sum over i < taps of head[i] * history[k + i], plus tail[k], for k < count.
    // head holds the taps last first; taps is a multiple of 8 for the vector forms.
    void (*fir)(const float* head, const float* history, const float* tail, float* out, int count, int taps) noexcept;

    // The same for two heads and tails at once, mixed as new * w + old * (1 - w)
    // with the smoothstep weight w of (fadePosition + k) / denominator.
    void (*firFade)(const float* oldHead, const float* newHead, const float* history, const float* oldTail,
                    const float* newTail, float* out, int count, int taps, int fadePosition,
                    float denominator) noexcept;

    // acc += sum over j < count of delay[(newest - j) mod partitions] (x) spectra[j],
    // the products of grouped half spectra of n floats each (SpectrumLayout::grouped);
    // spectrum j of either array starts at j * n.
    void (*accumulateSpectra)(float* acc, const float* delay, const float* spectra, int count, int newest,
                              int partitions, int n) noexcept;

    // The stages of a forward complex FFT of m points (a power of two) over
    // split real and imaginary parts whose input is in bit-reversed order
    // (decimation in time); twRe/twIm hold the factors e^(-2 pi i k / len) of
    // every stage from length 4 on, k < len/2, one stage after the other.
    void (*fftStages)(float* re, float* im, int m, const float* twRe, const float* twIm) noexcept;

    // Passes [first, last) of those stages, so that a transform can be spread
    // over several calls: pass 0 does lengths 2, 4 and 8, every later pass
    // the next two lengths, or length 16 alone when an odd count of them is
    // left (fftPassCount(m) passes in all).
    void (*fftPasses)(float* re, float* im, int m, const float* twRe, const float* twIm, int first,
                      int last) noexcept;

    // The same transform by decimation in frequency: input in natural order,
    // output in bit-reversed order, in passes [first, last) of fftPassCount(m):
    // the passes before the last one take the lengths from m down two at a
    // time (16 alone when it is left over), the last one lengths 8, 4 and 2.
    void (*fftPassesReversing)(float* re, float* im, int m, const float* twRe, const float* twIm, int first,
                               int last) noexcept;

    // The last step of a real forward transform of N = 2m samples: joins the
    // complex transform Z (re, im, in bit-reversed order) of the m pairs of
    // samples into the grouped half spectrum (N floats) of SpectrumLayout::grouped,
    // whose bins are in bit-reversed order too; w[r] = e^(-2 pi i k / N) for the
    // bin k = reversed(r) at place r.
    void (*joinHalves)(const float* re, const float* im, float* spectrum, int m, const float* wRe,
                       const float* wIm) noexcept;

    // The first step of a real inverse transform: a grouped half spectrum
    // (N = 2m floats) to the 2Z whose inverse complex transform gives the
    // sample pairs times N; zRe, zIm in bit-reversed order, w as for joinHalves.
    void (*splitHalves)(const float* spectrum, float* zRe, float* zIm, int m, const float* wRe,
                        const float* wIm) noexcept;
};

// The portable join and split steps of the packed layout (natural order, real
// and imaginary part side by side); w[k] = e^(-2 pi i k / N).
void joinHalvesPacked(const float* re, const float* im, float* spectrum, int m, const float* wRe,
                      const float* wIm) noexcept;
void splitHalvesPacked(const float* spectrum, float* zRe, float* zIm, int m, const float* wRe,
                       const float* wIm) noexcept;

// The place of the bin that pairs with the one at place r (1 <= r < m) in
// bit-reversed order: bins k and m - k share the octave [2^j, 2^(j+1)) of r,
// mirrored.
inline int mirroredPlace(int r) noexcept
{
    int octave = 1;
    while (octave * 2 <= r)
        octave *= 2;
    return 3 * octave - 1 - r;
}

// Passes of a complex transform of m points: 0 for m < 2, else
// 1 + ceil(max(log2(m) - 3, 0) / 2).
int fftPassCount(int m) noexcept;

const Set& portable() noexcept;
// The fastest set this processor runs.
const Set& best() noexcept;

} // namespace tq::kernels
