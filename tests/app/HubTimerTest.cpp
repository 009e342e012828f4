// The main component's 20 Hz tick, driven by the test one tick at a time: the
// input meters from the engine's peak words, the level zones while the noise
// plays, the device's inputs, the reopen schedule of a failing device, and
// giving the library's free pages back around a busy library.

#include "tests/app/HubFixture.h"

#include "tests/audio/ScriptedDevices.h"
#include "tests/library/TestFiles.h"
#include "tests/ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using test::hub::HubTest;

float peakOf(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

class HubTimer : public HubTest {
protected:
    // A hub on the scripted device "Interface A" (and a second one, "Interface
    // B") with that many inputs, listed by one tick; its own timer is stopped,
    // the test ticks it.
    CaptureComponent& deviceHub(int inputs, CaptureComponent::Seams seams = {})
    {
        auto& hub = makeHub(std::move(seams));
        hub.stopTimer();
        auto owned = std::make_unique<test::ScriptedType>("Fake", std::vector<std::string> { "Interface A", "Interface B" });
        type = owned.get();
        type->script("Interface A").inputs = inputs;
        hub.deviceManager.addAudioDeviceType(std::move(owned));
        hub.openAudioDevice();
        test::pumpUntil(nullptr, 50);
        hub.timerCallback();
        return hub;
    }

    static void tick(CaptureComponent& hub, int ticks = 1)
    {
        for (int i = 0; i < ticks; ++i)
            hub.timerCallback();
    }

    test::ScriptedType* type = nullptr;
};

TEST_F(HubTimer, AMeterEasesTowardItsInputAndItsPeakHoldsForThirtyTicksThenFalls)
{
    auto& hub = deviceHub(4);
    ASSERT_EQ(hub.inputOf[0], 0) << "grille A took the first free input";
    const auto& meter = hub.meters[0];
    auto& card = hub.captureTab.cards[0];

    for (int i = 0; i < 60; ++i) {
        hub.engine.inputPeaks[0] = peakOf(-20.0);
        tick(hub);
    }
    EXPECT_EQ(hub.engine.inputPeaks[0].load(), 0.0f) << "the tick takes the peak word";
    EXPECT_NEAR(meter.levelDb, -20.0f, 1e-3f);
    EXPECT_NEAR(meter.holdDb, -20.0f, 1e-4f);
    EXPECT_EQ(card.levelLabel.getText(), "-20 dB");
    EXPECT_EQ(card.levelLabel.findColour(juce::Label::textColourId), juce::Colour(0xff81c784)) << "in range: green";
    EXPECT_TRUE(card.meter.active);
    EXPECT_NEAR(card.meter.level, meter.levelDb, 0.05f);

    // Silence: the level closes 0.18 of its gap to -120 dB a tick; the peak
    // holds 30 ticks, then falls 0.8 dB a tick.
    float level = meter.levelDb;
    for (int t = 1; t <= 30; ++t) {
        tick(hub);
        EXPECT_NEAR(meter.levelDb, level + (-120.0f - level) * 0.18f, 1e-3f) << "tick " << t;
        EXPECT_NEAR(meter.holdDb, -20.0f, 1e-4f) << "tick " << t;
        level = meter.levelDb;
    }
    tick(hub);
    EXPECT_NEAR(meter.holdDb, -20.8f, 1e-4f);
    tick(hub);
    EXPECT_NEAR(meter.holdDb, -21.6f, 1e-4f);
    EXPECT_EQ(card.levelLabel.getText(), "-22 dB");
    EXPECT_EQ(card.levelLabel.findColour(juce::Label::textColourId), juce::Colour(0xff81c784));
    EXPECT_NEAR(card.meter.level, meter.levelDb, 0.05f);

    // The room place has no input: a dash, and no bar.
    EXPECT_EQ(hub.inputOf[4], -1);
    EXPECT_EQ(hub.captureTab.cards[4].levelLabel.getText(), juce::String::fromUTF8("\xe2\x80\x94"));
    EXPECT_FALSE(hub.captureTab.cards[4].meter.active);

    // A new input for A starts its meter from silence.
    hub.setInput(0, 3);
    EXPECT_EQ(meter.holdDb, -120.0f);
    EXPECT_EQ(meter.levelDb, -120.0f);
}

TEST_F(HubTimer, ThePlayingNoiseSetsTheLevelZonesAndStopsOnceItsButtonIsOffScreen)
{
    auto& hub = deviceHub(8);
    hub.places[1].on = hub.places[2].on = true; // A, B and C on; D off
    for (std::size_t i = 0; i < 3; ++i)
        hub.places[i].model = "Shure SM57";
    ASSERT_EQ(hub.inputOf, (tarn::capture::PlaceInputs { 0, 1, 2, 3, 4, 5 }));
    hub.showPage(CaptureComponent::capturePage);
    test::ui::OnScreen window(hub);

    hub.captureTab.noiseButton.setToggleState(true, juce::dontSendNotification);
    hub.engine.noiseOn = true;
    const double levels[] = { -11.5, -20.0, -30.0, -5.0, -5.0, -5.0 };
    for (std::size_t i = 0; i < 6; ++i)
        hub.engine.inputPeaks[i] = peakOf(levels[i]);
    tick(hub);
    EXPECT_TRUE(hub.engine.noiseOn.load()) << "the noise plays on while its button shows";
    EXPECT_EQ(hub.levelZones, (tarn::capture::PlaceZones { 3, 2, 1, 0, 0, 0 }))
        << "hot, in range and low; places that are off, or the rear without an open back, get none";
    EXPECT_EQ(hub.readiness, (tarn::capture::Readiness { tarn::capture::Readiness::tooHot, 0, -1 }))
        << "the readiness follows the new zones";

    // The held peaks keep the zones through a short silence.
    tick(hub, 5);
    EXPECT_EQ(hub.levelZones, (tarn::capture::PlaceZones { 3, 2, 1, 0, 0, 0 }));

    // Another page: the noise stops at the next tick, and its button says so.
    hub.showPage(CaptureComponent::sessionPage);
    tick(hub);
    EXPECT_FALSE(hub.engine.noiseOn.load());
    EXPECT_FALSE(hub.captureTab.noiseButton.getToggleState());
    EXPECT_EQ(hub.captureTab.noiseButton.getButtonText(), juce::String::fromUTF8("\xe2\x96\xb6  Play noise"));
}

TEST_F(HubTimer, TheInputListFollowsTheDevicesLeadingActiveInputs)
{
    auto& hub = deviceHub(4);
    EXPECT_EQ(hub.inputCount, 4);
    EXPECT_EQ(hub.interfaceName, "Interface A");
    EXPECT_EQ(hub.deviceKey, "Fake\nInterface A\nInterface A");
    auto& mixInput = hub.reviewTab.inputBox;
    EXPECT_EQ(mixInput.getNumItems(), 4);
    EXPECT_EQ(mixInput.getItemText(3), "4: in 4");
    mixInput.setSelectedId(4, juce::dontSendNotification);

    // Inputs 1, 2 and 4 active: the list stops at the first inactive one.
    auto setup = hub.deviceManager.getAudioDeviceSetup();
    setup.useDefaultInputChannels = false;
    setup.inputChannels.clear();
    for (int bit : { 0, 1, 3 })
        setup.inputChannels.setBit(bit);
    ASSERT_EQ(hub.deviceManager.setAudioDeviceSetup(setup, false), juce::String());
    hub.engine.liveInputChannel = 3;
    tick(hub);
    EXPECT_EQ(hub.inputCount, 2);
    EXPECT_EQ(hub.inputNames, (juce::StringArray { "in 1", "in 2" }));
    EXPECT_EQ(mixInput.getNumItems(), 2);
    EXPECT_EQ(mixInput.getSelectedId(), 1) << "the live input the device lost goes back to the first";
    EXPECT_EQ(hub.engine.liveInputChannel.load(), 0);
    EXPECT_EQ(hub.captureTab.cards[0].inputBox.getNumItems(), 3) << "\"No input\", In 1 and In 2";

    // No device: no inputs.
    hub.deviceManager.closeAudioDevice();
    tick(hub);
    EXPECT_EQ(hub.inputCount, 0);
    EXPECT_TRUE(hub.inputNames.isEmpty());
    EXPECT_EQ(hub.interfaceName, "");
    EXPECT_EQ(hub.captureTab.cards[0].inputBox.getNumItems(), 1);
}

TEST_F(HubTimer, AFailingWantedDeviceIsReopenedOnlyOnceItsDelayHasPassed)
{
    std::uint32_t now = 1000;
    struct Row {
        int failures;
        std::uint32_t delay;
    };
    for (const Row row : { Row { 3, 4000 }, Row { 20, 30000 } }) {
        SCOPED_TRACE(row.failures);
        auto& hub = deviceHub(4, { .clock = [&now] { return now; } });
        auto& wanted = type->script("Interface B");
        wanted.openError = "Cannot open it.";
        ASSERT_EQ(hub.deviceManager.getCurrentAudioDevice()->getName(), "Interface A");
        hub.deviceRule.wanted = { "Fake", "Interface B", "Interface B" };
        hub.deviceRule.failures = row.failures;
        hub.deviceRule.lastFailure = now;
        const int opens = wanted.opens;

        now += row.delay - 1;
        tick(hub);
        EXPECT_EQ(wanted.opens, opens) << "one millisecond early";
        now += 1;
        tick(hub);
        EXPECT_EQ(wanted.opens, opens + 1);
        EXPECT_EQ(hub.deviceRule.failures, row.failures + 1);
        EXPECT_EQ(hub.deviceManager.getCurrentAudioDevice()->getName(), "Interface A");
        destroyHub();
    }
}

TEST_F(HubTimer, ABusyLibraryDelaysTheNextGiveBackByOneHundredTicks)
{
    const auto path = data / "library.db";
    librarytest::Child writer(librarytest::holdWriteLock(path, true));
    auto& hub = makeHub();
    hub.stopTimer();
    ASSERT_NE(hub.library(), nullptr);
    auto& db = hub.holder.store->state.connection;
    db.exec("CREATE TABLE scratch (v BLOB); INSERT INTO scratch (v) VALUES (zeroblob(40 * 16384)); DROP TABLE scratch");
    const auto freePages = [&db] { return librarytest::scalar(db, "SELECT freelist_count FROM pragma_freelist_count"); };
    const std::int64_t before = freePages();
    ASSERT_GE(before, 40);

    writer.signal();
    char holding = 0;
    ASSERT_TRUE(writer.wait(&holding));
    ASSERT_EQ(holding, 'y');
    hub.timerCallback(); // busy
    writer.signal();     // the other process lets go
    ASSERT_EQ(writer.finish(), 0);

    for (int i = 0; i < 100; ++i)
        hub.timerCallback();
    EXPECT_EQ(freePages(), before) << "nothing given back for 100 ticks";
    hub.timerCallback();
    EXPECT_EQ(freePages(), before - 16);
    EXPECT_EQ(hub.sessionTab.statusLabel.getText(), "") << "a busy library is no failure to report";

    // The rest goes back a step a tick; then the steps end.
    for (int i = 0; i < 10; ++i)
        hub.timerCallback();
    EXPECT_EQ(freePages(), 0);
    EXPECT_FALSE(hub.reclaimWanted);
}

} // namespace
