// One mix edit while the DI audition plays, as the main component does it on
// the message thread: the Mix page's spectra of every strip and of the mix,
// then the live IR (the mix, its level match over the first two seconds of
// the factory clip, the hand-over to the live convolver). The real main
// component on a virtual display of this program's own, a take of 1, 4 and 8
// channels of 0.5 s at 48 and 96 kHz on a device at the take's rate; each edit
// moves one fader. The audio thread's share (the convolver's fade) runs
// outside the timing, so that every edit finds the convolver idle.
//
// FIGURE live_edit_tick_fraction_8ch_48k, live_edit_tick_fraction_8ch_96k:
// the fastest edit of eight channels over the 50 ms of the timer's tick (the
// other sizes, and the two parts of an edit of eight channels on their own,
// are printed above them).

#include "app/CaptureComponent.h"

#include "bench/BenchFolder.h"
#include "bench/Fastest.h"
#include "tests/app/QuietSettings.h"
#include "tests/ui/VirtualDisplay.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kTickSeconds = 0.05;

// A decaying noise burst, like a close-miked cabinet's response.
std::vector<float> channelIr(double rate, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<float> ir(static_cast<std::size_t>(rate / 2));
    const double decay = rate / 20.0;
    for (std::size_t i = 0; i < ir.size(); ++i)
        ir[i] = noise(random) * static_cast<float>(std::exp(-static_cast<double>(i) / decay));
    return ir;
}

std::filesystem::path dataFolder;

// The main component with the take in view and its audition playing.
std::unique_ptr<CaptureComponent> hubWithTake(int channels, double rate)
{
    const auto folder = dataFolder / (std::to_string(channels) + "-" + std::to_string(static_cast<int>(rate)));
    std::filesystem::remove_all(folder);
    test::writeQuietSettings(folder);
    ::setenv("FERROW_DATA_DIR", folder.c_str(), 1);
    auto hub = std::make_unique<CaptureComponent>(folder / "library.db", CaptureComponent::Seams {});
    hub->stopTimer();
    hub->setSize(1280, 880);
    hub->engine.sampleRate = rate;
    hub->engine.audioDeviceAboutToStart(nullptr);
    for (int i = 0; i < channels; ++i) {
        tarn::library::TakeChannel channel;
        channel.ordinal = i + 1;
        channel.slot = i == 0 ? "room" : "grille_" + std::string(1, static_cast<char>('a' + i));
        channel.input = i + 1;
        hub->takeChannels.push_back(channel);
        hub->channelIrs.push_back(channelIr(rate, static_cast<unsigned>(i + 1)));
    }
    hub->mixRate = rate;
    hub->labelChannels();
    hub->rebuildMixer();
    for (std::size_t i = 0; i < hub->reviewTab.strips.size(); ++i) {
        auto& strip = *hub->reviewTab.strips[i];
        strip.fader.setValue(-2.0 * static_cast<double>(i), juce::dontSendNotification);
        strip.phaseKnob.setValue(i == 1 ? 180.0 : 0.0, juce::dontSendNotification);
        strip.shiftKnob.setValue(0.1 * static_cast<double>(i), juce::dontSendNotification);
    }
    // The first factory clip is selected: the level match reads it.
    hub->rebuildDiChoices({});
    return hub;
}

// What an edit does: both parts, or only the spectra (1) or the live IR (2).
enum Part { both, spectra, liveIr };

void edit(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    const double rate = static_cast<double>(state.range(1));
    const auto part = static_cast<Part>(state.range(2));
    auto hub = hubWithTake(channels, rate);
    if (hub->allSamples().empty()) {
        state.SkipWithError("no factory clip");
        return;
    }
    auto& fader = hub->reviewTab.strips.front()->fader;
    std::vector<float> silence(256, 0.0f);
    float* block = silence.data();
    int step = 0;
    for (auto _ : state) {
        fader.setValue(-0.1 * (++step % 50), juce::dontSendNotification);
        if (part != liveIr)
            hub->refreshSpectrum();
        if (part != spectra && !hub->reloadLiveIr())
            state.SkipWithError("the live IR was refused");
        state.PauseTiming();
        while (hub->engine.convolver.state() != 0)
            hub->engine.convolver.process(&block, &block, 1, 256);
        state.ResumeTiming();
    }
    hub.reset();
}

// The benchmark of a size, named as its figure.
std::string name(int channels, int rate)
{
    return "live_edit_tick_fraction_" + std::to_string(channels) + "ch_" + std::to_string(rate / 1000) + "k";
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    test::ui::VirtualDisplay display;
    if (!display.running()) {
        std::fprintf(stderr, "live_edit_bench: %s\n", display.error().c_str());
        return 1;
    }
    dataFolder = benchsupport::benchFolder("live-edit-bench");
    benchsupport::Recorder recorder;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        for (const int channels : { 1, 4, 8 })
            for (const int rate : { 48000, 96000 })
                benchsupport::registerFastest(name(channels, rate).c_str(), edit, 7)->Args({ channels, rate, both });
        for (const int rate : { 48000, 96000 }) {
            benchsupport::registerFastest((name(8, rate) + "_spectra").c_str(), edit, 7)->Args({ 8, rate, spectra });
            benchsupport::registerFastest((name(8, rate) + "_live_ir").c_str(), edit, 7)->Args({ 8, rate, liveIr });
        }
        benchmark::RunSpecifiedBenchmarks(&recorder);
    }
    const auto fraction = [&](int channels, int rate, const char* part = "") {
        const auto found = recorder.seconds.find(name(channels, rate) + part);
        return found == recorder.seconds.end() ? std::nan("") : found->second / kTickSeconds;
    };
    for (const int channels : { 1, 4 })
        for (const int rate : { 48000, 96000 })
            std::printf("%s %.3f\n", name(channels, rate).c_str(), fraction(channels, rate));
    for (const int rate : { 48000, 96000 })
        std::printf("of that at 8 channels, %d kHz: spectra %.3f, live IR %.3f\n", rate / 1000,
                    fraction(8, rate, "_spectra"), fraction(8, rate, "_live_ir"));
    std::printf("96 kHz over 48 kHz at 8 channels %.2f\n", fraction(8, 96000) / fraction(8, 48000));
    for (const int rate : { 48000, 96000 })
        std::printf("FIGURE %s %.3f\n", name(8, rate).c_str(), fraction(8, rate));
    return 0;
}
