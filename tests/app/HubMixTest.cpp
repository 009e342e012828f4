// The Mix page through the main component: the take's channels, its mixes and
// the mixer.

#include "tests/app/HubFixture.h"

#include <gtest/gtest.h>

namespace {

using test::hub::HubTest;
using tarn::library::TakeChannel;

TEST_F(HubTest, ChannelsAreNamedColouredAndCaptionedByTheirPlaceOrTheirFile)
{
    auto& hub = makeHub();
    hub.micModels = {{tarn::library::Id<tarn::library::MicModelTag>(7), "SM57", true}};
    TakeChannel first;
    first.ordinal = 1;
    first.slot = "grille_c";
    first.input = 1;
    first.setup.radiusMm = 0.0;
    first.setup.distanceMm = 20.0; // no unit of its own: the unit box's
    TakeChannel second;
    second.ordinal = 2;
    second.sourceFileName = "Room B.wav";
    TakeChannel third = first;
    third.ordinal = 3;
    third.slot = "room";
    third.input = 4;
    third.setup.micModel = tarn::library::Id<tarn::library::MicModelTag>(7);
    TakeChannel fourth;
    fourth.ordinal = 12;
    fourth.setup.micModel = tarn::library::Id<tarn::library::MicModelTag>(99); // not in the catalog
    hub.takeChannels = {first, second, third, fourth};
    hub.distanceUnitBox.setText("in", juce::dontSendNotification);

    hub.labelChannels();

    EXPECT_EQ(hub.channelNames,
              (std::vector<juce::String>{"mic1 ? (in1)", "mic2 Room B (IR 2)", "mic3 SM57 (in4)", "mic4  (IR 12)"}));
    EXPECT_EQ(hub.channelColours, (std::vector<juce::Colour>{juce::Colour(0xfff06292), juce::Colour(0xff4fc3f7),
                                                             juce::Colour(0xffb9a6ff), juce::Colour(0xff81c784)}));
    EXPECT_EQ(hub.channelCaptions, (std::vector<juce::String>{"mic1 - Center Cap r0 0.8in", "Room B",
                                                              "SM57 - room r0 0.8in", ""}));

    hub.takeChannels.clear();
    hub.labelChannels();
    EXPECT_TRUE(hub.channelNames.empty() && hub.channelColours.empty() && hub.channelCaptions.empty());
}

} // namespace
