// The Session page through the main component: the session lists on the
// header, the page and the deleted sessions; the title's rename against a
// busy library and a capture in the way; the notes kept to their session; the
// session's rig with its defaults, the pack lock; the cab name for the files.

#include "tests/app/HubFixture.h"
#include "tests/app/TakeFixtures.h"
#include "tests/library/TestFiles.h"
#include "tests/ui/Window.h"

#include "export/Fold.h"
#include "kit/sql/SqliteApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace tarn::library;
using test::hub::HubTest;
using test::hub::messageOf;
using test::pumpUntil;

// Drives a whole main component, built by makeHub, against a real library, and compares what the
// widgets show, what hub.session holds in memory and what a fresh read of the library returns. The
// helpers write straight to the library, so the hub learns of a new session only when open reads
// the list again, sets the session and refreshes the page. Tests act through widgets or their
// callbacks, and pumpUntil runs the message loop wherever a change is posted rather than made at
// once. The helpers reach the hub through owned, so makeHub has to come first in each test.
class HubSessionPage : public HubTest {
protected:
    // Dereferences the library without a check, so it can be used only once a hub exists and its
    // library has opened.
    Library& lib() { return *owned->library(); }

    // Stores the session in the library alone; the hub neither lists nor opens it yet. A failed
    // creation is reported by EXPECT_TRUE, which does not stop the helper before value() is taken.
    Id<SessionTag> make(const std::string& name, const std::string& unit = "cm")
    {
        auto made = lib().createSession("made", name, "Me", unit);
        EXPECT_TRUE(made.ok());
        return made.value();
    }

    // The session of that id as the library has it now.
    Session stored(Id<SessionTag> id)
    {
        // Read anew on each call, so a comparison with the result tests what was stored and not
        // the hub's own copy. An id that is missing fails the test and yields an empty Session,
        // with which the caller carries on.
        auto listed = lib().listSessions("read");
        EXPECT_TRUE(listed.ok());
        for (const auto& row : listed.value())
            if (row.id == id)
                return row;
        ADD_FAILURE() << "no live session " << id.value;
        return {};
    }

    // Makes that session the open one, as opening it does, and shows it.
    void open(Id<SessionTag> id)
    {
        // The list is read first because make and trashSession changed the library without telling
        // the hub. The refresh comes last, as it shows the session set just before it. The
        // read-only state is not touched here: the rig test sets that itself.
        owned->readSessions();
        owned->session = stored(id);
        owned->refreshSession(false);
    }

    // The rig form's lists from the library's catalog.
    CabForm::Lists lists()
    {
        // A snapshot of the catalog: a model added after this call is not in it. The cab name test
        // therefore adds its model before it calls lists().
        CabForm::Lists made;
        made.instruments = lib().lookup("read", CodeTable::instrument).value();
        made.enclosures = lib().lookup("read", CodeTable::enclosure).value();
        made.backs = lib().lookup("read", CodeTable::cabBack).value();
        made.ampTypes = lib().lookup("read", CodeTable::ampType).value();
        made.rooms = lib().lookup("read", CodeTable::roomKind).value();
        made.speakerSizes = lib().speakerSizes("read").value();
        made.cabModels = lib().models<CabModelTag>("read").value();
        return made;
    }

    // Takes the rows the page's list holds, not those of the library. The open session gets a " *"
    // after its name, so one string checks both the name and the mark: "Second" when open reads
    // "Second *".
    std::vector<juce::String> listNames()
    {
        std::vector<juce::String> names;
        for (const auto& row : owned->sessionTab.sessions.rows)
            names.push_back(row.name + (row.current ? " *" : ""));
        return names;
    }
};

TEST_F(HubSessionPage, TheSessionsShowOnTheHeaderThePageAndItsListAndRestoringTheLastDeletedOneHidesItsButton)
{
    auto& hub = makeHub();
    ASSERT_NE(hub.library(), nullptr);
    hub.showPage(CaptureComponent::sessionPage);
    // Whatever sessions the hub started with stay listed beside these.
    const auto before = lib().listSessions("read").value().size();
    make("First");
    const auto second = make("Second");
    const auto gone = make("Gone");
    ASSERT_TRUE(lib().trashSession("trash", gone).ok());

    open(second);
    auto& tab = hub.sessionTab;
    EXPECT_EQ(tab.title.getText(), "Second");
    const auto created = juce::Time(stored(second).createdAt).formatted("%Y-%m-%d");
    // Three sessions were made and one of them trashed, which leaves two more than before. The
    // header's choices must come to the same number.
    ASSERT_EQ(tab.sessions.rows.size(), before + 2);
    for (const auto& row : tab.sessions.rows)
        EXPECT_EQ(row.date, created);
    const auto& choices = hub.header.sessions();
    ASSERT_EQ(choices.names.size(), before + 2);
    // The header keeps its names as UTF-8 in std::string, hence the conversion before the
    // comparison; index points at the open session among them.
    EXPECT_EQ(juce::String::fromUTF8(choices.names[static_cast<std::size_t>(choices.index)].c_str()), "Second");
    EXPECT_EQ(choices.secondary[0], created.toStdString());
    EXPECT_NE(std::find(listNames().begin(), listNames().end(), "Second *"), listNames().end());

    ASSERT_TRUE(tab.deletedButton.isVisible());
    EXPECT_EQ(tab.deletedButton.getButtonText(), "Deleted (1)...");
    // Asserted, not expected, because rows[0] is read next.
    ASSERT_EQ(hub.deletedPanel.rows.size(), 1u);
    EXPECT_EQ(hub.deletedPanel.rows[0].name, "Gone");
    EXPECT_TRUE(hub.deletedPanel.rows[0].detail.contains("0 takes"));
    // With the button shown, the list ends 12 pixels above it (4 + 8). The bottom is kept to
    // measure how far the list grows once the button is gone.
    EXPECT_EQ(tab.sessions.getBottom(), tab.deletedButton.getY() - 4 - 8);
    const int listBottom = tab.sessions.getBottom();

    hub.deletedPanel.onRestore(1); // no such row
    EXPECT_EQ(hub.deletedPanel.rows.size(), 1u);
    hub.deletedPanel.onRestore(0);
    EXPECT_FALSE(tab.deletedButton.isVisible());
    EXPECT_EQ(tab.deletedButton.getButtonText(), "Deleted (0)...");
    EXPECT_TRUE(hub.deletedPanel.rows.empty());
    EXPECT_TRUE(hub.deletedPanel.emptyLabel.isVisible());
    // Without the button the list takes over 38 pixels, 34 + 4. A hidden button alone would not
    // move the list, so this fails if the restore skips the new layout.
    EXPECT_EQ(tab.sessions.getBottom(), listBottom + 34 + 4) << "the page was laid out again";
    EXPECT_EQ(tab.sessions.rows.size(), before + 3);
    EXPECT_EQ(hub.header.sessions().names.size(), before + 3);
    EXPECT_EQ(tab.statusLabel.getText(), "");
}

TEST_F(HubSessionPage, ARenameIsStoredTrimmedAndAnythingElseShowsTheOldNameAgain)
{
    auto& hub = makeHub();
    hub.showPage(CaptureComponent::sessionPage);
    // One edit of the title and its outcome. before puts an obstacle in the way and after takes it
    // away again; both may be empty, and the loop tests them before calling. A null box means that
    // no message may appear.
    struct Row {
        const char* what;
        const char* typed;
        std::function<void()> before, after;
        const char* stored;
        const char* box; // the capture guard's text, if it asks
    };
    // An empty PendingCapture is enough for the fourth row: that one is kept at all is what blocks
    // the rename, not what it holds. The lambdas change the hub by reference, so each obstacle has
    // to be undone by its own after.
    const Row rows[] = {
        { "blanks around", "  Renamed  ", {}, {}, "Renamed", nullptr },
        { "blanks only", "   ", {}, {}, "Old", nullptr },
        { "its own name", "Old", {}, {}, "Old", nullptr },
        { "a capture not saved", "Renamed", [&] { hub.keptCapture = std::make_shared<CaptureComponent::PendingCapture>(); },
          [&] { hub.keptCapture.reset(); }, "Old",
          "The last capture is not saved yet: Retry saving it, or Discard it, on the Capture page." },
        { "a capture running", "Renamed", [&] { hub.capturing = true; }, [&] { hub.capturing = false; }, "Old",
          "Wait for the capture to finish." },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A new "Old" for each row, since the first row really renames its session. It is trashed
        // and removed at the end of the row, so that no earlier session can stand in for the name
        // looked for in the lists.
        const auto id = make("Old");
        open(id);
        // Emptied so that the count below covers this row's boxes only.
        boxes.clear();
        if (row.before)
            row.before();
        // As the user's edit ends: the label tells its callback.
        hub.sessionTab.title.setText(row.typed, juce::sendNotificationSync);
        // The edit was handled synchronously, so its result is already fixed here. Lifting the
        // obstacle now keeps it out of the next row.
        if (row.after)
            row.after();
        EXPECT_EQ(stored(id).name, row.stored);
        EXPECT_EQ(hub.sessionTab.title.getText(), row.stored);
        EXPECT_EQ(hub.session->name, row.stored);
        // Must hold before boxes[0] is read. It also fails when a row that should be silent puts
        // up a box.
        ASSERT_EQ(boxes.size(), row.box != nullptr ? 1u : 0u);
        if (row.box != nullptr) {
            EXPECT_EQ(messageOf(*boxes[0]), row.box);
            boxes[0]->exitModalState(0);
        }
        std::vector<juce::String> names;
        for (const auto& name : hub.header.sessions().names)
            names.push_back(juce::String::fromUTF8(name.c_str()));
        EXPECT_NE(std::find(names.begin(), names.end(), juce::String(row.stored)), names.end());
        EXPECT_NE(std::find(listNames().begin(), listNames().end(), juce::String(row.stored) + " *"), listNames().end());
        ASSERT_TRUE(lib().trashSession("trash", id).ok());
        ASSERT_TRUE(lib().removeSession("remove", id).ok());
        // Lets the dismissed box finish closing before the next row begins.
        pumpUntil(nullptr, 20);
    }
}

TEST_F(HubSessionPage, ARenameRefusedByABusyLibraryChangesNothing)
{
    const auto path = data / "library.db";
    // Another process takes the library's write lock when told; it is forked
    // before this process opens the file.
    librarytest::Child writer(librarytest::holdWriteLock(path, true));
    auto& hub = makeHub();
    hub.showPage(CaptureComponent::sessionPage);
    const auto id = make("Old");
    open(id);
    // The program waits five seconds for the lock; a short wait is refused alike.
    sqlite3_busy_timeout(hub.holder.store->state.connection.handle(), 50);

    // A handshake: the first signal tells the child to take the lock, and the byte it sends back,
    // 'y', says that it holds it. Renaming before that byte arrives could succeed and prove
    // nothing.
    writer.signal();
    char holding = 0;
    ASSERT_TRUE(writer.wait(&holding));
    ASSERT_EQ(holding, 'y');
    hub.sessionTab.title.setText("Renamed", juce::sendNotificationSync);
    // The rename was tried and refused inside setText, so the child can be told to go on. Its exit
    // is awaited before the library is read again below.
    writer.signal();

    EXPECT_EQ(hub.sessionTab.title.getText(), "Old");
    EXPECT_EQ(hub.session->name, "Old");
    // Only the fixed start is compared; the whole text is printed if it does not match.
    EXPECT_TRUE(hub.sessionTab.statusLabel.getText().startsWith("The session was not renamed: "))
        << hub.sessionTab.statusLabel.getText();
    EXPECT_EQ(writer.finish(), 0);
    EXPECT_EQ(stored(id).name, "Old");
}

TEST_F(HubSessionPage, NotesTypedForOneSessionAreStoredForItAndNeverForTheNextOne)
{
    auto& hub = makeHub();
    hub.showPage(CaptureComponent::sessionPage);
    const auto a = make("A");
    const auto b = make("B");
    ASSERT_TRUE(lib().setNotes("notes", a, "A's notes").ok());
    ASSERT_TRUE(lib().setNotes("notes", b, "B's notes").ok());
    // The session each save is for, as the notes' save reads it.
    std::vector<std::pair<std::string, juce::String>> saves;
    // Takes the place of the hub's own handler, so typed notes are recorded here and not written
    // to the library. That is why session A shows "A's notes" again later, without " typed ". The
    // name is read at the moment of the save, which reveals a save made after the session had
    // changed.
    hub.sessionTab.onNotesChanged = [&](const juce::String& text) { saves.emplace_back(hub.session->name, text); };
    // The editor reports a change through the message loop, so the short pump is what gets the
    // save timer started. It has to stay shorter than the timer's delay, or the save would no
    // longer be pending when the test looks.
    const auto typeNotes = [&](const juce::String& text) {
        hub.sessionTab.notes.moveCaretToEnd();
        hub.sessionTab.notes.insertTextAtCaret(text);
        pumpUntil(nullptr, 10);
    };
    auto& timer = hub.sessionTab.notesSave;

    open(a);
    EXPECT_EQ(hub.sessionTab.notes.getText(), "A's notes");
    EXPECT_FALSE(timer.isTimerRunning()) << "text the hub shows starts no save";

    // A refresh of the same session keeps what is being typed, and its save.
    typeNotes(" typed ");
    // The same session is shown again, so the stored text must not replace the longer text in the
    // editor.
    hub.refreshSession(false);
    EXPECT_EQ(hub.sessionTab.notes.getText(), "A's notes typed ");
    EXPECT_TRUE(timer.isTimerRunning());

    // Leaving the session stores them for it first.
    hub.flushSessionNotes();
    hub.session = stored(b);
    hub.refreshSession(false);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0], (std::pair<std::string, juce::String>("A", "A's notes typed ")));
    EXPECT_EQ(hub.sessionTab.notes.getText(), "B's notes");
    EXPECT_FALSE(timer.isTimerRunning());

    // Another session shown without that flush: what was typed for B is not
    // stored into A.
    typeNotes("!");
    hub.session = stored(a);
    hub.refreshSession(false);
    // Still the one save from before: the "!" typed for B is dropped with its timer and goes to
    // neither session.
    EXPECT_EQ(saves.size(), 1u);
    EXPECT_FALSE(timer.isTimerRunning());
    EXPECT_EQ(hub.sessionTab.notes.getText(), "A's notes");

    // Quitting stores them too.
    typeNotes(".");
    bool quit = false;
    // Nothing stands in the way of quitting, so the callback runs before the call returns and quit
    // can be tested at once. The pending "." is saved on the way, as the second entry.
    hub.askBeforeQuit([&quit] { quit = true; });
    EXPECT_TRUE(quit);
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[1], (std::pair<std::string, juce::String>("A", "A's notes.")));
}

TEST_F(HubSessionPage, TheRigTakesItsDefaultsTheStepBarFollowsItAndAPackSessionLocksTheForm)
{
    auto& hub = makeHub();
    hub.sessionTab.form.setLists(lists());
    // "in" differs from make's default "cm", so the unit box has to follow the session to pass.
    const auto own = make("Own", "in");
    const auto fromPack = make("From a pack");
    ASSERT_TRUE(lib().setAuthor("author", own, "Ann").ok());
    ASSERT_TRUE(lib().setExportCab("cab", own, "ppc-412").ok());

    open(own);
    hub.setReadOnly(false);
    hub.showSession();
    EXPECT_EQ(hub.distanceUnitBox.getText(), "in");
    EXPECT_EQ(hub.exportTab.authorEditor.getText(), "Ann");
    EXPECT_EQ(hub.exportTab.cabEditor.getText(), "ppc-412");
    // Showing the session only posts the save of the defaults. The library therefore has no rig
    // until the pump below has run.
    EXPECT_FALSE(lib().currentRig("rig", own).value().has_value()) << "saved by the posted change, not before";
    pumpUntil(nullptr, 50);
    const auto saved = lib().currentRig("rig", own).value();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->rig.instrument, "guitar");
    EXPECT_EQ(saved->rig.enclosure, "cabinet");
    EXPECT_EQ(saved->rig.ampType, "solid_state");
    EXPECT_EQ(saved->rig.tweeter, false);
    EXPECT_EQ(hub.session->rigId, saved->id);
    // Validated after the save: the defaults stand, the back is still missing.
    const auto outline = [&](const juce::ComboBox& box) { return box.findColour(juce::ComboBox::outlineColourId); };
    EXPECT_EQ(outline(hub.sessionTab.form.instrumentBox), juce::Colour(0xff3a3f47));
    EXPECT_EQ(outline(hub.sessionTab.form.backBox), juce::Colour(0xffff0000).withAlpha(0.9f));
    auto& foot = hub.sessionTab.foot;
    EXPECT_FALSE(foot.next.isEnabled());
    EXPECT_EQ(foot.next.getTooltip(), "Describe the cabinet on the Session page first");
    EXPECT_TRUE(foot.label.isVisible());
    EXPECT_EQ(foot.label.getText(), "Fill in the fields in red to go on to Capture.");

    // The rest described by the user: the step bar leads on to Capture.
    auto& form = hub.sessionTab.form;
    test::hub::pickTheRestOfTheCabinet(form);
    ASSERT_TRUE(isRigComplete(form.rig()));
    // Calls the form's change callback directly. The rig is stored within this call: the speaker
    // count is read back below with no pump in between, unlike the defaults above.
    form.onChange();
    EXPECT_TRUE(foot.next.isEnabled());
    EXPECT_FALSE(foot.label.isVisible());
    EXPECT_EQ(lib().currentRig("rig", own).value()->rig.speakerCount, 2);
    foot.next.triggerClick();
    pumpUntil(nullptr, 20);
    EXPECT_EQ(hub.pageInView(), CaptureComponent::capturePage);

    open(fromPack);
    // The lock is set before showSession fills the form, so no defaults are chosen or posted.
    // After the pump there is still no rig, and the instrument box has id 0, which is no
    // selection.
    hub.setReadOnly(true);
    hub.showSession();
    pumpUntil(nullptr, 50);
    EXPECT_FALSE(lib().currentRig("rig", fromPack).value().has_value());
    EXPECT_EQ(hub.sessionTab.form.instrumentBox.getSelectedId(), 0);
    EXPECT_FALSE(hub.sessionTab.form.isEnabled());
    // 0.72 x 255 is 183.6, and both neighbours, 183/255 = 0.7176 and 184/255 = 0.7216, lie within
    // the tolerance of 0.005. Full opacity is kept exactly, so the unlocked form can be compared
    // more strictly.
    EXPECT_NEAR(hub.sessionTab.form.getAlpha(), 0.72f, 0.005f); // kept in 8 bits
    EXPECT_TRUE(hub.fromPack);
    EXPECT_TRUE(hub.header.fromPack());
    EXPECT_TRUE(foot.next.isEnabled()) << "a pack's session is never described here";
    EXPECT_EQ(hub.exportTab.cabEditor.getText(), "");
    // What a pack's session locks besides the form, and what it unlocks again.
    auto& capture = hub.captureTab;
    // Reads the controls afresh on each call, with true for one that is disabled. The same lambda
    // thus checks both states: five times true when locked, five times false when unlocked.
    const auto locked = [&] {
        return std::vector<bool> { !capture.cardList.isEnabled(), !capture.legends[3].isEnabled(),
                                   !capture.sweepBox.isEnabled(), !capture.noiseButton.isEnabled(),
                                   !hub.exportTab.raw.isEnabled() };
    };
    EXPECT_EQ(locked(), std::vector<bool>(5, true));
    EXPECT_TRUE(capture.help.getText().startsWith("The placement is the author's"));

    hub.setReadOnly(false);
    EXPECT_TRUE(hub.sessionTab.form.isEnabled());
    EXPECT_FLOAT_EQ(hub.sessionTab.form.getAlpha(), 1.0f);
    EXPECT_FALSE(hub.header.fromPack());
    EXPECT_EQ(locked(), std::vector<bool>(5, false));
    EXPECT_TRUE(capture.help.getText().startsWith("Click a mic to select it"));

    // The test noise stops when a pack's session opens.
    capture.noiseButton.setToggleState(true, juce::dontSendNotification);
    hub.engine.noiseOn = true;
    hub.setReadOnly(true);
    EXPECT_FALSE(hub.engine.noiseOn.load());
    EXPECT_FALSE(capture.noiseButton.getToggleState());
    hub.setReadOnly(false);

    // The catalog menu's question is one of the hub's boxes.
    boxes.clear();
    hub.sessionTab.form.listMenuAnswered({ CabForm::cabinet, "Big box", 7 }, CabForm::deleteItem);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(messageOf(*boxes[0]), "Delete \"Big box\" from the cab model list?");
    EXPECT_EQ(test::hub::buttonsOf(*boxes[0]), juce::StringArray({ "Delete", "Cancel" }));
    boxes[0]->exitModalState(0);

    // Both saves have to cope with an empty session. The status line staying blank shows that they
    // return quietly and report no failed save.
    hub.session.reset();
    hub.saveRig(); // no session: nothing to store
    hub.saveExportCab();
    EXPECT_EQ(hub.sessionTab.statusLabel.getText(), "");
}

// The step bars lead on exactly where the navigation chain does: Mix and
// Export need a take, Capture a described cabinet.
TEST_F(HubSessionPage, TheStepBarsLeadOnlyWhereTheNavigationDoes)
{
    auto& hub = makeHub();
    hub.sessionTab.form.setLists(lists());
    const auto own = make("Own");
    ASSERT_TRUE(hub.openSession(own));
    pumpUntil(nullptr, 50);
    const std::vector<float> ir(64, 0.01f);
    const juce::String noRig = "Describe the cabinet on the Session page first";
    const juce::String noTake = "Capture a take first";

    // The rows build on one another in the same session: each step adds to what the rows before it
    // did, so their order matters.
    struct Row {
        const char* name;
        std::function<void()> step; // what the user did since the row before
        bool rig, take;
    };
    const Row rows[] = {
        { "an empty session", [] {}, false, false },
        { "the cabinet described",
          [&] {
              test::hub::pickTheRestOfTheCabinet(hub.sessionTab.form);
              hub.sessionTab.form.onChange();
          },
          true, false },
        { "a take captured",
          [&] {
              // A failed ASSERT in here leaves only the lambda, not the test; the reachablePages
              // checks after the step then stop it. The take is written straight to the library,
              // so the session is opened again for the hub to notice it.
              ASSERT_TRUE(test::takes::capture(lib(), own, { "grille_a" }, ir).ok());
              ASSERT_TRUE(hub.openSession(own));
          },
          true, true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.step();
        pumpUntil(nullptr, 20);
        // Checks the navigation first, so that the bars are compared with a state known to be the
        // row's.
        ASSERT_EQ(hub.reachablePages().capture, row.rig);
        ASSERT_EQ(hub.reachablePages().mixAndExport, row.take);
        struct Bar {
            juce::TextButton& button;
            bool open;
            juce::String reason;
            int from, to;
        };
        // With the cabinet described but no take, for instance, both next buttons are closed with
        // noTake as their tooltip, while the Mix page's previous button is open and leads to
        // Capture.
        const Bar bars[] = {
            { hub.captureTab.stepBar.next, row.take, noTake, CaptureComponent::capturePage, CaptureComponent::mixPage },
            { hub.reviewTab.stepBar.next, row.take, noTake, CaptureComponent::mixPage, CaptureComponent::exportPage },
            { hub.reviewTab.stepBar.previous, row.rig, noRig, CaptureComponent::mixPage, CaptureComponent::capturePage },
        };
        for (const auto& bar : bars) {
            SCOPED_TRACE(bar.button.getButtonText());
            EXPECT_EQ(bar.button.isEnabled(), bar.open);
            EXPECT_EQ(bar.button.getTooltip(), bar.open ? juce::String() : bar.reason);
            // The click before may have changed the page, so each bar starts from its own.
            // showPage goes there even when the chain would not lead to it, as with the Mix page
            // of an empty session.
            hub.showPage(bar.from);
            // triggerClick only posts the click, hence the pump. A disabled button ignores it and
            // the page stays at from.
            bar.button.triggerClick();
            pumpUntil(nullptr, 20);
            EXPECT_EQ(hub.pageInView(), bar.open ? bar.to : bar.from);
        }
    }
}

TEST_F(HubSessionPage, TheCabNameForTheFilesIsStoredOnlyWhenSomeoneTypedOne)
{
    auto& hub = makeHub();
    hub.showPage(CaptureComponent::exportPage);
    // Added before lists() is called, so that the form's list contains the model and pick can find
    // it.
    const auto model = lib().addModel<CabModelTag>("add", "PPC412 (4x12)");
    ASSERT_TRUE(model.ok());
    hub.sessionTab.form.setLists(lists());
    hub.sessionTab.form.pick(CabForm::cabinet, model.value().value);
    // With no name typed, the chosen model's name is the one shown. The rows below depend on this
    // when they compare a typed name with it.
    ASSERT_EQ(hub.shownCabName(), "PPC412 (4x12)");
    const auto id = make("Session");
    open(id);

    struct Row {
        const char* typed;
        std::optional<std::string> stored;
    };
    // Blanks around a name go and so does the underscore: "or_412" becomes "or412", while the
    // hyphen of "or-412" stays. "PPC412(4x12)" is the model's name without its blank, so it counts
    // as not typed and nullopt is stored.
    const Row rows[] = {
        { " or-412 ", "or-412" },
        { "or_412", "or412" },
        { "PPC412(4x12)", std::nullopt }, // the model's own word, as the files carry it
        { "", std::nullopt },
        { "  ", std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        // Both the library and the hub's copy start from "before". A row that expects nullopt then
        // shows that the old name was cleared, not merely that none was written.
        ASSERT_TRUE(lib().setExportCab("cab", id, "before").ok());
        hub.session->exportCab = "before";
        // No notification, so the save comes from the explicit call on the next line alone.
        hub.exportTab.cabEditor.setText(row.typed, juce::dontSendNotification);
        hub.saveExportCab();
        EXPECT_EQ(stored(id).exportCab, row.stored);
        EXPECT_EQ(hub.session->exportCab, row.stored);
    }
    EXPECT_FALSE(hub.exportTab.statusLabel.getText().contains("was not saved"));
}

} // namespace

// The prompts on the page, answered from the keyboard as a user does: the
// field has the keyboard as the box opens, Return on a blank field keeps the
// box open, and the name typed then is what is stored.
TEST_F(HubSessionPage, PromptsTakeTheKeyboardAndReturnOnABlankFieldKeepsThemOpen)
{
    auto& hub = makeHub();
    ASSERT_NE(hub.library(), nullptr);
    // Puts the hub in a window on screen: a component that is not showing cannot take the keyboard
    // focus this test waits for.
    test::ui::OnScreen window(hub);
    hub.showPage(CaptureComponent::sessionPage);
    const auto hasAmp = [&](const std::string& name) {
        const auto listed = lib().models<AmpModelTag>("read");
        EXPECT_TRUE(listed.ok());
        const auto& rows = listed.value();
        return std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row.name == name; });
    };
    // stored is asked twice: it must be false after Return on the blank field, and true once the
    // name has been typed and confirmed.
    struct Row {
        const char* title;
        std::function<void()> open;
        const char* typed;
        std::function<bool()> stored;
    };
    const Row rows[] = {
        { "Add to the amp list",
          [&] { hub.sessionTab.form.listMenuAnswered(hub.sessionTab.form.listMenuFor(CabForm::amp), CabForm::addItem); },
          "Big Amp", [&] { return hasAmp("Big Amp"); } },
        { "New session name", [&] { hub.newSession(); }, "Night",
          [&] { return hub.session && hub.session->name == "Night"; } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        // Boxes are counted from here and not cleared, so the one expected is exactly one more
        // than before.
        const auto before = boxes.size();
        row.open();
        ASSERT_EQ(boxes.size(), before + 1);
        // The pointer turns null when the box is deleted, which is how the test tells a closed
        // prompt from an open one without touching freed memory.
        const juce::Component::SafePointer<juce::AlertWindow> box(boxes.back());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getName(), row.title);
        auto* field = box->getTextEditor("v");
        ASSERT_NE(field, nullptr);
        // Ends as soon as the focus arrives, or after five seconds; the check after it reports a
        // focus that never came.
        pumpUntil([&] { return field->hasKeyboardFocus(false); }, 5000);
        EXPECT_TRUE(field->hasKeyboardFocus(false)) << "the field has the keyboard";

        test::ui::press(*box, juce::KeyPress(juce::KeyPress::returnKey));
        // A fixed wait, since there is no event to wait for: it gives a box that wrongly closes
        // the time to disappear.
        pumpUntil(nullptr, 100);
        ASSERT_NE(box, nullptr) << "Return on the blank field keeps the prompt open";
        EXPECT_FALSE(row.stored());
        // Sent key by key instead of setting the text, so the prompt must still take typing after
        // the refused Return.
        for (const auto c : juce::String(row.typed))
            test::ui::press(*box, juce::KeyPress(static_cast<int>(c), {}, c));
        test::ui::press(*box, juce::KeyPress(juce::KeyPress::returnKey));
        // The box is deleted through the message loop some time after Return, so this waits for it
        // to go before asking whether the name was stored.
        pumpUntil([&] { return box == nullptr; }, 5000);
        EXPECT_EQ(box, nullptr);
        EXPECT_TRUE(row.stored());
    }
}
