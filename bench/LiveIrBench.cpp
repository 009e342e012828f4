// Turning a mixer knob while a DI clip plays reloads the live IR on the
// message thread, inside the 20 Hz timer's tick: the mix of six 0.5 s channels
// at 48 kHz rendered by the mix kernel, resampled to a 96 kHz device, scaled
// and handed to the live convolver, as the main component does it.
//
// FIGURE live_ir_reload_fraction_of_tick: the fastest reload over the 50 ms
// of a tick (the median is printed above it).

#include "audio/LiveAudition.h"
#include "kit/blend/Blend.h"

#include "bench/Fastest.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr double kTakeRate = 48000.0;
constexpr double kDeviceRate = 96000.0;
constexpr double kTickSeconds = 0.05;

// A decaying noise burst, like a close-miked cabinet's response.
std::vector<float> channelIr(unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<float> ir(static_cast<std::size_t>(kTakeRate / 2));
    for (std::size_t i = 0; i < ir.size(); ++i)
        ir[i] = noise(random) * std::exp(-static_cast<float>(i) / 2400.0f);
    return ir;
}

// A mix as a user leaves it: levels, a flipped and a rotated phase, small
// time shifts, some filters on, and the master's filters.
struct Mix {
    std::vector<std::vector<float>> irs;
    std::vector<korvex::blend::Strip> strips;
    korvex::blend::Master master;

    Mix()
    {
        for (unsigned c = 0; c < 6; ++c) {
            irs.push_back(channelIr(c + 1));
            korvex::blend::Strip s;
            s.gainDb = -3.0 * c;
            s.phaseDeg = c == 1 ? 180.0 : (c == 3 ? 45.0 : 0.0);
            s.shiftMs = 0.1 * c;
            s.hpf = {c % 2 == 0, 80.0, 24};
            s.lpf = {c % 3 == 0, 9000.0, 12};
            strips.push_back(s);
        }
        master.hpf = {true, 70.0, 12};
        master.lpf = {true, 12000.0, 24};
    }
};

void reload(benchmark::State& state)
{
    Mix mix;
    tarn::AudioEngine engine;
    engine.sampleRate = kDeviceRate;
    engine.convolver.prepare(tq::LiveConvolver::blockFor(engine.blockSize), tarn::AudioEngine::longestIr,
                             tarn::AudioEngine::crossfadeSamples, 1);
    tarn::SampleRecorder recorder(engine);
    tarn::LiveIr live;
    const tarn::AuditionTake take{mix.irs, kTakeRate, mix.strips.size(), [&mix] {
                                      return korvex::blend::blend(mix.irs, mix.strips, mix.master, kTakeRate, true);
                                  }};
    const tarn::AuditionLevel level{false, -2.0, tarn::unitEnergyGain};
    std::vector<float> silence(256, 0.0f);
    float* block = silence.data();
    for (auto _ : state) {
        if (live.reload(engine, recorder, take, level) != tarn::LiveIrLoad::loaded)
            state.SkipWithError("the convolver did not take the IR");
        state.PauseTiming();
        // The audio thread's part: the fade to the new IR, so that the next
        // knob turn finds the convolver idle.
        while (engine.convolver.state() != 0)
            engine.convolver.process(&block, &block, 1, 256);
        state.ResumeTiming();
    }
}

// Also keeps the median of the repetitions.
struct Recorder : benchsupport::Recorder {
    double median = 0.0;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                median = r.real_accumulated_time / static_cast<double>(r.iterations);
        benchsupport::Recorder::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchsupport::registerFastest("reload", reload, 15);
    benchmark::Initialize(&argc, argv);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    std::printf("median reload %.2f ms of a %.0f ms tick\n", recorder.median * 1e3, kTickSeconds * 1e3);
    std::printf("FIGURE live_ir_reload_fraction_of_tick %.3f\n", recorder.seconds["reload"] / kTickSeconds);
    return 0;
}
