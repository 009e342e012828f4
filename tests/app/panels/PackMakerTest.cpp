// The pack maker's flows on a real library: the save chooser and the replace
// question, a session that changed, closing or destroying during a build,
// the card kept whatever the build's outcome, the whole road from "Save
// pack..." to a zip that opens as the same session, and the report page of a
// session opened from a pack.

#include "app/panels/PackMaker.h"

#include "export/PackReport.h"
#include "persist/PackOpen.h"
#include "persist/SameContents.h"
#include "tests/app/HubFixture.h"
#include "tests/app/PackFixture.h"
#include "tests/ui/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

using test::pack::PackMaker;
using test::pack::PackTest;
namespace fs = std::filesystem;
namespace lib = tarn::library;

using test::pump;
using test::pumpUntil;

namespace {

juce::File fileAt(const fs::path& path)
{
    // juce::File expects an absolute path, so pass only those.
    return juce::File(path.string());
}

void writeText(const fs::path& file, const std::string& text)
{
    // The stream is a temporary, closed at the end of the statement, so the whole text is on disk
    // when this returns. A file already there is replaced.
    std::ofstream(file, std::ios::binary) << text;
}

// The opener's contents of the zip.
std::optional<tarn::pack::Opened> openZip(const fs::path& zip)
{
    auto outcome = tarn::packopen::open(zip, korvex::platform::temporaryBase(), {});
    // A refusal is recorded with its reason but does not stop the test; the caller gets an empty
    // optional and has to assert on it before reading.
    EXPECT_TRUE(outcome.contents) << outcome.refused.message << " [" << outcome.refused.detail << "]";
    return outcome.contents;
}

// No build folder or read-back is left in the temporary base.
bool noBuildLeft()
{
    // A base folder that does not exist counts as clean, and has to be caught first because
    // directory_iterator throws on a missing folder.
    const auto base = korvex::platform::temporaryBase();
    if (!fs::exists(base))
        return true;
    // rfind with position 0 can match only at the start of the name, so this asks whether the
    // entry begins with the prefix.
    for (const auto& entry : fs::directory_iterator(base))
        if (entry.path().filename().string().rfind("ferrow-pack", 0) == 0)
            return false;
    return true;
}

} // namespace

TEST_F(PackTest, NoChooserOpensWhileAProblemIsListed)
{
    auto& m = makeMaker();
    m.load();
    EXPECT_EQ(m.dialog().titleField.getText(), "Cab day") << "the session's name without a card";
    EXPECT_EQ(m.dialog().authorField.getText(), "Ada Quill");
    ASSERT_EQ(m.dialog().gateList.rows().size(), 1u);
    EXPECT_EQ(m.dialog().gateList.rows()[0].text, "Pick a licence, or write your own.");
    EXPECT_FALSE(m.dialog().saveButton.isEnabled());
    // Called directly, past the disabled button: askWhere has to refuse on its own while a problem
    // is listed.
    m.askWhere();
    pump();
    EXPECT_TRUE(asked.empty());

    // Setting the text with false sends no change message, so askWhere must judge the fields as
    // they stand, not the problems last listed.
    m.dialog().licenceField.setText("Any use.", false);
    // An empty juce::File stands for a chooser that was cancelled. Answers are queued before the
    // chooser is asked.
    answers.push_back(juce::File());
    m.askWhere();
    pump();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "Save the pack");
    EXPECT_EQ(asked[0].initial,
              juce::File::getSpecialLocation(juce::File::userDesktopDirectory).getChildFile("Cab day.zip"));
    EXPECT_EQ(asked[0].patterns, "*.zip");
    EXPECT_FALSE(m.building()) << "a cancelled chooser ends there";
    EXPECT_TRUE(boxes.empty());
}

// With no desktop chooser installed, JUCE's own "Save the pack" opens inside
// the maker's dialog, so it can never open behind it.
TEST_F(PackTest, JucesOwnSaveChooserOpensInsideTheDialog)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a desktop chooser is installed here";
    auto s = seams();
    // Without this seam the maker falls back on JUCE's chooser, which is a component and can be
    // looked for inside the dialog.
    s.chooseSave = nullptr;
    auto& m = loadedMaker(std::move(s));
    m.open(nullptr);
    ASSERT_TRUE(test::pumpUntil([&] { return m.dialog().isShowing(); }, 5000));
    m.askWhere();
    // A SafePointer turns null when the box is deleted, which is what the wait after
    // exitModalState watches for. A plain pointer would dangle there.
    juce::Component::SafePointer<juce::FileChooserDialogBox> box;
    test::pumpUntil([&] { return (box = test::ui::childOfType<juce::FileChooserDialogBox>(m.dialog())) != nullptr; }, 5000);
    ASSERT_NE(box, nullptr) << "the chooser is a part of the dialog";
    EXPECT_EQ(box->getName(), "Save the pack");
    EXPECT_TRUE(box->isVisible());
    // The whole box has to fit in the dialog; a part outside its bounds would be cut off.
    EXPECT_TRUE(m.dialog().getLocalBounds().contains(box->getBounds()));
    EXPECT_TRUE(box->isCurrentlyModal());
    box->exitModalState(0);
    test::pumpUntil([&] { return box == nullptr; }, 5000);
    EXPECT_FALSE(m.building()) << "a cancelled chooser ends there";
    // The window is closed and waited for, so the test ends with nothing left on screen.
    if (auto* window = m.dialog().findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState(0);
    test::pumpUntil([&] { return !m.dialog().isShowing(); }, 5000);
}

TEST_F(PackTest, TheTargetEndsInZipAndWhateverStandsThereIsReplacedOnlyAfterAsking)
{
    auto& m = loadedMaker();
    const auto dir = place.target.parent_path();
    // Only C and D have something standing at their target. The files are plain text, so a later
    // check can tell them from a real zip.
    writeText(dir / "C.zip", "old C");
    writeText(dir / "D.zip", "old D");
    const struct {
        const char* chosen;
        const char* target;
        const char* answer; // the replace question's button, when one is asked
        bool built;
    } cases[] = {
        { "A.ZIP", "A.ZIP", nullptr, true },   // its extension in capitals is kept
        { "B", "B.zip", nullptr, true },       // ".zip" added
        { "C", "C.zip", "Cancel", false },     // the name with ".zip" added stands there
        { "D.zip", "D.zip", "Replace", true }, // the chosen file itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        boxes.clear();
        const auto target = dir / c.target;
        // Empty when nothing stands there. For C it holds "old C", which must still be the content
        // after the Cancel.
        const auto before = fs::exists(target) ? testsupport::bytesOf(target) : std::string();
        // Hands over the choice as the chooser would, without opening one. The question is about
        // the final target: "C" itself does not exist, but "C.zip" does, so it is asked.
        m.picked(fileAt(dir / c.chosen));
        pump();
        if (c.answer != nullptr) {
            ASSERT_EQ(boxes.size(), 1u);
            auto& box = *boxes[0];
            EXPECT_EQ(box.getName(), "Save the pack");
            EXPECT_TRUE(box.getDescription().contains(target.string() + " is already there. Replace it?"));
            EXPECT_FALSE(m.building()) << "nothing is built before the answer";
            auto* button = test::hub::buttonOf(box, c.answer);
            ASSERT_NE(button, nullptr);
            button->triggerClick();
            pump();
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        // Waited for in the cancelled case too, so a build started by mistake would have finished
        // before the file is compared.
        ASSERT_TRUE(buildEnds());
        if (c.built) {
            // Cuts the line before the count and size, so "Pack saved: /dir/B.zip (9 files, ..."
            // becomes "Pack saved: /dir/B.zip " with its trailing space. A folder with "(" in its
            // path would cut it too early.
            EXPECT_EQ(status().upToFirstOccurrenceOf("(", false, false),
                      "Pack saved: " + juce::String(target.string()) + " ");
            // unzip -t reads every entry and checks it against its checksum. For D this also
            // proves that the old text was replaced.
            EXPECT_EQ(testsupport::run("unzip -tq " + testsupport::quoted(target)).status, 0);
        } else {
            EXPECT_EQ(testsupport::bytesOf(target), before) << "left as it was";
        }
    }
    // The exact listing also shows that no half-written file was left beside the zips.
    EXPECT_EQ(testsupport::listing(dir), (std::vector<std::string> { "A.ZIP", "B.zip", "C.zip", "D.zip" }));
}

TEST_F(PackTest, ASessionThatChangedIsNotSaved)
{
    auto& m = loadedMaker();
    const auto other = author.lib().createSession("x", "Another", "Ada Quill", "cm").value();
    // The maker has loaded `session`. The last case keeps that session current and closes only the
    // library, so each condition is seen to refuse by itself.
    const struct {
        const char* name;
        std::optional<lib::Id<lib::SessionTag>> session;
        bool library;
    } cases[] = {
        { "another session", other, true },
        { "no session", std::nullopt, true },
        { "no library", session, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        current = c.session;
        libraryOpen = c.library;
        // With true, saveTo returns only once the outcome is known, so the status can be read on
        // the next line.
        m.saveTo(fileAt(place.target), true);
        EXPECT_EQ(status(), "The session changed: open Make pack again.");
        EXPECT_FALSE(fs::exists(place.target));
    }
    // The refusal has to come before the card is kept; otherwise a save that never happened would
    // raise the session's revision.
    EXPECT_FALSE(author.store->packs.card("x", session).value()) << "no card was kept";
}

TEST_F(PackTest, ClosingTheWindowDuringABuildCancelsItAndReopeningKeepsTheTicksAndTexts)
{
    std::atomic<bool> started { false };
    auto s = seams();
    s.buildStarts = [&started](const PackMaker::Run& run) {
        // Set on the build's side and polled by the test, hence atomic. The loop gives up after
        // 30000 sleeps of 1 ms, so a cancel that never arrives fails the test and does not hang
        // it.
        started = true;
        // Held until the window's close asks it to stop.
        for (int i = 0; i < 30000 && !run.cancel.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    auto& m = makeMaker(std::move(s));
    m.open(nullptr);
    auto& dialog = m.dialog();
    ASSERT_TRUE(pumpUntil([&] { return dialog.isShowing(); }, 5000));
    dialog.titleField.setText("Blue Room Cab", false);
    dialog.licenceChoice.setSelectedId(tarn::ui::PackDialog::freeForMusic, juce::sendNotificationSync);
    dialog.notesField.setText("Played loud.", false);
    dialog.takeList.items[0]->mics[0]->triggerClick(); // take 1 with "B only" alone
    dialog.takeList.items[0]->mixes[0]->triggerClick();
    pump();
    // The streamed text is evaluated only when the assertion fails, so rows()[0] is never read
    // from an empty list.
    ASSERT_TRUE(dialog.gateList.rows().empty()) << dialog.gateList.rows()[0].text;

    // Queued before the click, since the chooser takes its answer as soon as it is asked.
    answers.push_back(fileAt(place.target));
    dialog.saveButton.triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return started.load(); }, 10000));
    EXPECT_TRUE(m.building());
    EXPECT_EQ(dialog.saveButton.getButtonText(), "Cancel");

    auto* window = dialog.findParentComponentOfClass<juce::DialogWindow>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), "Make pack");
    window->getCloseButton()->triggerClick();
    ASSERT_TRUE(buildEnds());
    // The window has gone, but the dialog belongs to the maker and lives on, so `dialog` stays
    // valid here and is shown again below.
    EXPECT_EQ(dialog.findParentComponentOfClass<juce::DialogWindow>(), nullptr);
    EXPECT_EQ(status(), "Cancelled: no pack was saved.");
    EXPECT_FALSE(fs::exists(place.target));
    EXPECT_TRUE(noBuildLeft());

    m.open(nullptr);
    ASSERT_TRUE(pumpUntil([&] { return dialog.isShowing(); }, 5000));
    EXPECT_EQ(dialog.titleField.getText(), "Blue Room Cab");
    EXPECT_EQ(dialog.licenceChoice.getSelectedId(), tarn::ui::PackDialog::freeForMusic);
    EXPECT_EQ(dialog.notesField.getText(), "Played loud.");
    // Reopening may read the session again, but must not reset the choices: only the first mic and
    // first mix of take 1 are off, as clicked above.
    const auto rows = dialog.takeList.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_FALSE(rows[0].mics[0].on) << "the ticks left off stay off";
    EXPECT_TRUE(rows[0].mics[1].on);
    EXPECT_FALSE(rows[0].mixes[0].on);
    EXPECT_TRUE(rows[0].mixes[1].on);
    EXPECT_TRUE(rows[1].on);
    EXPECT_EQ(status(), "Cancelled: no pack was saved.") << "the outcome the closed window missed";

    // Escape closes the window, also from a field; the outcome seen, the
    // next opening starts without it.
    dialog.titleField.grabKeyboardFocus();
    // Focus arrives through the message loop, so it is waited for; the point is an Escape pressed
    // while a field holds the keyboard.
    ASSERT_TRUE(pumpUntil([&] { return dialog.titleField.hasKeyboardFocus(false); }, 5000));
    test::ui::press(dialog.titleField, juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_TRUE(pumpUntil([&] { return dialog.getParentComponent() == nullptr; }, 5000));
    m.open(nullptr);
    ASSERT_TRUE(pumpUntil([&] { return dialog.isShowing(); }, 5000));
    EXPECT_EQ(status(), "");
}

TEST_F(PackTest, AChooserAnswerAfterTheWindowClosedStartsNothingAndABuildItMissedShowsOnReopening)
{
    std::atomic<bool> release { false };
    auto s = seams();
    // Unlike the test above, this hold ignores the cancel flag, so the build outlasts the window
    // that asked it to stop.
    s.buildStarts = [&release](const PackMaker::Run&) {
        // Held, whatever the window asks, until the test lets it go.
        for (int i = 0; i < 30000 && !release.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    auto& m = loadedMaker(std::move(s));
    auto& dialog = m.dialog();
    const auto openWindow = [&] {
        m.open(nullptr);
        return pumpUntil([&] { return dialog.isShowing(); }, 5000);
    };
    // Does nothing when no window is open.
    const auto closeWindow = [&] {
        if (auto* window = dialog.findParentComponentOfClass<juce::DialogWindow>())
            window->getCloseButton()->triggerClick();
    };
    const auto closed = [&] { return pumpUntil([&] { return dialog.getParentComponent() == nullptr; }, 5000); };

    // The chooser answers once the window has closed.
    ASSERT_TRUE(openWindow());
    answers.push_back(fileAt(place.target));
    dialog.saveButton.triggerClick();
    // Both clicks are posted before either runs. Save is handled first, so the chooser is asked
    // once; its answer then finds the window closed and must start nothing.
    closeWindow();
    ASSERT_TRUE(closed());
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(m.building());
    EXPECT_FALSE(fs::exists(place.target));

    // Reopened while a build the closing asked to stop still runs: it is
    // not dropped, and its outcome shows when it ends.
    ASSERT_TRUE(openWindow());
    answers.push_back(fileAt(place.target));
    dialog.saveButton.triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return m.building(); }, 10000));
    closeWindow();
    ASSERT_TRUE(closed());
    ASSERT_TRUE(openWindow());
    EXPECT_TRUE(m.building());
    release = true;
    ASSERT_TRUE(buildEnds());
    // The cancel asked for on closing still holds: reopening the window does not take it back, and
    // releasing the build ends it as cancelled.
    EXPECT_EQ(status(), "Cancelled: no pack was saved.");
    // The cancelled outcome has now been seen, so the next opening can show only the outcome of
    // the build that follows.
    closeWindow();
    ASSERT_TRUE(closed());

    // A pack made while the window was closed is told when it opens again.
    m.saveTo(fileAt(place.target), false);
    ASSERT_TRUE(buildEnds());
    ASSERT_TRUE(fs::exists(place.target));
    ASSERT_TRUE(openWindow());
    EXPECT_TRUE(status().startsWith("Pack saved: " + juce::String(place.target.string()))) << status();
    closeWindow();
    ASSERT_TRUE(closed());
}

TEST_F(PackTest, AHeldBackTakeTakesTheSessionsRigAndTheTicksStay)
{
    // Added before the maker loads, so it is read as take 3, the only one without a rig.
    const auto rigless = test::pack::packableTake(author.lib(), session, 9, false, std::nullopt);
    std::vector<lib::Id<lib::TakeTag>> used;
    auto h = host();
    // Stands in for the host: it notes the take and gives it the session's rig in the library. The
    // maker learns of the change only by reading the library again.
    h.useSessionRig = [&](lib::Id<lib::TakeTag> take) {
        used.push_back(take);
        const auto rig = author.lib().findSession("x", session).value().rigId;
        ASSERT_TRUE(author.lib().setTakeRig("x", take, *rig).ok());
    };
    // Built directly, not through makeMaker(), because it needs the host changed above.
    maker = std::make_unique<PackMaker>(h, seams());
    maker->load();
    auto& dialog = maker->dialog();
    dialog.licenceField.setText("Any use.", false);
    // A choice made before the reload, to show that reading the takes again does not switch take 2
    // back on.
    dialog.takeList.items[1]->take.triggerClick(); // take 2 left out
    pump();
    // Take 3 is the only problem left, so row 0 and its box are known to belong to it.
    ASSERT_EQ(dialog.gateList.rows().size(), 1u);
    const auto& row = dialog.gateList.rows()[0];
    EXPECT_TRUE(row.text.startsWith("Take 3: ")) << row.text;
    EXPECT_EQ(row.take, rigless.id);
    auto* box = dialog.gateList.box(0);
    ASSERT_NE(box, nullptr);
    box->triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return !used.empty(); }, 5000));
    EXPECT_EQ(used, (std::vector<lib::Id<lib::TakeTag>> { rigless.id }));
    EXPECT_TRUE(dialog.gateList.rows().empty()) << "read again: the take has the session's rig";
    const auto rows = dialog.takeList.rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(std::vector<bool>({ rows[0].on, rows[1].on, rows[2].on }), std::vector<bool>({ true, false, true }));
    // This text was set without a change message, so the reload must keep what the field holds,
    // not what was last reported.
    EXPECT_EQ(dialog.licenceField.getText(), "Any use.");
}

TEST_F(PackTest, DestroyingTheMakerDuringABuildStopsAndWaitsForIt)
{
    std::atomic<bool> started { false };
    std::atomic<bool> stopped { false };
    auto s = seams();
    s.buildStarts = [&](const PackMaker::Run& run) {
        started = true;
        for (int i = 0; i < 30000 && !run.cancel.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stopped = run.cancel.load();
    };
    loadedMaker(std::move(s)).saveTo(fileAt(place.target), false);
    // Waits until the build is inside its hold, so that reset() really lands in the middle of one.
    ASSERT_TRUE(pumpUntil([&] { return started.load(); }, 10000));
    maker.reset();
    // The build writes `stopped` as the hold ends. A destructor that cancelled without waiting
    // could return while it was still false, with the build still using this test's locals.
    EXPECT_TRUE(stopped) << "the build was asked to stop, and was waited for";
    EXPECT_TRUE(noBuildLeft()) << "its folder went before the maker did";
    // With no condition this just runs the message loop for 100 ms. An outcome delivered to the
    // destroyed maker would show up here.
    pumpUntil(nullptr, 100); // the outcome it posted finds nobody
    EXPECT_FALSE(fs::exists(place.target));
}

TEST_F(PackTest, AFailedBuildKeepsTheRaisedRevisionForTheNext)
{
    auto& m = loadedMaker();
    m.dialog().licenceChoice.setSelectedId(tarn::ui::PackDialog::ccBy, juce::sendNotificationSync);
    // The folder "gone" is never created, so the zip has nowhere to go and the build fails.
    m.saveTo(fileAt(place.dir / "gone" / "x.zip"), true);
    EXPECT_EQ(status(), "The pack was not made: a file could not be written in the temp folder or beside the zip "
                        "(the folder is not there).");
    // The card is kept with its raised revision before the outcome is known, and a failure does
    // not take it back. Revision 1 is spent, so the pack that succeeds below is 2 and no number is
    // used twice.
    EXPECT_EQ(author.store->packs.card("x", session).value()->lastRevision, 1);

    m.saveTo(fileAt(place.target), true);
    ASSERT_TRUE(status().startsWith("Pack saved: ")) << status();
    const auto opened = openZip(place.target);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->contents.card.revision, 2);
    EXPECT_EQ(author.store->packs.card("x", session).value()->lastRevision, 2);

    // Another maker loads the card kept: its texts, and the preset they are.
    auto& again = makeMaker();
    again.load();
    EXPECT_EQ(again.dialog().titleField.getText(), "Blue Room Cab");
    EXPECT_EQ(again.dialog().licenceField.getText(), tarn::ui::PackDialog::presetText(tarn::ui::PackDialog::ccBy));
    EXPECT_EQ(again.dialog().licenceChoice.getSelectedId(), tarn::ui::PackDialog::ccBy);
}

TEST_F(PackTest, SavePackWritesAZipThatOpensIntoTheSameSession)
{
    auto& m = loadedMaker();
    auto& dialog = m.dialog();
    // The blanks around the name are there to be trimmed: the card, the session and the saved
    // author all expect "Bea Stone".
    dialog.authorField.setText("  Bea Stone ", false);
    dialog.creditsField.setText("Ada on guitar", false);
    dialog.takeList.items[0]->mics[0]->triggerClick(); // take 1 without its first mic and "Main"
    dialog.takeList.items[0]->mixes[0]->triggerClick();
    pump();
    ASSERT_TRUE(dialog.gateList.rows().empty()) << dialog.gateList.rows()[0].text;
    m.open(nullptr); // the chooser answers an open window only
    ASSERT_TRUE(pumpUntil([&] { return dialog.isShowing(); }, 5000));
    // Given without an extension; the maker adds ".zip", which makes it place.target.
    answers.push_back(fileAt(place.target.parent_path() / "Blue Room Cab"));
    dialog.saveButton.triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return !asked.empty() && m.building(); }, 10000));
    ASSERT_TRUE(buildEnds());

    // The status names the zip with its entries and size.
    const auto entries = testsupport::run("unzip -Z1 " + testsupport::quoted(place.target)).text;
    // unzip -Z1 prints one entry name a line, so the newlines are the number of entries: 12 of
    // them must read "(12 files, " in the status.
    const auto count = std::count(entries.begin(), entries.end(), '\n');
    EXPECT_EQ(status(), "Pack saved: " + juce::String(place.target.string()) + " (" + juce::String(count) + " files, "
                            + juce::String(korvex::core::sizeText(fs::file_size(place.target))) + ").");
    EXPECT_EQ(dialog.resultLine.findColour(juce::Label::textColourId), juce::Colour(0xff90ee90));
    EXPECT_EQ(savedAuthors, (std::vector<std::string> { "Bea Stone" }));
    // Saving also writes the author back to the session, which had "Ada Quill" before.
    EXPECT_EQ(author.lib().findSession("x", session).value().author, "Bea Stone");
    // The entries sit in a folder named after the title. unzip -p prints the entry alone, so the
    // text can be compared whole with what the maker makes from the same fields.
    EXPECT_EQ(testsupport::run("unzip -p " + testsupport::quoted(place.target) + " 'Blue Room Cab/LICENCE.txt'").text,
              m.licenceText(m.fields()).toStdString());

    // The zip opens as the contents of the ticks, and a fresh library keeps
    // it as a session whose pack is those contents.
    const auto opened = openZip(place.target);
    ASSERT_TRUE(opened);
    const auto& card = opened->contents.card;
    EXPECT_EQ(card.title, "Blue Room Cab");
    EXPECT_EQ(card.author, "Bea Stone");
    EXPECT_EQ(card.credits, "Ada on guitar");
    EXPECT_EQ(card.madeWithVersion, "v0.4.0");
    // The expected contents come straight from the author's library with the same ticks, without
    // passing through the zip. The card is the one read from the zip, so the comparison at the end
    // is about the takes.
    const auto picked = author.store->packs.contentsForPack("x", session, card, PackMaker::picksOf(m.source()));
    ASSERT_TRUE(librarytest::succeeded(picked));
    ASSERT_EQ(picked.value().takes.size(), 2u);
    // One channel and one mix are left, since the first mic and "Main" were unticked.
    EXPECT_EQ(picked.value().takes[0].channels.size(), 1u);
    ASSERT_EQ(picked.value().takes[0].mixes.size(), 1u);
    EXPECT_EQ(picked.value().takes[0].mixes[0].name, "B only");
    // A library of its own, so nothing of the author's can fill in for what the zip lacks.
    librarytest::OpenStore fresh(place.dir / "fresh.db");
    const auto imported = fresh.store->packs.importPack("x", opened->contents, opened->seal, "Blue Room Cab.zip");
    ASSERT_TRUE(librarytest::succeeded(imported));
    const auto back = fresh.store->packs.packOf("x", imported.value().session);
    ASSERT_TRUE(librarytest::succeeded(back));
    // Closes the circle: out to the zip, read back, imported and taken out again, against the
    // author's own contents.
    EXPECT_TRUE(tarn::pack::sameContents(back.value(), picked.value()));
}

TEST_F(PackTest, TheReportOfAPackSessionOpensFromTheTempFolder)
{
    auto& m = makeMaker();
    const auto base = korvex::platform::temporaryBase();
    const auto reports = base / PackMaker::reportsFolder;
    // Compared below to show that a refused report writes nothing to the library.
    const auto changes = author.totalChanges();

    // Without a session or a library: nothing is read or written.
    for (const bool open : { true, false }) {
        // One round has the library open but no session, the other a session but the library
        // closed. Both must give the same answer.
        libraryOpen = open;
        current = open ? std::nullopt : std::optional(session);
        EXPECT_EQ(m.openReport(), "No session is open.");
    }
    EXPECT_FALSE(fs::exists(reports));
    EXPECT_EQ(author.totalChanges(), changes);
    libraryOpen = true;

    // The author's own session has no pack to show.
    current = session;
    const auto notAPack = author.store->packs.packOf("x", session);
    ASSERT_FALSE(notAPack.ok());
    // The maker passes on the library's own refusal, so the expected line is built from it and not
    // spelt out.
    EXPECT_EQ(m.openReport(), lib::failureText("The pack's report could not be made", notAPack.refusal()));

    // Sessions opened from packs of hostile and empty-stemmed titles.
    auto packSession = [&](const std::string& title, std::uint8_t seal) {
        tarn::pack::Card card;
        card.title = title;
        card.author = "Ada Quill";
        card.licence = "Any use.";
        card.madeWithVersion = "v0.4.0";
        card.madeAt = 1700000000000;
        const auto source = tarn::packexport::sourceOf(*author.store, session).value();
        auto contents = author.store->packs.contentsForPack("x", session, card, PackMaker::picksOf(source)).value();
        tarn::pack::Seal s {};
        s[0] = seal;
        return author.store->packs.importPack("x", contents, s, "x.zip").value().session;
    };
    // The first title has to survive as a plain file name, dollar sign and all. The second leaves
    // nothing usable for a stem, so the file is called "pack".
    const struct {
        const char* title;
        const char* file;
    } cases[] = { { "$(touch pwned)", "$(touch pwned) report.html" }, { ". .", "pack report.html" } };
    std::uint8_t seal = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        opened.clear();
        current = packSession(c.title, seal++);
        EXPECT_EQ(m.openReport(), "");
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], (reports / c.file).string()) << "the path alone, as one argument";
        EXPECT_EQ(testsupport::bytesOf(reports / c.file),
                  tarn::packreport::html(author.store->packs.packOf("x", *current).value(), PackMaker::reportLook()));
    }
    // If a shell ever read the path, the title would run as a command and create "pwned" in its
    // working folder, so the likely folders are searched.
    for (const auto& folder : { fs::current_path(), reports, base, place.dir })
        EXPECT_FALSE(fs::exists(folder / "pwned")) << folder;

    // Twice: written again and opened again.
    EXPECT_EQ(m.openReport(), "");
    // `opened` was last cleared for the second title, so its first opening and this one make two.
    EXPECT_EQ(opened.size(), 2u);

    // The page is written whatever the opener says: the line tells where.
    const auto written = juce::String((reports / "pack report.html").string());
    // Only a missing program gets the wording that names xdg-open; the error set after it comes
    // through with the system's own message.
    openFails = std::make_error_code(std::errc::no_such_file_or_directory);
    EXPECT_EQ(m.openReport(), "The pack's report could not be opened in the browser: no program to open it was found "
                              "(xdg-open). It is at " + written + ".");
    openFails = std::make_error_code(std::errc::permission_denied);
    EXPECT_EQ(m.openReport(), "The pack's report could not be opened in the browser: "
                                  + juce::String(openFails.message()) + ". It is at " + written + ".");
    fs::remove_all(reports);
    // A file where the folder should be keeps it from being created. `openFails` is still set, yet
    // the line is about writing: the page is written before the opener is tried.
    writeText(reports, "a file where the folder goes");
    EXPECT_EQ(m.openReport(), "The pack's report could not be written to the temp folder.");
}
