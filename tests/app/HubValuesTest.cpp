// The values of the microphone places as the Capture page's editors show
// and take them, in millimetres or inches.

#include "tests/app/HubFixture.h"

#include "library/Library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using test::hub::HubTest;

// Tests here enter values as text through the same rows the Capture page uses, so unit conversion,
// rounding and limits are all exercised. As the first test's table uses them, row 0 is the radius,
// row 1 the distance and row 2 the aim.
class HubValues : public HubTest {
protected:
    // No notification is sent, so the box's change handler does not run and the unit is not stored
    // with the session; only the conversion of typed text is under test.
    static void setInches(CaptureComponent& hub, bool inches)
    {
        hub.distanceUnitBox.setText(inches ? "in" : "cm", juce::dontSendNotification);
    }

    // Types the text into the place's row and ends the entry.
    static void type(CaptureComponent& hub, int place, int row, const juce::String& text)
    {
        auto& valueRow = hub.captureTab.cards[static_cast<std::size_t>(place)].rows[static_cast<std::size_t>(row)];
        // The row first shows the stored value, then takes the typed text without a change
        // message, which leaves commitValueRow() as the one step that reads it.
        valueRow.setValueText(hub.valueText(place, row));
        valueRow.editor.setText(text, false);
        hub.commitValueRow(place, row);
    }
};

TEST_F(HubValues, ATypedValueIsStoredOnTheUnitsStepWithinItsLimit)
{
    struct Row {
        const char* name;
        bool inches;
        int place, row;
        juce::String typed;
        double CaptureComponent::MicPlace::*field;
        double stored;
        juce::String shown;
    };
    using P = CaptureComponent::MicPlace;
    // In inches the step is 0.1: 12.34 becomes 12.3, and 12.3 x 25.4 = 312.42 mm. A limit is
    // rounded down to a step: 141 mm is 5.55 in, so the radius stops at 5.5 in, or 139.7 mm,
    // because 5.6 in would be 142.24 mm.
    const Row rows[] = {
        { "a grille distance in millimetres", false, 0, 1, "12.34", &P::distanceMm, 12, "12" },
        { "a grille distance in inches stops at 11.8 in", true, 0, 1, "12.34", &P::distanceMm, 299.72, "11.8" },
        { "the room's distance in inches", true, 4, 1, "12.34", &P::distanceMm, 312.42, "12.3" },
        { "the room takes up to 5000 mm", false, 4, 1, "6000", &P::distanceMm, 5000, "5000" },
        { "a radius past the cone stops at it", false, 1, 0, "200", &P::radiusMm, 141, "141" },
        { "a radius past the cone in inches", true, 1, 0, "9", &P::radiusMm, 139.7, "5.5" },
        { "the aim in whole degrees up to 60", false, 0, 2, "70.4", &P::aimDeg, 60, "60" },
        { "letters bring the stored value back", false, 0, 1, "abc", &P::distanceMm, 20, "20" },
        { "a negative is no number here", false, 0, 1, "-5", &P::distanceMm, 20, "20" },
    };
    auto& hub = makeHub();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from the defaults. Without this the "abc" row would find the 299.72 mm
        // of the second row instead of 20.
        hub.places = CaptureComponent::defaultPlaces();
        setInches(hub, row.inches);
        type(hub, row.place, row.row, row.typed);
        EXPECT_NEAR(hub.places[static_cast<std::size_t>(row.place)].*row.field, row.stored, 1e-9);
        auto& valueRow = hub.captureTab.cards[static_cast<std::size_t>(row.place)].rows[static_cast<std::size_t>(row.row)];
        EXPECT_EQ(valueRow.editor.getText(), row.shown);
    }
}

TEST_F(HubValues, ARadiusMovesAScanThatIsOnAndStoresIt)
{
    auto& hub = makeHub();
    ASSERT_TRUE(hub.session.has_value());
    // The scan is set directly in the place and nothing is saved yet, so the scan read back below
    // can only come from the committed radius.
    auto& p = hub.places[0];
    p.scanOn = true;
    p.scanStepMm = 3;
    p.scanStartMm = 20;
    p.radiusMm = 20;
    hub.statusText = "the last take";
    type(hub, 0, 0, "29");
    EXPECT_EQ(p.radiusMm, 29);
    EXPECT_EQ(p.scanStartMm, 29) << "a scan starts again where the microphone was put";
    EXPECT_EQ(hub.statusText, "") << "the set-up changed";
    const auto stored = hub.library()->scans("read", hub.session->id);
    ASSERT_TRUE(stored.ok());
    ASSERT_EQ(stored.value().size(), 1U);
    EXPECT_EQ(stored.value()[0].slot, "grille_a");
    EXPECT_EQ(stored.value()[0].startMm, 29);
    EXPECT_EQ(stored.value()[0].currentMm, 29);
    EXPECT_FALSE(stored.value()[0].endMm.has_value());

    // Turned off, the scan is removed from the session.
    p.scanOn = false;
    hub.saveScan(0);
    EXPECT_TRUE(hub.library()->scans("read", hub.session->id).value().empty());

    // A value within a millionth of the stored one is no change.
    hub.statusText = "kept";
    hub.setPlaceValue(0, 0, 29.0000001);
    EXPECT_EQ(hub.statusText, "kept");
    // The room has no radius and no aim.
    hub.setPlaceValue(4, 0, 10);
    hub.setPlaceValue(4, 2, 10);
    EXPECT_EQ(hub.places[4].radiusMm, 0);
    EXPECT_EQ(hub.places[4].aimDeg, 0);
}

TEST_F(HubValues, AScanEndIsEmptyForNoneAndKeptForLetters)
{
    auto& hub = makeHub();
    struct Row {
        juce::String text;
        double current, end;
    };
    // -1 stands for no end, which keeps "0" usable as a real one. Letters return the current
    // value, and 500 stops at 141.
    for (const Row& r : { Row { "", 50, -1 }, Row { "  ", 50, -1 }, Row { "0", 50, 0 }, Row { "abc", 50, 50 },
                          Row { "77.5", -1, 77.5 }, Row { "500", -1, 141 } }) {
        EXPECT_EQ(hub.scanEdgeFromText(r.text, r.current), r.end) << r.text;
    }
}

TEST_F(HubValues, TheUnitIsStoredWithTheSessionInView)
{
    auto& hub = makeHub();
    ASSERT_TRUE(hub.session.has_value());
    // The synchronous notification runs the box's handler before the next line, unlike in
    // setInches().
    hub.distanceUnitBox.setText("in", juce::sendNotificationSync);
    EXPECT_EQ(hub.session->distanceUnit, "in");
    // The id is copied because the session goes with the hub; a second hub then reads the unit
    // from the library file.
    const auto id = hub.session->id;
    destroyHub();
    auto& again = makeHub();
    const auto sessions = again.library()->listSessions("read");
    ASSERT_TRUE(sessions.ok());
    const auto found = std::find_if(sessions.value().begin(), sessions.value().end(),
                                    [&](const auto& s) { return s.id == id; });
    ASSERT_NE(found, sessions.value().end());
    EXPECT_EQ(found->distanceUnit, "in");
}

} // namespace
