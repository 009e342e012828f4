// Time per audio callback of the live convolver beside two peers on the same
// IR and input: JUCE's juce::dsp::Convolution (zero latency, non-uniform with a
// 512-sample head) and zita-convolver (its smallest partition is the block, at
// least 64 samples; it runs its longer partitions on threads of its own, which
// the process CPU time includes). Each case processes three seconds of audio
// five times; the run with the least CPU time is reported. Prints a table
// (mean and worst callback, CPU per second of audio, worst callback over the
// block's duration) and the figures last. "fade" rows are callbacks during
// crossfades, one IR change after the other.

#include "audio/LiveConvolver.h"

#include "tests/audio/Signals.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>
#include <zita-convolver.h>

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kIrLengths[] = {24000, 48000, 524288};
constexpr int kBlocks[] = {32, 64, 256, 512};
constexpr double kRates[] = {48000.0, 96000.0};
constexpr double kSecondsOfAudio = 3.0;
constexpr int kRuns = 5;

using fixture::cabinetIr;
using fixture::noise;

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

class Engine {
public:
    virtual ~Engine() = default;
    virtual void process(float* io, int n) = 0;
    // Called between callbacks, outside the timing; true while a fade runs.
    virtual bool keepFading() { return false; }
};

class Ours final : public Engine {
public:
    Ours(const std::vector<float>& ir, const std::vector<float>& other, bool fade)
        : ir_(ir), other_(other), fade_(fade)
    {
        conv_.prepare(512, 524288, 512, 1);
        conv_.setIr(ir_.data(), static_cast<int>(ir_.size()));
        std::vector<float> warm(512, 0.0f);
        process(warm.data(), 512);
    }

    void process(float* io, int n) override { conv_.process(&io, &io, 1, n); }

    bool keepFading() override
    {
        if (!fade_)
            return false;
        if (conv_.state() == 0) {
            useOther_ = !useOther_;
            const auto& next = useOther_ ? other_ : ir_;
            conv_.setIr(next.data(), static_cast<int>(next.size()));
        }
        return true;
    }

private:
    tq::LiveConvolver conv_;
    std::vector<float> ir_, other_;
    bool fade_;
    bool useOther_ = false;
};

class JuceConvolution final : public Engine {
public:
    JuceConvolution(const std::vector<float>& ir, double rate, int block)
        : conv_(juce::dsp::Convolution::NonUniform{512})
    {
        juce::AudioBuffer<float> buffer(1, static_cast<int>(ir.size()));
        buffer.copyFrom(0, 0, ir.data(), static_cast<int>(ir.size()));
        conv_.loadImpulseResponse(std::move(buffer), rate, juce::dsp::Convolution::Stereo::no,
                                  juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
        conv_.prepare({rate, static_cast<juce::uint32>(block), 1});
    }

    void process(float* io, int n) override
    {
        float* channels[] = {io};
        juce::dsp::AudioBlock<float> block(channels, 1, static_cast<std::size_t>(n));
        conv_.process(juce::dsp::ProcessContextReplacing<float>(block));
    }

private:
    juce::dsp::Convolution conv_;
};

class Zita final : public Engine {
public:
    Zita(const std::vector<float>& ir, int block) : block_(block)
    {
        const auto length = static_cast<std::uint32_t>(ir.size());
        const auto minPart = static_cast<std::uint32_t>(std::max(block, int(Convproc::MINPART)));
        conv_.set_options(0);
        ok_ = conv_.configure(1, 1, length, static_cast<std::uint32_t>(block), minPart, Convproc::MAXPART, 0.0f) == 0;
        std::vector<float> copy(ir);
        ok_ = ok_ && conv_.impdata_create(0, 0, 1, copy.data(), 0, static_cast<int>(length)) == 0;
        // Real-time priority when the system grants it, else ordinary threads.
        const int top = sched_get_priority_max(SCHED_FIFO);
        ok_ = ok_ && (conv_.start_process(top - 10, SCHED_FIFO) == 0 || conv_.start_process(0, SCHED_OTHER) == 0);
    }

    ~Zita() override
    {
        conv_.stop_process();
        while (!conv_.check_stop())
            usleep(1000);
        conv_.cleanup();
    }

    bool ok() const { return ok_; }

    void process(float* io, int n) override
    {
        std::copy_n(io, n, conv_.inpdata(0));
        conv_.process(true);
        std::copy_n(conv_.outdata(0), n, io);
    }

private:
    Convproc conv_;
    int block_;
    bool ok_ = false;
};

struct Result {
    double meanUs = 0, worstUs = 0, cpuMsPerSecond = 0, blockUs = 0;
    bool ok = false;
};

std::map<std::string, Result>& results()
{
    static std::map<std::string, Result> r;
    return r;
}

std::string key(const std::string& engine, int ir, int block, double rate, bool fade)
{
    return engine + (fade ? "/fade" : "/steady") + "/ir" + std::to_string(ir) + "/block" + std::to_string(block) +
           "/rate" + std::to_string(static_cast<int>(rate));
}

Result measure(Engine& engine, int block, double rate, bool fade)
{
    const auto input = noise(static_cast<std::size_t>(rate), 7, 0.5f);
    std::vector<float> io(static_cast<std::size_t>(block));
    std::size_t at = 0;
    auto next = [&] {
        for (auto& x : io) {
            x = input[at];
            at = (at + 1) % input.size();
        }
    };
    // One second to settle caches and the peers' worker threads.
    for (int i = 0; i < static_cast<int>(rate) / block; ++i) {
        next();
        engine.process(io.data(), block);
    }

    const int callbacks = static_cast<int>(kSecondsOfAudio * rate / block);
    double sum = 0.0, worst = 0.0, timedAudio = 0.0;
    double cpuInFade = 0.0;
    const double cpu0 = processCpuSeconds();
    for (int i = 0; i < callbacks; ++i) {
        next();
        const bool fading = engine.keepFading();
        const double c0 = fade ? processCpuSeconds() : 0.0;
        const auto t0 = std::chrono::steady_clock::now();
        engine.process(io.data(), block);
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        if (fade && !fading)
            continue;
        if (fade)
            cpuInFade += processCpuSeconds() - c0;
        sum += us;
        worst = std::max(worst, us);
        timedAudio += block / rate;
    }
    const double cpu = fade ? cpuInFade : processCpuSeconds() - cpu0;
    Result r;
    r.ok = true;
    r.meanUs = sum / std::max(1.0, timedAudio * rate / block);
    r.worstUs = worst;
    r.cpuMsPerSecond = 1e3 * cpu / std::max(timedAudio, 1e-9);
    r.blockUs = 1e6 * block / rate;
    return r;
}

void registerAll()
{
    for (int ir : kIrLengths) {
        const auto a = cabinetIr(ir, 1);
        const auto b = cabinetIr(ir, 2);
        for (int block : kBlocks)
            for (double rate : kRates) {
                auto add = [&](const std::string& name, bool fade, auto make) {
                    const auto k = key(name, ir, block, rate, fade);
                    benchmark::RegisterBenchmark(k.c_str(), [=](benchmark::State& state) {
                        for (auto _ : state) {
                            auto engine = make();
                            Result r;
                            // The machine is shared: of five runs the one with the least CPU counts.
                            for (int run = 0; engine && run < kRuns; ++run) {
                                const Result m = measure(*engine, block, rate, fade);
                                if (!r.ok || m.cpuMsPerSecond < r.cpuMsPerSecond)
                                    r = m;
                            }
                            results()[k] = r;
                            state.SetIterationTime(r.meanUs * 1e-6);
                            state.counters["mean_us"] = r.meanUs;
                            state.counters["worst_us"] = r.worstUs;
                            state.counters["cpu_ms_per_s"] = r.cpuMsPerSecond;
                        }
                    })->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
                };
                add("ours", false, [=]() -> std::unique_ptr<Engine> { return std::make_unique<Ours>(a, b, false); });
                add("ours", true, [=]() -> std::unique_ptr<Engine> { return std::make_unique<Ours>(a, b, true); });
                add("juce", false, [=]() -> std::unique_ptr<Engine> {
                    return std::make_unique<JuceConvolution>(a, rate, block);
                });
                add("zita", false, [=]() -> std::unique_ptr<Engine> {
                    auto z = std::make_unique<Zita>(a, block);
                    if (!z->ok())
                        return nullptr;
                    return z;
                });
            }
    }
}

void printTable()
{
    std::printf("\n%-8s %-6s %8s %6s %6s %10s %10s %10s %8s\n", "engine", "mode", "ir", "block", "kHz", "mean_us",
                "worst_us", "cpu_ms/s", "worst/blk");
    for (int ir : kIrLengths)
        for (int block : kBlocks)
            for (double rate : kRates)
                for (const auto& [name, fade] : {std::pair{"ours", false}, std::pair{"ours", true},
                                                  std::pair{"juce", false}, std::pair{"zita", false}}) {
                    const auto it = results().find(key(name, ir, block, rate, fade));
                    if (it == results().end())
                        continue;
                    const auto& r = it->second;
                    if (!r.ok) {
                        std::printf("%-8s %-6s %8d %6d %6.0f %10s\n", name, fade ? "fade" : "steady", ir, block,
                                    rate / 1000, "n/a");
                        continue;
                    }
                    std::printf("%-8s %-6s %8d %6d %6.0f %10.2f %10.2f %10.2f %8.3f\n", name,
                                fade ? "fade" : "steady", ir, block, rate / 1000, r.meanUs, r.worstUs,
                                r.cpuMsPerSecond, r.worstUs / r.blockUs);
                }
}

void printFigures()
{
    // Our CPU per second of audio over the best peer's, the worst case over
    // blocks and rates, per IR length up to 48000 samples.
    std::vector<std::pair<int, double>> ratios;
    double worstFraction64 = 0.0;
    for (int ir : kIrLengths) {
        if (ir > 48000)
            continue;
        double ratio = 0.0;
        for (int block : kBlocks)
            for (double rate : kRates) {
                const auto ours = results().find(key("ours", ir, block, rate, false));
                double best = 0.0;
                for (const char* peer : {"juce", "zita"}) {
                    const auto it = results().find(key(peer, ir, block, rate, false));
                    if (it != results().end() && it->second.ok)
                        best = best == 0.0 ? it->second.cpuMsPerSecond : std::min(best, it->second.cpuMsPerSecond);
                }
                if (ours != results().end() && ours->second.ok && best > 0.0)
                    ratio = std::max(ratio, ours->second.cpuMsPerSecond / best);
                if (block == 64)
                    for (bool fade : {false, true}) {
                        const auto it = results().find(key("ours", ir, block, rate, fade));
                        if (it != results().end() && it->second.ok)
                            worstFraction64 = std::max(worstFraction64, it->second.worstUs / it->second.blockUs);
                    }
            }
        ratios.emplace_back(ir, ratio);
    }
    std::printf("\n");
    for (const auto& [ir, ratio] : ratios)
        std::printf("FIGURE convolver_cpu_vs_best_peer_%d %.3f\n", ir, ratio);
    std::printf("FIGURE convolver_worst_callback_fraction_64 %.4f\n", worstFraction64);
}

} // namespace

int main(int argc, char** argv)
{
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fflush(stdout);
    printTable();
    printFigures();
    return 0;
}
