// The main component's header row, its Setup window and the notes on the
// device and its rate.

#include "tests/app/HubFixture.h"

#include "tests/audio/ScriptedDevices.h"
#include "tests/ui/Window.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using test::hub::HubTest;

namespace {

// The two bytes are the UTF-8 form of a middle dot. They go through fromUTF8() because
// juce::String reads a plain char literal as ASCII. The header joins name and rate with it, as in
// "Interface A" + kDot + "96 kHz".
const juce::String kDot = juce::String::fromUTF8(" \xc2\xb7 ");

// The settings file of the data folder, as the next hub reads it.
void storeWanted(const std::filesystem::path& data, const std::string& type, const std::string& device)
{
    // The destructor of PropertiesFile saves what has changed, so the file is complete on disk
    // when this function returns. Call it before openHub(), which reads the wanted device from
    // there.
    juce::PropertiesFile settings(juce::File(data.string()).getChildFile("settings.xml"), {});
    settings.setValue("audio.type", juce::String::fromUTF8(type.c_str()));
    settings.setValue("audio.input", juce::String::fromUTF8(device.c_str()));
    settings.setValue("audio.output", juce::String::fromUTF8(device.c_str()));
}

// Opens the file afresh on each call, so it sees what has reached the disk and not what a living
// hub still holds in memory.
juce::var storedValue(const std::filesystem::path& data, const juce::String& key)
{
    juce::PropertiesFile settings(juce::File(data.string()).getChildFile("settings.xml"), {});
    // A missing key gives a void var, whose text is empty. A check for "0" therefore fails when
    // the key was never written, instead of passing by default.
    return settings.containsKey(key) ? juce::var(settings.getValue(key)) : juce::var();
}

// Walks up from the panel and gives null while the panel sits in no dialog. The panel is the hub's
// and outlives its window, so the tests go on reading its view after the window has closed.
juce::DialogWindow* setupWindow(CaptureComponent& hub)
{
    return hub.setupPanel.findParentComponentOfClass<juce::DialogWindow>();
}

// Each test works in the same order: store a wanted device if it needs one, open the hub on
// scripted devices, act through the panel or the header, pump the message loop, then compare the
// texts. Without stored settings the hub falls back to the default device, which here is the first
// name in the list.
class HubDeviceTest : public HubTest {
protected:
    // A hub with the scripted type "Fake" as its only device type, opened as
    // the window opens it; what the rule posts has happened.
    CaptureComponent& openHub(std::vector<std::string> devices,
                              const std::function<void(test::ScriptedType&)>& script = {})
    {
        auto& hub = makeHub();
        // The script has to run while the type is still held here: the device manager takes
        // ownership below, and after that the type is reached only through
        // getCurrentDeviceTypeObject().
        auto type = std::make_unique<test::ScriptedType>("Fake", std::move(devices));
        if (script)
            script(*type);
        // Added before the device is opened, since the opening picks from the types that the
        // manager knows by then.
        hub.deviceManager.addAudioDeviceType(std::move(type));
        hub.openAudioDevice();
        test::pumpUntil(nullptr, 50);
        return hub;
    }
};

} // namespace

TEST_F(HubDeviceTest, AFirstStartOpensTheDefaultDeviceAndAsksForTheInterface)
{
    auto& hub = openHub({ "Interface A", "Interface B" });
    const auto& view = hub.setupPanel.view();
    EXPECT_EQ(hub.deviceManager.getCurrentAudioDevice()->getName(), "Interface A");
    // Nobody has chosen this device yet, so it stays at 48 kHz and the note asks for a choice. The
    // request for 96 kHz comes only with the click below.
    EXPECT_EQ(view.note, "The system's default device, \"Interface A\", is open at 48 kHz: pick your interface above, "
                         "or use this one, to capture at 96 kHz.");
    EXPECT_TRUE(view.attention);
    EXPECT_TRUE(view.notChosen);
    EXPECT_TRUE(hub.setupPanel.useThis.isVisible());
    EXPECT_EQ(view.types, juce::StringArray { "Fake" });
    EXPECT_FALSE(hub.setupPanel.typePicker.isVisible()) << "one type: no Driver row";
    EXPECT_TRUE(view.separate);
    EXPECT_EQ(view.inputs, (juce::StringArray { "Interface A", "Interface B" }));
    EXPECT_EQ(view.inputIndex, 0);
    EXPECT_EQ(view.outputIndex, 0);
    EXPECT_EQ(view.channels, (juce::StringArray { "out 1", "out 2", "out 3", "out 4" }));
    // Active outputs are indexes from 0 while the labels count from 1: { 0, 1 } stands for "out 1"
    // and "out 2".
    EXPECT_EQ(view.activeOutputs, (std::vector<int> { 0, 1 }));
    EXPECT_EQ(hub.header.device.text, "Choose audio device");
    EXPECT_TRUE(hub.header.device.attention);

    // "Use this device": it becomes the wanted one and is asked for 96 kHz.
    hub.setupPanel.useThis.triggerClick();
    // triggerClick() only posts the click. The device is chosen and the notes are written while
    // the message loop runs, so checks made before this would still see the old state.
    test::pumpUntil(nullptr, 50);
    EXPECT_EQ(hub.setupPanel.view().note, "The app gets the audio at 96 kHz.");
    EXPECT_FALSE(hub.setupPanel.view().attention);
    EXPECT_FALSE(hub.setupPanel.useThis.isVisible());
    EXPECT_EQ(hub.header.device.text, "Interface A" + kDot + "96 kHz");
    EXPECT_FALSE(hub.header.device.attention);
    EXPECT_EQ(storedValue(data, "audio.output").toString(), "Interface A") << "the pick is stored";
}

TEST_F(HubDeviceTest, AWantedDeviceThatFailsPutsItsReasonAboveTheNoteUntilTheWindowCloses)
{
    storeWanted(data, "Fake", "Interface B");
    auto& hub = openHub({ "Interface A", "Interface B" }, [](test::ScriptedType& type) {
        type.script("Interface B").openError = "The device is busy. Another program holds it.\nError -16";
    });
    EXPECT_EQ(hub.deviceManager.getCurrentAudioDevice()->getName(), "Interface A") << "the default device stands in";
    const juce::String rateNote = "The system's default device, \"Interface A\", is open at 48 kHz: pick your interface "
                                  "above, or use this one, to capture at 96 kHz.";
    EXPECT_EQ(hub.setupPanel.view().note, "Interface B could not be opened: The device is busy.\n" + rateNote);
    EXPECT_TRUE(hub.setupPanel.view().attention);
    EXPECT_EQ(hub.header.device.text, "Choose audio device");

    // Unplugged, so that no retry comes between the steps below.
    dynamic_cast<test::ScriptedType&>(*hub.deviceManager.getCurrentDeviceTypeObject()).setPresent("Interface B", false);
    test::pumpUntil(nullptr, 50);
    // The loop below sets lastError by hand and rests on nothing else changing it. A failure count
    // above 0 would mean that a retry is still due.
    ASSERT_EQ(hub.deviceRule.failures, 0);

    // The Setup window: the rule's reason is dropped once it closes, by
    // "Close" or by Escape.
    for (const bool escape : { false, true }) {
        SCOPED_TRACE(escape ? "Escape" : "Close");
        // Set anew in each pass, because closing the window in the pass before has cleared it.
        hub.deviceRule.lastError = "The device is busy.";
        hub.header.onDeviceClicked();
        auto* window = setupWindow(hub);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->getName(), "Setup");
        EXPECT_TRUE(window->isCurrentlyModal());
        // lastError was written directly, without any refresh from the test, so this also shows
        // that opening the window brings the note up to date.
        EXPECT_EQ(hub.setupPanel.view().note, "Interface B could not be opened: The device is busy.\n" + rateNote);
        if (escape)
            test::ui::press(*window, juce::KeyPress(juce::KeyPress::escapeKey));
        else
            hub.setupPanel.close.triggerClick();
        // Both ways of closing finish through the message loop. The hub is asked again each time,
        // because the pointer in `window` must not be used once the dialog is gone.
        EXPECT_TRUE(test::pumpUntil([&] { return setupWindow(hub) == nullptr; }, 5000));
        EXPECT_TRUE(hub.deviceRule.lastError.isEmpty());
        EXPECT_EQ(hub.setupPanel.view().note, rateNote);
    }

    // One window at a time; the hub takes an open one with it.
    hub.header.onSetup();
    // The second call finds the window open and adds no other, so the modal count stays at 1.
    hub.header.onSetup();
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    ASSERT_NE(setupWindow(hub), nullptr);
    // The hub goes while its dialog is still modal. A dialog left behind would keep blocking input
    // and hold a panel that no longer exists.
    destroyHub();
    test::pumpUntil(nullptr, 50);
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F(HubDeviceTest, TheHeaderShowsTheChosenDeviceWithItsNameCutAfter26Characters)
{
    // Multi-byte characters count as one; the cut drops the blanks before "...".
    const std::string twentySix = "\xc3\x84udio Interf\xc3\xa4" "ce Deluxe 26x";
    // The literal is split after \xa4 because "c" and "e" are hex digits and would be read as part
    // of the escape. "Deluxe" ends at character 22, three blanks follow, and "X" is the 26th. The
    // expected text has lost the "X" too, so a name that is too long keeps fewer than 26
    // characters before the dots.
    const std::string twentySeven = "\xc3\x84udio Interf\xc3\xa4" "ce Deluxe   XY";
    // The string has 28 bytes but 26 characters, as two of them take two bytes each. A cut that
    // counted bytes would shorten this name, which has to be shown whole.
    ASSERT_EQ(juce::String::fromUTF8(twentySix.c_str()).length(), 26);
    ASSERT_EQ(juce::String::fromUTF8(twentySeven.c_str()).length(), 27);
    struct Row {
        std::string device;
        juce::String shown;
    };
    for (const auto& row : { Row { twentySix, juce::String::fromUTF8(twentySix.c_str()) },
                             Row { twentySeven, juce::String::fromUTF8("\xc3\x84udio Interf\xc3\xa4" "ce Deluxe...") } }) {
        SCOPED_TRACE(row.device);
        storeWanted(data, "Fake", row.device);
        // The wanted device is second in the list, so a hub that ignored the settings would show
        // "Interface A" and fail.
        auto& hub = openHub({ "Interface A", row.device });
        EXPECT_EQ(hub.header.device.text, row.shown + kDot + "96 kHz");
        EXPECT_FALSE(hub.header.device.attention);
        // The tooltip repeats the text as shown, with the cut name and not the full one.
        EXPECT_EQ(hub.header.device.getTooltip(), hub.header.device.text);
        // The hub goes before the next pass writes its own wanted device into the same settings
        // file.
        destroyHub();
    }

    // No device at all.
    storeWanted(data, "", "");
    // The type still lists one name, but that device is not present, so there is no default to
    // fall back on and the current device is null.
    auto& hub = openHub({ "Gone" }, [](test::ScriptedType& type) { type.script("Gone").present = false; });
    EXPECT_EQ(hub.deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ(hub.header.device.text, "Choose audio device");
    EXPECT_TRUE(hub.header.device.attention);
    EXPECT_EQ(hub.setupPanel.view().note, "No audio device is open: choose one above.");
    EXPECT_TRUE(hub.setupPanel.view().attention);
    EXPECT_FALSE(hub.setupPanel.test.isVisible()) << "nothing to play a tone on";
}

TEST_F(HubDeviceTest, TheSetupPanelsChoicesReachTheRule)
{
    // Interface B offers no rate above 48 kHz and has six outputs, so both the rate note and the
    // number of toggles must come from the device and not from fixed values.
    auto& hub = openHub({ "Interface A", "Interface B" }, [](test::ScriptedType& type) {
        type.script("Interface B").rates = { 44100.0, 48000.0 };
        type.script("Interface B").outputs = 6;
    });
    // The popup's answers count from 1, so 2 picks the entry at index 1.
    hub.setupPanel.outputPicker.popupAnswer()(2); // "Interface B"
    test::pumpUntil(nullptr, 50);
    // Only the output changes. The input keeps the default device that was open before the pick.
    EXPECT_EQ(hub.deviceRule.wanted, (tarn::DeviceRule::Choice { "Fake", "Interface A", "Interface B" }));
    EXPECT_EQ(hub.setupPanel.view().note, "This device offers no 96 kHz: the app gets the audio at 48 kHz.");
    EXPECT_EQ(hub.setupPanel.outputToggles.size(), 6u);

    hub.setupPanel.outputToggles[4]->triggerClick();
    test::pumpUntil(nullptr, 50);
    // Toggle 4 is the fifth output. It joins the pair that was already on, and the rule keeps the
    // indexes as text, "0,1,4".
    EXPECT_EQ(hub.deviceRule.outputsText, "0,1,4");
    EXPECT_EQ(hub.setupPanel.view().activeOutputs, (std::vector<int> { 0, 1, 4 }));

    // The rate changed behind the app's back: "Ask again" asks once more.
    auto* device = hub.deviceManager.getCurrentAudioDevice();
    ASSERT_NE(device, nullptr);
    // The log is given 48 kHz for the current choice, and the scripted device is then moved to
    // 44.1 kHz. That difference is what the note reports as a change from outside.
    hub.deviceRule.rateLog.set(hub.deviceRule.current(), 48000.0, false, true);
    auto& script = dynamic_cast<test::ScriptedType*>(hub.deviceManager.getCurrentDeviceTypeObject())->script("Interface B");
    script.rate = 44100.0;
    // script.rate is a plain field and its change tells nobody, so the notes are refreshed by
    // hand.
    hub.refreshNotes();
    EXPECT_EQ(hub.setupPanel.view().note,
              "The device was set to 44.1 kHz outside the app (another program): Ask again in Setup.");
    ASSERT_TRUE(hub.setupPanel.askAgain.isVisible());
    hub.setupPanel.askAgain.triggerClick();
    test::pumpUntil(nullptr, 50);
    // Asking again brings back 48 kHz, the highest rate on this device's list, and not the 96 kHz
    // it cannot give.
    EXPECT_EQ(script.rate, 48000.0);
    EXPECT_EQ(hub.setupPanel.view().note, "This device offers no 96 kHz: the app gets the audio at 48 kHz.");
    EXPECT_FALSE(hub.setupPanel.askAgain.isVisible());
}

TEST_F(HubTest, TheFeatureSwitchesAreStoredAtOnce)
{
    auto& hub = makeHub();
    struct Row {
        juce::ToggleButton& toggle;
        const char* key;
        // A pointer to member lets one loop check each switch against its own field, so a toggle
        // wired to the wrong feature fails.
        bool CaptureComponent::Features::*flag;
    };
    for (const auto& row : { Row { hub.setupPanel.radiusScan, "radiusScan", &CaptureComponent::Features::radiusScan },
                             Row { hub.setupPanel.irImport, "irImport", &CaptureComponent::Features::irImport },
                             Row { hub.setupPanel.packs, "packs", &CaptureComponent::Features::packs } }) {
        SCOPED_TRACE(row.key);
        row.toggle.triggerClick();
        test::pump();
        EXPECT_TRUE(hub.features.*row.flag);
        // Read while the hub is still alive, so a value that is saved only at shutdown would not
        // be found here.
        EXPECT_EQ(storedValue(data, row.key).toString(), "1") << "on disk already";
        row.toggle.triggerClick();
        test::pump();
        EXPECT_FALSE(hub.features.*row.flag);
        EXPECT_EQ(storedValue(data, row.key).toString(), "0");
    }

    // An unchanged radius scan is written all the same.
    std::filesystem::remove(data / "settings.xml");
    // The loop left the switch off, so this call changes nothing in the hub. With the settings
    // file removed, a stored "0" can only come from a new write.
    hub.setupPanel.onRadiusScan(false);
    EXPECT_EQ(storedValue(data, "radiusScan").toString(), "0");

    // No toggle is clicked here: the call itself has to move both the flag and the button in
    // Setup.
    hub.setPacksEnabled(true); // as opening a pack does
    EXPECT_TRUE(hub.setupPanel.packs.getToggleState());
    EXPECT_TRUE(hub.features.packs);
}

TEST_F(HubTest, TheChainShowsOnlyPagesThatCanBeReachedAndTheVersionOpensTheAbout)
{
    auto& hub = makeHub();
    ASSERT_EQ(hub.pageInView(), CaptureComponent::sessionPage) << "the new session's rig states nothing yet";
    hub.showPage(CaptureComponent::capturePage);
    // Step 2 needs takes and the session has none yet, so it is closed. The page in view must then
    // stay as it is when the step is asked for.
    ASSERT_FALSE(hub.nav.steps[2].open) << "no takes";
    hub.nav.onStep(2);
    EXPECT_EQ(hub.pageInView(), CaptureComponent::capturePage) << "a closed step does nothing";
    hub.nav.onStep(0);
    EXPECT_EQ(hub.pageInView(), CaptureComponent::sessionPage);
    EXPECT_TRUE(hub.nav.steps[0].current);

    hub.header.stamp.onClick();
    ASSERT_NE(hub.badge.aboutOverlay(), nullptr);
    // The badge hands out the overlay, but the hub is its parent, so it is laid out in the whole
    // window.
    EXPECT_EQ(hub.badge.aboutOverlay()->getParentComponent(), &hub);
}

TEST_F(HubTest, TheChainShrinksToItsLeastWidthBeforeTheCheckRowGoes)
{
    auto& hub = makeHub();
    // The buttons are owned here and destroyed when the test body ends, before the fixture lets
    // the hub go. A juce::Component takes itself out of its parent when it is destroyed.
    std::vector<std::unique_ptr<juce::TextButton>> places;
    for (const char* name : { "A", "B", "C", "D", "Room", "Rear" }) {
        places.push_back(std::make_unique<juce::TextButton>(name));
        hub.captureTab.toolbarHolder.addAndMakeVisible(*places.back());
    }
    float items = 0.0f;
    // Each item needs its text's width plus 28 px. The sum is rounded up below, as a row one pixel
    // short would cut the last item.
    for (const auto& item : hub.captureTab.toolbarItems())
        items += item.textWidth + 28.0f;
    const int checks = static_cast<int>(std::ceil(items));
    const int full = hub.nav.neededWidth(tarn::ui::NavChain::fullSizes);
    const int least = hub.nav.neededWidth(tarn::ui::NavChain::compactSizes);
    // Six items take 6 * 28 = 168 px for the padding alone. More than that proves that the texts
    // were measured and are not empty.
    ASSERT_GT(checks, 6 * 28);

    // From wide to narrow: first the chain gives up its room down to its
    // least width while the check row keeps what it needs, then the row
    // shrinks; the chain never runs past the room the header leaves. Below
    // about 700 px the header's own row moves left, and everything with it.
    enum Stage { roomy, chainShrinks, rowShrinks };
    std::vector<Stage> seen;
    for (int width = 2000; width >= 300; width -= 5) {
        SCOPED_TRACE(width);
        hub.setSize(width, 880);
        const int brand = hub.header.productHeader.getX() + hub.header.productHeader.blister().getRight();
        // 46 is the 18 px gap before the chain plus the 28 px margin at the right. With a width of
        // 1280 and a brand edge at 200, the room is 1034 px.
        const int room = std::max(width - brand - 46, 0);

        hub.showPage(CaptureComponent::sessionPage);
        // The Session page has no check row, so the chain may take its full width, up to the room
        // there is.
        EXPECT_EQ(hub.nav.getBounds(), juce::Rectangle<int>(brand + 18, 34, std::min(full, room), 36));
        EXPECT_FALSE(hub.captureTab.toolbarHolder.isVisible());

        hub.showPage(CaptureComponent::capturePage);
        const auto chain = hub.nav.getBounds();
        const auto row = hub.captureTab.toolbarHolder.getBounds();
        ASSERT_TRUE(hub.captureTab.toolbarHolder.isVisible());
        EXPECT_EQ(chain.getPosition(), juce::Point<int>(brand + 18, 34));
        EXPECT_EQ(chain.getHeight(), 36);
        EXPECT_GE(chain.getWidth(), std::min(least, room));
        EXPECT_LE(chain.getWidth(), std::min(full, room));
        ASSERT_FALSE(row.isEmpty());
        // The row starts 24 px after the chain (18 + 24 = 42 from the brand edge, plus the chain's
        // width) and ends 28 px before the window's right edge. Any pixel the chain gives up
        // therefore goes to the row.
        EXPECT_EQ(row, juce::Rectangle<int>(brand + chain.getWidth() + 42, 34, width - 28 - (brand + chain.getWidth() + 42), 36));
        Stage stage = rowShrinks;
        if (chain.getWidth() == full && row.getWidth() >= checks) {
            stage = roomy;
        } else if (chain.getWidth() > least) {
            stage = chainShrinks;
            EXPECT_EQ(row.getWidth(), checks) << "the row keeps its room while the chain shrinks";
        } else {
            EXPECT_EQ(chain.getWidth(), least);
            EXPECT_LT(row.getWidth(), checks);
        }
        if (seen.empty() || seen.back() != stage)
            seen.push_back(stage);
    }
    // Only a change of stage is noted, so falling back into an earlier stage at some width would
    // add a fourth entry and fail.
    EXPECT_EQ(seen, (std::vector<Stage> { roomy, chainShrinks, rowShrinks }));

    // A header lower than its bar leaves the row no height.
    hub.setSize(1280, 30);
    // The chain's top is at 34 px, below the bottom of a window 30 px high, so no height is left
    // for it.
    EXPECT_EQ(hub.nav.getHeight(), 0);
    EXPECT_TRUE(hub.captureTab.toolbarHolder.getBounds().isEmpty());
}
