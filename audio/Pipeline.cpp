#include "audio/Pipeline.h"

#include "kit/blend/Fft.h"
#include "kit/blend/Blend.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

namespace tq {

namespace {

using Complex = std::complex<double>;

// The onset's analysis band and walk.
constexpr double kBandLowHz = 300.0;
constexpr double kBandHighHz = 10000.0;
constexpr std::int32_t kBandSlope = 24;
constexpr double kLongestDipSeconds = 0.001;
constexpr double kWarmUpSeconds = 0.05;
constexpr std::size_t kFewestNoiseSamples = 64;
constexpr double kNoiseFactor = 5.0; // times the noise's RMS
constexpr std::size_t kShortestNoiseBlock = 16;
constexpr std::size_t kFewestNoiseBlocks = 4;
constexpr std::size_t kQuietBlockShare = 5; // the floor is the block a fifth of the way up from the quietest

// Runs the jobs 0 .. count - 1 on up to `threads` threads, the calling thread
// among them. Jobs are handed out in index order, so a job may wait for a
// result of an earlier one. The first failure is rethrown once every thread
// has finished.
void runJobs(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& job)
{
    std::atomic<std::size_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    auto work = [&] {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= count)
                return;
            try {
                job(i);
            } catch (...) {
                const std::lock_guard lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    const std::size_t wanted = std::min<std::size_t>(std::max(threads, 1u), count);
    for (std::size_t t = 1; t < wanted; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // the threads there are do the rest
        }
    }
    work();
    for (auto& t : helpers)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

std::size_t responseLength(double rate, double irSeconds)
{
    const double n = std::round(rate * irSeconds);
    if (!(n > 0.0))
        return 0;
    if (n >= 9007199254740992.0)
        throw std::bad_alloc();
    return static_cast<std::size_t>(n);
}

// The inverse filter's transform at one size, made once for every channel.
struct SharedSpectrum
{
    std::size_t size = 0;
    std::promise<std::vector<Complex>> promise;
    std::shared_future<std::vector<Complex>> future;
};

struct ChannelWork
{
    GateMeasures measures;
    std::vector<double> kept; // the deconvolution from the zero lag, as far as any cut can reach
    std::size_t onset = 0;
    std::size_t latency = 0;
};

} // namespace

namespace {

// The peak magnitude of x from `from` on, and where it first is.
Onset peakOf(std::span<const double> x, std::size_t from)
{
    Onset o;
    o.peakIndex = from;
    for (std::size_t i = from; i < x.size(); ++i) {
        const double a = std::abs(x[i]);
        if (a > o.peak) {
            o.peak = a;
            o.peakIndex = i;
        }
    }
    return o;
}

// Back from `top` while the level stays at or above the threshold, across
// dips of at most `longestDip` samples; the first sample of the stretch.
template <class Magnitude>
std::size_t walkBack(const Magnitude& magnitude, std::size_t top, std::size_t from, double threshold,
                     std::size_t longestDip)
{
    std::size_t first = top, dip = 0;
    for (std::size_t j = top; j > from;) {
        --j;
        if (magnitude(j) >= threshold) {
            first = j;
            dip = 0;
        } else if (++dip > longestDip) {
            break;
        }
    }
    return first;
}

// The copy the walk runs on, from `begin`: without the band edges of a sweep,
// its lowest octaves, where a strong bass response leaves long pre-ringing
// before the arrival, and its top, where a bright one rings for a few samples.
std::vector<float> analysisBand(std::span<const double> x, std::size_t begin, double rate)
{
    std::vector<float> band(x.size() - begin);
    for (std::size_t i = begin; i < x.size(); ++i)
        band[i - begin] = std::isfinite(x[i]) ? static_cast<float>(x[i]) : 0.0f;
    korvex::blend::applyFilter(band, rate, kBandLowHz, true, kBandSlope);
    korvex::blend::applyFilter(band, rate, kBandHighHz, false, kBandSlope);
    return band;
}

std::size_t longestDipAt(double rate, std::size_t n)
{
    const double dipSamples = std::round(rate * kLongestDipSeconds);
    return dipSamples >= static_cast<double>(n) ? n : static_cast<std::size_t>(dipSamples);
}

} // namespace

Onset detectOnset(std::span<const double> x, double thresholdDb, std::size_t preRoll,
                  std::size_t from, double rate)
{
    const std::size_t n = x.size();
    if (from >= n) {
        Onset o;
        o.onset = n > 0 ? n - 1 : 0;
        return o;
    }
    Onset o = peakOf(x, from);
    const std::size_t at = o.peakIndex;
    const double peak = o.peak;
    if (!(peak > 0.0)) {
        o.onset = from;
        return o;
    }
    const double level = std::pow(10.0, thresholdDb / 20.0);
    auto withPreRoll = [&](std::size_t first) { return first - from > preRoll ? first - preRoll : from; };

    if (!(rate > 0.0) || !std::isfinite(rate)) {
        o.onset = withPreRoll(walkBack([&](std::size_t j) { return std::abs(x[j]); }, at, from, peak * level, 0));
        return o;
    }

    // The samples before `from` settle the filters and show the noise floor.
    const double warmUpSamples = rate * kWarmUpSeconds;
    const std::size_t warmUp =
        warmUpSamples >= static_cast<double>(from) ? from : static_cast<std::size_t>(warmUpSamples);
    const std::size_t begin = from - warmUp;
    std::vector<float> band = analysisBand(x, begin, rate);

    double bandPeak = 0.0;
    std::size_t bandAt = from;
    for (std::size_t i = from; i < n; ++i) {
        const double a = std::abs(static_cast<double>(band[i - begin]));
        if (a > bandPeak) {
            bandPeak = a;
            bandAt = i;
        }
    }
    double threshold = bandPeak * level;
    if (warmUp >= kFewestNoiseSamples) {
        // The walk never reads the samples before `from`: their median
        // magnitude is taken in place. For plain noise it is 0.6745 of the RMS.
        const auto noiseEnd = band.begin() + static_cast<std::ptrdiff_t>(warmUp);
        for (auto v = band.begin(); v != noiseEnd; ++v)
            *v = std::abs(*v);
        const auto middle = band.begin() + static_cast<std::ptrdiff_t>(warmUp / 2);
        std::nth_element(band.begin(), middle, noiseEnd);
        threshold = std::max(threshold, kNoiseFactor * static_cast<double>(*middle) / 0.6745);
    }
    o.onset = withPreRoll(walkBack([&](std::size_t j) { return std::abs(static_cast<double>(band[j - begin])); },
                                   bandAt, from, threshold, longestDipAt(rate, n)));
    return o;
}

Onset firstArrival(std::span<const double> x, double thresholdDb, std::size_t preRoll, double rate)
{
    const std::size_t n = x.size();
    if (n == 0 || !(rate > 0.0) || !std::isfinite(rate))
        return detectOnset(x, thresholdDb, preRoll, 0, rate);
    Onset o = peakOf(x, 0);
    if (!(o.peak > 0.0))
        return o;
    const std::vector<float> band = analysisBand(x, 0, rate);
    const auto magnitude = [&](std::size_t j) { return std::abs(static_cast<double>(band[j])); };
    double bandPeak = 0.0;
    std::size_t bandAt = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (magnitude(i) > bandPeak) {
            bandPeak = magnitude(i);
            bandAt = i;
        }
    }

    // The noise floor: the RMS of the quietest millisecond blocks, where
    // there is no response (before its arrival, at the end of its tail).
    double threshold = bandPeak * std::pow(10.0, thresholdDb / 20.0);
    const std::size_t block = std::max<std::size_t>(kShortestNoiseBlock, longestDipAt(rate, n));
    const std::size_t blocks = n / block;
    if (blocks >= kFewestNoiseBlocks) {
        std::vector<double> power(blocks, 0.0);
        for (std::size_t b = 0; b < blocks; ++b) {
            for (std::size_t i = b * block; i < (b + 1) * block; ++i)
                power[b] += magnitude(i) * magnitude(i);
            power[b] /= static_cast<double>(block);
        }
        const auto quiet = power.begin() + static_cast<std::ptrdiff_t>(blocks / kQuietBlockShare);
        std::nth_element(power.begin(), quiet, power.end());
        threshold = std::max(threshold, kNoiseFactor * std::sqrt(*quiet));
    }

    // The stretch around the peak, then any earlier sound above the floor:
    // two samples at or above the threshold no further apart than a dip, so
    // that a lone peak of the noise never counts.
    const std::size_t longestDip = longestDipAt(rate, n);
    std::size_t first = walkBack(magnitude, bandAt, 0, threshold, longestDip);
    std::optional<std::size_t> lastAbove;
    for (std::size_t i = 0; i < first; ++i) {
        if (magnitude(i) < threshold)
            continue;
        if (lastAbove && i - *lastAbove <= longestDip) {
            first = *lastAbove;
            break;
        }
        lastAbove = i;
    }
    o.onset = first > preRoll ? first - preRoll : 0;
    return o;
}

AlignedIrs alignOnsets(std::span<const ChannelIr> channels, std::size_t length)
{
    AlignedIrs out;
    if (channels.empty())
        return out;
    std::size_t start = channels.front().onset;
    for (const auto& c : channels)
        start = std::min(start, c.onset);
    out.start = start;
    out.irs.reserve(channels.size());
    out.delays.reserve(channels.size());
    for (const auto& c : channels) {
        std::vector<double> ir(length, 0.0);
        if (start < c.ir.size()) {
            const std::size_t count = std::min(length, c.ir.size() - start);
            std::copy_n(c.ir.begin() + static_cast<std::ptrdiff_t>(start), count, ir.begin());
        }
        out.irs.push_back(std::move(ir));
        out.delays.push_back(static_cast<std::int64_t>(c.onset - start));
    }
    return out;
}

namespace detail {

tarn::CaptureResult run(const std::vector<std::vector<double>>& recordings, const Sweep& sweep,
                        double rate, double irSeconds, unsigned threads)
{
    tarn::CaptureResult result;
    const std::size_t count = recordings.size();
    if (count == 0)
        return result;

    const GateParams params{0.999, 3, 1000.0, 100.0, 6000.0};
    const std::size_t m = sweep.inverse.size();
    const std::size_t zeroLag = sweep.sweepSamples > 0 ? sweep.sweepSamples - 1 : 0;
    const std::size_t length = responseLength(rate, irSeconds);

    // Each transform size the recordings need (one when they are all as long
    // as the sweep's signal) gets the inverse filter's spectrum once.
    std::vector<SharedSpectrum> spectra;
    if (m > 0) {
        for (const auto& r : recordings) {
            const std::size_t size = detail::convolutionSize(r.size(), m);
            if (size == 0)
                continue;
            const bool known = std::any_of(spectra.begin(), spectra.end(),
                                           [&](const SharedSpectrum& s) { return s.size == size; });
            if (!known) {
                spectra.emplace_back();
                spectra.back().size = size;
            }
        }
        for (auto& s : spectra)
            s.future = s.promise.get_future().share();
    }
    auto spectrumFor = [&](std::size_t size) -> const std::vector<Complex>& {
        for (auto& s : spectra)
            if (s.size == size)
                return s.future.get();
        throw std::logic_error("no spectrum of that size"); // not reached
    };

    std::vector<ChannelWork> work(count);
    auto channelJob = [&](std::size_t c) {
        const std::vector<double>& recording = recordings[c];
        ChannelWork& w = work[c];
        std::vector<Complex> buffer;
        const std::size_t irLength = recording.size() + m - 1;
        w.measures = detail::gateAnalysis(
            recording, sweep.settings.rate, m, params, [&]() -> std::span<const double> {
                const std::size_t size = detail::convolutionSize(recording.size(), m);
                buffer = detail::spectrum(recording, size);
                detail::multiplySpectra(buffer, spectrumFor(size));
                detail::fft(buffer, 1);
                // The real parts, scaled, packed into the front of the buffer:
                // value k moves from double 2k to double k, never over one
                // still to be read.
                double* values = reinterpret_cast<double*>(buffer.data());
                const auto scale = static_cast<double>(size);
                for (std::size_t k = 0; k < irLength; ++k)
                    values[k] = values[2 * k] / scale;
                return {values, irLength};
            });
        if (!w.measures.ok)
            return;
        const std::span<const double> ir(reinterpret_cast<const double*>(buffer.data()), irLength);
        w.onset = detectOnset(ir, -40.0, 8, zeroLag, sweep.settings.rate).onset;
        w.latency = w.onset > zeroLag ? w.onset - zeroLag : 0;
        // No common start lies before the zero lag or after this onset.
        const std::size_t end = std::min(irLength, w.onset + std::min(length, irLength));
        w.kept.assign(ir.begin() + static_cast<std::ptrdiff_t>(zeroLag),
                      ir.begin() + static_cast<std::ptrdiff_t>(end));
    };

    const std::size_t spectrumJobs = spectra.size();
    // Each channel in flight holds one transform buffer (64 MiB for a 20 s
    // sweep at 96 kHz): at most the inverse filter's transform and eight
    // channels at a time, every microphone a capture has.
    const unsigned useful = threads > 0 ? threads
                                        : std::clamp(std::thread::hardware_concurrency(), 1u, 8u + 1u);
    runJobs(spectrumJobs + count, useful, [&](std::size_t job) {
        if (job < spectrumJobs) {
            SharedSpectrum& s = spectra[job];
            try {
                s.promise.set_value(detail::spectrum(sweep.inverse, s.size));
            } catch (...) {
                s.promise.set_exception(std::current_exception());
                throw;
            }
            return;
        }
        channelJob(job - spectrumJobs);
    });

    result.reports.reserve(count);
    bool allOk = true;
    for (const auto& w : work) {
        result.reports.push_back(detail::toReport(w.measures));
        allOk = allOk && w.measures.ok;
    }
    if (!allOk)
        return result;

    std::vector<ChannelIr> channels(count);
    for (std::size_t c = 0; c < count; ++c) {
        channels[c].ir = std::move(work[c].kept);
        channels[c].onset = work[c].onset - zeroLag;
        channels[c].latency = work[c].latency;
        channels[c].rate = sweep.settings.rate;
        result.latencies.push_back(work[c].latency);
    }
    AlignedIrs aligned = alignOnsets(channels, length);
    result.start = aligned.start + zeroLag;
    result.irs = std::move(aligned.irs);
    result.delays = std::move(aligned.delays);

    double peak = 0.0;
    for (const auto& ir : result.irs)
        for (double v : ir)
            if (std::isfinite(v))
                peak = std::max(peak, std::abs(v));
    result.gain = peak > 0.0 ? 0.98 / peak : 1.0;
    for (auto& ir : result.irs)
        for (double& v : ir)
            v *= result.gain;
    result.ok = true;
    return result;
}

} // namespace detail

tarn::CaptureResult run(const std::vector<std::vector<double>>& recordings, const Sweep& sweep,
                        double rate, double irSeconds)
{
    return detail::run(recordings, sweep, rate, irSeconds, 0);
}

} // namespace tq
