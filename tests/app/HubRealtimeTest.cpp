// The audition through the main component keeps the audio thread's rules:
// while the engine's callback runs on a thread marked as the audio thread, the
// message thread plays a clip through the mix, drags fader, knob and filter
// overlay, toggles bypass, records the live input, switches the take and
// restarts the device, with the hub's 20 Hz timer running. The audio thread
// must neither allocate nor lock (RealtimeCounters.h), and hears the mix.

#include "tests/app/HubFixture.h"
#include "tests/audio/EngineHarness.h"
#include "tests/audio/RealtimeCounters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace {

using test::hub::HubTest;

// A decaying noise burst, like a close-miked cabinet's response.
std::vector<float> cabinet(std::size_t length, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    std::vector<float> ir(length);
    for (std::size_t i = 0; i < length; ++i)
        ir[i] = noise(random) * std::exp(-static_cast<float>(i) / 600.0f);
    ir[0] = 1.0f;
    return ir;
}

// The engine's callback on a thread of its own, marked as the audio thread,
// in 256-frame blocks of a quiet sine on two inputs, until it is destroyed.
// While held, it runs no callback (a device between stop and start).
class AudioThread {
public:
    explicit AudioThread(tarn::AudioEngine& engine) : engine(engine), thread([this] { run(); }) {}

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    // Waits until the callback has stopped; release() starts it again.
    void hold()
    {
        holding = true;
        while (!held)
            std::this_thread::yield();
    }
    void release()
    {
        holding = false;
        while (held)
            std::this_thread::yield();
    }

    std::atomic<long> blocks { 0 };
    std::atomic<long> fades { 0 };       // blocks that found the convolver fading to a new IR
    std::atomic<long> loudBlocks { 0 };  // blocks whose output was heard
    std::atomic<long> notFinite { 0 };   // samples out that were not finite

private:
    void run()
    {
        std::vector<float> in(256), left(256), right(256);
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = 0.1f * std::sin(0.05f * static_cast<float>(i));
        const float* inputs[] = { in.data(), in.data() };
        float* outputs[] = { left.data(), right.data() };
        test::realtime::AudioThread marked;
        while (!stop) {
            if (holding) {
                held = true;
                std::this_thread::yield();
                continue;
            }
            held = false;
            if (engine.convolver.state() == 2)
                fades.fetch_add(1);
            engine.audioDeviceIOCallbackWithContext(inputs, 2, outputs, 2, 256, {});
            float peak = 0.0f;
            for (const float s : left) {
                if (!std::isfinite(s))
                    notFinite.fetch_add(1);
                peak = std::max(peak, std::abs(s));
            }
            if (peak > 1e-3f)
                loudBlocks.fetch_add(1);
            blocks.fetch_add(1);
            // About the pace of a device, so that the message thread keeps up.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        held = false;
    }

    tarn::AudioEngine& engine;
    std::atomic<bool> stop { false };
    std::atomic<bool> holding { false };
    std::atomic<bool> held { false };
    std::thread thread;
};

class RealtimeHubTest : public HubTest {
protected:
    // A take of `count` channels in the mixer.
    void showTake(CaptureComponent& hub, std::size_t count, unsigned seed)
    {
        hub.takeChannels.clear();
        hub.channelIrs.clear();
        const char* slots[] = { "grille_a", "grille_b", "room" };
        for (std::size_t i = 0; i < count; ++i) {
            tarn::library::TakeChannel channel;
            channel.ordinal = static_cast<int>(i) + 1;
            channel.slot = slots[i % 3];
            channel.input = static_cast<int>(i) + 1;
            hub.takeChannels.push_back(channel);
            hub.channelIrs.push_back(cabinet(4800, seed + static_cast<unsigned>(i)));
        }
        hub.mixRate = 48000.0;
        hub.labelChannels();
        hub.rebuildMixer();
    }
};

TEST_F(RealtimeHubTest, PlayingEditingRecordingAndRestartingNeitherAllocateNorLockOnTheAudioThread)
{
    auto& hub = makeHub();
    test::StubDevice device(48000.0, 256), restarted(44100.0, 256);
    hub.engine.audioDeviceAboutToStart(&device);
    showTake(hub, 3, 1);
    std::vector<float> riff(48000);
    for (std::size_t i = 0; i < riff.size(); ++i)
        riff[i] = 0.3f * std::sin(0.02f * static_cast<float>(i)) * std::exp(-static_cast<float>(i % 12000) / 3000.0f);
    hub.factoryClips.clear();
    hub.factoryClips.push_back({ "riff", riff, 48000.0, 0 });
    hub.rebuildDiChoices({});
    hub.reviewTab.loopButton.setToggleState(true, juce::sendNotificationSync);
    ASSERT_TRUE(hub.engine.loop.load());

    test::realtime::resetCounts();
    {
        AudioThread audio(hub.engine);
        const auto pump = [](int ms) { test::pumpUntil(nullptr, ms); };
        auto& page = hub.reviewTab;
        const auto playClip = [&] {
            page.playStopButton.triggerClick();
            ASSERT_TRUE(test::pumpUntil([&] { return hub.recorder.currentKind() == 1; }, 5000));
        };
        playClip();
        pump(100);

        auto& strip = *page.strips.at(1);
        for (int step = 0; step < 40; ++step) {
            strip.fader.setValue(-0.3 * step, juce::sendNotificationSync);
            strip.phaseKnob.setValue(4.0 * step, juce::sendNotificationSync);
            strip.shiftKnob.setValue(0.02 * step, juce::sendNotificationSync);
            hub.filterEdited(60.0 + step, 12, 9000.0 - 50.0 * step, 24);
            if (step % 10 == 0)
                page.bypassButton.triggerClick();
            pump(10);
        }

        // A riff recorded from the live input, which Rec starts; its name is
        // not given.
        page.recButton.triggerClick();
        ASSERT_TRUE(test::pumpUntil([&] { return hub.recorder.recordedSoFar() > 24000; }, 5000));
        page.recButton.triggerClick();
        ASSERT_TRUE(test::pumpUntil([&] { return !boxes.empty(); }, 5000));
        test::hub::answer(*boxes.back(), "Cancel");
        page.playLiveButton.triggerClick(); // off
        pump(50);

        showTake(hub, 2, 7); // another take plays through the mix of its own
        playClip();
        pump(100);

        // The device stops and starts again at another rate; the timer hands
        // the clip and the mix over again.
        audio.hold();
        hub.engine.audioDeviceStopped();
        hub.engine.audioDeviceAboutToStart(&restarted);
        audio.release();
        pump(300);
        EXPECT_EQ(hub.recorder.currentKind(), 1);
        for (int step = 0; step < 20; ++step) {
            page.strips.at(0)->fader.setValue(-0.5 * step, juce::sendNotificationSync);
            pump(10);
        }
        pump(100);

        EXPECT_GT(audio.blocks.load(), 500);
        EXPECT_GT(audio.fades.load(), 10);
        EXPECT_GT(audio.loudBlocks.load(), 100);
        EXPECT_EQ(audio.notFinite.load(), 0);
    }
    EXPECT_EQ(test::realtime::allocations(), 0);
    EXPECT_EQ(test::realtime::locks(), 0);
}

} // namespace
