// The DI clips through the hub: the user's samples from the library, the DI
// chooser, the selected clip at the device rate and its level match.

#include "tests/app/HubFixture.h"

#include "kit/blend/Fft.h"

#include <cmath>

namespace {

using test::hub::HubTest;

// Checks how the hub lists, stores, deletes and plays its DI clips. Chooser ids run from 1, user
// clips first and factory clips after them, and the selected id decides which clip is resampled
// and level-matched. Changing userClips or factoryClips directly leaves the chooser as it was, so
// rebuildDiChoices has to run before a check relies on the new list. Storing, loading and deleting
// go through the library as well, and their outcome is read from the clip lists and the status
// label.
DiClip clipOf(const juce::String& name, std::vector<float> samples, double rate)
{
    DiClip clip;
    clip.name = name;
    clip.samples = std::move(samples);
    clip.sampleRate = rate;
    return clip;
}

// Gives each item as "id:text". ComboBox leaves section headings out of getNumItems, so they never
// appear here.
juce::StringArray itemsOf(const juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add(juce::String(box.getItemId(i)) + ":" + box.getItemText(i));
    return items;
}

class DiHubTest : public HubTest {
protected:
    // The hub on the Mix page with no user clips and one factory clip.
    CaptureComponent& mixPageWithOneFactoryClip()
    {
        auto& hub = makeHub();
        hub.showPage(CaptureComponent::mixPage);
        // A new hub already lists three factory clips, so both lists are emptied to make the ids
        // below predictable.
        hub.userClips.clear();
        hub.factoryClips.clear();
        hub.factoryClips.push_back(clipOf("deep-space", { 0.1f }, 48000.0));
        hub.rebuildDiChoices({});
        return hub;
    }
};

TEST_F(HubTest, AFreshLibraryListsTheFactoryClipsUnderTheirHeadingFromIdOne)
{
    auto& hub = makeHub();
    auto& box = hub.reviewTab.diBox;
    EXPECT_EQ(itemsOf(box).joinIntoString(","), "1:vorlanes-hard-day,2:deep-space,3:eleven-light-years");
    // The heading can be seen only by walking the menu behind the box.
    juce::PopupMenu::MenuItemIterator first(*box.getRootMenu());
    ASSERT_TRUE(first.next());
    EXPECT_TRUE(first.getItem().isSectionHeader);
    EXPECT_EQ(first.getItem().text, "Factory");
    EXPECT_EQ(box.getSelectedId(), 1);
}

TEST_F(HubTest, UserSamplesComeFromTheLibraryBeforeTheFactoryClipsAndKeepTheSelectionByName)
{
    auto& hub = makeHub();
    auto* lib = hub.library();
    ASSERT_NE(lib, nullptr);
    // Interleaved left and right: the frames average to (1.0 + 0.0) / 2 = 0.5 and (0.5 - 0.5) / 2
    // = 0.0.
    const std::vector<float> stereo { 1.0f, 0.0f, 0.5f, -0.5f };
    // "riff b" goes in first, so finding "riff a" on top below shows that the list does not follow
    // the order of adding.
    ASSERT_TRUE(lib->addDiSample("add", "riff b", std::nullopt, 2, stereo, 44100).ok());
    ASSERT_TRUE(lib->addDiSample("add", "riff a", std::string("a.wav"), 1, std::vector<float> { 0.25f }, 48000).ok());
    hub.factoryClips.clear();
    hub.factoryClips.push_back(clipOf("deep-space", { 0.1f }, 48000.0));

    hub.loadUserSamples();
    hub.rebuildDiChoices({});
    auto& box = hub.reviewTab.diBox;
    EXPECT_EQ(itemsOf(box).joinIntoString(","), "1:riff a,2:riff b,3:deep-space");
    EXPECT_EQ(box.getSelectedId(), 1);
    ASSERT_EQ(hub.userClips.size(), 2u);
    EXPECT_EQ(hub.userClips[1].samples, (std::vector<float> { 0.5f, 0.0f })); // the mean of the two channels
    EXPECT_EQ(hub.userClips[1].sampleRate, 44100.0);

    box.setSelectedId(3, juce::dontSendNotification);
    // Without "riff a", "deep-space" moves from id 3 to id 2. The selection survives only because
    // the rebuild looks it up by name, not by id.
    hub.userClips.erase(hub.userClips.begin());
    hub.rebuildDiChoices({});
    EXPECT_EQ(box.getText(), "deep-space") << "the clip selected stays selected";
    hub.rebuildDiChoices("riff b");
    EXPECT_EQ(box.getSelectedId(), 1);
    hub.rebuildDiChoices("gone");
    EXPECT_EQ(box.getSelectedId(), 1) << "a name not listed selects the first item";

    // Only the factory clips: their heading first, the first one with id 1.
    hub.userClips.clear();
    hub.rebuildDiChoices({});
    EXPECT_EQ(itemsOf(box).joinIntoString(","), "1:deep-space");
    ASSERT_EQ(hub.allSamples().size(), 1u);
}

TEST_F(DiHubTest, AStoredSampleIsSelectedAndARefusedOneIsReportedAndLeftOut)
{
    auto& hub = mixPageWithOneFactoryClip();

    // Two interleaved frames: (0.5 + 0.25) / 2 = 0.375 and (-1.0 + 0.0) / 2 = -0.5.
    ASSERT_TRUE(hub.addUserSample("take 1", juce::String("take 1.wav"), 2, 44100, { 0.5f, 0.25f, -1.0f, 0.0f }));
    ASSERT_EQ(hub.userClips.size(), 1u);
    EXPECT_EQ(hub.userClips[0].samples, (std::vector<float> { 0.375f, -0.5f }));
    EXPECT_GT(hub.userClips[0].sampleId, 0);
    EXPECT_EQ(hub.reviewTab.diBox.getText(), "take 1");

    // Channels, rate and samples all differ from the stored take, so the repeated name alone is
    // enough for a refusal.
    EXPECT_FALSE(hub.addUserSample("take 1", std::nullopt, 1, 48000, { 0.5f }));
    EXPECT_EQ(hub.userClips.size(), 1u);
    EXPECT_TRUE(hub.reviewTab.statusLabel.getText().startsWith("The sample was not saved"))
        << hub.reviewTab.statusLabel.getText();
}

TEST_F(DiHubTest, ALoadedFileIsStoredAsTwoChannelsAndDeletedOnlyWhenItIsTheUsersOwn)
{
    auto& hub = mixPageWithOneFactoryClip();

    // Six channels at 8 kHz, channel c holding c / 8: stored as the first two.
    const auto path = dir / "six.wav";
    {
        // The inner scope destroys the writer before the hub opens the file. Its destructor
        // finishes the WAV header and closes the stream it took over.
        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream>(juce::File(path.string()));
        std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.release(), 8000.0, 6, 32, {}, 0));
        juce::AudioBuffer<float> audio(6, 4000);
        for (int c = 0; c < 6; ++c)
            juce::FloatVectorOperations::fill(audio.getWritePointer(c), static_cast<float>(c) / 8.0f, 4000);
        ASSERT_TRUE(writer->writeFromAudioSampleBuffer(audio, 0, 4000));
    }
    hub.loadDiFile(juce::File(path.string()));
    // 4000 frames at 8000 Hz last 0.5 s.
    EXPECT_EQ(hub.reviewTab.statusLabel.getText(), "Loaded six.wav (0.5 s). Play it dry or through the IR.");
    ASSERT_EQ(hub.userClips.size(), 1u);
    EXPECT_EQ(hub.userClips[0].name, "six");
    EXPECT_FLOAT_EQ(hub.userClips[0].samples[10], 0.0625f); // the mean of 0 and 1/8
    // The clip in memory is already mixed to one channel, so the stored channel count has to be
    // read from the library.
    const auto listed = hub.library()->listDiSamples("list");
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed.value().size(), 1u);
    EXPECT_EQ(listed.value()[0].channels, 2);

    hub.loadDiFile(juce::File(path.string())); // the name is taken
    EXPECT_EQ(hub.userClips.size(), 1u);
    EXPECT_TRUE(hub.reviewTab.statusLabel.getText().startsWith("The sample was not saved"));

    hub.reviewTab.diBox.setSelectedId(2, juce::dontSendNotification); // the factory clip
    hub.deleteSelectedUserSample();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(hub.reviewTab.statusLabel.getText(),
              "Factory samples can't be deleted - pick one of your own (User group).");

    hub.reviewTab.diBox.setSelectedId(1, juce::dontSendNotification);
    // "Cancel" comes first: the second round can ask about "six" again only if the first left it
    // in place. answer() runs the posted reply before the next round starts.
    for (const char* choice : { "Cancel", "Delete" }) {
        hub.deleteSelectedUserSample();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(test::hub::messageOf(*boxes.back()), "Delete \"six\" from your samples?");
        test::hub::answer(*boxes.back(), choice);
    }
    EXPECT_TRUE(hub.userClips.empty());
    EXPECT_EQ(hub.reviewTab.statusLabel.getText(), "Deleted \"six\".");
    EXPECT_EQ(hub.reviewTab.diBox.getText(), "deep-space");
    EXPECT_TRUE(hub.library()->listDiSamples("list").value().empty());
}

TEST_F(HubTest, LoopAndTheInputChooserReachTheEngine)
{
    auto& hub = makeHub();
    auto& page = hub.reviewTab;
    EXPECT_TRUE(hub.engine.loop.load()) << "loop is on at start";
    // triggerClick posts its click, so the engine's flag changes only once the message loop has
    // run.
    page.loopButton.triggerClick();
    test::pump();
    EXPECT_FALSE(hub.engine.loop.load());

    page.inputBox.clear(juce::dontSendNotification);
    page.inputBox.addItem("in 1", 1);
    page.inputBox.addItem("in 3", 3);
    // Ids count from 1 and engine channels from 0, so id 3 means channel 2. The list has no id 2,
    // which tells the id apart from the item's position: "in 3" is at index 1.
    for (const auto& [id, channel] : { std::pair { 3, 2 }, std::pair { 1, 0 } }) {
        page.inputBox.setSelectedId(id, juce::sendNotificationSync);
        EXPECT_EQ(hub.engine.liveInputChannel.load(), channel) << id;
    }
}

TEST_F(HubTest, TheSelectedClipPlaysAtTheDeviceRateAndALongOneSaysHowMuchOfItPlays)
{
    auto& hub = makeHub();
    hub.engine.sampleRate = 48000.0;
    hub.userClips.clear();
    hub.factoryClips.clear();
    // The chooser still holds its old items here, yet with both lists empty there is no clip to
    // play.
    EXPECT_TRUE(hub.resampledClip().empty());
    hub.factoryClips.push_back(clipOf("slow", std::vector<float>(441, 0.5f), 44100.0));
    hub.factoryClips.push_back(clipOf("near", { 0.1f, 0.2f }, 48000.5));
    hub.rebuildDiChoices({});
    // 441 frames at 44.1 kHz last 10 ms, which is 480 frames at 48 kHz.
    EXPECT_EQ(hub.resampledClip().size(), 480u);
    hub.reviewTab.diBox.setSelectedId(2, juce::dontSendNotification);
    // A rate half a hertz off the device's counts as equal, so the samples come back untouched.
    EXPECT_EQ(hub.resampledClip(), (std::vector<float> { 0.1f, 0.2f }));

    struct Case {
        double rate;
        std::int64_t frames;
        const char* note;
    };
    // The limit is 5952000 frames whatever the rate: 124 s at 48 kHz and 62 s at 96 kHz. At 44.1
    // kHz it is 134.97 s, and the note rounds down to 134. A clip of exactly the limit gets no
    // note.
    const Case cases[] = {
        { 48000.0, 5952000, "" },
        { 48000.0, 5952001, "Only the first 124 s of this clip play at 48 kHz." },
        { 96000.0, 5952001, "Only the first 62 s of this clip play at 96 kHz." },
        { 44100.0, 5952001, "Only the first 134 s of this clip play at 44.1 kHz." },
    };
    for (const auto& c : cases) {
        hub.engine.sampleRate = c.rate;
        EXPECT_EQ(hub.clipCutNote(c.frames), c.note) << c.frames;
    }
}

TEST_F(HubTest, TheMonitorGainMatchesTheClipsLevelOrTheIrsEnergy)
{
    auto& hub = makeHub();
    hub.engine.sampleRate = 48000.0;
    hub.userClips.clear();
    hub.factoryClips.clear();
    const std::vector<float> ir { 0.5f, 0.25f, 0.0f, -0.25f };
    // The gain that brings the IR to unit energy: 1 / sqrt(0.375), about 1.633.
    const float unit = 1.0f / std::sqrt(0.25f + 0.0625f + 0.0625f);

    hub.factoryClips.push_back(clipOf("short", std::vector<float>(256, 0.5f), 48000.0));
    hub.rebuildDiChoices({});
    EXPECT_FLOAT_EQ(hub.monitorGain(ir), unit) << "256 frames are too few to match";

    // At 0.05 radians per sample this IR passes the sine at about half its level, so the matched
    // gain is close to 2. That is far enough from 1.633 to show which rule was used.
    std::vector<float> dry(4800);
    for (std::size_t i = 0; i < dry.size(); ++i)
        dry[i] = static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    hub.factoryClips.push_back(clipOf("long", dry, 48000.0));
    hub.rebuildDiChoices("long");
    const auto wet = tq::convolve(std::span<const float>(dry), std::span<const float>(ir));
    double dryEnergy = 0.0, wetEnergy = 0.0;
    for (const float s : dry)
        dryEnergy += static_cast<double>(s) * s;
    for (const float s : wet)
        wetEnergy += static_cast<double>(s) * s;
    EXPECT_NEAR(hub.monitorGain(ir), std::sqrt(dryEnergy / wetEnergy), 1e-4);
    // Zero energy would mean dividing by zero in either rule, so the gain stays at 1.
    EXPECT_FLOAT_EQ(hub.monitorGain(std::vector<float>(4, 0.0f)), 1.0f) << "a silent IR is left as it is";
}

} // namespace
