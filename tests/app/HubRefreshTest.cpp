// The Capture page written from the main component's state: the cards, the
// legend rows and the place buttons; the blink of missing models and inputs;
// and a refresh that changes nothing reading no SVG, refilling no box and
// leaving what the user is typing alone.

#include "tests/app/HubFixture.h"

#include "tests/ui/Window.h"

#include "app/widgets/SvgImage.h"
#include "library/Rig.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using test::hub::HubTest;

const juce::String kDot = juce::String::fromUTF8(" \xc2\xb7 ");

class HubRefresh : public HubTest {
protected:
    // A hub on a device of four inputs, its timer stopped.
    CaptureComponent& pageHub()
    {
        auto& hub = makeHub();
        hub.stopTimer();
        hub.inputCount = 4;
        return hub;
    }

    static void openBack(CaptureComponent& hub)
    {
        tarn::library::Rig rig;
        rig.back = "open";
        hub.sessionTab.form.showRig(rig);
        ASSERT_TRUE(hub.hasOpenBack());
    }

    // The box's outline, which the blink of a missing field tints.
    static juce::Colour outline(const juce::ComboBox& box) { return box.findColour(juce::ComboBox::outlineColourId); }
};

const juce::Colour kPlainOutline { 0xff3a3a45 };

TEST_F(HubRefresh, TheCardsLegendsAndPlaceButtonsShowThePlaces)
{
    auto& hub = pageHub();
    auto& tab = hub.captureTab;
    hub.places[0].model = "Shure SM57";
    hub.places[0].aimDeg = 12.4;
    hub.places[2].on = true;
    hub.places[2].radiusMm = 110.25;
    hub.places[5].on = true; // the rear, without an open back yet
    hub.refreshCaptureTab();

    EXPECT_EQ(tab.cards[0].title.getText(), "A" + kDot + "Grille");
    EXPECT_TRUE(tab.cards[0].isVisible());
    EXPECT_TRUE(tab.cards[0].switchOff.isVisible());
    EXPECT_EQ(tab.legends[0].head, "A" + kDot + "Cap Edge");
    EXPECT_EQ(tab.legends[0].detail, "r 42 mm" + kDot + juce::String::fromUTF8("turned 12\xc2\xb0 to the cap"));
    EXPECT_EQ(tab.legends[2].head, "C" + kDot + "Cone Edge");
    EXPECT_EQ(tab.legends[2].detail, "r 110.25 mm" + kDot + "on-axis");
    EXPECT_FALSE(tab.legends[1].isVisible()) << "B is off";
    EXPECT_EQ(tab.cards[0].iconAlpha, 1.0f);
    EXPECT_EQ(tab.cards[2].iconAlpha, 0.35f) << "no model: the generic mic, faint";
    EXPECT_EQ(tab.cards[0].modelBox.getText(), "Shure SM57");
    EXPECT_EQ(tab.cards[0].rows[1].editor.getText(), "20");
    EXPECT_EQ(tab.cards[0].rows[1].unit.getText(), "mm");

    // The rear card waits for an open back; its button says why it cannot help.
    EXPECT_FALSE(tab.cards[5].isVisible());
    EXPECT_TRUE(tab.placeButtons[5].isVisible());
    EXPECT_FALSE(tab.placeButtons[5].isEnabled());
    EXPECT_EQ(tab.placeButtons[5].getTooltip(), "Needs an open back (set it on the Session page)");
    EXPECT_EQ(tab.placeButtons[1].getButtonText(), "B");
    EXPECT_TRUE(tab.placeButtons[1].isVisible());
    EXPECT_FALSE(tab.placeButtons[0].isVisible()) << "A's card shows";

    openBack(hub);
    hub.refreshCaptureTab();
    EXPECT_TRUE(tab.cards[5].isVisible());
    EXPECT_EQ(tab.cards[5].title.getText(), "F" + kDot + "Rear" + kDot + "open back");
    EXPECT_FALSE(tab.placeButtons[5].isVisible());
    EXPECT_EQ(tab.placeButtons[4].getButtonText(), "Room");

    // The last usable place cannot be switched off.
    hub.places[2].on = hub.places[5].on = false;
    hub.refreshCaptureTab();
    EXPECT_FALSE(tab.cards[0].switchOff.isVisible());

    // Inches: the rows follow the unit.
    hub.distanceUnitBox.setSelectedId(2, juce::dontSendNotification);
    hub.refreshCaptureTab();
    EXPECT_EQ(tab.cards[0].rows[1].unit.getText(), "in");
    EXPECT_EQ(tab.cards[0].rows[1].editor.getText(), "0.8");
    EXPECT_DOUBLE_EQ(tab.cards[0].rows[1].slider.getInterval(), 0.1);
}

TEST_F(HubRefresh, TheScanRowShowsItsPositionWithinTheScanOnly)
{
    auto& hub = pageHub();
    auto& legend = hub.captureTab.legends[0];
    auto& place = hub.places[0];
    place.scanOn = true;
    place.scanStartMm = 20.0;
    place.scanEndMm = 50.0;
    struct Row {
        const char* name;
        double step, radius;
        juce::String position;
    };
    const Row rows[] = {
        { "a step of 5 from 20 to 50, at 30", 5.0, 30.0, "3 of 7" },
        { "at the start", 5.0, 20.0, "1 of 7" },
        { "a radius past the end is the last", 5.0, 90.0, "7 of 7" },
        { "a step below 1 mm shows none", 0.5, 30.0, "" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        place.scanStepMm = row.step;
        place.radiusMm = row.radius;
        hub.refreshCaptureTab();
        EXPECT_EQ(legend.position.getText(), row.position);
    }
    EXPECT_TRUE(legend.expanded);
    EXPECT_TRUE(legend.edgeEditor.isVisible());
    EXPECT_EQ(legend.edgeEditor.getText(), "50");
    EXPECT_EQ(legend.stepEditor.getText(), "0.5");

    place.scanOn = false;
    place.scanEndMm = -1.0;
    hub.refreshCaptureTab();
    EXPECT_FALSE(legend.expanded);
    EXPECT_FALSE(legend.edgeEditor.isVisible());
    EXPECT_FALSE(legend.scan.isVisible()) << "the scan switch waits for the radius-scan feature";
    EXPECT_EQ(legend.edgeEditor.getText(), "");
}

TEST_F(HubRefresh, MissingModelsAndInputsBlinkOnlyWhereTheyCount)
{
    auto& hub = pageHub();
    auto& tab = hub.captureTab;
    hub.places[0].model = "Shure SM57"; // A has a model, and In 1
    hub.inputOf = { 0, -1, 9, -1, -1, -1 };
    hub.places[1].on = true; // B: no model, no input
    hub.places[2].on = true; // C: In 10, not on a device of four inputs
    hub.places[2].model = "Shure SM57";
    hub.refreshCaptureTab();
    hub.pulseMissing(1.0);
    EXPECT_EQ(outline(tab.cards[0].modelBox), kPlainOutline);
    EXPECT_EQ(outline(tab.cards[0].inputBox), kPlainOutline);
    EXPECT_NE(outline(tab.cards[1].modelBox), kPlainOutline);
    EXPECT_NE(outline(tab.cards[1].inputBox), kPlainOutline);
    EXPECT_EQ(outline(tab.cards[2].modelBox), kPlainOutline);
    EXPECT_NE(outline(tab.cards[2].inputBox), kPlainOutline);
    EXPECT_EQ(tab.cards[2].inputBox.getTextWhenNothingSelected(), "In 10: not on this device");
    EXPECT_EQ(outline(tab.cards[3].modelBox), kPlainOutline) << "D is off";

    hub.pulseMissing(0.0);
    EXPECT_EQ(outline(tab.cards[1].modelBox), kPlainOutline) << "the blink's low point";

    // Without a device no input is missing.
    hub.inputCount = 0;
    hub.pulseMissing(1.0);
    EXPECT_EQ(outline(tab.cards[1].inputBox), kPlainOutline);
    EXPECT_NE(outline(tab.cards[1].modelBox), kPlainOutline);

    // A pack's session blinks nothing and offers no place buttons.
    hub.inputCount = 4;
    hub.setReadOnly(true);
    hub.refreshCaptureTab();
    hub.pulseMissing(1.0);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outline(tab.cards[i].modelBox), kPlainOutline);
        EXPECT_EQ(outline(tab.cards[i].inputBox), kPlainOutline);
        EXPECT_FALSE(tab.placeButtons[i].isVisible());
    }
}

TEST_F(HubRefresh, TenRefreshesOfAnUnchangedSetUpReadNoSvgAndRefillNoBox)
{
    auto& hub = pageHub();
    auto& tab = hub.captureTab;
    hub.places[1].on = true;
    hub.places[1].model = "Shure SM57";
    hub.refreshCaptureTab();
    // Marks a refill would lose: an item switched off in each box.
    for (auto& card : tab.cards) {
        card.inputBox.setItemEnabled(1, false);
        card.modelBox.setItemEnabled(100000, false);
    }
    const auto reads = tarn::ui::SvgImage::documentsRead();
    for (int i = 0; i < 10; ++i)
        hub.refreshCaptureTab();
    EXPECT_EQ(tarn::ui::SvgImage::documentsRead(), reads);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(tab.cards[i].inputBox.isItemEnabled(1));
        EXPECT_FALSE(tab.cards[i].modelBox.isItemEnabled(100000));
    }

    // A's model changes: its box and its drawing, and nothing else.
    hub.places[0].model = "Shure SM57";
    hub.refreshCaptureTab();
    EXPECT_GT(tarn::ui::SvgImage::documentsRead(), reads);
    EXPECT_TRUE(tab.cards[0].modelBox.isItemEnabled(100000));
    EXPECT_FALSE(tab.cards[1].modelBox.isItemEnabled(100000));
    // B takes In 1: every other box's items now name its holder.
    hub.inputOf[1] = 0;
    hub.refreshCaptureTab();
    EXPECT_TRUE(tab.cards[0].inputBox.isItemEnabled(1));
    EXPECT_EQ(tab.cards[0].inputBox.getItemText(1), "In 1" + kDot + "B");
    EXPECT_FALSE(tab.cards[1].inputBox.isItemEnabled(1)) << "B's own box does not name itself";
}

TEST_F(HubRefresh, WhatTheUserIsTypingOutlastsARefresh)
{
    auto& hub = pageHub();
    auto& tab = hub.captureTab;
    hub.places[0].scanOn = true;
    hub.places[0].scanStepMm = 3.0;
    hub.places[1].on = true;
    hub.places[1].scanOn = true;
    hub.places[1].scanStepMm = 3.0;
    hub.showPage(CaptureComponent::capturePage);
    test::ui::OnScreen window(hub);
    hub.refreshCaptureTab();

    auto& focused = tab.legends[0].stepEditor;
    focused.grabKeyboardFocus();
    ASSERT_TRUE(focused.hasKeyboardFocus(true));
    focused.setText("7.5", false);
    auto& distance = tab.cards[0].rows[1].editor;
    distance.setText("33", false); // typed, not yet taken

    hub.places[0].scanStepMm = 4.0;
    hub.places[1].scanStepMm = 4.0;
    hub.places[0].distanceMm = 25.0;
    hub.refreshCaptureTab();
    EXPECT_EQ(focused.getText(), "7.5");
    EXPECT_EQ(distance.getText(), "33");
    EXPECT_EQ(tab.legends[1].stepEditor.getText(), "4") << "an editor without the focus follows the place";
    EXPECT_DOUBLE_EQ(tab.cards[0].rows[1].slider.getValue(), 25.0);
}

} // namespace
