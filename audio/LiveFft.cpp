#include "audio/LiveFft.h"

#include <cmath>
#include <numbers>

namespace tq {
namespace {

bool isPowerOfTwo(int n) noexcept
{
    return n > 0 && (n & (n - 1)) == 0;
}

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
        if (i < j)
            swap(i, j);
    }
}

// The twiddle factors of one stage as complexFft makes them: a double
// recurrence from (1, 0), each value cast to float when it is used.
template <typename Sink>
void stageTwiddles(int len, bool inverse, Sink&& sink)
{
    const double angle = (inverse ? 2.0 : -2.0) * std::numbers::pi / len;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    double wr = 1.0;
    double wi = 0.0;
    for (int k = 0; k < len / 2; ++k) {
        sink(k, static_cast<float>(wr), static_cast<float>(wi));
        const double nr = wr * c - wi * s;
        wi = wr * s + wi * c;
        wr = nr;
    }
}

// One radix-2 stage over interleaved complex floats; tw holds len/2 factors.
inline void stage(float* x, int n, int len, const float* tw) noexcept
{
    const int half = len / 2;
    for (int g = 0; g < n; g += len) {
        float* lo = x + 2 * g;
        float* hi = x + 2 * (g + half);
        for (int k = 0; k < half; ++k) {
            const float wr = tw[2 * k];
            const float wi = tw[2 * k + 1];
            const float xr = hi[2 * k];
            const float xi = hi[2 * k + 1];
            const float tr = wr * xr - wi * xi;
            const float ti = wr * xi + wi * xr;
            const float ar = lo[2 * k];
            const float ai = lo[2 * k + 1];
            hi[2 * k] = ar - tr;
            hi[2 * k + 1] = ai - ti;
            lo[2 * k] = ar + tr;
            lo[2 * k + 1] = ai + ti;
        }
    }
}

} // namespace

void complexFft(std::complex<float>* data, int n, bool inverse) noexcept
{
    if (n < 2)
        return;
    bitReverse(n, [data](int i, int j) { std::swap(data[i], data[j]); });
    float* x = reinterpret_cast<float*>(data);
    for (int len = 2; len <= n; len <<= 1) {
        const int half = len / 2;
        const double angle = (inverse ? 2.0 : -2.0) * std::numbers::pi / len;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        for (int g = 0; g < n; g += len) {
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
                const double nr = wr * c - wi * s;
                wi = wr * s + wi * c;
                wr = nr;
            }
        }
    }
}

bool Fft::prepare(int n)
{
    n_ = 0;
    if (n < 4 || !isPowerOfTwo(n))
        return false;
    work_.assign(static_cast<std::size_t>(n), {});
    // Forward factors first (n - 1 of them over all stages), then the inverse ones.
    twiddles_.assign(static_cast<std::size_t>(2 * (n - 1)), {});
    for (int dir = 0; dir < 2; ++dir) {
        std::size_t offset = static_cast<std::size_t>(dir * (n - 1));
        for (int len = 2; len <= n; len <<= 1) {
            stageTwiddles(len, dir == 1, [&](int k, float re, float im) {
                twiddles_[offset + static_cast<std::size_t>(k)] = {re, im};
            });
            offset += static_cast<std::size_t>(len / 2);
        }
    }
    swaps_.clear();
    bitReverse(n, [this](int i, int j) { swaps_.emplace_back(i, j); });
    n_ = n;
    return true;
}

void Fft::transform(std::complex<float>* data, bool inverse) noexcept
{
    if (n_ < 2)
        return;
    for (const auto& [i, j] : swaps_)
        std::swap(data[i], data[j]);
    float* x = reinterpret_cast<float*>(data);
    const float* tw = reinterpret_cast<const float*>(twiddles_.data()) + (inverse ? 2 * (n_ - 1) : 0);
    for (int len = 2; len <= n_; len <<= 1) {
        stage(x, n_, len, tw);
        tw += len; // len/2 complex factors
    }
}

void Fft::forward(const float* in, float* packed) noexcept
{
    const int n = n_;
    if (n == 0)
        return;
    for (int i = 0; i < n; ++i)
        work_[static_cast<std::size_t>(i)] = {in[i], 0.0f};
    transform(work_.data(), false);
    packed[0] = work_[0].real();
    packed[1] = work_[static_cast<std::size_t>(n / 2)].real();
    for (int k = 1; k < n / 2; ++k) {
        packed[2 * k] = work_[static_cast<std::size_t>(k)].real();
        packed[2 * k + 1] = work_[static_cast<std::size_t>(k)].imag();
    }
}

void inverseFft(Fft& fft, const float* packed, float* out) noexcept
{
    const int n = fft.size();
    if (n == 0)
        return;
    std::complex<float>* w = fft.work();
    w[0] = {packed[0], 0.0f};
    w[n / 2] = {packed[1], 0.0f};
    for (int k = 1; k < n / 2; ++k) {
        w[k] = {packed[2 * k], packed[2 * k + 1]};
        w[n - k] = {packed[2 * k], -packed[2 * k + 1]};
    }
    fft.transform(w, true);
    const float scale = 1.0f / static_cast<float>(n);
    for (int i = 0; i < n; ++i)
        out[i] = scale * w[i].real();
}

} // namespace tq
