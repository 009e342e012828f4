// The Mix page through the main component: the take's channels, its mixes,
// the mixer's strips and the mix menu, over a library holding fixture takes
// (captured, made from IR files, and from an opened pack).

#include "tests/app/HubFixture.h"
#include "tests/app/TakeFixtures.h"
#include "tests/library/TestFiles.h"
#include "tests/model/PackFixture.h"

#include "kit/sql/SqliteApi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using test::hub::HubTest;
using tarn::library::Id;
using tarn::library::TakeChannel;
using tarn::library::TakeTag;

// Passed as the first argument of the library calls, and the same throughout, so what one helper
// stores another can find.
constexpr const char* kWhat = "fixture";

// Fills a real library with takes and shows them in the hub. The helpers work through owned, so
// makeHub() has to run before them. Takes are stored directly in the library; show() then loads
// the session and its take list into the hub and opens one take, and storedMixes() reads the
// result back from the library, so a test can tell what was saved from what is merely on screen.
class MixHubTest : public HubTest {
protected:
    tarn::library::Library& lib() { return *owned->library(); }

    Id<tarn::library::SessionTag> newSession()
    {
        auto made = lib().createSession(kWhat, "Cab day", "Me", "cm");
        EXPECT_TRUE(made.ok());
        return made.value();
    }

    // A captured take on the places given, and a take made from IR files.
    Id<TakeTag> capture(Id<tarn::library::SessionTag> session, const std::vector<const char*>& slots)
    {
        // Every captured channel gets the same short IR; these tests look at names, strips and
        // mixes, not at sound.
        auto stored = test::takes::capture(lib(), session, slots, ir);
        EXPECT_TRUE(stored.ok());
        return stored.value().id;
    }
    Id<TakeTag> importIrs(Id<tarn::library::SessionTag> session, const std::vector<std::string>& files)
    {
        auto made = test::takes::importIrs(lib(), session, files, ir);
        EXPECT_TRUE(made.ok());
        return made.value().id;
    }

    // The pack fixture opened as a session of its own (its takes carry the
    // author's "Main").
    Id<tarn::library::SessionTag> openPack()
    {
        tarn::pack::Seal seal {};
        seal.fill(5);
        auto opened = owned->holder.store->packs.importPack(kWhat, packfixture::valid(), seal, "blue.ferrowpack");
        EXPECT_TRUE(opened.ok());
        // The import goes to the store directly and not through the hub, so the hub's flag for a
        // pack session is set by hand.
        owned->fromPack = true;
        return opened.value().session;
    }

    // The session in view with its takes, and that take in the mixer.
    void show(Id<tarn::library::SessionTag> session, std::optional<Id<TakeTag>> take = std::nullopt)
    {
        // Session and list are in place before a take is opened, because the selected take is an
        // index into that list.
        owned->session = lib().findSession(kWhat, session).value();
        owned->takes = lib().listTakes(kWhat, session).value();
        if (take)
            owned->selectTake(*take);
        else
            owned->loadTake(0);
    }

    std::vector<tarn::library::Mix> storedMixes()
    {
        // Reads the library and not the hub's own copy. A take must be selected: an index of -1
        // would turn into a huge one in the cast.
        return lib().listMixes(kWhat, owned->takes[static_cast<std::size_t>(owned->selectedTake)].id).value();
    }

    // A fader moved by the user: a drag that starts, changes and ends.
    static void moveFader(MixStrip& strip, double db)
    {
        // The order matters. The value change marks the mix as edited and the end of the drag
        // stores it; tests that want an edit left unsaved call setValue() alone.
        strip.fader.startedDragging();
        strip.fader.setValue(db, juce::sendNotificationSync);
        strip.fader.stoppedDragging();
    }

    ReviewTab& page() { return owned->reviewTab; }

    // The writer (forked before this process opened the library) takes the
    // write lock; the hub's writes then give up after 50 ms.
    void lockLibrary(librarytest::Child& writer)
    {
        // The writer answers with one byte, 'y' once it holds the lock. The assertions here leave
        // this helper and not the test, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        writer.signal();
        char holding = 0;
        ASSERT_TRUE(writer.wait(&holding));
        ASSERT_EQ(holding, 'y');
        // SQLite retries a locked database until this time is over, so a short limit makes the
        // refusal come quickly.
        sqlite3_busy_timeout(owned->holder.store->state.connection.handle(), 50);
    }

    const std::vector<float> ir = packfixture::ir(64);
};

// The pointer to member chooses which label is read, so one helper serves both lines of a strip.
// The master strip is held apart and is not included.
std::vector<juce::String> texts(const ReviewTab& page, juce::Label MixStrip::*label)
{
    std::vector<juce::String> all;
    for (const auto& strip : page.strips)
        all.push_back(((*strip).*label).getText());
    return all;
}

// The menu's items by id: enabled and ticked.
struct MenuItem {
    juce::String text;
    bool enabled = false;
    bool ticked = false;
};
std::map<int, MenuItem> itemsOf(const juce::PopupMenu& menu)
{
    std::map<int, MenuItem> items;
    // next() has to succeed before an item may be read, which is why it is the loop's condition.
    // Submenus are not entered.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const auto& item = it.getItem();
        // Id 0 marks entries that cannot be chosen, such as separators. An id the menu lacks,
        // looked up with [], reads as disabled and unticked.
        if (item.itemID != 0)
            items[item.itemID] = { item.text, item.isEnabled, item.isTicked };
    }
    return items;
}

// Needs no library: the channels are put into the hub by hand, covering a place without a model, a
// file, a place with a model, and a channel with neither place nor file.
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
    // A copy of the first channel, so radius and distance stay the same and the captions differ
    // through the place and the model.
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

    // The number after "mic" is the position in the list, while the IR number is the ordinal: the
    // fourth channel has ordinal 12 and reads "mic4" and "IR 12". A place without a model shows
    // "?", and a model the catalog does not have leaves the name blank.
    EXPECT_EQ(hub.channelNames,
              (std::vector<juce::String>{"mic1 ? (in1)", "mic2 Room B (IR 2)", "mic3 SM57 (in4)", "mic4  (IR 12)"}));
    // The first and third channels have a place to take a colour from; the second and fourth have
    // none and still get colours of their own.
    EXPECT_EQ(hub.channelColours, (std::vector<juce::Colour>{juce::Colour(0xfff06292), juce::Colour(0xff4fc3f7),
                                                             juce::Colour(0xffb9a6ff), juce::Colour(0xff81c784)}));
    // 20 mm divided by 25.4 is 0.79, shown as 0.8in because the unit box says inches. Radius 0 on
    // a grille place reads "Center Cap", while the room place keeps its own name.
    EXPECT_EQ(hub.channelCaptions, (std::vector<juce::String>{"mic1 - Center Cap r0 0.8in", "Room B",
                                                              "SM57 - room r0 0.8in", ""}));

    // Labels are rebuilt from the channels, so an empty take must leave none of the old ones
    // behind.
    hub.takeChannels.clear();
    hub.labelChannels();
    EXPECT_TRUE(hub.channelNames.empty() && hub.channelColours.empty() && hub.channelCaptions.empty());
}

// Opens three takes of one session in turn: captured, made from two files, and made from no files
// at all. Each must replace the strips of the one before.
TEST_F(MixHubTest, AStoredTakeOpensWithAStripPerChannelAndTheMasterSelected)
{
    auto& hub = makeHub();
    const auto session = newSession();
    const auto captured = capture(session, {"grille_a", "room", "grille_c"});
    const auto irMix = importIrs(session, {"Room B.wav", "far.wav"});
    const auto empty = importIrs(session, {});

    show(session, captured);
    ASSERT_EQ(page().strips.size(), 3u);
    ASSERT_NE(page().masterStrip, nullptr);
    // The selection is a plain pointer to a strip, so it has to follow whenever the strips are
    // rebuilt.
    EXPECT_EQ(hub.selectedStrip, page().masterStrip.get());
    EXPECT_TRUE(page().masterStrip->selected);
    EXPECT_EQ(page().masterStrip->nameLabel.getText(), "Master");
    EXPECT_EQ(texts(page(), &MixStrip::nameLabel), (std::vector<juce::String>{"mic1", "mic2", "mic3"}));
    // The second line shows the input of a captured channel; for a channel from a file it shows
    // the IR number instead.
    EXPECT_EQ(texts(page(), &MixStrip::secondLabel), (std::vector<juce::String>{"in1", "in2", "in3"}));
    EXPECT_EQ(page().strips[1]->getTooltip(),
              "mic2 ? (in2)  -  room r0 50cm\n(double-click / right-click: edit; x: delete)");
    EXPECT_EQ(page().strips[0]->colour, juce::Colour(0xffff8a3d));
    EXPECT_EQ(page().strips[1]->colour, juce::Colour(0xffb9a6ff)); // the room's place colour
    for (const auto& strip : page().strips) {
        EXPECT_FALSE(strip->deleteButton.isVisible());
        // Item 2 of a strip's menu removes the channel, just as the x button does, so both are
        // withheld for a captured take.
        EXPECT_FALSE(itemsOf(strip->contextMenu())[2].enabled);
    }
    // Ids in the take box are list positions counted from 1, so the first take is 1 and the IR mix
    // below is 2.
    EXPECT_EQ(page().takeBox.getSelectedId(), 1);
    EXPECT_EQ(page().mixButton.getButtonText(), juce::String::fromUTF8("Main  \xe2\x96\xbe"));
    EXPECT_TRUE(page().mixButton.isEnabled());
    EXPECT_TRUE(page().renameButton.isEnabled());

    // Switched on before the IR take opens, since the button for adding IRs is expected with it.
    hub.features.irImport = true;
    hub.selectTake(irMix);
    ASSERT_EQ(page().strips.size(), 2u);
    // The strip has a shorter name than the channel: "Room B.wav" is just "B" here.
    EXPECT_EQ(texts(page(), &MixStrip::nameLabel), (std::vector<juce::String>{"B", "far"}));
    EXPECT_EQ(texts(page(), &MixStrip::secondLabel), (std::vector<juce::String>{"IR 1", "IR 2"}));
    for (const auto& strip : page().strips) {
        EXPECT_TRUE(strip->deleteButton.isVisible());
        EXPECT_TRUE(itemsOf(strip->contextMenu())[2].enabled);
    }
    EXPECT_TRUE(page().addIrButton.isVisible());
    EXPECT_EQ(page().takeBox.getSelectedId(), 2);

    hub.selectTake(empty);
    // With no channels there is no master strip either, and the selection becomes null so that it
    // does not point at a strip that is gone. Adding an IR stays possible, as the take can still
    // be filled.
    EXPECT_TRUE(page().strips.empty());
    EXPECT_EQ(page().masterStrip, nullptr);
    EXPECT_EQ(hub.selectedStrip, nullptr);
    EXPECT_FALSE(page().mixButton.isEnabled());
    EXPECT_TRUE(page().addIrButton.isVisible());

    hub.clearTake();
    EXPECT_TRUE(hub.takeChannels.empty() && hub.channelIrs.empty() && hub.takeMixes.mixes.empty());
    // -1 means that no mix is in view; 0 would be the first mix.
    EXPECT_EQ(hub.takeMixes.shown, -1);
}

// Goes through the fader, buttons and knob of a strip and the master's filter, and checks after
// each group that the library has the change and the edited mark is cleared.
TEST_F(MixHubTest, EveryStripControlSavesTheMixInView)
{
    auto& hub = makeHub();
    const auto session = newSession();
    show(session, capture(session, {"grille_a", "grille_b"}));
    ASSERT_EQ(page().strips.size(), 2u);
    auto& strip = *page().strips[1];

    moveFader(strip, -6.0);
    EXPECT_EQ(hub.selectedStrip, &strip);
    auto stored = storedMixes();
    // The capture came with its "Main", and the save writes into that mix, so the count stays at
    // one.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "Main");
    EXPECT_DOUBLE_EQ(stored[0].strips[1].strip.gainDb, -6.0);
    EXPECT_FALSE(hub.mixEdited);

    strip.muteButton.triggerClick();
    strip.lpfButton.triggerClick();
    // Changing the knob marks the mix as edited, and it stays unsaved until onEdited() reports the
    // end of the change.
    strip.shiftKnob.setValue(0.5, juce::sendNotificationSync);
    EXPECT_TRUE(hub.mixEdited);
    strip.shiftKnob.onEdited();
    page().masterStrip->hpfButton.triggerClick();
    // The three clicks are delivered through the message loop, so they take effect here and not
    // where they were triggered.
    test::pump();
    stored = storedMixes();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].strips[1].strip.mute);
    EXPECT_TRUE(stored[0].strips[1].strip.lpf.on);
    EXPECT_DOUBLE_EQ(stored[0].strips[1].strip.shiftMs, 0.5);
    EXPECT_TRUE(stored[0].master.hpf.on);
    EXPECT_FALSE(hub.mixEdited);

    // A state for channels the take does not have leaves the strips flat.
    CaptureComponent::MixState foreign;
    // Settings find their strip by channel id and not by position. Channel 999 matches nothing, so
    // both strips go to 0 dB and unmuted, and the -12 dB is dropped.
    foreign.strips = { { Id<tarn::library::ChannelTag>(999), { -12.0 } } };
    hub.applyMixState(foreign);
    EXPECT_DOUBLE_EQ(page().strips[1]->fader.getValue(), 0.0);
    EXPECT_FALSE(page().strips[1]->muteButton.getToggleState());
    EXPECT_EQ(hub.selectedStrip, page().masterStrip.get());

    // The take opens again with what was stored.
    hub.loadTake(0);
    // The stored -6 dB is back, so showing the foreign state changed the screen and not the
    // library.
    EXPECT_DOUBLE_EQ(page().strips[1]->fader.getValue(), -6.0);
    EXPECT_TRUE(page().strips[1]->muteButton.getToggleState());
    EXPECT_TRUE(page().masterStrip->hpfButton.getToggleState());
    EXPECT_FALSE(hub.mixEdited);
}

// An author's mix comes with a pack and is marked fromPack. The first real edit makes a copy under
// the user's name and saves there, after which the copy is the mix in view.
TEST_F(MixHubTest, AnAuthorsMixIsNeverChangedAndAnEditIsSavedAsTheUsersOwn)
{
    auto& hub = makeHub();
    show(openPack());
    hub.showPage(CaptureComponent::mixPage);
    ASSERT_EQ(page().strips.size(), 2u);
    ASSERT_EQ(hub.takeMixes.mixes.size(), 1u);
    EXPECT_EQ(page().mixButton.getButtonText(),
              juce::String::fromUTF8("Main (the author's, locked)  \xe2\x96\xbe"));
    // Ids of the mix menu: 1 makes a new mix, 2 renames, 3 deletes, 4 clones, and 100 plus an
    // index picks that mix of the take.
    auto menu = itemsOf(hub.mixMenu());
    EXPECT_TRUE(menu[100].ticked);
    // Renaming and deleting would alter the author's mix, so they are off; a new mix or a clone
    // leaves it untouched and both stay on.
    EXPECT_FALSE(menu[2].enabled);
    EXPECT_FALSE(menu[3].enabled);
    EXPECT_TRUE(menu[1].enabled && menu[4].enabled);

    // Solo or mute alone: heard, never stored.
    page().strips[0]->soloButton.triggerClick();
    page().strips[1]->muteButton.triggerClick();
    test::pump();
    // Neither a second mix nor a message: solo and mute on the author's mix do not count as a
    // change worth a copy.
    EXPECT_EQ(storedMixes().size(), 1u);
    EXPECT_EQ(page().statusLabel.getText(), "");

    moveFader(*page().strips[0], -3.0);
    auto stored = storedMixes();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].name, "Main");
    // The author's gain is still 0 dB; the -3 dB is found in the copy.
    EXPECT_DOUBLE_EQ(stored[0].strips[0].strip.gainDb, 0.0);
    EXPECT_EQ(stored[1].name, "Main (mine)");
    EXPECT_FALSE(stored[1].fromPack);
    EXPECT_DOUBLE_EQ(stored[1].strips[0].strip.gainDb, -3.0);
    // The solo pressed earlier was not stored then, but the copy takes the whole state of the
    // mixer, so it is included now.
    EXPECT_TRUE(stored[1].strips[0].strip.solo);
    EXPECT_EQ(page().statusLabel.getText(),
              "The author's mix stays as it is: your change is saved as \"Main (mine)\".");
    EXPECT_EQ(hub.takeMixes.shown, 1);
    EXPECT_TRUE(itemsOf(hub.mixMenu())[3].enabled);

    // Back to the author's mix: its own settings, and the next fork counts on.
    hub.mixMenuAnswered(100);
    EXPECT_DOUBLE_EQ(page().strips[0]->fader.getValue(), 0.0);
    // "Main (mine)" is taken by the first copy, so the name for this one gets a 2.
    moveFader(*page().strips[1], 2.0);
    stored = storedMixes();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2].name, "Main (mine) 2");
    EXPECT_EQ(page().statusLabel.getText(),
              "The author's mix stays as it is: your change is saved as \"Main (mine) 2\".");

    // The take opens again on the last of the user's own mixes.
    hub.rememberedMixes.clear();
    hub.loadTake(0);
    // With no remembered mix to return to, the take opens on index 2, the later of the two copies,
    // and not on the author's mix at index 0.
    EXPECT_EQ(hub.takeMixes.shown, 2);
    EXPECT_DOUBLE_EQ(page().strips[1]->fader.getValue(), 2.0);
}

// Declared ahead because the next test uses it before its definition.
void answerPrompt(std::vector<juce::Component::SafePointer<juce::AlertWindow>>& boxes, const juce::String& text);

// While another process holds the write lock, each way of leaving the mix in view must fail
// without losing the edit: picking another mix, making a new one, and saving outright. Once the
// lock is released, the same edit is stored.
TEST_F(MixHubTest, ARefusedSaveKeepsTheEditsAndTheMixInView)
{
    // The same file that the hub opens, so the writer's lock blocks the hub's saves.
    const auto path = data / "library.db";
    // The writer forks before this process opens the library, and takes the
    // write lock when asked.
    librarytest::Child writer(librarytest::holdWriteLock(path, true));
    // An SQLite connection must not be carried across a fork, so the hub is made after the writer.
    auto& hub = makeHub();
    const auto session = newSession();
    const auto take = capture(session, {"grille_a", "grille_b"});
    const korvex::blend::Master flat;
    // The capture already has a "Main", so this save replaces it; with "Bright" the take has two
    // mixes, as counted below.
    ASSERT_TRUE(lib().saveMix(kWhat, take, "Main", flat, {}).ok());
    ASSERT_TRUE(lib().saveMix(kWhat, take, "Bright", flat, {}).ok());
    show(session, take);
    ASSERT_EQ(hub.takeMixes.shown, 0);

    ASSERT_NO_FATAL_FAILURE(lockLibrary(writer));

    hub.showPage(CaptureComponent::mixPage);
    moveFader(*page().strips[0], -9.0);
    EXPECT_TRUE(hub.mixEdited);
    EXPECT_DOUBLE_EQ(page().strips[0]->fader.getValue(), -9.0);
    // The end of the reason depends on the library, so the start of the text is compared here.
    EXPECT_TRUE(page().statusLabel.getText().startsWith("The mix was not saved: ")) << page().statusLabel.getText();

    // 101 picks "Bright" at index 1. The edit has to be stored first, and as that fails the switch
    // does not happen.
    hub.mixMenuAnswered(101);
    EXPECT_EQ(hub.takeMixes.shown, 0);
    EXPECT_DOUBLE_EQ(page().strips[0]->fader.getValue(), -9.0);

    // Nor does a new flat mix replace them.
    hub.mixMenuAnswered(1);
    // The prompt still appears and takes a name; the refusal comes from saving the edit in view,
    // so its message is about that save.
    answerPrompt(boxes, "Dark");
    EXPECT_TRUE(page().statusLabel.getText().startsWith("The mix was not saved: ")) << page().statusLabel.getText();
    EXPECT_EQ(hub.takeMixes.shown, 0);
    EXPECT_EQ(hub.takeMixes.mixes.size(), 2u);
    EXPECT_DOUBLE_EQ(page().strips[0]->fader.getValue(), -9.0);
    EXPECT_TRUE(hub.mixEdited);

    // The returned text is the reason for a failure, and empty when the save worked or there was
    // nothing to save.
    const auto text = hub.saveUnsavedMix();
    EXPECT_EQ(text, "The mix was not saved: another window or program is writing the library - try again.");
    EXPECT_TRUE(hub.mixEdited);

    writer.finish();
    EXPECT_EQ(hub.saveUnsavedMix(), "");
    EXPECT_FALSE(hub.mixEdited);
    EXPECT_DOUBLE_EQ(storedMixes()[0].strips[0].strip.gainDb, -9.0);
    // The same choice that was refused above now goes through, and the fader shows the flat
    // "Bright".
    hub.mixMenuAnswered(101);
    EXPECT_EQ(hub.takeMixes.shown, 1);
    EXPECT_DOUBLE_EQ(page().strips[0]->fader.getValue(), 0.0);
}

// Follows one edit at a time through a change of take, a refused change, a change of session and a
// take list read again. The edit must land in the take it was made on, or stay on screen if it
// cannot be stored.
TEST_F(MixHubTest, EditsNotStoredYetGoIntoTheirOwnTakeBeforeAnotherTakeOrSessionOpens)
{
    const auto path = data / "library.db";
    librarytest::Child writer(librarytest::holdWriteLock(path, true));
    auto& hub = makeHub();
    const auto session = newSession();
    const auto first = capture(session, {"grille_a", "grille_b"});
    const auto second = capture(session, {"grille_a", "grille_b"});
    const auto other = newSession();
    const auto noMix = importIrs(other, {"a.wav", "b.wav"});
    // The mixes stored with the import are removed, which leaves a take without any mix for the
    // later steps.
    const auto madeWithIt = lib().listMixes(kWhat, noMix).value();
    for (const auto& mix : madeWithIt)
        ASSERT_TRUE(lib().removeMix(kWhat, mix.id).ok());
    // Gives the first strip's gain in the take's first mix, or nothing when the take has no mix,
    // so "no mix" and "0 dB" stay distinct.
    const auto gainOf = [&](Id<TakeTag> take) {
        const auto mixes = lib().listMixes(kWhat, take).value();
        return mixes.empty() ? std::optional<double>() : std::optional(mixes[0].strips[0].strip.gainDb);
    };
    show(session, first);
    // Fills the session list that openSessionAt() takes its row from.
    hub.readSessions();

    // An edit that no drag end stored (a wheel turn, a typed value): the
    // take box moves to the second take.
    page().strips[0]->fader.setValue(-5.0, juce::sendNotificationSync);
    ASSERT_TRUE(hub.mixEdited);
    // Id 2 is the second take in the list. The notification makes the hub act as it does for a
    // user's choice.
    page().takeBox.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(hub.takes[static_cast<std::size_t>(hub.selectedTake)].id, second);
    EXPECT_EQ(gainOf(first), -5.0);
    // The second take keeps its own 0 dB, so the -5 dB was stored before the mixer moved on.
    EXPECT_EQ(gainOf(second), 0.0);
    EXPECT_FALSE(hub.mixEdited);
    EXPECT_DOUBLE_EQ(page().strips[0]->fader.getValue(), 0.0);

    // A save the library refuses keeps the take, its edit and the session.
    ASSERT_NO_FATAL_FAILURE(lockLibrary(writer));
    page().strips[0]->fader.setValue(-7.0, juce::sendNotificationSync);
    page().takeBox.setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(hub.takes[static_cast<std::size_t>(hub.selectedTake)].id, second);
    // The box had already moved to id 1; the hub puts it back so that it names the take still in
    // the mixer.
    EXPECT_EQ(page().takeBox.getSelectedId(), 2);
    EXPECT_DOUBLE_EQ(page().strips[0]->fader.getValue(), -7.0);
    EXPECT_TRUE(hub.mixEdited);
    int otherRow = -1;
    // Finds the row by session id, so the test does not depend on how the list is sorted.
    for (std::size_t i = 0; i < hub.sessions.size(); ++i)
        if (hub.sessions[i].id == other)
            otherRow = static_cast<int>(i);
    ASSERT_GE(otherRow, 0);
    // Opening another session has to save first too, so the refused save keeps the present session
    // open.
    hub.openSessionAt(otherRow);
    EXPECT_EQ(hub.session->id, session);
    EXPECT_TRUE(hub.mixEdited);

    // Stored once the library lets it, as the session is left; the next
    // session's take gets no mix nobody made.
    writer.finish();
    // The same request as before, now with the lock gone: -7 dB goes into the second take and the
    // other session opens.
    hub.openSessionAt(otherRow);
    ASSERT_EQ(hub.session->id, other);
    EXPECT_EQ(gainOf(second), -7.0);
    EXPECT_EQ(gainOf(first), -5.0);
    EXPECT_FALSE(hub.mixEdited);
    EXPECT_EQ(hub.saveUnsavedMix(), "");
    // Opening a take without a mix, and asking for a save with nothing edited, must not create
    // one.
    EXPECT_EQ(gainOf(noMix), std::nullopt);

    // A new take stored meanwhile (a capture, an import) is read into the
    // list and opened: the edit goes into the take the mixer held.
    page().strips[0]->fader.setValue(-4.0, juce::sendNotificationSync);
    // Stored in the library behind the hub's back, so the hub's list does not have this take until
    // it is read again.
    const auto newer = importIrs(other, {"c.wav", "d.wav"});
    const auto newerAsMade = gainOf(newer);
    hub.readTakes(std::nullopt);
    hub.selectTake(newer);
    EXPECT_EQ(hub.takes[static_cast<std::size_t>(hub.selectedTake)].id, newer);
    // The edit gives the take its first mix: it had none above and now has one at -4 dB. The newer
    // take keeps the gain it was made with.
    EXPECT_EQ(gainOf(noMix), -4.0);
    EXPECT_EQ(gainOf(newer), newerAsMade);
    EXPECT_FALSE(hub.mixEdited);
}

// Types the text into the prompt that is up and confirms it.
void answerPrompt(std::vector<juce::Component::SafePointer<juce::AlertWindow>>& boxes, const juce::String& text)
{
    ASSERT_FALSE(boxes.empty());
    // The latest box is the prompt that is up; older entries may belong to closed boxes and read
    // as null.
    auto* box = boxes.back().getComponent();
    ASSERT_NE(box, nullptr);
    // The prompt's text field goes by the name "v", and tests that check the suggested text use
    // the same name.
    ASSERT_NE(box->getTextEditor("v"), nullptr);
    box->getTextEditor("v")->setText(text);
    test::hub::answer(*box, "OK");
}

// Starts from the capture's "Main", adds "Dark" and a clone of it, tries names that are taken,
// then renames and deletes the clone. Each step builds on the list left by the one before.
TEST_F(MixHubTest, TheMixMenuMakesClonesRenamesAndDeletesTheUsersMixes)
{
    auto& hub = makeHub();
    const auto session = newSession();
    show(session, capture(session, {"grille_a", "grille_b"}));
    hub.showPage(CaptureComponent::mixPage);
    ASSERT_EQ(hub.takeMixes.shown, 0); // a capture is stored with its "Main"
    EXPECT_EQ(hub.shownMixName(), "Main");

    // A new mix with edits not stored yet: they go into the mix in view
    // first (the take's first mix, "Main"), then the new one starts flat.
    page().strips[0]->fader.setValue(-4.0, juce::sendNotificationSync);
    ASSERT_TRUE(hub.mixEdited);
    hub.mixMenuAnswered(1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->getName(), "New mix name");
    // The spaces around the name are dropped: the mix is stored as "Dark".
    answerPrompt(boxes, "  Dark  ");
    auto stored = storedMixes();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].name, "Main");
    EXPECT_DOUBLE_EQ(stored[0].strips[0].strip.gainDb, -4.0);
    EXPECT_EQ(stored[1].name, "Dark");
    EXPECT_DOUBLE_EQ(stored[1].strips[0].strip.gainDb, 0.0);
    // The -4 dB went into "Main", so the new mix starts at 0 dB on screen as well as in the
    // library.
    EXPECT_DOUBLE_EQ(page().strips[0]->fader.getValue(), 0.0);
    EXPECT_EQ(hub.takeMixes.shown, 1);
    EXPECT_FALSE(hub.mixEdited);

    // A clone takes the edits along and leaves the mix it came from as stored.
    page().strips[1]->fader.setValue(3.0, juce::sendNotificationSync);
    hub.mixMenuAnswered(4);
    // The suggestion is the name of the mix in view with a number added, as "Dark" itself is
    // taken.
    EXPECT_EQ(boxes.back()->getTextEditor("v")->getText(), "Dark 2");
    answerPrompt(boxes, "Dark 2");
    stored = storedMixes();
    ASSERT_EQ(stored.size(), 3u);
    // "Dark" keeps 0 dB on the second strip. Unlike a new mix, a clone does not save the edit into
    // the mix it starts from; the 3 dB is found in the clone alone.
    EXPECT_DOUBLE_EQ(stored[1].strips[1].strip.gainDb, 0.0);
    EXPECT_DOUBLE_EQ(stored[2].strips[1].strip.gainDb, 3.0);
    EXPECT_EQ(page().mixButton.getButtonText(), juce::String::fromUTF8("Dark 2  \xe2\x96\xbe"));

    // Names: taken, blank around its own, and a true rename.
    hub.mixMenuAnswered(1);
    answerPrompt(boxes, "Main");
    EXPECT_EQ(page().statusLabel.getText(), "The mix was not made: the take already has a mix by that name.");
    EXPECT_EQ(storedMixes().size(), 3u);
    // Emptied so that the next check can tell silence from the message of the refused name.
    page().statusLabel.setText({}, juce::dontSendNotification);
    hub.mixMenuAnswered(2);
    // Without its spaces this is the mix's present name, so it does not count as a name already
    // taken.
    answerPrompt(boxes, " Dark 2 ");
    EXPECT_EQ(page().statusLabel.getText(), "");
    hub.mixMenuAnswered(2);
    answerPrompt(boxes, "Dark");
    EXPECT_EQ(page().statusLabel.getText(), "The mix was not renamed: the take already has a mix by that name.");
    hub.mixMenuAnswered(2);
    answerPrompt(boxes, "Warm");
    EXPECT_EQ(storedMixes()[2].name, "Warm");
    EXPECT_EQ(hub.mixTitle(2), "Warm");

    // Deleting asks first; the next mix then shows ("Main" by the rules).
    hub.mixMenuAnswered(3);
    EXPECT_EQ(test::hub::messageOf(*boxes.back()), "Delete the mix \"Warm\"? The take and its other mixes stay.");
    test::hub::answer(*boxes.back(), "Cancel");
    EXPECT_EQ(storedMixes().size(), 3u);
    hub.mixMenuAnswered(3);
    test::hub::answer(*boxes.back(), "Delete");
    // "Warm" is gone and the two others remain; the hub then shows index 0, with the -4 dB stored
    // at the start.
    EXPECT_EQ(storedMixes().size(), 2u);
    EXPECT_EQ(hub.takeMixes.shown, 0);
    EXPECT_DOUBLE_EQ(page().strips[0]->fader.getValue(), -4.0);
}

TEST_F(MixHubTest, DeletingTheUsersLastMixOfAPackTakeShowsTheAuthorsAgain)
{
    auto& hub = makeHub();
    show(openPack());
    // This edit forks the author's mix, so the mix deleted below is the user's copy at index 1.
    moveFader(*page().strips[0], -2.0);
    ASSERT_EQ(hub.takeMixes.shown, 1);
    hub.mixMenuAnswered(3);
    test::hub::answer(*boxes.back(), "Delete");
    EXPECT_EQ(hub.takeMixes.shown, 0);
    EXPECT_TRUE(hub.takeMixes.mixes[0].fromPack);
    EXPECT_DOUBLE_EQ(page().strips[1]->fader.getValue(), -3.0); // the author's settings
    // Without any mix, a clone's name in a pack session comes from the pattern.
    hub.takeMixes = {};
    // The hub's copy of the mixes was emptied, so there is no mix to take a name from. The name
    // for a pack session is used instead, and the clone's suggestion counts on from it.
    EXPECT_EQ(hub.shownMixName(), "Main (mine)");
    hub.mixMenuAnswered(4);
    EXPECT_EQ(boxes.back()->getTextEditor("v")->getText(), "Main (mine) 2");
}

// The typed name is free when the menu opens, but saving the pending edit forks the author's mix
// under that very name. The check for a taken name has to come after that save, or the flat new
// mix would overwrite the edit.
TEST_F(MixHubTest, ANewMixNeverReplacesTheUsersOwnMixThatItsSaveForkedFromTheAuthors)
{
    auto& hub = makeHub();
    show(openPack());
    hub.showPage(CaptureComponent::mixPage);
    page().strips[0]->fader.setValue(-3.0, juce::sendNotificationSync);
    ASSERT_TRUE(hub.mixEdited);
    hub.mixMenuAnswered(1);
    answerPrompt(boxes, "Main (mine)");
    const auto stored = storedMixes();
    // The author's mix and the fork; the refused new mix adds none.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].name, "Main (mine)");
    EXPECT_DOUBLE_EQ(stored[1].strips[0].strip.gainDb, -3.0) << "the edit forked from the author's mix stays";
    EXPECT_EQ(page().statusLabel.getText(), "The mix was not made: the take already has a mix by that name.");
    EXPECT_EQ(hub.takeMixes.shown, 1);
    EXPECT_DOUBLE_EQ(page().strips[0]->fader.getValue(), -3.0);
}

TEST_F(MixHubTest, AnImportedIrIsRemovedAfterAskingAndTheTakeOpensAgain)
{
    auto& hub = makeHub();
    const auto session = newSession();
    const auto captured = capture(session, {"grille_a", "grille_b"});
    const auto irMix = importIrs(session, {"a.wav", "b.wav", "c.wav"});
    show(session, captured);
    // Called directly, since a captured take shows no x button to press.
    hub.confirmDeleteChannel(0); // a captured take keeps its channels
    EXPECT_TRUE(boxes.empty());

    hub.selectTake(irMix);
    ASSERT_EQ(page().strips.size(), 3u);
    page().strips[1]->deleteButton.triggerClick();
    test::pump();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->getName(), "Remove the IR");
    // The question uses the strip's name and the take's title with its number, 2 because it is
    // second in the session.
    EXPECT_EQ(test::hub::messageOf(*boxes[0]),
              "Remove b from Take 2 - IR mix? Its IR goes with it - this cannot be undone.");
    test::hub::answer(*boxes[0], "Cancel");
    EXPECT_EQ(page().strips.size(), 3u);
    // The menu's way to the same question that the x button raised.
    page().strips[1]->menuChosen(2);
    test::hub::answer(*boxes.back(), "Remove");
    ASSERT_EQ(page().strips.size(), 2u);
    EXPECT_EQ(texts(page(), &MixStrip::nameLabel), (std::vector<juce::String>{"a", "c"}));
    EXPECT_EQ(hub.takeMixes.mixes.size(), 1u);
    // The mix loses the strip of the removed channel as well, so strips and channels still match
    // when the take opens again.
    EXPECT_EQ(hub.takeMixes.mixes[0].state.strips.size(), 2u);
}

// Presses the page's real controls and checks that each one arrives at its action: take box, file
// button, take commands and the step bar. The last part empties the hub and checks what is left to
// press.
TEST_F(MixHubTest, ThePagesControlsReachTheirActions)
{
    CaptureComponent::ChooserRequest asked;
    CaptureComponent::Seams seams;
    // Replaces the file dialog: it keeps the request for the checks below and returns no files, as
    // if the user had cancelled.
    seams.chooseFiles = [&asked](const CaptureComponent::ChooserRequest& request) {
        asked = request;
        return juce::Array<juce::File>();
    };
    auto& hub = makeHub(seams);
    const auto session = newSession();
    capture(session, {"grille_a"});
    const auto second = capture(session, {"grille_a", "grille_b"});
    show(session, second);
    EXPECT_EQ(page().takeBox.getNumItems(), 2);
    EXPECT_TRUE(page().takeBox.getItemText(1).startsWith("Take 2   ")) << page().takeBox.getItemText(1);

    page().takeBox.setSelectedId(1, juce::sendNotificationSync);
    // Box id 1 is index 0 in the hub's list, the take with a single channel.
    EXPECT_EQ(hub.selectedTake, 0);
    EXPECT_EQ(page().strips.size(), 1u);

    page().loadFileButton.triggerClick();
    // Lets the message loop deliver the click; the same goes for the clicks further down.
    test::pump();
    EXPECT_EQ(asked.title, "Load a DI track");
    EXPECT_EQ(asked.patterns, "*.wav;*.aif;*.aiff;*.flac;*.mp3;*.ogg");

    // The take commands: rename, clone, delete.
    page().renameButton.triggerClick();
    test::pump();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->getName(), "Take name");
    answerPrompt(boxes, "Edge");
    EXPECT_EQ(hub.takes[0].name, std::optional<std::string>("Edge"));
    // The name is added after the number, which stays in the title.
    EXPECT_TRUE(page().takeBox.getItemText(0).startsWith("Take 1 - Edge   ")) << page().takeBox.getItemText(0);
    page().cloneButton.triggerClick();
    test::pump();
    EXPECT_EQ(boxes.back()->getName(), "Clone the take");
    answerPrompt(boxes, "Edge again");
    EXPECT_EQ(page().takeBox.getNumItems(), 3);
    // The clone is third in the list and opens at once, so the delete below is aimed at it and
    // leaves the two earlier takes.
    EXPECT_EQ(hub.selectedTake, 2);
    page().deleteTakeButton.triggerClick();
    test::pump();
    EXPECT_EQ(boxes.back()->getName(), "Delete take");
    test::hub::answer(*boxes.back(), "Delete");
    test::pump();
    EXPECT_EQ(page().takeBox.getNumItems(), 2);

    hub.showPage(CaptureComponent::mixPage);
    page().stepBar.next.triggerClick();
    test::pump();
    EXPECT_EQ(hub.pageInView(), CaptureComponent::exportPage);
    hub.showPage(CaptureComponent::mixPage);
    page().stepBar.previous.triggerClick();
    test::pump();
    EXPECT_EQ(hub.pageInView(), CaptureComponent::mixPage) << "the cabinet is not described yet";
    // Completes the cabinet form, and the call to onChange() tells the hub about it; the step back
    // that was refused just before then works.
    test::hub::pickTheRestOfTheCabinet(hub.sessionTab.form);
    hub.sessionTab.form.onChange();
    page().stepBar.previous.triggerClick();
    test::pump();
    EXPECT_EQ(hub.pageInView(), CaptureComponent::capturePage);

    // Without a take nothing of the take can be acted on, and a page that
    // needs one is left.
    hub.takes.clear();
    // The hub's state is emptied by hand, so clearTake() follows to drop the strips and channels
    // that belonged to the take.
    hub.selectedTake = -1;
    hub.clearTake();
    hub.showPage(CaptureComponent::mixPage);
    // Showing the page does not check whether it can be reached; this call does, and moves away
    // from it.
    hub.leaveUnreachablePage();
    EXPECT_NE(hub.pageInView(), CaptureComponent::mixPage);
    EXPECT_FALSE(page().renameButton.isEnabled());
    EXPECT_FALSE(page().deleteTakeButton.isEnabled());
    EXPECT_EQ(page().addIrsButton.getTooltip(), "+ IRs makes a new IR mix from the files.");
    // With no mix to name, the button falls back to "Main".
    EXPECT_EQ(page().mixButton.getButtonText(), juce::String::fromUTF8("Main  \xe2\x96\xbe"));
}

} // namespace
