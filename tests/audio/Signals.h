#pragma once

// Signals shared by the audio and mix tests and the benchmarks: a unit impulse,
// seeded white noise and a decaying random impulse response like a cabinet's.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace fixture {

// A unit impulse at `at` in n samples of silence.
inline std::vector<float> impulse(std::size_t n, std::size_t at = 0)
{
    std::vector<float> x(n, 0.0f);
    x[at] = 1.0f;
    return x;
}

// n samples, uniform in [-level, level].
inline std::vector<float> noise(std::size_t n, unsigned seed, float level = 0.5f)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-level, level);
    std::vector<float> v(n);
    for (auto& x : v)
        x = d(rng);
    return v;
}

// A decaying random IR of the given length, like a cabinet's, that starts at 1.
inline std::vector<float> cabinetIr(int length, unsigned seed)
{
    auto ir = noise(static_cast<std::size_t>(std::max(length, 0)), seed, 1.0f);
    for (int i = 0; i < length; ++i)
        ir[static_cast<std::size_t>(i)] *= static_cast<float>(std::exp(-3.0 * i / std::max(length, 1)));
    if (length > 0)
        ir[0] = 1.0f;
    return ir;
}

} // namespace fixture
