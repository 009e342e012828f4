// The Capture page's microphone places through the main component: the
// set-up a session opens with, the model box and its prompt, switching
// places on and off, and the grille places' scan rows.

#include "tests/app/HubFixture.h"
#include "tests/app/TakeFixtures.h"

#include "library/Capture.h"
#include "library/Library.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using test::hub::HubTest;
using tarn::library::ChannelSetup;
using tarn::library::Id;
using tarn::library::SessionTag;

// The text handed as first argument to the library calls made directly here; no check below
// depends on what it says.
constexpr const char* kWhat = "fixture";

// Gives the tests two ways to a known state: the helpers write sessions, takes and scans straight
// into the library, while useSpeaker changes the open hub's session form. The tests then open or
// restore a session, or work the page's controls, and compare three things: the hub's places, the
// widgets and the stored scans. Places are indexed in a fixed order, with grille A at 0, B at 1
// and C at 2, the room at 4 and the rear at 5. The helpers reach through the hub the fixture owns,
// so makeHub() comes first.
class HubPlaces : public HubTest {
protected:
    tarn::library::Library& lib() { return *owned->library(); }

    Id<SessionTag> newSession()
    {
        auto made = lib().createSession(kWhat, "Cab day", "Me", "cm");
        // EXPECT rather than ASSERT, because a gtest ASSERT returns nothing and so cannot stand in
        // a function that returns a value.
        EXPECT_TRUE(made.ok());
        return made.value();
    }

    // A captured take of these channels.
    void capture(Id<SessionTag> session, const std::vector<std::pair<const char*, ChannelSetup>>& channels)
    {
        // Fills in only what the caller left out, so a test names just the settings it checks. A
        // failed ASSERT at the end leaves this helper alone; the calling test runs on, marked as
        // failed.
        std::vector<tarn::library::CapturedChannel> captured;
        std::optional<tarn::library::Rig> rig;
        for (std::size_t i = 0; i < channels.size(); ++i) {
            tarn::library::CapturedChannel ch;
            ch.slot = channels[i].first;
            ch.input = static_cast<int>(i) + 1;
            ch.setup = channels[i].second;
            // The library wants a radius, an angle and an aim of a grille place,
            // a distance of the room and the rear, and a rear place only behind
            // a back the take's rig says is open.
            if (ch.slot.rfind("grille_", 0) == 0) {
                // value_or keeps what the caller gave: a radius of 61 stays 61, while an empty
                // set-up becomes 0, 0 and 0.
                ch.setup.radiusMm = ch.setup.radiusMm.value_or(0.0);
                ch.setup.angleDeg = ch.setup.angleDeg.value_or(0.0);
                ch.setup.aimDeg = ch.setup.aimDeg.value_or(0.0);
            } else if (!ch.setup.distanceMm) {
                // Reached by the room and the rear only when no distance was given; the room's
                // 1500 mm below is left as it is.
                ch.setup.distanceMm = 300.0;
                ch.setup.distanceUnit = "cm";
            }
            if (ch.slot == "rear") {
                // The rig belongs to the take and not to the session form, so a take can have an
                // open back while the form says closed. Without a rear channel the take gets no
                // rig at all.
                rig = tarn::library::Rig {};
                rig->back = "open";
            }
            captured.push_back(ch);
        }
        ASSERT_TRUE(test::takes::captureOf(lib(), session, std::move(captured), ir, rig).ok());
    }

    // Stores a take through importTake instead of a capture, for the cases where restoring must
    // look past takes that were not captured.
    void importIrs(Id<SessionTag> session)
    {
        tarn::library::Import import;
        import.capturedAt = 1700000000000;
        import.appVersion = "1.0.0";
        import.sampleRate = 48000;
        import.files.push_back({"a.wav", {}, ir});
        ASSERT_TRUE(lib().importTake(kWhat, session, import).ok());
    }

    // Leaves the scan's end unset, which a place shows as a scanEndMm of -1.
    void storeScan(Id<SessionTag> session, const char* slot, double step, double start, double current)
    {
        tarn::library::SessionScan scan;
        scan.slot = slot;
        scan.stepMm = step;
        scan.startMm = start;
        scan.currentMm = current;
        ASSERT_TRUE(lib().setScan(kWhat, session, scan).ok());
    }

    void useSpeaker(double inches, const char* back)
    {
        tarn::library::Rig rig;
        rig.speakerSize = inches;
        rig.back = back;
        auto& form = owned->sessionTab.form;
        form.setPicks(CabForm::picksFor(form.lists, rig));
        // Reads the size back from the form, so a size its lists do not offer fails here and not
        // later as a puzzling radius.
        ASSERT_EQ(form.rig().speakerSize, inches);
    }

    // The one impulse response every channel and import here uses; the tests look at set-ups and
    // never at its samples.
    std::vector<float> ir = std::vector<float>(64, 0.01f);
};

// Runs restoreCaptureSetup on a new session per row, each time over the same deliberately altered
// places, so that what is kept can be told from what is replaced.
TEST_F(HubPlaces, ASessionOpensWithItsLastCapturedTakesPlacesAndItsStoredScans)
{
    auto& hub = makeHub();
    ASSERT_FALSE(hub.micModels.empty());
    const auto model = hub.micModels.front();

    struct Row {
        const char* name;
        std::function<void(Id<SessionTag>)> store;
        std::function<void(CaptureComponent&)> check;
    };
    // The rows share one hub, and the form's speaker is not reset between them. A row whose result
    // hangs on the speaker or the back therefore sets it itself.
    const Row rows[] = {
        {"the last capture used only the room microphone",
         [&](Id<SessionTag> s) {
             capture(s, {{"grille_a", {}}, {"grille_b", {}}});
             ChannelSetup room;
             room.micModel = model.id;
             room.distanceMm = 1500.0;
             room.distanceUnit = "cm";
             capture(s, {{"room", room}});
             importIrs(s); // later, but no capture
         },
         [&](CaptureComponent& h) {
             for (int i = 0; i < tarn::capture::placeCount; ++i)
                 EXPECT_EQ(h.places[static_cast<std::size_t>(i)].on, i == 4) << i;
             // The take stored the model by its id; the place gets the name back.
             EXPECT_EQ(h.places[4].model, model.name);
             EXPECT_EQ(h.places[4].distanceMm, 1500.0);
             EXPECT_EQ(h.captureTab.cards[4].modelBox.getText(), juce::String(model.name));
         }},
        {"a session of imported IRs keeps the places but takes the stored scans",
         [&](Id<SessionTag> s) {
             importIrs(s);
             storeScan(s, "grille_a", 3.0, 20.0, 29.0);
         },
         [&](CaptureComponent& h) {
             const auto& a = h.places[0];
             EXPECT_TRUE(a.on);
             EXPECT_EQ(a.radiusMm, 29.0);
             EXPECT_TRUE(a.scanOn);
             EXPECT_EQ(a.scanStepMm, 3.0);
             EXPECT_EQ(a.scanStartMm, 20.0);
             EXPECT_EQ(a.scanEndMm, -1.0);
             EXPECT_TRUE(h.places[1].on);
             EXPECT_EQ(h.places[1].model, "Mine");
             // B went in with scanOn set, so false shows that stored scans replace the switch even
             // where the place itself is kept.
             EXPECT_FALSE(h.places[1].scanOn) << "no scan of B is stored";
         }},
        {"a 10-inch speaker brings a scan inside its cone and starts it again there",
         [&](Id<SessionTag> s) {
             useSpeaker(10.0, "closed");
             storeScan(s, "grille_a", 5.0, 20.0, 130.0);
         },
         [&](CaptureComponent& h) {
             // Half of 10 inches is 127 mm, so the stored 130 lies outside the speaker and is
             // pulled in to 117.5.
             EXPECT_EQ(h.places[0].radiusMm, 117.5);
             // The stored start of 20 was inside the cone, yet it is given up too: once the place
             // has been moved, the scan begins at its new radius.
             EXPECT_EQ(h.places[0].scanStartMm, 117.5);
         }},
        {"a take on the rear alone, now behind a closed back, leaves grille A on",
         [&](Id<SessionTag> s) {
             useSpeaker(12.0, "closed");
             capture(s, {{"rear", {}}});
         },
         [&](CaptureComponent& h) {
             // The rear is restored as the take had it, but behind a closed back it cannot be
             // used, so A is on as well. B going off shows that the take was applied.
             EXPECT_TRUE(h.places[5].on);
             EXPECT_TRUE(h.places[0].on);
             EXPECT_FALSE(h.places[1].on);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto session = newSession();
        // The session is set directly instead of through openSession, so that the places altered
        // below are still there when restoreCaptureSetup runs.
        hub.session = lib().findSession(kWhat, session).value();
        hub.places = CaptureComponent::defaultPlaces();
        hub.places[1].on = true;
        hub.places[1].model = "Mine";
        hub.places[1].scanOn = true;
        hub.selectedPlace = 1;
        row.store(session);
        hub.restoreCaptureSetup();
        row.check(hub);
        EXPECT_EQ(hub.selectedPlace, -1);
    }
}

// The same restoring, reached through openSession as the user would. Three different values show
// up a radius, angle or aim that lands in the wrong field.
TEST_F(HubPlaces, OpeningASessionRestoresItsSetUp)
{
    auto& hub = makeHub();
    const auto session = newSession();
    ChannelSetup b;
    b.radiusMm = 61.0;
    b.angleDeg = 200.0;
    b.aimDeg = 15.0;
    capture(session, {{"grille_b", b}});
    ASSERT_TRUE(hub.openSession(session));
    EXPECT_FALSE(hub.places[0].on);
    ASSERT_TRUE(hub.places[1].on);
    EXPECT_EQ(hub.places[1].radiusMm, 61.0);
    EXPECT_EQ(hub.places[1].angleDeg, 200.0);
    EXPECT_EQ(hub.places[1].aimDeg, 15.0);
}

TEST_F(HubPlaces, TheModelBoxTakesAModelAndAddsOneThroughThePrompt)
{
    auto& hub = makeHub();
    hub.showPage(CaptureComponent::capturePage);
    hub.refreshModelCombos();
    auto& box = hub.captureTab.cards[0].modelBox;
    ASSERT_GT(box.getNumItems(), 2);

    // A model of the catalog.
    hub.statusText = "the last take";
    // The synchronous notification runs the box's change handler before this call returns, so the
    // checks can follow at once.
    box.setSelectedItemIndex(0, juce::sendNotificationSync);
    const juce::String first = box.getText();
    EXPECT_EQ(juce::String(hub.places[0].model), first);
    EXPECT_EQ(hub.statusText, "") << "the set-up changed";

    // "Add model..." and Cancel: the place and the box stay as they were.
    box.setSelectedId(100000, juce::sendNotificationSync);
    EXPECT_EQ(box.getText(), first) << "the box does not stay on \"Add model...\"";
    ASSERT_EQ(boxes.size(), 1U);
    ASSERT_NE(boxes[0].getComponent(), nullptr);
    EXPECT_EQ(boxes[0]->getName(), "Add a mic model");
    test::hub::answer(*boxes[0], "Cancel");
    EXPECT_EQ(juce::String(hub.places[0].model), first);
    EXPECT_EQ(box.getText(), first);

    // A new name, padded: added, and the place's model.
    const auto add = [&](const juce::String& typed) {
        box.setSelectedId(100000, juce::sendNotificationSync);
        // The newest prompt is the last in the list; earlier ones stay there after they are
        // answered.
        auto* prompt = boxes.back().getComponent();
        ASSERT_NE(prompt, nullptr);
        ASSERT_NE(prompt->getTextEditor("v"), nullptr);
        prompt->getTextEditor("v")->setText(typed);
        test::hub::answer(*prompt, "OK");
    };
    add("  Ribbon 9  ");
    // The spaces around the typed name are trimmed before it is stored.
    EXPECT_EQ(hub.places[0].model, "Ribbon 9");
    EXPECT_TRUE(hub.micModelNames().contains("Ribbon 9"));
    EXPECT_EQ(box.getText(), "Ribbon 9");
    const auto& other = hub.captureTab.cards[1].modelBox;
    bool listed = false;
    for (int i = 0; i < other.getNumItems(); ++i)
        listed = listed || other.getItemText(i) == "Ribbon 9";
    EXPECT_TRUE(listed) << "every card's box lists the new model";

    // The same name again is refused and said so; nothing changes.
    hub.places[0].model = first.toStdString();
    hub.refreshModelCombos();
    add("Ribbon 9");
    EXPECT_TRUE(hub.statusText.startsWith("The model was not added")) << hub.statusText;
    EXPECT_EQ(juce::String(hub.places[0].model), first);
}

TEST_F(HubPlaces, APlaceSwitchesOffOnlyWhileAnotherUsablePlaceStaysOn)
{
    auto& hub = makeHub();
    auto& places = hub.places;
    const auto clickOff = [&](int place) { hub.captureTab.cards[static_cast<std::size_t>(place)].switchOff.onClick(); };

    clickOff(0);
    EXPECT_TRUE(places[0].on) << "the only place on stays on";

    // Behind a closed back the rear does not count, and is no place to switch off.
    places[5].on = true;
    clickOff(0);
    clickOff(5);
    EXPECT_TRUE(places[0].on);
    EXPECT_TRUE(places[5].on);

    // Another place switched on with its button; then either may go.
    hub.captureTab.placeButtons[2].onClick();
    EXPECT_TRUE(places[2].on);
    hub.selectPlace(2);
    // Selection and hover both point at C beforehand, so the checks can see that switching it off
    // clears them and leaves no index to a place that is off.
    hub.hoveredPlace = 2;
    hub.statusText = "the last take";
    clickOff(2);
    EXPECT_FALSE(places[2].on);
    EXPECT_EQ(hub.selectedPlace, -1);
    EXPECT_EQ(hub.hoveredPlace, -1);
    EXPECT_EQ(hub.statusText, "");
}

TEST_F(HubPlaces, TheScanRowStartsAScanAtTheRadiusAndStoresWhatIsTyped)
{
    auto& hub = makeHub();
    ASSERT_TRUE(hub.session.has_value());
    auto& row = hub.captureTab.legends[0];
    auto& a = hub.places[0];
    // Reads the library anew on each call, so the checks see what was stored and not only what the
    // place holds.
    const auto stored = [&] {
        auto scans = lib().scans(kWhat, hub.session->id);
        EXPECT_TRUE(scans.ok());
        return scans.value();
    };
    // What the editor's text change calls, at once: a posted change could
    // meet a refresh of the page, which rewrites an editor the user is not in.
    const auto type = [&](juce::TextEditor& editor, const juce::String& text) {
        editor.setText(text, false);
        editor.onTextChange();
    };

    a.radiusMm = 42.004;
    row.stepEditor.setText("2.5", false);
    row.edgeEditor.setText("", false);
    // A real click flips the toggle before onClick runs; setting it silently and then calling the
    // handler follows the same order.
    row.scan.setToggleState(true, juce::dontSendNotification);
    row.scan.onClick();
    EXPECT_TRUE(a.scanOn);
    // 42.004 rounds to 42.00, and the scan starts from the rounded radius.
    EXPECT_EQ(a.radiusMm, 42.0) << "on the 0.01 mm grid";
    EXPECT_EQ(a.scanStartMm, 42.0);
    EXPECT_EQ(a.scanStepMm, 2.5);
    EXPECT_EQ(a.scanEndMm, -1.0);
    ASSERT_EQ(stored().size(), 1U);
    EXPECT_EQ(stored()[0].stepMm, 2.5);

    type(row.stepEditor, "12.346");
    // 12.346 goes to the nearest hundredth, 12.35, in the place and in the library alike.
    EXPECT_EQ(a.scanStepMm, 12.35);
    EXPECT_EQ(stored()[0].stepMm, 12.35);
    // One step too small, one too large and one that is no number: each leaves the last good step
    // standing.
    for (const char* refused : {"0.5", "51", "abc"}) {
        type(row.stepEditor, refused);
        EXPECT_EQ(a.scanStepMm, 12.35) << refused;
    }
    EXPECT_EQ(stored()[0].stepMm, 12.35);

    type(row.edgeEditor, "80");
    EXPECT_EQ(a.scanEndMm, 80.0);
    EXPECT_EQ(stored()[0].endMm, 80.0);
    // Text that is no number keeps the end at 80, whereas an empty field removes it: -1 in the
    // place, no value in the library.
    type(row.edgeEditor, "abc");
    EXPECT_EQ(a.scanEndMm, 80.0);
    type(row.edgeEditor, "");
    EXPECT_EQ(a.scanEndMm, -1.0);
    EXPECT_FALSE(stored()[0].endMm.has_value());

    // A step typed while the toggle goes on that is no step keeps the place's.
    row.scan.setToggleState(false, juce::dontSendNotification);
    row.scan.onClick();
    EXPECT_FALSE(a.scanOn);
    // Switching off deletes the stored scan, but the place remembers its step, which the last
    // check relies on.
    EXPECT_TRUE(stored().empty());
    row.stepEditor.setText("0.3", false);
    row.scan.setToggleState(true, juce::dontSendNotification);
    row.scan.onClick();
    EXPECT_EQ(a.scanStepMm, 12.35);
}

} // namespace

namespace {

TEST_F(HubPlaces, TheNoiseButtonTogglesTheNoiseAndTheSweepBoxOffersFourLengths)
{
    auto& hub = makeHub();
    auto& noise = hub.captureTab.noiseButton;
    hub.statusText = "the last take";
    noise.setToggleState(true, juce::dontSendNotification); // as its click does
    noise.onClick();
    EXPECT_TRUE(hub.engine.noiseOn.load());
    EXPECT_TRUE(noise.getButtonText().endsWith("Stop the noise")) << noise.getButtonText();
    EXPECT_EQ(hub.statusText, "");
    noise.setToggleState(false, juce::dontSendNotification);
    noise.onClick();
    EXPECT_FALSE(hub.engine.noiseOn.load());
    // Setting the toggle by hand above matches a click only if the button toggles itself when
    // clicked.
    EXPECT_TRUE(noise.getClickingTogglesState());

    auto& sweep = hub.captureTab.sweepBox;
    juce::StringArray items;
    for (int i = 0; i < sweep.getNumItems(); ++i)
        items.add(juce::String(sweep.getItemId(i)) + ": " + sweep.getItemText(i));
    // One joined string checks number, order, ids and texts together; each id is the sweep's
    // length in seconds.
    EXPECT_EQ(items.joinIntoString(" | "), "5: Sweep 5 s, tail 1.0 s | 10: Sweep 10 s, tail 1.6 s | "
                                           "15: Sweep 15 s, tail 2.2 s | 20: Sweep 20 s, tail 2.7 s");
    EXPECT_EQ(sweep.getSelectedId(), 5);
}

} // namespace

// A smaller speaker moves a place that scans into its cone: the library
// keeps the scan where the page shows it.
TEST_F(HubPlaces, ASmallerSpeakerStoresTheScanOfThePlaceItMoved)
{
    auto& hub = makeHub();
    const auto session = newSession();
    ASSERT_TRUE(hub.openSession(session));
    useSpeaker(12.0, "closed");
    // The 12-inch speaker must be in effect before the session is opened again: under a smaller
    // one, opening could already pull 130 mm inwards, and nothing would be left for the change to
    // 8 inches to move.
    hub.sessionTab.form.onChange();
    storeScan(session, "grille_a", 5.0, 130.0, 130.0);
    ASSERT_TRUE(hub.openSession(session));
    ASSERT_TRUE(hub.places[0].on);
    ASSERT_TRUE(hub.places[0].scanOn);
    ASSERT_EQ(hub.places[0].radiusMm, 130.0);

    // The user picks 8" in the form's speaker size box.
    auto& form = hub.sessionTab.form;
    int eight = 0;
    for (std::size_t i = 0; i < form.lists.speakerSizes.size(); ++i)
        if (form.lists.speakerSizes[i].inches == 8.0)
            eight = static_cast<int>(i) + 1;
    // Item ids are the list index plus one, as a JUCE box keeps 0 for no selection; 0 here means
    // the list has no 8-inch entry.
    ASSERT_NE(eight, 0);
    form.sizeBox.setSelectedId(eight, juce::sendNotificationSync);
    // Runs the message loop for a moment, so that work posted by the change is done before the
    // checks.
    test::pumpUntil(nullptr, 20);

    const double moved = hub.places[0].radiusMm;
    // Half of 8 inches is 101.6 mm, so 130 no longer fits and the place must end up a little
    // inside that.
    EXPECT_LT(moved, 100.0);
    EXPECT_GT(moved, 90.0);
    const auto scans = lib().scans(kWhat, session).value();
    // Still one scan: the move rewrote the stored one and added no second.
    ASSERT_EQ(scans.size(), 1u);
    EXPECT_EQ(scans[0].slot, "grille_a");
    EXPECT_DOUBLE_EQ(scans[0].currentMm, moved);
    EXPECT_DOUBLE_EQ(scans[0].startMm, moved) << "the scan starts again where the place now stands";
    EXPECT_EQ(scans[0].stepMm, 5.0);
}
