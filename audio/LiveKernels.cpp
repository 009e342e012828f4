#include "audio/LiveKernels.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>

namespace tq::kernels {
namespace {

inline float smoothstep(float x) noexcept
{
    return x * x * (3.0f - 2.0f * x);
}

// ---------------------------------------------------------------- portable

float dotPortable(const float* a, const float* b, int n) noexcept
{
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    for (; i < n; ++i)
        s0 += a[i] * b[i];
    return (s0 + s1) + (s2 + s3);
}

void firPortable(const float* head, const float* history, const float* tail, float* out, int count,
                 int taps) noexcept
{
    for (int k = 0; k < count; ++k)
        out[k] = dotPortable(head, history + k, taps) + tail[k];
}

void firFadePortable(const float* oldHead, const float* newHead, const float* history, const float* oldTail,
                     const float* newTail, float* out, int count, int taps, int fadePosition,
                     float denominator) noexcept
{
    for (int k = 0; k < count; ++k) {
        const float w = smoothstep(static_cast<float>(fadePosition + k) / denominator);
        const float older = dotPortable(oldHead, history + k, taps) + oldTail[k];
        const float newer = dotPortable(newHead, history + k, taps) + newTail[k];
        out[k] = newer * w + older * (1.0f - w);
    }
}

inline int ringIndex(int i, int p) noexcept
{
    i %= p;
    return i < 0 ? i + p : i;
}

void accumulatePortable(float* acc, const float* delay, const float* spectra, int count, int newest,
                        int partitions, int n) noexcept
{
    const int group = std::min(8, n / 2);
    float dc = acc[0], nyquist = acc[group];
    for (int j = 0; j < count; ++j) {
        const float* a = delay + static_cast<std::size_t>(ringIndex(newest - j, partitions)) * static_cast<std::size_t>(n);
        const float* b = spectra + static_cast<std::size_t>(j) * static_cast<std::size_t>(n);
        dc += a[0] * b[0];
        nyquist += a[group] * b[group];
        for (int base = 0; base < n; base += 2 * group)
            for (int t = 0; t < group; ++t) {
                const float ar = a[base + t], ai = a[base + group + t];
                const float br = b[base + t], bi = b[base + group + t];
                acc[base + t] += ar * br - ai * bi;
                acc[base + group + t] += ar * bi + ai * br;
            }
    }
    // Bins 0 and N/2 are real and share bin 0's places.
    acc[0] = dc;
    acc[group] = nyquist;
}

inline void butterflies(float* __restrict lr, float* __restrict li, float* __restrict hr, float* __restrict hi,
                        const float* __restrict wr, const float* __restrict wi, int half) noexcept
{
    for (int k = 0; k < half; ++k) {
        const float tr = wr[k] * hr[k] - wi[k] * hi[k];
        const float ti = wr[k] * hi[k] + wi[k] * hr[k];
        hr[k] = lr[k] - tr;
        hi[k] = li[k] - ti;
        lr[k] = lr[k] + tr;
        li[k] = li[k] + ti;
    }
}

// The forward 4-point DFT of (x0, x1, x2, x3), whose factors are 1 and -i.
struct Dft4 {
    float re[4], im[4];

    Dft4(float r0, float i0, float r1, float i1, float r2, float i2, float r3, float i3) noexcept
    {
        const float ar = r0 + r2, ai = i0 + i2, br = r0 - r2, bi = i0 - i2;
        const float cr = r1 + r3, ci = i1 + i3, dr = r1 - r3, di = i1 - i3;
        re[0] = ar + cr;
        im[0] = ai + ci;
        re[2] = ar - cr;
        im[2] = ai - ci;
        // -i * (dr + i di) = di - i dr
        re[1] = br + di;
        im[1] = bi - dr;
        re[3] = br - di;
        im[3] = bi + dr;
    }
};

inline void twoPoint(float* re, float* im) noexcept
{
    const float ar = re[0], br = re[1], ai = im[0], bi = im[1];
    re[0] = ar + br;
    re[1] = ar - br;
    im[0] = ai + bi;
    im[1] = ai - bi;
}

// Lengths 2 and 4 in one pass by decimation in time: each group of four holds
// x0, x2, x1, x3 and gets its DFT in natural order.
inline void firstStages(float* re, float* im, int m) noexcept
{
    if (m == 2) {
        twoPoint(re, im);
        return;
    }
    for (int g = 0; g < m; g += 4) {
        const Dft4 y(re[g], im[g], re[g + 2], im[g + 2], re[g + 1], im[g + 1], re[g + 3], im[g + 3]);
        for (int k = 0; k < 4; ++k) {
            re[g + k] = y.re[k];
            im[g + k] = y.im[k];
        }
    }
}

// Lengths 4 and then 2 in one pass by decimation in frequency: each group of
// four in natural order gets its DFT as X0, X2, X1, X3.
inline void lastStages(float* re, float* im, int m) noexcept
{
    if (m == 2) {
        twoPoint(re, im);
        return;
    }
    for (int g = 0; g < m; g += 4) {
        const Dft4 y(re[g], im[g], re[g + 1], im[g + 1], re[g + 2], im[g + 2], re[g + 3], im[g + 3]);
        for (int k = 0; k < 4; ++k) {
            re[g + k] = y.re[(k & 1) * 2 + (k >> 1)];
            im[g + k] = y.im[(k & 1) * 2 + (k >> 1)];
        }
    }
}

// The factors of length len (from 8 on) follow those of every shorter length
// from 4 on: len / 2 - 2 floats into the tables.
inline int twiddleOffset(int len) noexcept
{
    return len / 2 - 2;
}

// Passes [first, last) of a transform of m points: the 2- and 4-point stages
// in one pass (first by decimation in time, last in frequency), every other
// pass a length len whose groups `groups(len, wr, wi)` runs with that length's
// factors.
// Stages after the 2-, 4- and 8-point ones: log2(m) - 3 of lengths 16 to m.
inline int longStages(int m) noexcept
{
    int log = 0;
    while ((1 << log) < m)
        ++log;
    return std::max(log - 3, 0);
}

// The 2-, 4- and 8-point stages in one pass (first by decimation in time, last
// in frequency) by `shortStages()`; the longer stages two to a pass, lengths
// len and 2 len, whose groups `groups(len, pair, factors of len, of 2 len)`
// runs; with an odd count of them, the stage of length 16 alone
// (pair false), first in time, last in frequency.
template <bool reversing, typename Short, typename Groups>
inline void runPasses(int m, const float* twRe, const float* twIm, int first, int last, Short&& shortStages,
                      Groups&& groups) noexcept
{
    const int count = fftPassCount(m);
    const int odd = longStages(m) & 1;
    for (int p = std::max(first, 0); p < std::min(last, count); ++p) {
        if (p == (reversing ? count - 1 : 0)) {
            shortStages();
            continue;
        }
        // The pass's place among the long ones, counted from length 16.
        const int q = reversing ? count - 1 - p : p;
        const bool pair = !(odd && q == 1);
        const int stage = pair ? 2 * (q - 1) - odd : 0; // of length 16 << stage
        const int len = 16 << stage;
        const float* wr = twRe + twiddleOffset(len);
        const float* wi = twIm + twiddleOffset(len);
        groups(len, pair, wr, wi, pair ? twRe + twiddleOffset(2 * len) : wr, pair ? twIm + twiddleOffset(2 * len) : wi);
    }
}

void butterflyPassPortable(float* re, float* im, int m, int len, const float* wr, const float* wi) noexcept
{
    for (int g = 0; g < m; g += len)
        butterflies(re + g, im + g, re + g + len / 2, im + g + len / 2, wr, wi, len / 2);
}

// Lengths 2, 4 and 8 by decimation in time.
void firstPassPortable(float* re, float* im, int m, const float* twRe, const float* twIm) noexcept
{
    firstStages(re, im, m);
    if (m >= 8)
        butterflyPassPortable(re, im, m, 8, twRe + twiddleOffset(8), twIm + twiddleOffset(8));
}

void fftPassesPortable(float* re, float* im, int m, const float* twRe, const float* twIm, int first,
                       int last) noexcept
{
    runPasses<false>(m, twRe, twIm, first, last, [=] { firstPassPortable(re, im, m, twRe, twIm); },
                     [=](int len, bool pair, const float* wr, const float* wi, const float* wr2, const float* wi2) {
                         butterflyPassPortable(re, im, m, len, wr, wi);
                         if (pair)
                             butterflyPassPortable(re, im, m, 2 * len, wr2, wi2);
                     });
}

void fftStagesPortable(float* re, float* im, int m, const float* twRe, const float* twIm) noexcept
{
    fftPassesPortable(re, im, m, twRe, twIm, 0, fftPassCount(m));
}

// Decimation in frequency: (a, b) -> (a + b, (a - b) w).
inline void reversingButterflies(float* __restrict lr, float* __restrict li, float* __restrict hr,
                                 float* __restrict hi, const float* __restrict wr, const float* __restrict wi,
                                 int half) noexcept
{
    for (int k = 0; k < half; ++k) {
        const float dr = lr[k] - hr[k], di = li[k] - hi[k];
        lr[k] = lr[k] + hr[k];
        li[k] = li[k] + hi[k];
        hr[k] = wr[k] * dr - wi[k] * di;
        hi[k] = wr[k] * di + wi[k] * dr;
    }
}

void reversingPassPortable(float* re, float* im, int m, int len, const float* wr, const float* wi) noexcept
{
    for (int g = 0; g < m; g += len)
        reversingButterflies(re + g, im + g, re + g + len / 2, im + g + len / 2, wr, wi, len / 2);
}

// Lengths 8, 4 and 2 by decimation in frequency.
void lastPassPortable(float* re, float* im, int m, const float* twRe, const float* twIm) noexcept
{
    if (m >= 8)
        reversingPassPortable(re, im, m, 8, twRe + twiddleOffset(8), twIm + twiddleOffset(8));
    lastStages(re, im, m);
}

void fftPassesReversingPortable(float* re, float* im, int m, const float* twRe, const float* twIm, int first,
                                int last) noexcept
{
    runPasses<true>(m, twRe, twIm, first, last, [=] { lastPassPortable(re, im, m, twRe, twIm); },
                    [=](int len, bool pair, const float* wr, const float* wi, const float* wr2, const float* wi2) {
                        if (pair)
                            reversingPassPortable(re, im, m, 2 * len, wr2, wi2);
                        reversingPassPortable(re, im, m, len, wr, wi);
                    });
}

// Place of the real part of the bin at place r in a grouped spectrum; its
// imaginary part is `group` floats later.
inline int groupedPlace(int r, int group) noexcept
{
    return (r / group) * 2 * group + r % group;
}

// Bin p of the spectrum from Z at p and its mirror q (Z[m - k] for Z[k]) with
// the factor (wr, wi) of bin p.
void joinBin(const float* re, const float* im, float* spectrum, int p, int q, float wr, float wi,
             int group) noexcept
{
    const float ar = re[p], ai = im[p];
    const float br = re[q], bi = -im[q]; // conj(Z[m - k])
    const float evenRe = 0.5f * (ar + br), evenIm = 0.5f * (ai + bi);
    const float oddRe = 0.5f * (ai - bi), oddIm = -0.5f * (ar - br);
    const int at = groupedPlace(p, group);
    spectrum[at] = evenRe + (wr * oddRe - wi * oddIm);
    spectrum[at + group] = evenIm + (wr * oddIm + wi * oddRe);
}

void splitBin(const float* spectrum, float* zRe, float* zIm, int p, int q, float wr, float wi,
              int group) noexcept
{
    const int x = groupedPlace(p, group), y = groupedPlace(q, group);
    const float xr = spectrum[x], xi = spectrum[x + group];
    const float cr = spectrum[y], ci = -spectrum[y + group]; // conj(X[m - k])
    const float evenRe = xr + cr, evenIm = xi + ci;
    const float dr = xr - cr, di = xi - ci;
    const float oddRe = wr * dr + wi * di, oddIm = wr * di - wi * dr;
    zRe[p] = evenRe - oddIm;
    zIm[p] = evenIm + oddRe;
}

// Bins 0 and N/2 are real and share place 0.
void joinEnds(const float* re, const float* im, float* spectrum, int group) noexcept
{
    spectrum[0] = re[0] + im[0];
    spectrum[group] = re[0] - im[0];
}

void splitEnds(const float* spectrum, float* zRe, float* zIm, int group) noexcept
{
    zRe[0] = spectrum[0] + spectrum[group];
    zIm[0] = spectrum[0] - spectrum[group];
}

void joinHalvesPortable(const float* re, const float* im, float* spectrum, int m, const float* wRe,
                        const float* wIm) noexcept
{
    const int group = std::min(8, m);
    joinEnds(re, im, spectrum, group);
    for (int r = 1; r < m; ++r)
        joinBin(re, im, spectrum, r, mirroredPlace(r), wRe[r], wIm[r], group);
}

void splitHalvesPortable(const float* spectrum, float* zRe, float* zIm, int m, const float* wRe,
                         const float* wIm) noexcept
{
    const int group = std::min(8, m);
    splitEnds(spectrum, zRe, zIm, group);
    for (int r = 1; r < m; ++r)
        splitBin(spectrum, zRe, zIm, r, mirroredPlace(r), wRe[r], wIm[r], group);
}

// ---------------------------------------------------------------- AVX2 and FMA

#define FERROW_AVX2 __attribute__((target("avx2,fma")))

FERROW_AVX2 inline float sum8(__m256 v) noexcept
{
    __m128 s = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    s = _mm_add_ps(s, _mm_movehl_ps(s, s));
    s = _mm_add_ss(s, _mm_shuffle_ps(s, s, 1));
    return _mm_cvtss_f32(s);
}

// The four totals of a0 .. a3, in order.
FERROW_AVX2 inline __m128 sum4x8(__m256 a0, __m256 a1, __m256 a2, __m256 a3) noexcept
{
    const __m256 s = _mm256_hadd_ps(_mm256_hadd_ps(a0, a1), _mm256_hadd_ps(a2, a3));
    return _mm_add_ps(_mm256_castps256_ps128(s), _mm256_extractf128_ps(s, 1));
}

FERROW_AVX2 void firAvx2(const float* head, const float* history, const float* tail, float* out, int count,
                         int taps) noexcept
{
    if (taps % 8 != 0) {
        firPortable(head, history, tail, out, count, taps);
        return;
    }
    int k = 0;
    // Eight outputs at a time: eight independent sums hide the FMA latency and
    // share each load of the head.
    for (; k + 8 <= count; k += 8) {
        __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0, a4 = a0, a5 = a0, a6 = a0, a7 = a0;
        const float* x = history + k;
        for (int i = 0; i < taps; i += 8) {
            const __m256 h = _mm256_loadu_ps(head + i);
            a0 = _mm256_fmadd_ps(h, _mm256_loadu_ps(x + i), a0);
            a1 = _mm256_fmadd_ps(h, _mm256_loadu_ps(x + i + 1), a1);
            a2 = _mm256_fmadd_ps(h, _mm256_loadu_ps(x + i + 2), a2);
            a3 = _mm256_fmadd_ps(h, _mm256_loadu_ps(x + i + 3), a3);
            a4 = _mm256_fmadd_ps(h, _mm256_loadu_ps(x + i + 4), a4);
            a5 = _mm256_fmadd_ps(h, _mm256_loadu_ps(x + i + 5), a5);
            a6 = _mm256_fmadd_ps(h, _mm256_loadu_ps(x + i + 6), a6);
            a7 = _mm256_fmadd_ps(h, _mm256_loadu_ps(x + i + 7), a7);
        }
        _mm_storeu_ps(out + k, _mm_add_ps(sum4x8(a0, a1, a2, a3), _mm_loadu_ps(tail + k)));
        _mm_storeu_ps(out + k + 4, _mm_add_ps(sum4x8(a4, a5, a6, a7), _mm_loadu_ps(tail + k + 4)));
    }
    for (; k < count; ++k) {
        __m256 a0 = _mm256_setzero_ps(), a1 = a0;
        const float* x = history + k;
        int i = 0;
        for (; i + 16 <= taps; i += 16) {
            a0 = _mm256_fmadd_ps(_mm256_loadu_ps(head + i), _mm256_loadu_ps(x + i), a0);
            a1 = _mm256_fmadd_ps(_mm256_loadu_ps(head + i + 8), _mm256_loadu_ps(x + i + 8), a1);
        }
        for (; i < taps; i += 8)
            a0 = _mm256_fmadd_ps(_mm256_loadu_ps(head + i), _mm256_loadu_ps(x + i), a0);
        out[k] = sum8(_mm256_add_ps(a0, a1)) + tail[k];
    }
}

FERROW_AVX2 void firFadeAvx2(const float* oldHead, const float* newHead, const float* history,
                             const float* oldTail, const float* newTail, float* out, int count, int taps,
                             int fadePosition, float denominator) noexcept
{
    if (taps % 8 != 0) {
        firFadePortable(oldHead, newHead, history, oldTail, newTail, out, count, taps, fadePosition, denominator);
        return;
    }
    int k = 0;
    for (; k + 4 <= count; k += 4) {
        __m256 o0 = _mm256_setzero_ps(), o1 = o0, o2 = o0, o3 = o0;
        __m256 n0 = o0, n1 = o0, n2 = o0, n3 = o0;
        const float* x = history + k;
        for (int i = 0; i < taps; i += 8) {
            const __m256 ho = _mm256_loadu_ps(oldHead + i);
            const __m256 hn = _mm256_loadu_ps(newHead + i);
            const __m256 x0 = _mm256_loadu_ps(x + i), x1 = _mm256_loadu_ps(x + i + 1);
            const __m256 x2 = _mm256_loadu_ps(x + i + 2), x3 = _mm256_loadu_ps(x + i + 3);
            o0 = _mm256_fmadd_ps(ho, x0, o0);
            n0 = _mm256_fmadd_ps(hn, x0, n0);
            o1 = _mm256_fmadd_ps(ho, x1, o1);
            n1 = _mm256_fmadd_ps(hn, x1, n1);
            o2 = _mm256_fmadd_ps(ho, x2, o2);
            n2 = _mm256_fmadd_ps(hn, x2, n2);
            o3 = _mm256_fmadd_ps(ho, x3, o3);
            n3 = _mm256_fmadd_ps(hn, x3, n3);
        }
        alignas(16) float older[4], newer[4];
        _mm_store_ps(older, _mm_add_ps(sum4x8(o0, o1, o2, o3), _mm_loadu_ps(oldTail + k)));
        _mm_store_ps(newer, _mm_add_ps(sum4x8(n0, n1, n2, n3), _mm_loadu_ps(newTail + k)));
        for (int j = 0; j < 4; ++j) {
            const float w = smoothstep(static_cast<float>(fadePosition + k + j) / denominator);
            out[k + j] = newer[j] * w + older[j] * (1.0f - w);
        }
    }
    if (k < count)
        firFadePortable(oldHead, newHead, history + k, oldTail + k, newTail + k, out + k, count - k, taps,
                        fadePosition + k, denominator);
}

// acc += the products of `ways` pairs of grouped spectra, a[q] (x) b + q * stride,
// in one pass over the accumulator; bins 0 and N/2 into dc and nyquist.
template <int ways>
FERROW_AVX2 inline void productsAvx2(float* acc, const float* const* a, const float* b, std::size_t stride, int n,
                                     float& dc, float& nyquist) noexcept
{
    for (int q = 0; q < ways; ++q) {
        dc += a[q][0] * b[q * stride];
        nyquist += a[q][8] * b[q * stride + 8];
    }
    for (int i = 0; i < n; i += 16) {
        __m256 re = _mm256_loadu_ps(acc + i), im = _mm256_loadu_ps(acc + i + 8);
        for (int q = 0; q < ways; ++q) {
            const float* bq = b + q * stride;
            const __m256 ar = _mm256_loadu_ps(a[q] + i), ai = _mm256_loadu_ps(a[q] + i + 8);
            const __m256 br = _mm256_loadu_ps(bq + i), bi = _mm256_loadu_ps(bq + i + 8);
            re = _mm256_fmadd_ps(ar, br, re);
            im = _mm256_fmadd_ps(ar, bi, im);
            re = _mm256_fnmadd_ps(ai, bi, re);
            im = _mm256_fmadd_ps(ai, br, im);
        }
        _mm256_storeu_ps(acc + i, re);
        _mm256_storeu_ps(acc + i + 8, im);
    }
}

FERROW_AVX2 void accumulateAvx2(float* acc, const float* delay, const float* spectra, int count, int newest,
                                int partitions, int n) noexcept
{
    if (n % 16 != 0) {
        accumulatePortable(acc, delay, spectra, count, newest, partitions, n);
        return;
    }
    const auto stride = static_cast<std::size_t>(n);
    auto delayAt = [&](int j) { return delay + static_cast<std::size_t>(ringIndex(newest - j, partitions)) * stride; };
    float dc = acc[0], nyquist = acc[8];
    int j = 0;
    // Four partitions per pass over the accumulator, then two, then one.
    for (; j + 4 <= count; j += 4) {
        const float* a[4] = {delayAt(j), delayAt(j + 1), delayAt(j + 2), delayAt(j + 3)};
        productsAvx2<4>(acc, a, spectra + static_cast<std::size_t>(j) * stride, stride, n, dc, nyquist);
    }
    for (; j + 2 <= count; j += 2) {
        const float* a[2] = {delayAt(j), delayAt(j + 1)};
        productsAvx2<2>(acc, a, spectra + static_cast<std::size_t>(j) * stride, stride, n, dc, nyquist);
    }
    if (j < count) {
        const float* a[1] = {delayAt(j)};
        productsAvx2<1>(acc, a, spectra + static_cast<std::size_t>(j) * stride, stride, n, dc, nyquist);
    }
    acc[0] = dc;
    acc[8] = nyquist;
}

// A radix-2 butterfly on eight lanes: by decimation in time
// (a, b) -> (a + b w, a - b w), in frequency (a, b) -> (a + b, (a - b) w).
template <bool reversing>
FERROW_AVX2 inline void butterfly8(__m256& ar, __m256& ai, __m256& br, __m256& bi, __m256 wr, __m256 wi) noexcept
{
    if constexpr (reversing) {
        const __m256 dr = _mm256_sub_ps(ar, br), di = _mm256_sub_ps(ai, bi);
        ar = _mm256_add_ps(ar, br);
        ai = _mm256_add_ps(ai, bi);
        br = _mm256_fmsub_ps(wr, dr, _mm256_mul_ps(wi, di));
        bi = _mm256_fmadd_ps(wr, di, _mm256_mul_ps(wi, dr));
    } else {
        const __m256 tr = _mm256_fmsub_ps(wr, br, _mm256_mul_ps(wi, bi));
        const __m256 ti = _mm256_fmadd_ps(wr, bi, _mm256_mul_ps(wi, br));
        br = _mm256_sub_ps(ar, tr);
        bi = _mm256_sub_ps(ai, ti);
        ar = _mm256_add_ps(ar, tr);
        ai = _mm256_add_ps(ai, ti);
    }
}

// One pass of length len (from 16 on) over all its groups, by decimation in
// time, or with `reversing` in frequency.
template <bool reversing>
FERROW_AVX2 void passAvx2(float* re, float* im, int m, int len, const float* wRe, const float* wIm) noexcept
{
    const int half = len / 2;
    for (int g = 0; g < m; g += len) {
        float* lr = re + g;
        float* li = im + g;
        float* hr = re + g + half;
        float* hi = im + g + half;
        for (int k = 0; k < half; k += 8) {
            __m256 ar = _mm256_loadu_ps(lr + k), ai = _mm256_loadu_ps(li + k);
            __m256 br = _mm256_loadu_ps(hr + k), bi = _mm256_loadu_ps(hi + k);
            butterfly8<reversing>(ar, ai, br, bi, _mm256_loadu_ps(wRe + k), _mm256_loadu_ps(wIm + k));
            _mm256_storeu_ps(lr + k, ar);
            _mm256_storeu_ps(li + k, ai);
            _mm256_storeu_ps(hr + k, br);
            _mm256_storeu_ps(hi + k, bi);
        }
    }
}

// The stages of lengths len and 2 len (from 16 on) in one pass over the
// quarters of each group of 2 len: by decimation in time len first, in
// frequency 2 len first. The same operations as the two passes one after the
// other.
template <bool reversing>
FERROW_AVX2 void pairPassAvx2(float* re, float* im, int m, int len, const float* wRe, const float* wIm,
                              const float* wRe2, const float* wIm2) noexcept
{
    const int h = len / 2;
    for (int g = 0; g < m; g += 2 * len) {
        float* r = re + g;
        float* i = im + g;
        for (int k = 0; k < h; k += 8) {
            __m256 r0 = _mm256_loadu_ps(r + k), i0 = _mm256_loadu_ps(i + k);
            __m256 r1 = _mm256_loadu_ps(r + h + k), i1 = _mm256_loadu_ps(i + h + k);
            __m256 r2 = _mm256_loadu_ps(r + 2 * h + k), i2 = _mm256_loadu_ps(i + 2 * h + k);
            __m256 r3 = _mm256_loadu_ps(r + 3 * h + k), i3 = _mm256_loadu_ps(i + 3 * h + k);
            const __m256 ar = _mm256_loadu_ps(wRe + k), ai = _mm256_loadu_ps(wIm + k);
            const __m256 br = _mm256_loadu_ps(wRe2 + k), bi = _mm256_loadu_ps(wIm2 + k);
            const __m256 cr = _mm256_loadu_ps(wRe2 + h + k), ci = _mm256_loadu_ps(wIm2 + h + k);
            if constexpr (reversing) {
                butterfly8<true>(r0, i0, r2, i2, br, bi);
                butterfly8<true>(r1, i1, r3, i3, cr, ci);
                butterfly8<true>(r0, i0, r1, i1, ar, ai);
                butterfly8<true>(r2, i2, r3, i3, ar, ai);
            } else {
                butterfly8<false>(r0, i0, r1, i1, ar, ai);
                butterfly8<false>(r2, i2, r3, i3, ar, ai);
                butterfly8<false>(r0, i0, r2, i2, br, bi);
                butterfly8<false>(r1, i1, r3, i3, cr, ci);
            }
            _mm256_storeu_ps(r + k, r0);
            _mm256_storeu_ps(i + k, i0);
            _mm256_storeu_ps(r + h + k, r1);
            _mm256_storeu_ps(i + h + k, i1);
            _mm256_storeu_ps(r + 2 * h + k, r2);
            _mm256_storeu_ps(i + 2 * h + k, i2);
            _mm256_storeu_ps(r + 3 * h + k, r3);
            _mm256_storeu_ps(i + 3 * h + k, i3);
        }
    }
}

// One radix-2 stage of half h (1, 2 or 4) inside each group of eight: lane i
// takes its pair's lower member x[i & ~h] and upper one x[i | h], from x and x
// with the pairs' lanes exchanged. By decimation in time
// y = lower + w (x) upper, w the stage's factor with the upper lanes' minus
// sign folded in; in frequency y = w (x) (lower +- upper), w 1 in the lower
// lanes. The stage of half 1 has no factor but the sign.
constexpr float kRoot = 0.70710677f; // cos(pi / 4) as a float

// The lanes' constants of the stage of half h: e^(-2 pi i k / 2h), k = i mod h.
struct InnerTable {
    alignas(32) float sign[8], wr[8], wi[8];
};

constexpr InnerTable innerTable(int h, bool reversing) noexcept
{
    constexpr float cosines[3][4] = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, kRoot, 0, -kRoot}};
    constexpr float sines[3][4] = {{0, 0, 0, 0}, {0, -1, 0, 0}, {0, -kRoot, -1, -kRoot}};
    const int row = h == 1 ? 0 : h == 2 ? 1 : 2;
    InnerTable t{};
    for (int i = 0; i < 8; ++i) {
        const bool upperLane = (i & h) != 0;
        const int k = i & (h - 1);
        t.sign[i] = upperLane ? -1.0f : 1.0f;
        const bool unit = reversing && !upperLane;
        const float sign = reversing ? 1.0f : t.sign[i];
        t.wr[i] = unit ? 1.0f : sign * cosines[row][k];
        t.wi[i] = unit ? 0.0f : sign * sines[row][k];
    }
    return t;
}

constexpr InnerTable kInner[2][3] = {{innerTable(1, false), innerTable(2, false), innerTable(4, false)},
                                     {innerTable(1, true), innerTable(2, true), innerTable(4, true)}};

template <int h>
FERROW_AVX2 inline __m256 exchanged(__m256 x) noexcept
{
    if constexpr (h == 1)
        return _mm256_permute_ps(x, 0xB1);
    else if constexpr (h == 2)
        return _mm256_permute_ps(x, 0x4E);
    else
        return _mm256_permute2f128_ps(x, x, 1);
}

template <int h>
FERROW_AVX2 inline void lowerUpper(__m256 x, __m256& lower, __m256& upper) noexcept
{
    constexpr int upperLanes = h == 1 ? 0xAA : h == 2 ? 0xCC : 0xF0;
    const __m256 e = exchanged<h>(x);
    lower = _mm256_blend_ps(x, e, upperLanes);
    upper = _mm256_blend_ps(e, x, upperLanes);
}

template <bool reversing, int h>
FERROW_AVX2 inline void innerStageApply(const InnerTable& t, __m256& re, __m256& im) noexcept
{
    __m256 lr, ur, li, ui;
    lowerUpper<h>(re, lr, ur);
    lowerUpper<h>(im, li, ui);
    const __m256 sign = _mm256_load_ps(t.sign);
    if constexpr (h == 1) {
        re = _mm256_fmadd_ps(sign, ur, lr);
        im = _mm256_fmadd_ps(sign, ui, li);
        return;
    }
    const __m256 wr = _mm256_load_ps(t.wr), wi = _mm256_load_ps(t.wi);
    if constexpr (reversing) {
        const __m256 dr = _mm256_fmadd_ps(sign, ur, lr), di = _mm256_fmadd_ps(sign, ui, li);
        re = _mm256_fmsub_ps(wr, dr, _mm256_mul_ps(wi, di));
        im = _mm256_fmadd_ps(wr, di, _mm256_mul_ps(wi, dr));
    } else {
        re = _mm256_add_ps(lr, _mm256_fmsub_ps(wr, ur, _mm256_mul_ps(wi, ui)));
        im = _mm256_add_ps(li, _mm256_fmadd_ps(wr, ui, _mm256_mul_ps(wi, ur)));
    }
}

// The 2-, 4- and 8-point stages of every group of eight in registers: lengths
// 2, 4, 8 by decimation in time, or 8, 4, 2 in frequency.
template <bool reversing>
FERROW_AVX2 void innerPassAvx2(float* re, float* im, int m) noexcept
{
    const InnerTable* t = kInner[reversing ? 1 : 0];
    for (int g = 0; g < m; g += 8) {
        __m256 r = _mm256_loadu_ps(re + g), i = _mm256_loadu_ps(im + g);
        if constexpr (reversing) {
            innerStageApply<true, 4>(t[2], r, i);
            innerStageApply<true, 2>(t[1], r, i);
            innerStageApply<true, 1>(t[0], r, i);
        } else {
            innerStageApply<false, 1>(t[0], r, i);
            innerStageApply<false, 2>(t[1], r, i);
            innerStageApply<false, 4>(t[2], r, i);
        }
        _mm256_storeu_ps(re + g, r);
        _mm256_storeu_ps(im + g, i);
    }
}

template <bool reversing>
void passesAvx2(float* re, float* im, int m, const float* twRe, const float* twIm, int first, int last) noexcept
{
    runPasses<reversing>(
        m, twRe, twIm, first, last,
        [=] {
            if (m >= 8)
                innerPassAvx2<reversing>(re, im, m);
            else if constexpr (reversing)
                lastPassPortable(re, im, m, twRe, twIm);
            else
                firstPassPortable(re, im, m, twRe, twIm);
        },
        [=](int len, bool pair, const float* wr, const float* wi, const float* wr2, const float* wi2) {
            if (pair)
                pairPassAvx2<reversing>(re, im, m, len, wr, wi, wr2, wi2);
            else
                passAvx2<reversing>(re, im, m, len, wr, wi);
        });
}

void fftPassesAvx2(float* re, float* im, int m, const float* twRe, const float* twIm, int first, int last) noexcept
{
    passesAvx2<false>(re, im, m, twRe, twIm, first, last);
}

void fftPassesReversingAvx2(float* re, float* im, int m, const float* twRe, const float* twIm, int first,
                            int last) noexcept
{
    passesAvx2<true>(re, im, m, twRe, twIm, first, last);
}

void fftStagesAvx2(float* re, float* im, int m, const float* twRe, const float* twIm) noexcept
{
    fftPassesAvx2(re, im, m, twRe, twIm, 0, fftPassCount(m));
}

FERROW_AVX2 inline __m256 reversed(__m256 v) noexcept
{
    return _mm256_permutevar8x32_ps(v, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
}

// In bit-reversed order the mirrors of places r .. r + 7 of an octave
// [2^j, 2^(j+1)) with j >= 3 are the eight places 3 * 2^j - 8 - r .. 3 * 2^j - 1 - r,
// last first: one group of eight.
FERROW_AVX2 void joinHalvesAvx2(const float* re, const float* im, float* spectrum, int m, const float* wRe,
                                const float* wIm) noexcept
{
    if (m < 16) {
        joinHalvesPortable(re, im, spectrum, m, wRe, wIm);
        return;
    }
    joinEnds(re, im, spectrum, 8);
    for (int r = 1; r < 8; ++r)
        joinBin(re, im, spectrum, r, mirroredPlace(r), wRe[r], wIm[r], 8);
    const __m256 half = _mm256_set1_ps(0.5f);
    for (int octave = 8; octave < m; octave *= 2)
        for (int r = octave; r < 2 * octave; r += 8) {
            const int mirror = 3 * octave - 8 - r;
            const __m256 ar = _mm256_loadu_ps(re + r), ai = _mm256_loadu_ps(im + r);
            const __m256 br = reversed(_mm256_loadu_ps(re + mirror));
            const __m256 bi = reversed(_mm256_loadu_ps(im + mirror)); // conj flips its sign below
            const __m256 evenRe = _mm256_mul_ps(half, _mm256_add_ps(ar, br));
            const __m256 evenIm = _mm256_mul_ps(half, _mm256_sub_ps(ai, bi));
            const __m256 oddRe = _mm256_mul_ps(half, _mm256_add_ps(ai, bi));
            const __m256 oddIm = _mm256_mul_ps(half, _mm256_sub_ps(br, ar));
            const __m256 wr = _mm256_loadu_ps(wRe + r), wi = _mm256_loadu_ps(wIm + r);
            float* out = spectrum + 2 * r;
            _mm256_storeu_ps(out, _mm256_add_ps(evenRe, _mm256_fmsub_ps(wr, oddRe, _mm256_mul_ps(wi, oddIm))));
            _mm256_storeu_ps(out + 8, _mm256_add_ps(evenIm, _mm256_fmadd_ps(wr, oddIm, _mm256_mul_ps(wi, oddRe))));
        }
}

FERROW_AVX2 void splitHalvesAvx2(const float* spectrum, float* zRe, float* zIm, int m, const float* wRe,
                                 const float* wIm) noexcept
{
    if (m < 16) {
        splitHalvesPortable(spectrum, zRe, zIm, m, wRe, wIm);
        return;
    }
    splitEnds(spectrum, zRe, zIm, 8);
    for (int r = 1; r < 8; ++r)
        splitBin(spectrum, zRe, zIm, r, mirroredPlace(r), wRe[r], wIm[r], 8);
    for (int octave = 8; octave < m; octave *= 2)
        for (int r = octave; r < 2 * octave; r += 8) {
            const float* mirror = spectrum + 2 * (3 * octave - 8 - r);
            const __m256 xr = _mm256_loadu_ps(spectrum + 2 * r), xi = _mm256_loadu_ps(spectrum + 2 * r + 8);
            const __m256 cr = reversed(_mm256_loadu_ps(mirror)), ci = reversed(_mm256_loadu_ps(mirror + 8));
            // conj(X[m - k]) has imaginary part -ci.
            const __m256 evenRe = _mm256_add_ps(xr, cr), evenIm = _mm256_sub_ps(xi, ci);
            const __m256 dr = _mm256_sub_ps(xr, cr), di = _mm256_add_ps(xi, ci);
            const __m256 wr = _mm256_loadu_ps(wRe + r), wi = _mm256_loadu_ps(wIm + r);
            const __m256 oddRe = _mm256_fmadd_ps(wr, dr, _mm256_mul_ps(wi, di));
            const __m256 oddIm = _mm256_fmsub_ps(wr, di, _mm256_mul_ps(wi, dr));
            _mm256_storeu_ps(zRe + r, _mm256_sub_ps(evenRe, oddIm));
            _mm256_storeu_ps(zIm + r, _mm256_add_ps(evenIm, oddRe));
        }
}

#undef FERROW_AVX2

constexpr Set portableSet{firPortable,       firFadePortable,         accumulatePortable,
                          fftStagesPortable, fftPassesPortable,       fftPassesReversingPortable,
                          joinHalvesPortable, splitHalvesPortable};
constexpr Set avx2Set{firAvx2,       firFadeAvx2,           accumulateAvx2, fftStagesAvx2,
                      fftPassesAvx2, fftPassesReversingAvx2, joinHalvesAvx2, splitHalvesAvx2};

} // namespace

int fftPassCount(int m) noexcept
{
    if (m < 2)
        return 0;
    int log = 0;
    while ((1 << log) < m)
        ++log;
    return 1 + (std::max(log - 3, 0) + 1) / 2;
}

void joinHalvesPacked(const float* re, const float* im, float* spectrum, int m, const float* wRe,
                      const float* wIm) noexcept
{
    joinEnds(re, im, spectrum, 1);
    for (int k = 1; k < m; ++k)
        joinBin(re, im, spectrum, k, m - k, wRe[k], wIm[k], 1);
}

void splitHalvesPacked(const float* spectrum, float* zRe, float* zIm, int m, const float* wRe,
                       const float* wIm) noexcept
{
    splitEnds(spectrum, zRe, zIm, 1);
    for (int k = 1; k < m; ++k)
        splitBin(spectrum, zRe, zIm, k, m - k, wRe[k], wIm[k], 1);
}

const Set& portable() noexcept
{
    return portableSet;
}

const Set& best() noexcept
{
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") ? avx2Set : portableSet;
}

} // namespace tq::kernels
