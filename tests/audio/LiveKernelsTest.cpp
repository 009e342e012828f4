/*
 * Feeds the same pseudo-random data to two kernel sets, the one best() picks and the portable one,
 * and requires matching outputs, so an error that both sets share goes unseen except where one
 * transform is checked against another. The convolution kernels are compared call by call. The
 * transform test is a chain: its forward FFT output goes on to the joining step and that result to
 * the splitting step, each time from one set's buffers to both sets.
 */
#include "audio/LiveKernels.h"

#include "tests/audio/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

// The vector forms against the portable ones on the same data: the convolver's
// own tests run whichever set this processor picks, so the other one is held
// to it here.

namespace {

// The same n and seed must give the same samples on every call: the transform test calls this
// again to get back input that an in-place FFT has overwritten.
std::vector<float> noise(std::size_t n, unsigned seed)
{
    return fixture::noise(n, seed, 1.0f);
}

// The tolerance is relative to the peak of a, but the scale never drops below 1. With 1e-5, a peak
// of 40 allows an error of 4e-4, while a peak of 0.2 still allows 1e-5. A failed ASSERT leaves
// only this helper, so the calling test goes on.
void expectClose(const std::vector<float>& a, const std::vector<float>& b, float tolerance, const char* what)
{
    ASSERT_EQ(a.size(), b.size());
    float scale = 1.0f;
    for (float x : a)
        scale = std::max(scale, std::abs(x));
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], tolerance * scale) << what << " at " << i;
}

// i's bits in reverse order, for i < n (a power of two).
std::size_t reversedBits(int i, int n)
{
    int r = 0;
    // For n = 8 and i = 3 (binary 011), bit 1 sets 4 and bit 2 sets 2, giving 6 (binary 110).
    for (int bit = 1, top = n / 2; bit < n; bit <<= 1, top >>= 1)
        if (i & bit)
            r |= top;
    return static_cast<std::size_t>(r);
}

const tq::kernels::Set& fast = tq::kernels::best();
const tq::kernels::Set& plain = tq::kernels::portable();

TEST(LiveKernels, HeadFirAgrees)
{
    // Counts 7 and 13 are not multiples of 4 or 8, so leftover samples after whole vectors are
    // compared too.
    for (int taps : {4, 8, 512})
        for (int count : {1, 7, 8, 13, 64}) {
            const auto head = noise(static_cast<std::size_t>(taps), 1);
            const auto history = noise(static_cast<std::size_t>(taps + count), 2);
            const auto oldTail = noise(static_cast<std::size_t>(count), 3);
            const auto newHead = noise(static_cast<std::size_t>(taps), 4);
            const auto newTail = noise(static_cast<std::size_t>(count), 5);
            std::vector<float> a(static_cast<std::size_t>(count)), b(a.size());
            fast.fir(head.data(), history.data(), oldTail.data(), a.data(), count, taps);
            plain.fir(head.data(), history.data(), oldTail.data(), b.data(), count, taps);
            expectClose(a, b, 1e-5f, "fir");

            // The last start position equals the 511.0f passed as the final argument, so the end
            // of the fade is covered as well.
            for (int position : {0, 100, 511}) {
                fast.firFade(head.data(), newHead.data(), history.data(), oldTail.data(), newTail.data(), a.data(),
                             count, taps, position, 511.0f);
                plain.firFade(head.data(), newHead.data(), history.data(), oldTail.data(), newTail.data(),
                              b.data(), count, taps, position, 511.0f);
                expectClose(a, b, 1e-5f, "firFade");
            }
        }
}

TEST(LiveKernels, SpectrumSumsAgree)
{
    for (int n : {4, 8, 16, 1024})
        for (int count : {0, 1, 2, 3, 7}) {
            const int partitions = 7;
            const auto delay = noise(static_cast<std::size_t>(n * partitions), 6);
            // At count 0 this still allocates one spectrum, so data() points at real storage
            // although nothing is to be summed.
            const auto spectra = noise(static_cast<std::size_t>(n * std::max(count, 1)), 7);
            // With count 7 every slot is used, so a start at slot 3 has to wrap round the end of
            // the delay.
            for (int newest : {0, 3, 6}) {
                // The sums add to what the accumulator holds, bins 0 and N/2 included.
                auto a = noise(static_cast<std::size_t>(n), 10), b = a;
                fast.accumulateSpectra(a.data(), delay.data(), spectra.data(), count, newest, partitions, n);
                plain.accumulateSpectra(b.data(), delay.data(), spectra.data(), count, newest, partitions, n);
                expectClose(a, b, 1e-5f, "accumulateSpectra");
            }
        }
}

TEST(LiveKernels, TransformStepsAgree)
{
    // These sizes have 1, 2, 3, 4, 5 and 9 radix-2 stages, both odd and even numbers.
    for (int m : {2, 4, 8, 16, 32, 512}) {
        std::vector<float> twRe, twIm, wRe, wIm;
        // The stages' tables lie end to end, len / 2 entries each, so stage len starts at len / 2
        // - 2: for m = 8, len 4 fills entries 0 and 1, len 8 entries 2 to 5. Length 2 is left out
        // because its only factor is 1.
        for (int len = 4; len <= m; len <<= 1)
            for (int k = 0; k < len / 2; ++k) {
                twRe.push_back(static_cast<float>(std::cos(-2.0 * std::numbers::pi * k / len)));
                twIm.push_back(static_cast<float>(std::sin(-2.0 * std::numbers::pi * k / len)));
            }
        // These angles are those of a transform of 2m points, which the steps between m complex
        // values and 2m packed floats need.
        for (int k = 0; k < m; ++k) {
            wRe.push_back(static_cast<float>(std::cos(-std::numbers::pi * k / m)));
            wIm.push_back(static_cast<float>(std::sin(-std::numbers::pi * k / m)));
        }
        twRe.push_back(0.0f); // never empty
        twIm.push_back(0.0f);

        auto re1 = noise(static_cast<std::size_t>(m), 8), im1 = noise(static_cast<std::size_t>(m), 9);
        auto re2 = re1, im2 = im1;
        fast.fftStages(re1.data(), im1.data(), m, twRe.data(), twIm.data());
        plain.fftStages(re2.data(), im2.data(), m, twRe.data(), twIm.data());
        expectClose(re1, re2, 1e-5f, "fftStages re");
        expectClose(im1, im2, 1e-5f, "fftStages im");
        // The same stages one pass at a time.
        auto re3 = noise(static_cast<std::size_t>(m), 8), im3 = noise(static_cast<std::size_t>(m), 9);
        // Alternating the sets from pass to pass also requires both to leave the data in the same
        // layout between passes.
        for (int p = 0; p < tq::kernels::fftPassCount(m); ++p)
            (p % 2 ? plain : fast).fftPasses(re3.data(), im3.data(), m, twRe.data(), twIm.data(), p, p + 1);
        expectClose(re3, re2, 1e-5f, "fftPasses re");
        expectClose(im3, im2, 1e-5f, "fftPasses im");

        // Decimation in frequency on the input in natural order gives the same
        // transform, with its output in bit-reversed order.
        auto re4 = noise(static_cast<std::size_t>(m), 8), im4 = noise(static_cast<std::size_t>(m), 9);
        auto re5 = re4, im5 = im4;
        fast.fftPassesReversing(re4.data(), im4.data(), m, twRe.data(), twIm.data(), 0, tq::kernels::fftPassCount(m));
        plain.fftPassesReversing(re5.data(), im5.data(), m, twRe.data(), twIm.data(), 0, tq::kernels::fftPassCount(m));
        expectClose(re4, re5, 1e-5f, "fftPassesReversing re");
        expectClose(im4, im5, 1e-5f, "fftPassesReversing im");
        const auto re0 = noise(static_cast<std::size_t>(m), 8), im0 = noise(static_cast<std::size_t>(m), 9);
        std::vector<float> re6(re0.size()), im6(im0.size());
        for (int i = 0; i < m; ++i) {
            // fftStages expects bit-reversed input and gives natural order, so the input is
            // permuted first.
            re6[reversedBits(i, m)] = re0[static_cast<std::size_t>(i)];
            im6[reversedBits(i, m)] = im0[static_cast<std::size_t>(i)];
        }
        plain.fftStages(re6.data(), im6.data(), m, twRe.data(), twIm.data());
        for (int i = 0; i < m; ++i) {
            // Bin i of the reversing transform sits at the reversed index: for m = 8, bin 1 is at
            // 4. This tolerance is absolute, not scaled by the peak.
            ASSERT_NEAR(re4[reversedBits(i, m)], re6[static_cast<std::size_t>(i)], 1e-4f) << m << " " << i;
            ASSERT_NEAR(im4[reversedBits(i, m)], im6[static_cast<std::size_t>(i)], 1e-4f) << m << " " << i;
        }

        std::vector<float> s1(static_cast<std::size_t>(2 * m)), s2(s1.size());
        // Both sets read re1 and im1, so a difference here comes from the join and not from the
        // FFT before it.
        fast.joinHalves(re1.data(), im1.data(), s1.data(), m, wRe.data(), wIm.data());
        plain.joinHalves(re1.data(), im1.data(), s2.data(), m, wRe.data(), wIm.data());
        expectClose(s1, s2, 1e-5f, "joinHalves");

        std::vector<float> z1(static_cast<std::size_t>(m)), z2(z1.size()), y1(z1.size()), y2(z1.size());
        fast.splitHalves(s1.data(), z1.data(), y1.data(), m, wRe.data(), wIm.data());
        plain.splitHalves(s1.data(), z2.data(), y2.data(), m, wRe.data(), wIm.data());
        expectClose(z1, z2, 1e-5f, "splitHalves re");
        expectClose(y1, y2, 1e-5f, "splitHalves im");
    }
}

} // namespace
