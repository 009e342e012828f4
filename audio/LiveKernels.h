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
    // split real and imaginary parts whose input is in bit-reversed order;
    // twRe/twIm hold the factors e^(-2 pi i k / len) of every stage from
    // length 4 on, k < len/2, one stage after the other.
    void (*fftStages)(float* re, float* im, int m, const float* twRe, const float* twIm) noexcept;

    // Passes [first, last) of those stages, so that a transform can be spread
    // over several calls: pass 0 does lengths 2 and 4, pass p >= 1 length 4 << p
    // (fftPassCount(m) passes in all).
    void (*fftPasses)(float* re, float* im, int m, const float* twRe, const float* twIm, int first,
                      int last) noexcept;

    // The last step of a real forward transform of N = 2m samples: joins the
    // complex transform Z (re, im, natural order) of the m pairs of samples
    // into the grouped half spectrum (N floats); w = e^(-2 pi i k / N), k < m.
    void (*joinHalves)(const float* re, const float* im, float* spectrum, int m, const float* wRe,
                       const float* wIm) noexcept;

    // The first step of a real inverse transform: a grouped half spectrum
    // (N = 2m floats) to the 2Z whose inverse complex transform gives the
    // sample pairs times N; zRe, zIm in natural order.
    void (*splitHalves)(const float* spectrum, float* zRe, float* zIm, int m, const float* wRe,
                        const float* wIm) noexcept;
};

// The portable join and split steps for groups of `group` bins (the sets use
// min(8, m); 1 is the packed layout, real and imaginary part side by side).
void joinHalvesInGroups(const float* re, const float* im, float* spectrum, int m, const float* wRe,
                        const float* wIm, int group) noexcept;
void splitHalvesInGroups(const float* spectrum, float* zRe, float* zIm, int m, const float* wRe,
                         const float* wIm, int group) noexcept;

// Passes of a complex transform of m points: 0 for m < 2, else max(log2(m) - 1, 1).
int fftPassCount(int m) noexcept;

const Set& portable() noexcept;
// The fastest set this processor runs.
const Set& best() noexcept;

} // namespace tq::kernels
