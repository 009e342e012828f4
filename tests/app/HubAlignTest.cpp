// The master strip's "Auto" and "Reset" through the main component, over
// takes made from fixture IRs: a reference, a copy 24 samples late, an
// inverted copy and a silent one.

#include "tests/app/HubFixture.h"
#include "tests/app/ImportFixtures.h"
#include "tests/model/PackFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test::hub::HubTest;
using test::import::floats;
using test::import::irWithOnset;
using tarn::library::Id;
using tarn::library::TakeTag;

constexpr const char* kWhat = "fixture";

// Fixture for takes made by importing sample vectors rather than by capturing. A test calls
// start(), clicks with click(), then checks both the knobs and what stored() reads back from the
// library.
class AlignHubTest : public HubTest {
protected:
    // Imports the files as one take of a new session, one channel per file in the given order, and
    // leaves that take open on the mix page. The order matters: the session must exist before the
    // import, and the hub reads its take list before loadTake picks from it by index.
    CaptureComponent& start(const std::vector<std::pair<std::string, std::vector<float>>>& files)
    {
        auto& hub = makeHub();
        auto& lib = *hub.library();
        const auto session = lib.createSession(kWhat, "Cab day", "Me", "cm").value();
        irs.clear();
        for (const auto& entry : files)
            irs.push_back(entry.second);
        tarn::library::Import import;
        import.capturedAt = 1700000000000;
        import.appVersion = "v0.4.0";
        import.sampleRate = 48000;
        for (std::size_t i = 0; i < files.size(); ++i)
            import.files.push_back({ files[i].first, {}, irs[i] });
        take = lib.importTake(kWhat, session, import).value().id;
        hub.session = lib.findSession(kWhat, session).value();
        hub.readTakes(take);
        hub.loadTake(hub.selectedTake);
        hub.showPage(CaptureComponent::mixPage);
        return hub;
    }

    // Looked up through owned on each call, so it stays right after destroyHub() and a second
    // start().
    ReviewTab& page() { return owned->reviewTab; }
    // A click, delivered as the user's would be.
    static void click(juce::Button& button)
    {
        // JUCE posts triggerClick as a message, so the button's handler has not run until the
        // message loop is pumped.
        button.triggerClick();
        test::pumpUntil(nullptr, 50);
    }
    // Reads the library afresh, so a check on it proves a save and not just a moved knob. It needs
    // the take that start() sets.
    std::vector<tarn::library::Mix> stored() { return owned->library()->listMixes(kWhat, take).value(); }

    // Members, so the imported samples outlive start(); each start() replaces them.
    std::vector<std::vector<float>> irs;
    Id<TakeTag> take;
};

// The first has the highest peak (0.8), which makes it the reference when the loudest is chosen.
const std::vector<std::pair<std::string, std::vector<float>>> kFour {
    { "ref.wav", floats(irWithOnset(4800, 200, 0.8)) },
    { "late.wav", floats(irWithOnset(4800, 224, 0.7)) }, // 0.5 ms late at 48 kHz
    { "inv.wav", floats(irWithOnset(4800, 200, -0.5)) },
    { "silent.wav", std::vector<float>(4800, 0.0f) },
};

TEST_F(AlignHubTest, AutoAlignsEveryChannelToTheLoudestOrTheSelectedOne)
{
    auto& hub = start(kFour);
    auto& strips = page().strips;
    ASSERT_EQ(strips.size(), 4u);
    // With the master selected no channel is, so Auto falls back to the loudest.
    ASSERT_EQ(hub.selectedStrip, page().masterStrip.get()); // as after every load
    // Values that show what Auto touches: the reference loses its shift but keeps its phase of 10,
    // and the silent channel keeps both of its values.
    strips[0]->shiftKnob.setValue(0.2, juce::dontSendNotification);
    strips[0]->phaseKnob.setValue(10.0, juce::dontSendNotification);
    strips[3]->shiftKnob.setValue(0.3, juce::dontSendNotification);
    strips[3]->phaseKnob.setValue(45.0, juce::dontSendNotification);
    // Replaces the knobs' own handlers with a counter, to show that Auto sets them without sending
    // a change for each.
    int notified = 0;
    for (auto& strip : strips)
        for (auto* knob : { &strip->shiftKnob, &strip->phaseKnob })
            knob->onValueChange = [&notified] { ++notified; };

    click(page().masterStrip->autoButton);
    // A shift is the reference's onset minus the channel's: (200 - 224) / 48 = -0.50 ms for the
    // late one.
    EXPECT_EQ(page().statusLabel.getText(),
              "Auto-aligned to ref (loudest):  late -0.50ms  inv +0.00ms inv  silent no match");
    EXPECT_EQ(notified, 0);
    // Shift in ms and phase in degrees for each strip; the inverted copy is matched by 180
    // degrees.
    const std::vector<std::pair<double, double>> knobs { { 0.0, 10.0 }, { -0.5, 0.0 }, { 0.0, 180.0 }, { 0.3, 45.0 } };
    for (std::size_t i = 0; i < knobs.size(); ++i) {
        EXPECT_NEAR(strips[i]->shiftKnob.getValue(), knobs[i].first, 1e-9) << i;
        EXPECT_NEAR(strips[i]->phaseKnob.getValue(), knobs[i].second, 1e-9) << i;
    }
    // Saved as the mix in view.
    const auto mixes = stored();
    ASSERT_EQ(mixes.size(), 1u);
    ASSERT_EQ(mixes[0].strips.size(), 4u);
    EXPECT_DOUBLE_EQ(mixes[0].strips[1].strip.shiftMs, -0.5);
    EXPECT_DOUBLE_EQ(mixes[0].strips[2].strip.phaseDeg, 180.0);
    // Set without a notification, yet stored: the save takes in the strips Auto left alone too.
    EXPECT_NEAR(mixes[0].strips[3].strip.shiftMs, 0.3, 1e-9);

    // The selected channel is the reference; its own shift goes to 0.
    hub.setSelectedStrip(strips[1].get());
    click(page().masterStrip->autoButton);
    // Now (224 - 200) / 48 = +0.50 ms. The -0.5 already on the late strip does not count, so the
    // onsets come from the IRs and not from the shifted signal.
    EXPECT_EQ(page().statusLabel.getText(),
              "Auto-aligned to late (selected):  ref +0.50ms  inv +0.50ms inv  silent no match");
    EXPECT_DOUBLE_EQ(strips[1]->shiftKnob.getValue(), 0.0);
    EXPECT_DOUBLE_EQ(strips[0]->shiftKnob.getValue(), 0.5);
    // A matched channel has its phase overwritten, here 10 by 0; only the reference keeps its own.
    EXPECT_DOUBLE_EQ(strips[0]->phaseKnob.getValue(), 0.0);
}

TEST_F(AlignHubTest, OneChannelIsLeftAloneAndResetAsksFirst)
{
    auto& one = start({ kFour[0] });
    // A marker text: if Auto reported anything, it would be gone.
    one.reviewTab.statusLabel.setText("kept", juce::dontSendNotification);
    click(page().masterStrip->autoButton);
    EXPECT_EQ(page().statusLabel.getText(), "kept");
    EXPECT_EQ(stored().size(), 1u);
    destroyHub();
    // The box counts below start from zero for the second hub.
    boxes.clear();

    auto& hub = start(kFour);
    auto& strips = page().strips;
    strips[1]->fader.setValue(-6.0, juce::dontSendNotification);
    strips[1]->soloButton.setToggleState(true, juce::dontSendNotification);
    strips[2]->lpfButton.setToggleState(true, juce::dontSendNotification);
    strips[2]->lpfHz = 5000.0;
    page().masterStrip->fader.setValue(-3.0, juce::dontSendNotification);
    page().masterStrip->hpfButton.setToggleState(true, juce::dontSendNotification);
    page().masterStrip->hpfSlope = 12;
    // The controls above were set without notifications, so this explicit save is what puts them
    // in the library for the comparison after Cancel.
    hub.saveMix(true);
    const auto before = stored();

    click(page().masterStrip->resetButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->getName(), "Reset mixer");
    EXPECT_EQ(test::hub::messageOf(*boxes[0]),
              "Reset every channel and the Master to flat? (0 dB, no phase/shift, filters off, no solo/mute)");
    EXPECT_EQ(test::hub::buttonsOf(*boxes[0]), (juce::StringArray { "Reset", "Cancel" }));
    test::hub::answer(*boxes[0], "Cancel");
    EXPECT_DOUBLE_EQ(strips[1]->fader.getValue(), -6.0);
    EXPECT_EQ(stored()[0].strips, before[0].strips);

    click(page().masterStrip->resetButton);
    // Answered boxes stay in the list, so the second question is at index 1.
    ASSERT_EQ(boxes.size(), 2u);
    test::hub::answer(*boxes[1], "Reset");
    const auto mixes = stored();
    ASSERT_EQ(mixes.size(), 1u);
    // A default-constructed Strip or Master is the flat state.
    for (const auto& strip : mixes[0].strips)
        EXPECT_EQ(strip.strip, korvex::blend::Strip {});
    EXPECT_EQ(mixes[0].master, korvex::blend::Master {});
    EXPECT_FALSE(strips[1]->soloButton.getToggleState());
    EXPECT_DOUBLE_EQ(page().masterStrip->fader.getValue(), 0.0);
    EXPECT_EQ(page().masterStrip->hpfSlope, 24);
}

// A reset writes over the user's own mix, but an author's mix from a pack stays as it is: a
// differing result goes into a new mix beside it.
TEST_F(AlignHubTest, ResettingAFlatAuthorsMixStoresNothingAndAChangedOneIsKeptAsTheUsersOwn)
{
    auto& hub = makeHub();
    auto contents = packfixture::valid();
    // Equal to what a reset gives, so the reset of the first take changes nothing.
    contents.takes[0].mixes[0].strips = { { 1, {} }, { 2, {} } }; // flat
    tarn::pack::Seal seal {};
    seal.fill(5);
    const auto opened = hub.holder.store->packs.importPack(kWhat, contents, seal, "blue.ferrowpack");
    ASSERT_TRUE(opened.ok());
    hub.fromPack = true;
    hub.session = hub.library()->findSession(kWhat, opened.value().session).value();
    hub.readTakes(std::nullopt);
    hub.loadTake(0);
    hub.showPage(CaptureComponent::mixPage);
    // stored() is no use here, as this test never sets the fixture's take.
    const auto mixesOf = [&](int index) {
        return hub.library()->listMixes(kWhat, hub.takes[static_cast<std::size_t>(index)].id).value();
    };
    ASSERT_EQ(mixesOf(0).size(), 1u);
    ASSERT_TRUE(mixesOf(0)[0].fromPack);

    click(page().masterStrip->resetButton);
    ASSERT_EQ(boxes.size(), 1u);
    test::hub::answer(*boxes[0], "Reset");
    EXPECT_EQ(mixesOf(0).size(), 1u);

    // The second take's author's mix is not flat: the reset is kept as the user's own.
    hub.loadTake(1);
    click(page().masterStrip->resetButton);
    ASSERT_EQ(boxes.size(), 2u);
    test::hub::answer(*boxes[1], "Reset");
    const auto second = mixesOf(1);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].name, "Main (mine)");
    // The author's mix, still first in the list, has kept its settings.
    EXPECT_FALSE(second[0].strips[1].strip == korvex::blend::Strip {});
}

} // namespace
