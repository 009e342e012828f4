#pragma once

// The main component on the JACK server a test started (tests/audio/JackServer.h).

#include "app/CaptureComponent.h"

#include "tests/audio/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>

namespace test::hub {

// The hub's JACK device, picked as the user picks it, open once the rule says so.
inline void openJack(CaptureComponent& hub)
{
    hub.deviceManager.addAudioDeviceType(
        std::unique_ptr<juce::AudioIODeviceType>(juce::AudioIODeviceType::createAudioIODeviceType_JACK()));
    hub.openAudioDevice();
    ASSERT_TRUE(test::pumpUntil([&] { return hub.openDevice() != nullptr; }, 10000));
    hub.setupPanel.onPick("JACK", "system", "system", { 0, 1 });
    ASSERT_TRUE(test::pumpUntil([&] { return hub.deviceRule.chosenIsOpen(); }, 10000));
}

} // namespace test::hub
