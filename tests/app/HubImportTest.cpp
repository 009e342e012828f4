// IR files into IR mixes through the main component: the chooser behind
// "+ IRs", each file read within bounds, resampled, cut and moved onto the
// mix's first onset, the Mix page's texts, hostile files refused with their
// reasons, and the empty IR mix the user names.

#include "tests/app/HubFixture.h"
#include "tests/app/ImportFixtures.h"
#include "tests/app/MadeWav.h"
#include "tests/app/TakeFixtures.h"
#include "tests/library/TestFiles.h"

#include "audio/IrHelpers.h"
#include "kit/sql/SqliteApi.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

using test::hub::HubTest;
using test::import::floats;
using test::import::irWithOnset;
using tarn::library::Id;
using tarn::library::TakeTag;

constexpr const char* kWhat = "fixture";

// A seam stands in for the file dialog: it records the request and answers with `chosen`. A test
// calls start() first, puts a take in view with show() or leaves the session without one, then
// runs an import through choose(), which returns the status line. What was stored is read back
// from the library and not from the page.
class ImportHubTest : public HubTest {
protected:
    CaptureComponent& start()
    {
        CaptureComponent::Seams seams;
        // The answer is a copy of `chosen` as it stands at the moment of the call, so a test fills
        // it before the click.
        seams.chooseFiles = [this](const CaptureComponent::ChooserRequest& request) {
            requests.push_back(request);
            return chosen;
        };
        auto& hub = makeHub(std::move(seams));
        hub.features.irImport = true;
        // Setting the flag alone leaves the controls as they were. This call shows the import
        // buttons that the tests click.
        hub.applyOptionalFeatures();
        sessionId = lib().createSession(kWhat, "Cab day", "Me", "cm").value();
        hub.session = lib().findSession(kWhat, sessionId).value();
        // The session was made directly in the library and handed to the hub, so the hub has to
        // read its takes before a page can show them.
        hub.readTakes(std::nullopt);
        hub.showPage(CaptureComponent::mixPage);
        // An output stream creates no folders, so the helpers below could write nothing without
        // this one.
        std::filesystem::create_directories(files());
        return hub;
    }

    // Reaches the library through the hub that `owned` holds, so it can be used only after
    // start().
    tarn::library::Library& lib() { return *owned->library(); }
    std::filesystem::path files() const { return dir / "irs"; }

    // A file of the chosen files, written first.
    juce::File file(const std::string& name, const std::vector<float>& samples, double rate = 48000.0)
    {
        EXPECT_TRUE(test::import::writeAudio(files() / name, samples, rate)) << name;
        return juce::File((files() / name).string());
    }
    juce::File madeFile(const std::string& name, const test::wav::MadeWav& wav)
    {
        // The stream is a temporary and closes at the end of this statement, so the bytes are on
        // disk before the path is handed out.
        std::ofstream(files() / name, std::ios::binary) << wav.bytes();
        return juce::File((files() / name).string());
    }

    // The session's takes again, and that one in view.
    void show(Id<TakeTag> take)
    {
        // Takes made straight in the library are unknown to the hub until it reads the list again.
        // Reading also selects the take, and the load that follows uses that selection.
        owned->readTakes(take);
        owned->loadTake(owned->selectedTake);
    }

    // The button clicked, the chooser answered with `chosen`, and the
    // import's text on the Mix page's status line.
    juce::String choose(juce::Button& button, juce::Array<juce::File> files)
    {
        chosen = std::move(files);
        // The line is emptied first, because the wait below ends on any text and would otherwise
        // take the one from the import before.
        status().setText({}, juce::dontSendNotification);
        const auto asked = requests.size();
        button.triggerClick();
        // Waits for the chooser's request and for the text after it. If no text comes, the wait
        // runs out and an empty string is returned, so this helper does not suit a cancelled
        // chooser.
        test::pumpUntil([&] { return requests.size() > asked && status().getText().isNotEmpty(); }, 5000);
        return status().getText();
    }

    juce::Label& status() { return owned->reviewTab.statusLabel; }
    // Needs a selected take: the index goes into the vector unchecked, so call this only once a
    // take is in view.
    const tarn::library::Take& inView() { return owned->takes[static_cast<std::size_t>(owned->selectedTake)]; }
    tarn::library::TakeAudio audioInView()
    {
        return lib().loadTakeAudio(kWhat, inView().id, tarn::library::AudioRole::ir).value();
    }
    // The stored channels of the take in view, as the library keeps them
    // (not padded to one length).
    std::vector<std::vector<float>> storedIrs()
    {
        std::vector<std::vector<float>> irs;
        for (auto& c : audioInView().channels)
            irs.push_back(std::move(c.samples));
        return irs;
    }

    Id<tarn::library::SessionTag> sessionId;
    juce::Array<juce::File> chosen;
    std::vector<CaptureComponent::ChooserRequest> requests;
    // 4800 samples, a tenth of a second at 48 kHz, with the onset at sample 200.
    const std::vector<float> fixtureIr = floats(irWithOnset(4800, 200));
};

TEST_F(ImportHubTest, AFullMixOpensNoChooserAndAMixWithRoomTakesOnlyWhatFits)
{
    auto& hub = start();
    // Eight is the most a mix holds. The first mix leaves no room and the second has room for two.
    const auto full = test::takes::importIrs(lib(), sessionId, std::vector<std::string>(8, "a.wav"), fixtureIr);
    const auto six = test::takes::importIrs(lib(), sessionId, std::vector<std::string>(6, "a.wav"), fixtureIr);
    ASSERT_TRUE(full.ok() && six.ok());

    // A capture not finished comes first.
    hub.capturing = true;
    // Both entry points have to refuse by themselves. Each puts up one box, so two are open
    // afterwards.
    hub.addIrFiles();
    hub.newIrMix();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(test::hub::messageOf(*boxes[1]), "Wait for the capture to finish.");
    // A chooser that answers once a capture has started adds nothing.
    const auto listed = lib().listTakes(kWhat, sessionId).value().size();
    // Hands the files over as a late answer from the chooser would. The check for a running
    // capture is therefore needed here as well, and not only before the chooser opens.
    hub.importIrFiles({ file("late.wav", fixtureIr) });
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(test::hub::messageOf(*boxes[2]), "Wait for the capture to finish.");
    EXPECT_EQ(lib().listTakes(kWhat, sessionId).value().size(), listed);
    hub.capturing = false;

    show(full.value().id);
    hub.reviewTab.addIrsButton.triggerClick();
    // No chooser and no box is expected, so there is nothing to wait for. The loop just gets time
    // in which a chooser could wrongly open.
    test::pumpUntil(nullptr, 50);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(status().getText(), "This IR mix holds eight IRs: start a new IR mix for more.");

    // "+" after the strips, with six: two files fit; an unreadable one uses no room.
    show(six.value().id);
    ASSERT_TRUE(hub.reviewTab.addIrButton.isVisible());
    std::ofstream(files() / "notes.txt") << "not audio";
    // Starting from six, b.wav is the seventh and notes.txt is skipped without using a place.
    // c.flac is the eighth, so d.wav and e.aiff find the mix full and are named with that reason.
    const auto text = choose(hub.reviewTab.addIrButton,
                             { file("b.wav", fixtureIr), juce::File((files() / "notes.txt").string()),
                               file("c.flac", fixtureIr), file("d.wav", fixtureIr), file("e.aiff", fixtureIr) });
    EXPECT_EQ(text, "2 IRs added, onset-aligned to the mix's first.  Skipped: notes.txt, d.wav (the mix is full), "
                    "e.aiff (the mix is full).");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Add IR files to this IR mix");
    EXPECT_EQ(requests[0].patterns, "*.wav;*.aif;*.aiff;*.flac");
    EXPECT_NE(requests[0].flags & juce::FileBrowserComponent::canSelectMultipleItems, 0);
    EXPECT_NE(requests[0].flags & juce::FileBrowserComponent::openMode, 0);

    EXPECT_EQ(inView().id, six.value().id);
    const auto channels = lib().channels(kWhat, six.value().id).value();
    ASSERT_EQ(channels.size(), 8u);
    EXPECT_EQ(channels[6].sourceFileName, "b.wav");
    EXPECT_EQ(channels[7].sourceFileName, "c.flac");
    EXPECT_EQ(hub.reviewTab.strips.size(), 8u); // loaded again
    EXPECT_FALSE(hub.reviewTab.addIrButton.isVisible());
    // The 24-bit FLAC copy of the same IR lands on the same onset.
    const auto irs = storedIrs();
    // Index 0 is an IR from the mix as it was and index 7 is the FLAC file. The smaller sample
    // format must not shift where the onset is found.
    EXPECT_EQ(tq::onsetOf(irs[7], 48000.0), tq::onsetOf(irs[0], 48000.0));
}

TEST_F(ImportHubTest, FilesAfterACapturedTakeMakeANewMixAtTheFirstFilesRate)
{
    auto& hub = start();
    // IRs are not added to a captured take, so with this one in view the same button has to make a
    // new mix.
    const auto captured = test::takes::capture(lib(), sessionId, { "grille_a" }, fixtureIr);
    ASSERT_TRUE(captured.ok());
    show(captured.value().id);

    // One second each, the onset 10 ms in.
    const auto first = floats(irWithOnset(44100, 441));
    const auto text = choose(hub.reviewTab.addIrsButton,
                             { file("cab_sm57_cap.wav", first, 44100.0),
                               file("906 edge.flac", floats(irWithOnset(48000, 480)), 48000.0),
                               file("57 cap.aiff", floats(irWithOnset(96000, 960)), 96000.0) });
    EXPECT_EQ(text, "A new IR mix with 3 IRs, onset-aligned to its first.");
    EXPECT_EQ(requests.at(0).title, "IR files for a new IR mix");

    ASSERT_EQ(hub.takes.size(), 2u);
    EXPECT_EQ(inView().source, "file_import");
    EXPECT_NE(inView().id, captured.value().id);
    // Ids in a juce::ComboBox start at 1, since 0 means that nothing is selected. Hence the take's
    // index plus one.
    EXPECT_EQ(hub.reviewTab.takeBox.getSelectedId(), hub.selectedTake + 1);
    const auto audio = audioInView();
    // The mix takes the rate of its first file, 44.1 kHz, and the 48 and 96 kHz files are
    // resampled to it.
    EXPECT_EQ(audio.sampleRate, 44100);
    ASSERT_EQ(audio.channels.size(), 3u);
    EXPECT_EQ(audio.channels[0].samples, first); // the first file is never moved
    const auto onset = tq::onsetOf(first, 44100.0);
    for (std::size_t i = 1; i < 3; ++i) {
        // Resampled to one second at 44.1 kHz, and moved onto the first's onset.
        EXPECT_NEAR(static_cast<double>(audio.channels[i].samples.size()), 44100.0, 3.0) << i;
        EXPECT_EQ(tq::onsetOf(audio.channels[i].samples, 44100.0), onset) << i;
    }
    // The models the names point to: SM57 by its key, e906 by its number, none for "57".
    const auto channels = lib().channels(kWhat, inView().id).value();
    EXPECT_EQ(hub.micModelIdOf("Shure SM57"), channels[0].setup.micModel);
    EXPECT_EQ(hub.micModelIdOf("Sennheiser e906"), channels[1].setup.micModel);
    // The comparison above also holds when both sides are empty, so this makes sure that the model
    // is really known.
    EXPECT_TRUE(hub.micModelIdOf("Shure SM57").has_value());
    EXPECT_FALSE(channels[2].setup.micModel.has_value());
    EXPECT_FALSE(hub.micModelIdOf("shure sm57").has_value()); // exactly, with case
}

TEST_F(ImportHubTest, ANewMixKeepsItsFirstFileAndMovesAndCutsTheOthers)
{
    auto& hub = start();
    const auto reference = irWithOnset(48000, 1000);
    const auto text = choose(hub.reviewTab.addIrsButton,
                             { file("ref.wav", floats(reference)), file("late.wav", floats(irWithOnset(48000, 1100))),
                               file("early.wav", floats(irWithOnset(48000, 900))),
                               file("long.wav", floats(irWithOnset(5 * 48000, 1000))) });
    EXPECT_EQ(text, "A new IR mix with 4 IRs, onset-aligned to its first.");
    const auto irs = storedIrs();
    ASSERT_EQ(irs.size(), 4u);
    EXPECT_EQ(irs[0], floats(reference));
    // The onset is at 1100 and has to move to 1000, so the first 100 samples are dropped while the
    // length stays 48000. Only the first 47900 samples are compared, because the last 100 have no
    // counterpart in the file.
    ASSERT_EQ(irs[1].size(), 48000u);
    EXPECT_TRUE(std::equal(irs[1].begin(), irs[1].end() - 100, floats(reference).begin()));
    // The onset is at 900, so 100 samples go in front and the length grows to 48100. The whole
    // reference is then found at its start.
    ASSERT_EQ(irs[2].size(), 48100u);
    EXPECT_TRUE(std::equal(irs[0].begin(), irs[0].end(), irs[2].begin()));
    // Five seconds are cut to two: 240000 samples become 96000 at 48 kHz.
    EXPECT_EQ(irs[3].size(), 96000u);

    // Nothing readable: nothing stored; a cancelled chooser shows nothing.
    std::ofstream(files() / "notes.txt") << "not audio";
    const auto before = hub.takes.size();
    EXPECT_EQ(choose(hub.reviewTab.addIrsButton, { juce::File((files() / "notes.txt").string()) }),
              "No IR was added.  Skipped: notes.txt.");
    EXPECT_EQ(hub.takes.size(), before);
    status().setText("kept", juce::dontSendNotification);
    // An empty list is what a cancelled chooser gives. choose() is not used, as it clears the
    // status line and waits for a new text, while here the old text has to stay.
    chosen = {};
    hub.reviewTab.addIrsButton.triggerClick();
    test::pumpUntil(nullptr, 50);
    EXPECT_EQ(status().getText(), "kept");
    EXPECT_EQ(hub.takes.size(), before);
}

TEST_F(ImportHubTest, HostileFilesAreSkippedWithTheirReasonsAndTheGoodOnesStored)
{
    using test::wav::wav;
    auto& hub = start();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> four { 0.5f, -0.5f, 0.25f, 0.0f };
    // The bad files stand between two good ones, so a failure must not end the import. 7999 and
    // 384001 lie one step outside the allowed rates, 8000 to 384000. Two files claim far more data
    // than they carry. The ones with no channel or a rate of 0 are listed without a reason, like a
    // file that is no audio at all.
    const auto text = choose(
        hub.reviewTab.addIrsButton,
        { file("good1.wav", fixtureIr), madeFile("no-channel.wav", wav(0, 48000, true, four)),
          madeFile("rate-0.wav", wav(1, 0, true, four)), madeFile("rate-2e9.wav", wav(1, 2000000000u, true, four)),
          madeFile("huge-chunk.wav", wav(1, 48000, false, std::vector<float>(28, 0.5f), 0xfffffff0u)),
          madeFile("rf64.wav", wav(1, 48000, false, std::vector<float>(8, 0.5f), std::uint64_t(1) << 41, true)),
          madeFile("nan.wav", wav(1, 48000, true, { 0.5f, nan, 0.0f })), madeFile("7999.wav", wav(1, 7999, true, four)),
          madeFile("384001.wav", wav(1, 384001, true, four)), file("good2.flac", fixtureIr) });
    EXPECT_EQ(text, "A new IR mix with 2 IRs, onset-aligned to its first.  Skipped: no-channel.wav, rate-0.wav, "
                    "rate-2e9.wav (its sample rate is outside 8 to 384 kHz), huge-chunk.wav (its samples are damaged), "
                    "rf64.wav (its samples are damaged), nan.wav (its samples are damaged), 7999.wav (its sample rate "
                    "is outside 8 to 384 kHz), 384001.wav (its sample rate is outside 8 to 384 kHz).");
    const auto irs = storedIrs();
    ASSERT_EQ(irs.size(), 2u);
    // A single NaN or infinity would spread through any mix that uses the IR, so what was stored
    // is checked sample by sample.
    for (const auto& ir : irs)
        EXPECT_TRUE(std::all_of(ir.begin(), ir.end(), [](float s) { return std::isfinite(s); }));
    EXPECT_EQ(audioInView().sampleRate, 48000);
}

TEST_F(ImportHubTest, ALibraryThatRefusesLeavesTheTakesAndTheMixerAsTheyWere)
{
    // The child exists from the start but takes the lock only after signal(), so the two takes
    // below can still be stored.
    librarytest::Child writer(librarytest::holdWriteLock(data / "library.db", true));
    auto& hub = start();
    const auto mix = test::takes::importIrs(lib(), sessionId, { "a.wav" }, fixtureIr);
    ASSERT_TRUE(mix.ok());
    const auto captured = test::takes::capture(lib(), sessionId, { "grille_a" }, fixtureIr);
    ASSERT_TRUE(captured.ok());
    writer.signal();
    char holding = 0;
    // Waits until the child reports that it holds the lock. Without this the imports could run
    // first and succeed.
    ASSERT_TRUE(writer.wait(&holding));
    ASSERT_EQ(holding, 'y');
    // Sets how long SQLite waits for the lock to 50 ms, so that each refused write fails quickly.
    sqlite3_busy_timeout(hub.holder.store->state.connection.handle(), 50);
    const auto busy = juce::String(": another window or program is writing the library - try again.");

    // Reading goes on while the other process holds the write lock, so the takes can still be
    // shown.
    show(mix.value().id);
    EXPECT_EQ(choose(hub.reviewTab.addIrsButton, { file("b.wav", fixtureIr) }), "The IRs were not added" + busy);
    EXPECT_EQ(hub.takeChannels.size(), 1u);

    show(captured.value().id);
    // With a captured take in view the import would make a new mix, so the message is a different
    // one, and the list must not gain a take.
    EXPECT_EQ(choose(hub.reviewTab.addIrsButton, { file("b.wav", fixtureIr) }), "The IRs were not imported" + busy);
    EXPECT_EQ(hub.takes.size(), 2u);
    // The refusal must not move the selection to a mix that was never stored.
    EXPECT_EQ(inView().id, captured.value().id);

    hub.newIrMix();
    ASSERT_EQ(boxes.size(), 1u);
    test::hub::answer(*boxes[0], "OK");
    EXPECT_EQ(status().getText(), "The IR mix was not made" + busy);
    EXPECT_EQ(hub.takes.size(), 2u);
    writer.finish();
}

TEST_F(ImportHubTest, ANamedEmptyMixComesFromTheNewMixButtonAndTheSessionPageOpensTheChooser)
{
    auto& hub = start();
    // Returns nothing because ASSERT_EQ leaves by a plain return. A failed assertion ends this
    // call only, and the test goes on after it.
    const auto prompt = [&](const char* typed, const char* button) {
        const auto shown = boxes.size();
        hub.reviewTab.newIrMixButton.triggerClick();
        test::pumpUntil([&] { return boxes.size() > shown; }, 1000);
        ASSERT_EQ(boxes.size(), shown + 1);
        auto& box = *boxes.back();
        EXPECT_EQ(box.getName(), "New IR mix name");
        EXPECT_EQ(box.getTextEditorContents("v"), "");
        box.getTextEditor("v")->setText(typed);
        test::hub::answer(box, button);
    };
    prompt("  Room pair  ", "OK");
    ASSERT_EQ(hub.takes.size(), 1u);
    EXPECT_EQ(inView().source, "file_import");
    // The blanks around the typed name are dropped and the one inside it stays.
    EXPECT_EQ(inView().name, "Room pair");
    EXPECT_TRUE(hub.takeChannels.empty());
    EXPECT_EQ(status().getText(), "The IR mix is empty: add IR files with + IRs.");

    prompt("", "OK"); // an empty name makes an unnamed IR mix
    ASSERT_EQ(hub.takes.size(), 2u);
    // The name is absent and not an empty string, so code that shows takes can tell an unnamed mix
    // by has_value().
    EXPECT_FALSE(inView().name.has_value());
    prompt("Not made", "Cancel");
    EXPECT_EQ(hub.takes.size(), 2u);

    // Only the flag changes and applyOptionalFeatures() is not called, so the button still works
    // and the box still opens. The refusal comes after the name is confirmed.
    hub.features.irImport = false;
    prompt("Off", "OK");
    EXPECT_EQ(status().getText(), "IR files from elsewhere are off: switch them on in Setup.");
    hub.features.irImport = true;

    // The Session page's "Import IRs..." shows the Mix page, then the chooser
    // of the (empty) IR mix in view.
    hub.showPage(CaptureComponent::sessionPage);
    ASSERT_TRUE(hub.sessionTab.importButton.isVisible());
    // The mix in view has no IR yet, so the added file itself becomes the first, the one that
    // later files are aligned to.
    const auto text = choose(hub.sessionTab.importButton, { file("a.wav", fixtureIr) });
    EXPECT_EQ(hub.pageInView(), CaptureComponent::mixPage);
    EXPECT_EQ(requests.back().title, "Add IR files to this IR mix");
    EXPECT_EQ(text, "1 IRs added, onset-aligned to the mix's first.");
    EXPECT_EQ(hub.takes.size(), 3u);

    // The switch hides the import controls.
    hub.features.irImport = false;
    // Unlike the change of the flag alone further up, this call is what takes the buttons away.
    hub.applyOptionalFeatures();
    EXPECT_FALSE(hub.sessionTab.importButton.isVisible());
    EXPECT_FALSE(hub.reviewTab.addIrsButton.isVisible());
}

TEST_F(ImportHubTest, EditsNotStoredYetAreStoredBeforeIrsAreAddedToTheirMix)
{
    auto& hub = start();
    const auto two = test::takes::importIrs(lib(), sessionId, { "a.wav", "b.wav" }, fixtureIr);
    ASSERT_TRUE(two.ok());
    const auto take = two.value().id;
    show(take);
    // An edit that no drag end stored (a wheel turn, a typed value).
    hub.reviewTab.strips[0]->fader.setValue(-5.0, juce::sendNotificationSync);
    // sendNotificationSync runs the fader's callback inside setValue(), so the mark is set by now
    // without pumping. It stands for an edit that is on the page but not in the library.
    ASSERT_TRUE(hub.mixEdited);
    EXPECT_EQ(choose(hub.reviewTab.addIrButton, { file("c.wav", fixtureIr) }),
              "1 IRs added, onset-aligned to the mix's first.");
    ASSERT_EQ(hub.reviewTab.strips.size(), 3u);
    // Adding an IR loads the take again and builds the strips from the library. Had the edit not
    // been stored first, the fader would be back at its old value.
    EXPECT_DOUBLE_EQ(hub.reviewTab.strips[0]->fader.getValue(), -5.0);
    EXPECT_FALSE(hub.mixEdited);
    const auto mixes = lib().listMixes(kWhat, take).value();
    ASSERT_FALSE(mixes.empty());
    // Read from the library itself, so a value that merely survived on the page would not be
    // enough.
    EXPECT_DOUBLE_EQ(mixes[0].strips[0].strip.gainDb, -5.0);
}

} // namespace
