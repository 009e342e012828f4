// CPU per second of audio of the live convolver beside two peers on the same
// IR and input, at every IR length the program accepts and every device block
// from 32 to 2048 samples:
//  - JUCE's juce::dsp::Convolution, zero latency, non-uniform with a 512-sample
//    head;
//  - zita-convolver in its best configuration: its smallest partition the
//    block (at least 64 samples), its largest 8192, FFTW plans made with
//    FFTW_MEASURE, once without and once with vector mode (OPT_MEASURE and
//    OPT_MEASURE | OPT_VECTOR_MODE), the cheaper of the two counting. It runs
//    its longer partitions on threads of its own (real-time priority when the
//    system grants it), so every engine is timed with the process CPU clock,
//    which includes them.
// At 32-sample blocks zita's smallest partition (64) is longer than the block,
// which gives its output a latency (96 samples): its output is compared with
// ours that much later, and its cost counts all the same.
// Our convolver is prepared with the block it chooses for the device block, as
// the engine does at every device start. Before any timing the engines run the
// same input from silence and their outputs must agree (zero latency, single
// precision); a case whose outputs differ prints "mismatch" and counts as a
// ratio of 1e9. Then, the machine being shared, the engines are timed in
// interleaved rounds of one second of audio at 48 kHz each (the rate only
// scales all of them alike); of each round the ratio of our CPU to the
// cheapest peer's is taken, and the median over the rounds counts. "fade" rows
// are our callbacks during IR changes, one after the other.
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
// callback over the block's duration; medians over the rounds), the ratios
// per IR length and block, and the figures last: per IR length the worst ratio
// over the blocks.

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
constexpr int kBlocks[] = {32, 64, 128, 256, 512, 1024, 2048};
constexpr double kRate = 48000.0;
constexpr double kSecondsPerRound = 1.0;
constexpr int kRounds = 9;
constexpr int kRuns = 5; // paced and tail runs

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

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

class Engine {
public:
    virtual ~Engine() = default;
    virtual void process(float* io, int n) = 0;
    // Called between callbacks, outside the timing; true while a fade runs.
    virtual bool keepFading() { return false; }
    // At most this many samples by which the output lags the input.
    virtual int latency() const { return 0; }
};

class Ours final : public Engine {
public:
    Ours(const std::vector<float>& ir, const std::vector<float>& other, int block, bool fade)
        : ir_(ir), other_(other), fade_(fade)
    {
        conv_.prepare(tq::LiveConvolver::blockFor(block), 524288, 512, 1);
        conv_.setIr(ir_.data(), static_cast<int>(ir_.size()));
        // The fade from silence, over silence.
        std::vector<float> warm(static_cast<std::size_t>(block), 0.0f);
        while (conv_.state() != 0)
            process(warm.data(), block);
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
        // The IR is loaded on a thread of JUCE's and then faded in: silence
        // until it is in and the fade is over.
        std::vector<float> warm(static_cast<std::size_t>(block), 0.0f);
        for (int i = 0; i < 200 && conv_.getCurrentIRSize() != static_cast<int>(ir.size()); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            process(warm.data(), block);
        }
        for (int i = 0; i < static_cast<int>(rate) / block; ++i)
            process(warm.data(), block);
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
    Zita(const std::vector<float>& ir, int block, std::uint32_t options)
    {
        const auto length = static_cast<std::uint32_t>(ir.size());
        const auto minPart = static_cast<std::uint32_t>(std::max(block, int(Convproc::MINPART)));
        latency_ = 4 * (static_cast<int>(minPart) - block);
        conv_.set_options(options);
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
    int latency() const override { return latency_; }

    void process(float* io, int n) override
    {
        std::copy_n(io, n, conv_.inpdata(0));
        conv_.process(true);
        std::copy_n(conv_.outdata(0), n, io);
    }

private:
    Convproc conv_;
    int latency_ = 0;
    bool ok_ = false;
};

// The engines of one comparison, in the order they are timed in each round.
const char* const kEngines[] = {"ours", "ours/fade", "juce", "zita/measure", "zita/measure+vector"};
constexpr int kPeers[] = {2, 3, 4};

std::unique_ptr<Engine> makeEngine(int which, const std::vector<float>& a, const std::vector<float>& b, int block)
{
    switch (which) {
    case 0:
        return std::make_unique<Ours>(a, b, block, false);
    case 1:
        return std::make_unique<Ours>(a, b, block, true);
    case 2:
        return std::make_unique<JuceConvolution>(a, kRate, block);
    default: {
        const std::uint32_t options =
            Convproc::OPT_FFTW_MEASURE | (which == 4 ? static_cast<std::uint32_t>(Convproc::OPT_VECTOR_MODE) : 0u);
        auto z = std::make_unique<Zita>(a, block, options);
        if (!z->ok())
            return nullptr;
        return z;
    }
    }
}

struct Result {
    double meanUs = 0, worstUs = 0, cpuMsPerSecond = 0, blockUs = 0;
    bool ok = false;
};

struct Comparison {
    Result engines[std::size(kEngines)]; // medians over the rounds
    double ratio = 0.0;                  // ours over the cheapest peer, median over the rounds
    double error = 0.0;                  // largest output difference from ours, over its peak
    bool matched = false;
};

std::map<std::pair<int, int>, Comparison>& comparisons()
{
    static std::map<std::pair<int, int>, Comparison> r;
    return r;
}

// One round of one engine: kSecondsPerRound of audio in blocks.
Result measure(Engine& engine, const std::vector<float>& input, std::size_t& at, int block, bool fade)
{
    std::vector<float> io(static_cast<std::size_t>(block));
    auto next = [&] {
        for (auto& x : io) {
            x = input[at];
            at = (at + 1) % input.size();
        }
    };
    const int callbacks = static_cast<int>(kSecondsPerRound * kRate / block);
    double sum = 0.0, worst = 0.0, timedAudio = 0.0, cpuInFade = 0.0;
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
        timedAudio += block / kRate;
    }
    const double cpu = fade ? cpuInFade : processCpuSeconds() - cpu0;
    Result r;
    r.ok = true;
    r.meanUs = sum / std::max(1.0, timedAudio * kRate / block);
    r.worstUs = worst;
    r.cpuMsPerSecond = 1e3 * cpu / std::max(timedAudio, 1e-9);
    r.blockUs = 1e6 * block / kRate;
    return r;
}

// The same input from silence through every engine; the largest difference
// from our output over its peak (1 when an engine is missing).
double outputsDiffer(std::vector<std::unique_ptr<Engine>>& engines, int irLength, int block)
{
    const std::size_t length = (static_cast<std::size_t>(irLength) + 8 * static_cast<std::size_t>(block)) /
                               static_cast<std::size_t>(block) * static_cast<std::size_t>(block);
    const auto x = noise(length, 5, 0.5f);
    std::vector<std::vector<float>> outputs;
    std::vector<int> latencies;
    for (std::size_t e = 0; e < engines.size(); ++e) {
        if (e == 1)
            continue; // the fading one changes its IR
        if (!engines[e])
            return 1.0;
        auto y = x;
        for (std::size_t at = 0; at < y.size(); at += static_cast<std::size_t>(block))
            engines[e]->process(y.data() + at, block);
        outputs.push_back(std::move(y));
        latencies.push_back(engines[e]->latency());
    }
    double peak = 1e-30, error = 0.0;
    for (float v : outputs[0])
        peak = std::max(peak, static_cast<double>(std::abs(v)));
    for (std::size_t e = 1; e < outputs.size(); ++e) {
        const auto bound = static_cast<std::size_t>(latencies[e]);
        // The lag up to the declared bound that fits best.
        double best = 0.0;
        for (std::size_t lag = 0; lag <= bound; ++lag) {
            double mine = 0.0;
            for (std::size_t i = 0; i + lag < length; ++i)
                mine = std::max(mine, static_cast<double>(std::abs(outputs[e][i + lag] - outputs[0][i])));
            if (lag == 0 || mine < best)
                best = mine;
            if (mine / peak < 1e-4)
                break;
        }
        error = std::max(error, best);
    }
    return error / peak;
}

Comparison compare(int irLength, int block)
{
    const auto a = cabinetIr(irLength, 1);
    const auto b = cabinetIr(irLength, 2);
    std::vector<std::unique_ptr<Engine>> engines;
    for (std::size_t e = 0; e < std::size(kEngines); ++e)
        engines.push_back(makeEngine(static_cast<int>(e), a, b, block));
    Comparison c;
    c.error = outputsDiffer(engines, irLength, block);
    c.matched = c.error < 1e-4;
    if (!c.matched)
        return c;

    const auto input = noise(static_cast<std::size_t>(kRate), 7, 0.5f);
    std::vector<std::size_t> at(engines.size(), 0);
    // A quarter second each to settle caches and the peers' worker threads.
    for (std::size_t e = 0; e < engines.size(); ++e) {
        std::vector<float> io(static_cast<std::size_t>(block));
        for (int i = 0; i < static_cast<int>(kRate / 4) / block; ++i) {
            std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(at[e]), block, io.begin());
            at[e] = (at[e] + static_cast<std::size_t>(block)) % (input.size() - static_cast<std::size_t>(block));
            engines[e]->process(io.data(), block);
        }
    }
    std::vector<std::vector<Result>> rounds(engines.size());
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
        double best = 0.0;
        for (std::size_t e = 0; e < engines.size(); ++e) {
            const Result r = measure(*engines[e], input, at[e], block, e == 1);
            rounds[e].push_back(r);
            if (std::find(std::begin(kPeers), std::end(kPeers), static_cast<int>(e)) != std::end(kPeers))
                best = best == 0.0 ? r.cpuMsPerSecond : std::min(best, r.cpuMsPerSecond);
        }
        ratios.push_back(rounds[0].back().cpuMsPerSecond / std::max(best, 1e-12));
    }
    for (std::size_t e = 0; e < engines.size(); ++e) {
        std::vector<double> mean, worst, cpu;
        for (const auto& r : rounds[e]) {
            mean.push_back(r.meanUs);
            worst.push_back(r.worstUs);
            cpu.push_back(r.cpuMsPerSecond);
        }
        c.engines[e] = {median(mean), median(worst), median(cpu), rounds[e].front().blockUs, true};
    }
    c.ratio = median(ratios);
    return c;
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
    conv.prepare(tq::LiveConvolver::blockFor(kPacedBlock), 524288, 512, 1);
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
        conv.prepare(tq::LiveConvolver::blockFor(block), 524288, 512, 1);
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

    for (int ir : kIrLengths)
        for (int block : kBlocks) {
            const auto name = "compare/ir" + std::to_string(ir) + "/block" + std::to_string(block);
            benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
                for (auto _ : state) {
                    const Comparison c = compare(ir, block);
                    comparisons()[{ir, block}] = c;
                    if (!c.matched) {
                        state.SkipWithError("the engines' outputs differ");
                        continue;
                    }
                    state.SetIterationTime(c.engines[0].meanUs * 1e-6);
                    state.counters["ours_cpu_ms_per_s"] = c.engines[0].cpuMsPerSecond;
                    state.counters["ratio_to_best_peer"] = c.ratio;
                }
            })->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
        }
}

void printTable()
{
    if (comparisons().empty())
        return;
    std::printf("\n%-20s %8s %6s %10s %10s %10s %8s\n", "engine", "ir", "block", "mean_us", "worst_us", "cpu_ms/s",
                "worst/blk");
    for (const auto& [where, c] : comparisons()) {
        if (!c.matched) {
            std::printf("%-20s %8d %6d mismatch: largest difference %.3g of the peak\n", "all", where.first,
                        where.second, c.error);
            continue;
        }
        for (std::size_t e = 0; e < std::size(kEngines); ++e) {
            const auto& r = c.engines[e];
            std::printf("%-20s %8d %6d %10.2f %10.2f %10.3f %8.3f\n", kEngines[e], where.first, where.second,
                        r.meanUs, r.worstUs, r.cpuMsPerSecond, r.worstUs / r.blockUs);
        }
    }
    std::printf("\nours / cheapest peer, median over %d interleaved rounds (output difference checked first)\n%8s",
                kRounds, "ir");
    for (int block : kBlocks)
        std::printf(" %7d", block);
    std::printf("\n");
    for (int ir : kIrLengths) {
        std::printf("%8d", ir);
        for (int block : kBlocks) {
            const auto it = comparisons().find({ir, block});
            if (it == comparisons().end())
                std::printf(" %7s", "-");
            else if (!it->second.matched)
                std::printf(" %7s", "differ");
            else
                std::printf(" %7.3f", it->second.ratio);
        }
        std::printf("\n");
    }
    double error = 0.0;
    for (const auto& [where, c] : comparisons())
        error = std::max(error, c.error);
    std::printf("largest output difference between the engines, over the peak: %.3g\n", error);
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
    // Per IR length, the worst over the blocks of our CPU over the cheapest peer's.
    std::vector<std::pair<int, double>> ratios;
    for (int ir : kIrLengths) {
        double ratio = 0.0;
        bool any = false;
        for (int block : kBlocks) {
            const auto it = comparisons().find({ir, block});
            if (it == comparisons().end())
                continue;
            ratio = std::max(ratio, it->second.matched ? it->second.ratio : 1e9);
            any = true;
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
