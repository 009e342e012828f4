// The main component on a JACK server with the dummy backend, started by the
// test: the notes and the header's device line of a device of JUCE's own type.

#include "tests/app/HubFixture.h"

#include "tests/audio/JackServer.h"

using test::hub::HubTest;

TEST_F(HubTest, OnAJackServerTheChosenSystemDeviceShowsItsOwnRate)
{
    test::JackServer server(48000.0);
    ASSERT_TRUE(server.start()) << "jackd did not start";
    ASSERT_TRUE(server.waitUntilListed()) << "the JACK server " << server.name() << " did not come up";

    auto& hub = makeHub();
    hub.deviceManager.addAudioDeviceType(
        std::unique_ptr<juce::AudioIODeviceType>(juce::AudioIODeviceType::createAudioIODeviceType_JACK()));
    hub.openAudioDevice();
    ASSERT_TRUE(test::pumpUntil([&] { return hub.openDevice() != nullptr; }, 10000));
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
