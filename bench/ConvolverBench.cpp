// Time per audio callback of the live convolver beside two peers on the same
// IR and input: JUCE's juce::dsp::Convolution (zero latency, non-uniform with a
// 512-sample head) and zita-convolver (its smallest partition is the block, at
// least 64 samples, its largest 8192; it runs its longer partitions on threads
// of its own, which the process CPU time includes). Each case processes three
// seconds of audio five times back to back; the run with the least CPU time is
// reported. "fade" rows are callbacks during IR changes, one after the other.
//
// The paced runs make one 64-sample callback per block duration at 96 kHz, with
// 2 MB of other memory traffic between callbacks (as a host's other work would
// have) and IR changes one after the other from a second thread, and time each
// callback with the thread's CPU clock, so that a preemption of the benchmark
// does not count; of five runs of four seconds the median worst callback counts.
//
// The tail rows feed a decaying noise into silence, its last stretch in
// denormal range, with and without flush-to-zero and denormals-are-zero.
//
// Prints a table (mean and worst callback, CPU per second of audio, worst
// callback over the block's duration) and the figures last.

#include "audio/LiveConvolver.h"

#include "tests/audio/Signals.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>
#include <zita-convolver.h>

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kIrLengths[] = {24000, 48000, 96000, 192000, 524288};
constexpr int kBlocks[] = {32, 64, 256, 512};
constexpr double kRates[] = {48000.0, 96000.0};
constexpr double kSecondsOfAudio = 3.0;
constexpr int kRuns = 5;

using fixture::cabinetIr;
using fixture::noise;

double cpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

double processCpuSeconds()
{
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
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

// ---------------------------------------------------------------- paced

constexpr int kPacedIrLengths[] = {48000, 524288};
constexpr int kPacedBlock = 64;
constexpr double kPacedRate = 96000.0;
constexpr double kPacedSeconds = 4.0;
constexpr std::size_t kTrafficBytes = 2u << 20;  // per callback
constexpr std::size_t kTrafficBuffer = 64u << 20;

struct Paced {
    double worstFraction = 0, meanUs = 0;
    int changes = 0;
};

std::map<int, std::vector<Paced>>& pacedResults()
{
    static std::map<int, std::vector<Paced>> r;
    return r;
}

// Reads and writes one word of every cache line of the next kTrafficBytes.
class Traffic {
public:
    Traffic() : words_(kTrafficBuffer / sizeof(std::uint64_t), 1) {}

    void run()
    {
        constexpr std::size_t step = 64 / sizeof(std::uint64_t);
        for (std::size_t n = 0; n < kTrafficBytes / 64; ++n) {
            words_[at_] = words_[at_] * 3 + 1;
            at_ = (at_ + step) % words_.size();
        }
    }

private:
    std::vector<std::uint64_t> words_;
    std::size_t at_ = 0;
};

Paced runPaced(const std::vector<float>& a, const std::vector<float>& b)
{
    tq::LiveConvolver conv;
    conv.prepare(512, 524288, 512, 1);
    conv.setIr(a.data(), static_cast<int>(a.size()));
    const auto input = noise(static_cast<std::size_t>(kPacedRate), 7, 0.5f);
    std::vector<float> io(kPacedBlock);
    Traffic traffic;

    // The message thread: a new IR as soon as the last change is over.
    std::atomic<bool> stop{false};
    std::atomic<int> changes{0};
    std::thread message([&] {
        bool other = false;
        while (!stop.load()) {
            if (conv.state() == 0) {
                other = !other;
                const auto& next = other ? b : a;
                if (conv.setIr(next.data(), static_cast<int>(next.size())))
                    changes.fetch_add(1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    const auto period = std::chrono::nanoseconds(static_cast<long>(1e9 * kPacedBlock / kPacedRate));
    const int callbacks = static_cast<int>(kPacedSeconds * kPacedRate / kPacedBlock);
    const int settle = static_cast<int>(0.5 * kPacedRate / kPacedBlock);
    double worst = 0.0, sum = 0.0;
    std::size_t at = 0;
    auto deadline = std::chrono::steady_clock::now();
    for (int i = 0; i < settle + callbacks; ++i) {
        for (auto& x : io) {
            x = input[at];
            at = (at + 1) % input.size();
        }
        float* p = io.data();
        const double t0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        conv.process(&p, &p, 1, kPacedBlock);
        const double us = 1e6 * (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t0);
        if (i >= settle) {
            worst = std::max(worst, us);
            sum += us;
        }
        traffic.run();
        deadline += period;
        const auto now = std::chrono::steady_clock::now();
        if (deadline < now)
            deadline = now; // late: no burst of callbacks to catch up
        else
            std::this_thread::sleep_until(deadline);
    }
    stop.store(true);
    message.join();
    const double blockUs = 1e6 * kPacedBlock / kPacedRate;
    return {worst / blockUs, sum / callbacks, changes.load()};
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// ---------------------------------------------------------------- denormals

struct Tail {
    double cpuMsPerSecond = 0;
    bool ok = false;
};

std::map<bool, Tail>& tailResults()
{
    static std::map<bool, Tail> r;
    return r;
}

// Noise decaying from 0.5 to the smallest normal float in one second, then
// through the denormal range to below the smallest float in another, then a
// second of silence, at 48 kHz in blocks of 256.
Tail runTail(bool flush)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    const auto ir = cabinetIr(48000, 1);
    auto x = noise(static_cast<std::size_t>(3 * rate), 11, 1.0f);
    const double normal = std::log(0.5 / 1.2e-38), denormal = std::log(1.2e-38 / 1e-46);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double level = t < 1.0 ? 0.5 * std::exp(-normal * t) : 1.2e-38 * std::exp(-denormal * (t - 1.0));
        x[i] = t < 2.0 ? static_cast<float>(x[i] * level) : 0.0f;
    }

    Tail best;
    for (int run = 0; run < kRuns; ++run) {
        tq::LiveConvolver conv;
        conv.prepare(512, 524288, 512, 1);
        conv.setIr(ir.data(), static_cast<int>(ir.size()));
        std::vector<float> io(block);
        double cpu = 0.0;
        {
            std::unique_ptr<juce::ScopedNoDenormals> noDenormals;
            if (flush)
                noDenormals = std::make_unique<juce::ScopedNoDenormals>();
            const double t0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            for (std::size_t at = 0; at + block <= x.size(); at += block) {
                std::copy_n(x.data() + at, block, io.data());
                float* p = io.data();
                conv.process(&p, &p, 1, block);
            }
            cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - t0;
        }
        const double msPerSecond = 1e3 * cpu / (static_cast<double>(x.size()) / rate);
        if (!best.ok || msPerSecond < best.cpuMsPerSecond)
            best = {msPerSecond, true};
    }
    return best;
}

void registerAll()
{
    for (int ir : kPacedIrLengths) {
        const auto a = cabinetIr(ir, 1);
        const auto b = cabinetIr(ir, 2);
        const auto name = "paced/ir" + std::to_string(ir) + "/block" + std::to_string(kPacedBlock) + "/rate96000";
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
            for (auto _ : state) {
                auto& runs = pacedResults()[ir];
                runs.clear();
                for (int run = 0; run < kRuns; ++run)
                    runs.push_back(runPaced(a, b));
                std::vector<double> worst;
                for (const auto& r : runs)
                    worst.push_back(r.worstFraction);
                state.SetIterationTime(1e-6 * runs.front().meanUs);
                state.counters["worst_fraction_median"] = median(worst);
            }
        })->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
    }
    for (bool flush : {false, true}) {
        const std::string name = flush ? "tail/flushed" : "tail/denormal";
        benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
            for (auto _ : state) {
                tailResults()[flush] = runTail(flush);
                state.SetIterationTime(1e-3 * tailResults()[flush].cpuMsPerSecond);
                state.counters["cpu_ms_per_s"] = tailResults()[flush].cpuMsPerSecond;
            }
        })->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    }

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

void printPacedAndTail()
{
    if (!pacedResults().empty()) {
        std::printf("\npaced: %d-sample callbacks at %.0f kHz, %zu MB of other traffic between them, IR changes "
                    "one after the other\n%8s %5s %10s %10s %8s\n",
                    kPacedBlock, kPacedRate / 1000, kTrafficBytes >> 20, "ir", "run", "mean_us", "worst/blk",
                    "changes");
        for (const auto& [ir, runs] : pacedResults())
            for (std::size_t i = 0; i < runs.size(); ++i)
                std::printf("%8d %5zu %10.2f %10.4f %8d\n", ir, i + 1, runs[i].meanUs, runs[i].worstFraction,
                            runs[i].changes);
    }
    if (!tailResults().empty()) {
        std::printf("\ndecaying tail into silence (1 s of it denormal), 48000 taps, 48 kHz, blocks of 256 "
                    "(cpu_ms/s):\n");
        for (const auto& [flush, r] : tailResults())
            std::printf("%-40s %10.2f\n", flush ? "flush-to-zero and denormals-are-zero" : "denormals computed",
                        r.cpuMsPerSecond);
    }
}

void printFigures()
{
    // Our CPU per second of audio over the best peer's, the worst case over
    // blocks and rates, per IR length.
    std::vector<std::pair<int, double>> ratios;
    for (int ir : kIrLengths) {
        double ratio = 0.0;
        bool any = false;
        for (int block : kBlocks)
            for (double rate : kRates) {
                const auto ours = results().find(key("ours", ir, block, rate, false));
                double best = 0.0;
                for (const char* peer : {"juce", "zita"}) {
                    const auto it = results().find(key(peer, ir, block, rate, false));
                    if (it != results().end() && it->second.ok)
                        best = best == 0.0 ? it->second.cpuMsPerSecond : std::min(best, it->second.cpuMsPerSecond);
                }
                if (ours != results().end() && ours->second.ok && best > 0.0) {
                    ratio = std::max(ratio, ours->second.cpuMsPerSecond / best);
                    any = true;
                }
            }
        if (any)
            ratios.emplace_back(ir, ratio);
    }
    std::printf("\n");
    for (const auto& [ir, ratio] : ratios)
        std::printf("FIGURE convolver_cpu_vs_best_peer_%d %.3f\n", ir, ratio);
    for (const auto& [ir, runs] : pacedResults()) {
        std::vector<double> worst;
        for (const auto& r : runs)
            worst.push_back(r.worstFraction);
        std::printf("FIGURE convolver_worst_callback_fraction_64_paced_%d %.4f\n", ir, median(worst));
    }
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
    printPacedAndTail();
    printFigures();
    return 0;
}
