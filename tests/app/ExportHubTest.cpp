/*
 * Drives the Export page of the capture component through a fixture that holds a live hub, its
 * library and its settings. A test fills the cabinet form, captures or imports takes, brings one
 * into view by its index, then reads the page's buttons, labels, gate rows and name preview. Tests
 * that write hub->selectedTake directly call a refresh method before they read the page again.
 * Clicks and text changes are posted as messages, so the loop is pumped before their effect is
 * checked. The expected texts are spelled out, so new wording on the page has to be repeated here.
 */
#include "tests/app/ExportHubFixture.h"

#include "export/Fold.h"
#include "export/TakeExport.h"
#include "tests/ui/Window.h"

#include <gtest/gtest.h>

using test::hub::ExportHubTest;
namespace lib = tarn::library;

namespace {

// The texts beside the three actions while they are enabled. A disabled action shows its reason in
// the same label instead.
const juce::String kIrDefault = "IR files: every mic and the mix, at each rate and length ticked above";
const juce::String kBundleDefault = "one zip: the same files plus the report of where every mic stood";
const juce::String kPackDefault = "a .ferrowpack for a guitarist: the takes and mixes to open in Ferrow";
// Also the status of a session without a single take: with a complete form and nothing held back
// there is nothing to report.
const juce::String kAllComplete = "All metadata complete - ready to export.";

// What one action must look like. The text is the description when the action is enabled and the
// reason when it is not.
struct ActionRow {
    bool enabled;
    juce::String text;
};

// Checks the files, bundle and pack actions in that order. The loop indexes expected without a
// check, so it must hold at least three rows. The tooltip has to repeat the label, and the text
// colour has to follow the enabled state.
void expectActions(CaptureComponent& hub, const std::vector<ActionRow>& expected)
{
    juce::Button* buttons[] = { &hub.exportTab.filesButton, &hub.exportTab.bundleButton, &hub.exportTab.packButton };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("action " + std::to_string(i));
        EXPECT_EQ(buttons[i]->isEnabled(), expected[i].enabled);
        auto& label = hub.exportTab.choiceTexts[i];
        EXPECT_EQ(label.getText(), expected[i].text);
        EXPECT_EQ(label.getTooltip(), expected[i].text);
        EXPECT_EQ(label.findColour(juce::Label::textColourId),
                  juce::Colour(expected[i].enabled ? 0xff808080 : 0xffffb27a));
    }
}

} // namespace

TEST_F(ExportHubTest, TheActionsFollowWhatTheSessionHolds)
{
    const auto v30 = cab("V30 (2x12)");
    // The form is complete from the start, so the status line has no open fact of the form to
    // report and only the takes decide what the checks see.
    formShows(completeRig(v30));

    // Index -1 means that no take is in view.
    takesInView(-1);
    expectActions(*hub, { { false, "Nothing captured yet." },
                          { false, "Nothing to bundle - capture some takes first." },
                          { false, "No captured take in this session to put in a pack." } });
    EXPECT_EQ(hub->exportTab.statusLabel.getText(), kAllComplete);
    EXPECT_EQ(hub->exportTab.rigLine.getText(), "No take in view.");
    EXPECT_EQ(hub->exportTab.namesPreview.getText(), "");
    EXPECT_TRUE(hub->exportTab.gateList.rows().empty());

    // IR mixes only: they may leave as files, but make no pack.
    importIrs(completeRig(v30));
    takesInView(0);
    expectActions(*hub, { { true, kIrDefault }, { true, kBundleDefault },
                          { false, "No captured take in this session to put in a pack." } });
    // importIrs was given a complete rig, yet the page must not present it as the rig this take
    // was shot with.
    EXPECT_EQ(hub->exportTab.rigLine.getText(),
              "This take states no rig of its own. The Session rig applies to future captures.");

    // The pack depends on the session as a whole, the files and the bundle on the take in view.
    // One captured take therefore enables the pack, and it stays enabled further down when the
    // take in view is lost.
    capture(2, completeRig(v30));
    takesInView(1);
    expectActions(*hub, { { true, kIrDefault }, { true, kBundleDefault }, { true, kPackDefault } });
    EXPECT_EQ(hub->exportTab.rigLine.getText(),
              "This take was shot with: V30 (2x12) / tube. The Session rig applies to future captures.");
    EXPECT_EQ(hub->exportTab.rigLine.getTooltip(), hub->exportTab.rigLine.getText());

    // A take in view that cannot be identified any more.
    hub->selectedTake = 7;
    // The session holds two takes, so index 7 points past the list. Writing the field alone
    // changes nothing on the page; this call works the actions out again.
    hub->refreshExportChoices();
    const juce::String lost = "the take in view could not be identified - open it again";
    expectActions(*hub, { { false, lost }, { false, lost }, { true, kPackDefault } });
}

// Take 1 is complete, take 2 has no rig, and take 3 has a rig with two open facts. The rows list
// held takes only, so row 0 belongs to take index 1 and row 1 to take index 2.
TEST_F(ExportHubTest, HeldBackTakesGiveTheStatusLinesAndTheirRows)
{
    const auto v30 = cab("V30 (2x12)");
    formShows(completeRig(v30));
    capture(2, completeRig(v30));
    // This take gets neither a rig nor models for its mics, which is why its row names mics 1 and
    // 2.
    capture(2, std::nullopt, false);
    auto partial = completeRig(v30);
    partial.enclosure.reset();
    partial.tweeter.reset();
    capture(1, partial);
    takesInView(1);

    const juce::String noRig = "Take 2: no rig was described when it was shot; mics without a model: 1, 2; "
                               "name every mic's model, then confirm its rig";
    const juce::String unstated = "Take 3: the rig it was shot with does not state enclosure, tweeter";
    const auto& rows = hub->exportTab.gateList.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, noRig);
    // The current rig is offered only where it would settle the matter. Take 2 needs its mic
    // models first, and a cabinet rig cannot supply those; take 3 lacks nothing but rig facts.
    EXPECT_FALSE(rows[0].offerCurrentRig);
    EXPECT_EQ(rows[0].take, hub->takes[1].id);
    EXPECT_EQ(rows[1].text, unstated);
    EXPECT_TRUE(rows[1].offerCurrentRig);
    EXPECT_EQ(rows[1].take, hub->takes[2].id);
    EXPECT_EQ(hub->exportTab.statusLabel.getText(), "Held back from export (2): each take below says why.");
    // The files and the bundle repeat the row text of the take in view, while the pack stays
    // enabled in spite of the two held takes.
    expectActions(*hub, { { false, noRig }, { false, noRig }, { true, kPackDefault } });
    EXPECT_EQ(hub->heldBackInView(), noRig);

    // The take in view may leave; the form itself leaves a fact open.
    auto open = completeRig(v30);
    open.tweeter.reset();
    // The picks go straight into the form and the index straight into the hub, so
    // refreshExportGate has to run before the labels mean anything.
    hub->sessionTab.form.setPicks(CabForm::picksFor(hub->sessionTab.form.lists, open));
    hub->selectedTake = 0;
    hub->refreshExportGate();
    // Held takes and open facts of the form are counted separately, each on a line of its own. The
    // open tweeter does not block take 1, which carries its own complete rig.
    EXPECT_EQ(hub->exportTab.statusLabel.getText(),
              "Held back from export (2): each take below says why.\n"
              "The cabinet form does not state (1): tweeter - new takes are shot with it.");
    expectActions(*hub, { { true, kIrDefault }, { true, kBundleDefault }, { true, kPackDefault } });
    EXPECT_FALSE(hub->exportTab.gateList.rows()[1].offerCurrentRig) << "an open form stands for no take";
}

// The take lacks only its tweeter. Ticking the box in its row must store the id of the session's
// current rig on that take, after which the row has no reason left and goes away.
TEST_F(ExportHubTest, TickingShotWithTheCurrentRigGivesTheTakeTheSessionsRig)
{
    const auto v30 = cab("V30 (2x12)");
    formShows(completeRig(v30));
    auto partial = completeRig(v30);
    partial.tweeter.reset();
    const auto take = capture(2, partial);
    takesInView(0);
    ASSERT_EQ(hub->exportTab.gateList.rows().size(), 1u);
    auto* box = hub->exportTab.gateList.box(0);
    ASSERT_NE(box, nullptr);

    box->triggerClick();
    // triggerClick only posts the click, so the list is polled until the row has gone.
    ASSERT_TRUE(test::pumpUntil([&] { return hub->exportTab.gateList.rows().empty(); }, 5000));
    // Read back from the library, so that the stored state is checked and not just the page.
    // value() unwraps the read itself; what it holds can still be empty when the session has no
    // current rig.
    const auto current = library->currentRig("rig", hub->session->id).value();
    ASSERT_TRUE(current);
    const auto stored = library->listTakes("list", hub->session->id).value();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, take);
    EXPECT_EQ(stored[0].rig, current->id);
    EXPECT_EQ(hub->selectedTake, 0) << "the take stays in view";
    EXPECT_EQ(hub->exportTab.statusLabel.getText(), kAllComplete);
    EXPECT_TRUE(hub->exportTab.filesButton.isEnabled());
}

TEST_F(ExportHubTest, TheCodeIsTheStoredOneElseTheAuthorsInitials)
{
    formShows(completeRig(cab("Plain 112")));
    capture(2, completeRig(hub->sessionTab.form.rig().cabModel));
    takesInView(0);
    auto& settings = hub->update.settings;
    struct Row {
        const char* name;
        // No value removes the key from the settings, an empty string stores an empty code. The
        // first falls back to the initials, the second means no code at all, and the file name
        // then begins with the cabinet.
        std::optional<juce::String> stored;
        juce::String author, editor, firstName;
    };
    // Initials are put in capitals, so "bob dylan" gives BD. From the stored "x_1-y" the
    // underscore and the hyphen are dropped, which leaves x1y.
    const Row rows[] = {
        { "never chosen: the initials", std::nullopt, "Ada Lovelace", "AL", "AL-Plain112-" },
        { "the initials follow the author", std::nullopt, "bob dylan", "BD", "BD-Plain112-" },
        { "empty: no code", juce::String(), "Ada Lovelace", "", "Plain112-" },
        { "only letters and digits of what is stored", juce::String("x_1-y"), "Ada Lovelace", "x1y", "x1y-Plain112-" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.stored)
            settings.setValue("exportCode", *row.stored);
        else
            settings.removeValue("exportCode");
        // Cleared silently first, because a TextEditor sends no change for text it already holds,
        // and the last two rows have the same author.
        hub->exportTab.authorEditor.setText({}, false);
        hub->exportTab.authorEditor.setText(row.author, true);
        test::pump(); // the editor's change message is posted
        EXPECT_EQ(hub->exportTab.codeEditor.getText(), row.editor);
        const auto names = previewNames();
        ASSERT_FALSE(names.isEmpty());
        EXPECT_TRUE(names[0].startsWith(row.firstName)) << names[0];
    }

    // What is typed is kept for every session, as typed.
    hub->exportTab.codeEditor.setText("VL", true);
    test::pump();
    EXPECT_EQ(settings.getValue("exportCode"), juce::String("VL"));
    EXPECT_TRUE(previewNames()[0].startsWith("VL-"));
    // Without a stored code this author would give SE; the stored VL has to win.
    hub->exportTab.authorEditor.setText("Someone Else", true);
    test::pump();
    EXPECT_EQ(hub->exportTab.codeEditor.getText(), "VL");
}

// Only typing in the Code field chooses a code: passing through it with Tab
// or Return leaves it following the author, and what is typed reaches the
// settings file once the editing ends, not with every key.
TEST_F(ExportHubTest, TheCodeFollowsTheAuthorUntilOneIsTyped)
{
    formShows(completeRig(cab("Plain 112")));
    capture(2, completeRig(hub->sessionTab.form.rig().cabModel));
    // A component takes keyboard focus only while it is showing, so the hub is put on screen
    // before any editor asks for it.
    test::ui::OnScreen screen(*hub);
    hub->showPage(CaptureComponent::exportPage);
    takesInView(0);
    auto& settings = hub->update.settings;
    settings.removeValue("exportCode");
    // Writes the removal out at once, so that onDisk starts from a file without the key and a
    // later value there must come from this test.
    settings.saveIfNeeded();
    auto& author = hub->exportTab.authorEditor;
    auto& code = hub->exportTab.codeEditor;
    // An ASSERT inside a lambda leaves only the lambda: a failed wait is recorded, but the caller
    // goes on.
    const auto focus = [](juce::TextEditor& editor) {
        editor.grabKeyboardFocus();
        // The window's own focus comes back from the display later.
        ASSERT_TRUE(test::pumpUntil([&] { return editor.hasKeyboardFocus(true) && editor.getPeer()->isFocused(); },
                                    5000));
        test::pump();
    };
    // Selecting everything first lets the first key replace the old text. Each character arrives
    // as a real key press, since the test is about typing and not about setText.
    const auto type = [&focus](juce::TextEditor& editor, const std::string& text) {
        focus(editor);
        editor.selectAll();
        for (const char c : text)
            test::ui::press(editor, juce::KeyPress(c, {}, static_cast<juce::juce_wchar>(c)));
    };
    // Opens the file afresh with a PropertiesFile of its own, so it sees what was written to disk
    // and not the values the live settings still hold in memory.
    const auto onDisk = [this] {
        const juce::File file((data / "settings.xml").string());
        return juce::PropertiesFile(file, juce::PropertiesFile::Options {}).getValue("exportCode", "(none)");
    };

    // The second round proves the point: after the code field was visited in the first, the code
    // must still change from AL to BD with the author.
    for (const char* name : { "Ada Lovelace", "Bob Dylan" }) {
        SCOPED_TRACE(name);
        type(author, name);
        test::ui::press(author, juce::KeyPress(juce::KeyPress::returnKey));
        const juce::String initials = name[0] == 'A' ? "AL" : "BD";
        EXPECT_EQ(code.getText(), initials);
        EXPECT_TRUE(previewNames()[0].startsWith(initials + "-")) << previewNames()[0];

        // Through the field and out of it, as Tab and Return take the user.
        focus(code);
        test::ui::press(code, juce::KeyPress(juce::KeyPress::returnKey));
        test::ui::press(code, juce::KeyPress(juce::KeyPress::tabKey));
        EXPECT_FALSE(code.hasKeyboardFocus(true));
        EXPECT_FALSE(settings.containsKey("exportCode")) << "nothing was typed";
        EXPECT_EQ(onDisk(), "(none)");
    }

    // The live setting and the preview follow the keys at once, but the file still lacks the code
    // until Return ends the editing. The code keeps its small letters, as typed.
    type(code, "vl");
    EXPECT_EQ(settings.getValue("exportCode"), "vl");
    EXPECT_TRUE(previewNames()[0].startsWith("vl-")) << previewNames()[0];
    EXPECT_EQ(onDisk(), "(none)") << "not written with every key";
    test::ui::press(code, juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(onDisk(), "vl");
    type(author, "Cy Twombly");
    EXPECT_EQ(code.getText(), "vl") << "a typed code stays";
}

// With four mics the preview has four entries: two mic names, a marker for the mics left out, and
// the mix. The boxes for mics and mix are both off and must make no difference.
TEST_F(ExportHubTest, FourMicsPreviewTwoOfThemAndTheMixWhateverTheTicks)
{
    formShows(completeRig(cab("Plain 112")));
    capture(4, completeRig(hub->sessionTab.form.rig().cabModel));
    auto& page = hub->exportTab;
    page.perMic.setToggleState(false, juce::dontSendNotification);
    page.blend.setToggleState(false, juce::dontSendNotification);
    page.rates[1].setToggleState(false, juce::dontSendNotification);
    // The preview height checked below comes from the layout, so the page gets a fixed size.
    page.setSize(1040, 760);
    takesInView(0);
    const auto names = previewNames();
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(names[2], juce::String::fromUTF8("\xe2\x80\xa6"));
    EXPECT_TRUE(names[3].endsWith("-MIX-Main.wav")) << names[3];
    EXPECT_EQ(page.namesPreview.getHeight(), 106);
    EXPECT_EQ(page.namesPreview.getTooltip(), page.namesPreview.getText());

    hub->selectedTake = -1;
    // Without a take the preview gives up its height as well as its text.
    hub->refreshNamesPreview();
    EXPECT_EQ(page.namesPreview.getText(), "");
    EXPECT_EQ(page.namesPreview.getHeight(), 0);
}

// Builds an export request by hand from the same inputs and compares the names prepare plans with
// those the preview shows. The lists are compared whole, so the order counts too.
TEST_F(ExportHubTest, ThePreviewNamesWhatTheTakeExportWritesAndStoresNoCabUntilOneIsTyped)
{
    struct Row {
        const char* model; // none: the take's rig names no cabinet
        // Read only when model is null; for the other rows the expected text comes from
        // defaultCab.
        const char* editor;
    };
    const Row rows[] = { { "V30 (2x12)", nullptr }, { "Größe 412", nullptr }, { "Marshall 1960A", nullptr },
                         { nullptr, "Plain112" } };
    std::vector<std::optional<lib::Id<lib::CabModelTag>>> models;
    for (const auto& row : rows)
        models.push_back(row.model != nullptr ? std::optional(cab(row.model)) : std::nullopt);
    formShows(completeRig(cab("Plain 112")));
    hub->update.settings.setValue("exportCode", "VL");
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.model != nullptr ? row.model : "no cab model");
        capture(2, completeRig(models[i]));
        // The take just captured is the last of the list: index 0 in the first round, 3 in the
        // fourth.
        takesInView(static_cast<int>(library->listTakes("list", hub->session->id).value().size()) - 1);
        const auto& take = hub->takes[static_cast<std::size_t>(hub->selectedTake)];

        // A take whose rig names no cabinet falls back to the one in the form, so "Plain 112"
        // gives Plain112.
        const auto expectedEditor = row.model != nullptr ? tarn::exportplan::defaultCab(row.model)
                                                         : std::string(row.editor);
        EXPECT_EQ(hub->exportTab.cabEditor.getText().toStdString(), expectedEditor);

        tarn::takeexport::Request request;
        // One length and one rate, so that each mic and the mix is planned once, as in the
        // preview.
        request.selection.samples2048 = request.selection.khz48 = true;
        request.selection.perMic = request.selection.blend = true;
        request.author = hub->exportTab.authorEditor.getText().toStdString();
        request.usesInches = hub->usesInches();
        request.exportCode = hub->exportCode();
        // Saving with nothing typed must leave the session without a cabinet name. The request
        // then carries an empty one, and prepare has to reach the editor's default by itself.
        hub->saveExportCab();
        EXPECT_FALSE(library->findSession("find", hub->session->id).value().exportCab) << "nothing was typed";
        request.cabName = hub->session->exportCab.value_or("");
        const auto prepared = tarn::takeexport::prepare(*library, take, std::nullopt, request).value();
        juce::StringArray files;
        // A planned path includes its folders; the preview shows only the part after the last
        // slash.
        for (const auto& item : prepared.files)
            files.add(juce::String::fromUTF8(item.path.c_str()).fromLastOccurrenceOf("/", false, false));
        EXPECT_EQ(previewNames(), files);
    }
}

TEST_F(ExportHubTest, WhatIsTypedInTheCabEditorIsNeverOverwritten)
{
    formShows(completeRig(cab("Plain 112")));
    capture(2, completeRig(hub->sessionTab.form.rig().cabModel));
    test::ui::OnScreen screen(*hub);
    hub->showPage(CaptureComponent::exportPage);
    takesInView(0);
    auto& editor = hub->exportTab.cabEditor;
    ASSERT_EQ(editor.getText(), "Plain112");
    editor.grabKeyboardFocus();
    test::pump();
    editor.selectAll();
    // The preview must keep up with each key: it contains -O-, then -OR-, then -OR4-.
    for (const char c : std::string("OR4")) {
        test::ui::press(editor, juce::KeyPress(c, {}, static_cast<juce::juce_wchar>(c)));
        EXPECT_TRUE(previewNames()[0].contains("-" + editor.getText() + "-")) << previewNames()[0];
    }
    EXPECT_EQ(editor.getText(), "OR4");
    hub->refreshExportGate();
    EXPECT_EQ(editor.getText(), "OR4") << "while it has the focus";

    // Moving the focus away ends the editing, and that is what stores the text in the session. The
    // refresh after it must show the stored name and not the default again.
    hub->exportTab.authorEditor.grabKeyboardFocus();
    test::pump();
    EXPECT_EQ(library->findSession("find", hub->session->id).value().exportCab, std::optional<std::string>("OR4"));
    hub->refreshExportGate();
    EXPECT_EQ(editor.getText(), "OR4") << "once the session keeps it";
    EXPECT_TRUE(previewNames()[0].startsWith("AL-OR4-")) << previewNames()[0];
}

TEST_F(ExportHubTest, ReportRowsGoOnPastAChannelReadThatFailsAndImportsGetNoRigWords)
{
    const auto v30 = cab("V30 (2x12)");
    formShows(completeRig(v30));
    capture(2, completeRig(v30));
    importIrs(completeRig(v30));
    takesInView(0);
    // A copy of take 1 under an id the library does not know. It exists only in the hub's list, so
    // reading its channels fails while the other two takes still read.
    auto gone = hub->takes[0];
    gone.id = lib::Id<lib::TakeTag>(424242);
    hub->takes.push_back(gone);
    hub->showPage(CaptureComponent::exportPage);

    // The arguments are indices into hub->takes, and the rows come back in the order asked for.
    // The failing take goes first to show that the rows after it are still read.
    const auto rows = hub->reportRows({ 2, 1, 0 });
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].channels.empty());
    EXPECT_TRUE(hub->exportTab.statusLabel.getText().startsWith("The take's channels could not be read: "))
        << hub->exportTab.statusLabel.getText();
    EXPECT_EQ(rows[1].title, "Take 2 - IR mix");
    EXPECT_EQ(rows[1].channels.size(), 2u);
    EXPECT_FALSE(rows[1].rig) << "an imported take";
    EXPECT_EQ(rows[2].title, "Take 1");
    ASSERT_EQ(rows[2].channels.size(), 2u);
    EXPECT_EQ(rows[2].channels[0].mic, "Beyer M160");
    ASSERT_TRUE(rows[2].rig);
    EXPECT_EQ(rows[2].rig->cabinet, "V30 (2x12)");
    EXPECT_TRUE(hub->reportRows({}).empty());
}

TEST_F(ExportHubTest, TheAuthorIsSavedOnReturnAndFocusLossAndThePageStepsBackToTheMix)
{
    test::ui::OnScreen screen(*hub);
    hub->showPage(CaptureComponent::exportPage);
    auto& author = hub->exportTab.authorEditor;
    const auto storedAuthor = [&] { return library->findSession("find", hub->session->id).value().author; };

    author.grabKeyboardFocus();
    test::pump();
    // The blanks around the name check that it is trimmed before it is stored.
    author.setText("  Grace Hopper ", true);
    test::ui::press(author, juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(storedAuthor(), "Grace Hopper");
    EXPECT_EQ(hub->exportTab.codeEditor.getText(), "GH");

    author.setText("Alan Turing", true);
    // No Return this time: losing the focus has to be enough to save the name.
    hub->exportTab.cabEditor.grabKeyboardFocus();
    test::pump();
    EXPECT_EQ(storedAuthor(), "Alan Turing");

    hub->exportTab.foot.previous.triggerClick();
    test::pump();
    EXPECT_EQ(hub->pageInView(), CaptureComponent::mixPage);
}
