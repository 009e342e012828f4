/*
 * Turns real blocks into half spectra and back by running a half-length complex transform over
 * split real and imaginary arrays. prepare builds the tables and picks the kernel set once. After
 * that, forward and inverse only read those tables and overwrite the work buffers, so one object
 * can carry a single transform at a time. The grouped layout runs as load, passes, store, either
 * whole or one step per call. The packed layout instead reorders through reversed_ and joins or
 * splits bins in natural order.
 */
#include "audio/LiveFft.h"

#include "audio/LiveKernels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tq {
namespace {

// n & (n - 1) clears the lowest set bit, so only a single-bit value leaves 0; n > 0 keeps out 0,
// which would pass too.
bool isPowerOfTwo(int n) noexcept
{
    return n > 0 && (n & (n - 1)) == 0;
}

// j runs through the bit-reversed counterpart of i by adding one at the top bit and carrying
// downwards. For n = 8, j goes 4, 2, 6, 1, 5, 3, 7, so only (1, 4) and (3, 6) are swapped.
template <typename Swap>
void bitReverse(int n, Swap&& swap) noexcept
{
    int j = 0;
    for (int i = 1; i < n; ++i) {
        int bit = n >> 1;
        while (j & bit) {
            j ^= bit;
            bit >>= 1;
        }
        j |= bit;
        // Each pair comes up twice, once from either side; swapping both times would undo the
        // exchange.
        if (i < j)
            swap(i, j);
    }
}

} // namespace

void complexFft(std::complex<float>* data, int n, bool inverse) noexcept
{
    if (n < 2)
        return;
    bitReverse(n, [data](int i, int j) { std::swap(data[i], data[j]); });
    // The standard lets an array of std::complex<float> be read as alternating real and imaginary
    // floats.
    float* x = reinterpret_cast<float*>(data);
    for (int len = 2; len <= n; len <<= 1) {
        const int half = len / 2;
        const double angle = (inverse ? 2.0 : -2.0) * std::numbers::pi / len;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        for (int g = 0; g < n; g += len) {
            // Restarting at 1 in each group keeps the rounding error of the recurrence within half
            // steps.
            double wr = 1.0;
            double wi = 0.0;
            float* lo = x + 2 * g;
            float* hi = x + 2 * (g + half);
            for (int k = 0; k < half; ++k) {
                const float fr = static_cast<float>(wr);
                const float fi = static_cast<float>(wi);
                const float xr = hi[2 * k];
                const float xi = hi[2 * k + 1];
                const float tr = fr * xr - fi * xi;
                const float ti = fr * xi + fi * xr;
                const float ar = lo[2 * k];
                const float ai = lo[2 * k + 1];
                hi[2 * k] = ar - tr;
                hi[2 * k + 1] = ai - ti;
                lo[2 * k] = ar + tr;
                lo[2 * k + 1] = ai + ti;
                // The new real part waits in nr because the line for wi still needs the old wr.
                const double nr = wr * c - wi * s;
                wi = wr * s + wi * c;
                wr = nr;
            }
        }
    }
}

bool Fft::prepare(int n)
{
    // Size 0 comes first, so a rejected n leaves the transforms doing nothing instead of running
    // on tables of an earlier size.
    n_ = 0;
    half_ = 0;
    passes_ = 0;
    if (n < 4 || !isPowerOfTwo(n))
        return false;
    const int m = n / 2;
    re_.assign(static_cast<std::size_t>(m), 0.0f);
    im_.assign(static_cast<std::size_t>(m), 0.0f);
    reversed_.resize(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i)
        reversed_[static_cast<std::size_t>(i)] = i;
    bitReverse(m, [this](int i, int j) { std::swap(reversed_[static_cast<std::size_t>(i)], reversed_[static_cast<std::size_t>(j)]); });
    stageRe_.clear();
    stageIm_.clear();
    // Length len adds len / 2 factors, so its run starts at len / 2 - 2: length 16 follows 2 + 4
    // entries and starts at 6. The kernels find their factors by this offset, so the order must
    // stay.
    for (int len = 4; len <= m; len <<= 1)
        for (int k = 0; k < len / 2; ++k) {
            const double angle = -2.0 * std::numbers::pi * k / len;
            stageRe_.push_back(static_cast<float>(std::cos(angle)));
            stageIm_.push_back(static_cast<float>(std::sin(angle)));
        }
    postRe_.resize(static_cast<std::size_t>(m));
    postIm_.resize(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k) {
        const double angle = -2.0 * std::numbers::pi * k / n;
        postRe_[static_cast<std::size_t>(k)] = static_cast<float>(std::cos(angle));
        postIm_[static_cast<std::size_t>(k)] = static_cast<float>(std::sin(angle));
    }
    placeRe_.resize(static_cast<std::size_t>(m));
    placeIm_.resize(static_cast<std::size_t>(m));
    // The grouped forward passes leave bin reversed_[r] at place r. With the factors in that same
    // order, the kernels can load them from consecutive places.
    for (int r = 0; r < m; ++r) {
        const auto k = static_cast<std::size_t>(reversed_[static_cast<std::size_t>(r)]);
        placeRe_[static_cast<std::size_t>(r)] = postRe_[k];
        placeIm_[static_cast<std::size_t>(r)] = postIm_[k];
    }
    zRe_.assign(static_cast<std::size_t>(m), 0.0f);
    zIm_.assign(static_cast<std::size_t>(m), 0.0f);
    kernels_ = &kernels::best();
    n_ = n;
    half_ = m;
    passes_ = kernels::fftPassCount(m);
    return true;
}

// The N reals as N/2 complex values z[m] = x[2m] + i x[2m+1]; their transform Z
// splits into the spectra of the even and odd samples, which one more radix-2
// step with the factors e^(-2 pi i k / N) joins into bins 0 .. N/2.
void Fft::forward(const float* in, float* spectrum, SpectrumLayout layout) noexcept
{
    const int m = half_;
    if (m == 0)
        return;
    if (layout == SpectrumLayout::grouped) {
        loadForward(in);
        kernels_->fftPassesReversing(re_.data(), im_.data(), m, stageRe_.data(), stageIm_.data(), 0, passes_);
        storeForward(spectrum);
        return;
    }
    // fftStages decimates in time and so needs bit-reversed input; its natural-order output lets
    // the packed join find the mirror of bin k at m - k.
    for (int i = 0; i < m; ++i) {
        const auto r = static_cast<std::size_t>(reversed_[static_cast<std::size_t>(i)]);
        re_[r] = in[2 * i];
        im_[r] = in[2 * i + 1];
    }
    kernels_->fftStages(re_.data(), im_.data(), m, stageRe_.data(), stageIm_.data());
    kernels::joinHalvesPacked(re_.data(), im_.data(), spectrum, m, postRe_.data(), postIm_.data());
}

// The forward steps backwards. The inverse complex transform is the forward
// one with real and imaginary parts exchanged on the way in and out.
void Fft::inverse(const float* spectrum, float* out, SpectrumLayout layout) noexcept
{
    const int m = half_;
    if (m == 0)
        return;
    if (layout == SpectrumLayout::grouped) {
        loadInverse(spectrum);
    } else {
        kernels::splitHalvesPacked(spectrum, zRe_.data(), zIm_.data(), m, postRe_.data(), postIm_.data());
        for (int k = 0; k < m; ++k) {
            const auto r = static_cast<std::size_t>(reversed_[static_cast<std::size_t>(k)]);
            im_[r] = zRe_[static_cast<std::size_t>(k)]; // real part, exchanged
            re_[r] = zIm_[static_cast<std::size_t>(k)];
        }
    }
    kernels_->fftStages(re_.data(), im_.data(), m, stageRe_.data(), stageIm_.data());
    storeInverse(out, 0, n_);
}

void Fft::loadForward(const float* in) noexcept
{
    for (int i = 0; i < half_; ++i) {
        re_[static_cast<std::size_t>(i)] = in[2 * i];
        im_[static_cast<std::size_t>(i)] = in[2 * i + 1];
    }
}

// Order matters: the longest lengths run first and the 8-, 4- and 2-point stages last. With N =
// 2048 there are 5 passes: 1024 with 512, 256 with 128, 64 with 32, 16 alone, then the short ones.
// An index outside the range runs nothing.
void Fft::forwardPass(int i) noexcept
{
    if (half_ > 0)
        kernels_->fftPassesReversing(re_.data(), im_.data(), half_, stageRe_.data(), stageIm_.data(), i, i + 1);
}

void Fft::storeForward(float* spectrum) noexcept
{
    if (half_ > 0)
        kernels_->joinHalves(re_.data(), im_.data(), spectrum, half_, placeRe_.data(), placeIm_.data());
}

// 2Z comes out in the bit-reversed order that the transform by decimation in
// time takes, its real and imaginary parts exchanged.
void Fft::loadInverse(const float* spectrum) noexcept
{
    // im_ is passed where the kernel writes real parts and re_ where it writes imaginary ones,
    // which makes the exchange without another copy.
    if (half_ > 0)
        kernels_->splitHalves(spectrum, im_.data(), re_.data(), half_, placeRe_.data(), placeIm_.data());
}

// Here the short stages are pass 0 and the lengths grow from there, the reverse of forwardPass.
void Fft::inversePass(int i) noexcept
{
    if (half_ > 0)
        kernels_->fftPasses(re_.data(), im_.data(), half_, stageRe_.data(), stageIm_.data(), i, i + 1);
}

// Even samples come from im_ and odd ones from re_, undoing the exchange made on loading. With N =
// 8, first = 4 and count = 2, from is 2 and to is 3, so out gets samples 4 and 5.
void Fft::storeInverse(float* out, int first, int count) noexcept
{
    // The unscaled N/2-point transform contributes a factor N/2 and the split another 2, hence
    // 1/N.
    const float scale = 1.0f / static_cast<float>(n_);
    // Clamping keeps the reads inside the work buffer; at size 0 both bounds are 0 and nothing is
    // written.
    const int from = std::clamp(first, 0, n_) / 2;
    const int to = std::clamp(first + count, 0, n_) / 2;
    for (int i = from; i < to; ++i) {
        out[2 * (i - from)] = scale * im_[static_cast<std::size_t>(i)];
        out[2 * (i - from) + 1] = scale * re_[static_cast<std::size_t>(i)];
    }
}

} // namespace tq
