// The main component on a JACK server with the dummy backend, started by the
// test: the notes and the header's device line of a device of JUCE's own type,
// and a DI clip heard through a mix again after the server restarts.

#include "tests/app/HubFixture.h"
#include "tests/app/JackHub.h"
#include "tests/app/TakeFixtures.h"

#include "tests/ChildProcess.h"
#include "tests/audio/JackServer.h"

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

using test::hub::HubTest;
using test::hub::openJack;

TEST_F(HubTest, OnAJackServerTheChosenSystemDeviceShowsItsOwnRate)
{
    test::JackServer server(48000.0);
    ASSERT_TRUE(server.start()) << "jackd did not start";
    ASSERT_TRUE(server.waitUntilListed()) << "the JACK server " << server.name() << " did not come up";

    auto& hub = makeHub();
    // A first start: the server's device is open, named with the rate it
    // runs, and waits for the user's choice.
    hub.deviceManager.addAudioDeviceType(
        std::unique_ptr<juce::AudioIODeviceType>(juce::AudioIODeviceType::createAudioIODeviceType_JACK()));
    hub.openAudioDevice();
    ASSERT_TRUE(test::pumpUntil([&] { return hub.openDevice() != nullptr; }, 10000));
    test::pumpUntil(nullptr, 50);
    EXPECT_EQ(hub.setupPanel.view().note, "The system's default device, \"system\", is open at 48 kHz: pick your "
                                          "interface above, or use this one to capture.");
    EXPECT_EQ(hub.header.device.text, "Choose audio device");
    EXPECT_TRUE(hub.setupPanel.useThis.isVisible());
    hub.setupPanel.onPick("JACK", "system", "system", { 0, 1 });
    ASSERT_TRUE(test::pumpUntil([&] { return hub.deviceRule.chosenIsOpen(); }, 10000));
    test::pumpUntil(nullptr, 50);

    EXPECT_EQ(hub.setupPanel.view().note, "This device offers no 96 kHz: the app gets the audio at 48 kHz.");
    EXPECT_TRUE(hub.setupPanel.view().attention);
    EXPECT_TRUE(hub.setupPanel.outputPicker.isVisible()) << "JACK has inputs and outputs of its own";
    EXPECT_EQ(hub.setupPanel.deviceLabel.getText(), "Input");
    EXPECT_EQ(hub.header.device.text, "system" + juce::String::fromUTF8(" \xc2\xb7 ") + "48 kHz");
    EXPECT_FALSE(hub.header.device.attention);
    destroyHub(); // before the server goes
}

// Our client loops the engine's first output into its first input (a unit
// IR): while the looped clip plays through the mix, in_1's meter shows it.
TEST_F(HubTest, OnAJackServerThatRestartsAPlayingClipIsHeardAgainOnceTheDeviceIsBack)
{
    test::JackServer server(48000.0);
    ASSERT_TRUE(server.start()) << "jackd did not start";
    ASSERT_TRUE(server.waitUntilListed()) << "the JACK server " << server.name() << " did not come up";

    auto& hub = makeHub();
    openJack(hub);
    if (HasFatalFailure())
        return;
    auto& lib = *hub.library();
    std::vector<float> ir(64, 0.0f);
    ir[0] = 1.0f;
    const auto session = lib.createSession("fixture", "Cab day", "Me", "cm").value();
    ASSERT_TRUE(test::takes::capture(lib, session, { "grille_a", "room" }, ir).ok());
    hub.session = lib.findSession("fixture", session).value();
    hub.takes = lib.listTakes("fixture", session).value();
    hub.loadTake(0);
    std::vector<float> clip(48000);
    for (std::size_t i = 0; i < clip.size(); ++i)
        clip[i] = static_cast<float>(0.3 * std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * static_cast<double>(i) / 48000.0));
    hub.userClips.clear();
    hub.factoryClips.clear();
    hub.factoryClips.push_back({ "riff", clip, 48000.0, 0 });
    hub.rebuildDiChoices({});

    const auto irPath = test::scratchFolder() + "/" + server.name() + "-unit.f32";
    {
        const float unit = 1.0f;
        std::ofstream file(irPath, std::ios::binary);
        file.write(reinterpret_cast<const char*>(&unit), sizeof unit);
    }
    test::ChildProcess player;
    const auto startPlayer = [&] {
        ASSERT_TRUE(player.start({ FERROW_CABINET_PLAYER, irPath, "JUCEJack:out_1", "0:1:JUCEJack:in_1" },
                                 test::scratchFolder() + "/" + server.name() + "-cabinet.log", true));
        ASSERT_EQ(player.readLine(10000), "ready") << "the cabinet client did not connect";
    };
    // The meter of in_1 shows the clip (the timer's own meter step may take
    // the peaks too, so one look at a time is enough).
    const auto heard = [&] { return hub.engine.inputPeaks[0].load() > 0.05f; };
    startPlayer();
    if (HasFatalFailure())
        return;
    hub.reviewTab.playStopButton.triggerClick();
    ASSERT_TRUE(test::pumpUntil(heard, 10000)) << "the clip was not heard through the loop";

    player.stop();
    server.stop(SIGTERM);
    ASSERT_TRUE(test::pumpUntil([&] { return !hub.deviceRule.chosenIsOpen(); }, 10000))
        << "the stopped server was not noticed";
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(test::pumpUntil([&] { return hub.deviceRule.chosenIsOpen(); }, 20000))
        << "the restarted server was not reopened";
    startPlayer();
    if (HasFatalFailure())
        return;
    hub.engine.inputPeaks[0].store(0.0f);
    EXPECT_TRUE(test::pumpUntil(heard, 10000)) << "the audition stayed silent after the restart";
    EXPECT_EQ(hub.engine.source.kind(), 1u);
    player.stop();
    destroyHub(); // before the server goes
}
