#pragma once

// The main component on the JACK server a test started (tests/audio/JackServer.h).

#include "app/CaptureComponent.h"

#include "tests/ChildProcess.h"
#include "tests/Scratch.h"
#include "tests/audio/JackCabinet.h"
#include "tests/audio/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

// The noise button clicked, until the ready line's four steps hold and the
// Capture button may be pressed; false when they did not.
inline bool levelsSet(CaptureComponent& hub)
{
    auto& noise = hub.captureTab.noiseButton;
    if (!noise.getToggleState())
        noise.triggerClick();
    const bool ready = test::pumpUntil(
        [&] {
            const auto& ok = hub.captureTab.readyLine.ok;
            return ok[0] && ok[1] && ok[2] && ok[3] && hub.captureTab.captureButton.isEnabled();
        },
        10000);
    EXPECT_TRUE(ready) << "held peaks " << hub.meters[0].holdDb << " and " << hub.meters[4].holdDb
                       << " dB; readiness " << hub.readiness.kind << "; status " << hub.statusText;
    return ready;
}

} // namespace test::hub
