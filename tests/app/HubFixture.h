#pragma once

// The main component in a test: a scratch data folder named by FERROW_DATA_DIR
// (the settings file lives there, with the automatic update check off), a
// hub over "library.db" in it, every box the hub shows kept in `boxes` for
// the test to read and answer, and the message loop run on demand.
//
//   TEST_F(HubTest, ...) {
//       auto& hub = makeHub();                  // or makeHub(seams)
//       hub.showNotice("x");
//       ASSERT_EQ(boxes.size(), 1u);
//       EXPECT_EQ(messageOf(*boxes[0]), "x");
//       answer(*boxes[0], "OK");                // a click; the answer arrives once posted calls ran
//   }

#include "app/CaptureComponent.h"

#include "tests/Scratch.h"
#include "tests/app/QuietSettings.h"
#include "tests/audio/MessagePump.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace test::hub {

// The box's message, without the title that its description starts with.
inline juce::String messageOf(const juce::AlertWindow& box)
{
    return box.getDescription().substring(box.getName().length() + 2);
}

// The box's button with that text, or null.
inline juce::Button* buttonOf(juce::AlertWindow& box, const juce::String& text)
{
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::Button*>(child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

// The texts of the box's buttons, in their order.
inline juce::StringArray buttonsOf(juce::AlertWindow& box)
{
    juce::StringArray texts;
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            texts.add(button->getButtonText());
    return texts;
}

// Clicks the box's button with that text, then runs what that posted.
inline void answer(juce::AlertWindow& box, const juce::String& text)
{
    auto* button = buttonOf(box, text);
    ASSERT_NE(button, nullptr) << "no button \"" << text << "\" in " << buttonsOf(box).joinIntoString(", ");
    button->triggerClick();
    pumpUntil(nullptr, 50);
}

// The facts a fresh session's rig form lacks, picked (the first back, size
// and cab model, two speakers) without the form's change message.
inline void pickTheRestOfTheCabinet(CabForm& form)
{
    auto picks = form.picks();
    picks.back = 0;
    picks.speakerCount = 2;
    picks.speakerSize = 0;
    picks.cabModel = 0;
    form.setPicks(picks);
}

class HubTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testsupport::scratchFolder();
        data = dir / "data";
        writeQuietSettings(data);
        ::setenv("FERROW_DATA_DIR", data.c_str(), 1);
    }

    void TearDown() override
    {
        destroyHub();
        pumpUntil(nullptr, 20);
        ::unsetenv("FERROW_DATA_DIR");
    }

    // A hub over data/library.db at the window's first size, kept until the
    // test ends or destroyHub(). Boxes reach `boxes` unless the seams observe
    // them themselves; a chooser or an update request that the seams do not
    // answer fails the test (nothing reaches the desktop or the network).
    CaptureComponent& makeHub(CaptureComponent::Seams seams = {},
                              CaptureComponent::LibraryStart start = CaptureComponent::LibraryStart::inConstructor)
    {
        if (!seams.boxShown)
            seams.boxShown = [this](juce::AlertWindow& box) { boxes.emplace_back(&box); };
        if (!seams.chooseFiles)
            seams.chooseFiles = [](const CaptureComponent::ChooserRequest& request) {
                ADD_FAILURE() << "a chooser \"" << request.title << "\" opened without an answer";
                return juce::Array<juce::File>();
            };
        if (!seams.makeRequest)
            seams.makeRequest = [](const juce::URL& url, const juce::String&, int) {
                ADD_FAILURE() << "an update request to " << url.toString(true) << " was made";
                return std::unique_ptr<korvex::appkit::UpdateChecker::Request>();
            };
        owned = std::make_unique<CaptureComponent>(data / "library.db", std::move(seams), start);
        owned->setSize(1280, 880);
        return *owned;
    }

    void destroyHub() { owned.reset(); }

    std::filesystem::path dir;
    std::filesystem::path data;
    std::vector<juce::Component::SafePointer<juce::AlertWindow>> boxes;
    std::unique_ptr<CaptureComponent> owned;
};

} // namespace test::hub
