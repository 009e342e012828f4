// The Capture button: what keeps a capture from starting, the problems
// dialog, arming the sweep, and the readiness shown around the button.

#include "app/panels/ProblemsPanel.h"

#include "tests/app/ExportFixtures.h"
#include "tests/app/HubFixture.h"
#include "tests/audio/ScriptedDevices.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using test::hub::HubTest;

// Grey is for plain messages, amber for warnings and steps still to do, red for a clipped capture.
const juce::Colour grey { 0xff9a9aa8 };
const juce::Colour amber { 0xffffb27a };
const juce::Colour red { 0xffff5252 };

// Expected both as the status when a capture is refused and as the hint around the button.
const juce::String packText =
    "This session was opened from a pack: it holds the author's IRs. To capture, start a session of your own.";

class StartTest : public HubTest {
protected:
    // A hub that could capture at once: the scripted "Interface A" open as the
    // wanted device (at 96 kHz), a session with a complete rig, Mic A on
    // input 1 with a model and its level in range.
    CaptureComponent& readyHub()
    {
        destroyHub(); // the library is free for the next
        auto& hub = makeHub();
        // The type is added before openAudioDevice, or there would be no "Interface A" to open.
        // The device manager takes ownership of it.
        hub.deviceManager.addAudioDeviceType(
            std::make_unique<test::ScriptedType>("Fake", std::vector<std::string> { "Interface A" }));
        hub.openAudioDevice();
        test::pumpUntil(nullptr, 50);
        // Makes the open device the wanted one. The click is posted as a message, so the pump
        // after it has to run before the hub counts as ready.
        hub.setupPanel.useThis.triggerClick();
        test::pumpUntil(nullptr, 50);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns
        // a reference.
        EXPECT_TRUE(hub.createSession("Cab day", false));
        auto& form = hub.sessionTab.form;
        // The rig is built on the first cabinet model in the form's own list, and at() throws if
        // that list is empty.
        form.setPicks(CabForm::picksFor(form.lists, test::exporting::completeRig(form.lists.cabModels.at(0).id)));
        test::pumpUntil(nullptr, 20);
        EXPECT_TRUE(tarn::library::isRigComplete(form.rig()));
        // Inputs count from 0, so these are 0 to 7. Tests below use 8 and 9 as inputs that the
        // device does not have.
        hub.inputCount = 8;
        hub.places = CaptureComponent::defaultPlaces();
        hub.places[0].model = "SM57";
        // One entry for each place, -1 for no input. Place 0 is Mic A, place 2 Mic C and place 4
        // the room mic.
        hub.inputOf = { 0, -1, -1, -1, -1, -1 };
        // Zone 0 is no level, 1 too quiet, 2 in the green and 3 too hot.
        hub.levelZones = { 2, 2, 2, 2, 2, 2 };
        // Empties the status, because a status text would take the place of the readiness hint.
        hub.showResult({}, 0);
        return hub;
    }

    // Tests change the returned script to alter what the device reports. The cast is to a
    // reference, so it throws if another device type is current.
    static test::Script& script(CaptureComponent& hub)
    {
        return dynamic_cast<test::ScriptedType&>(*hub.deviceManager.getCurrentDeviceTypeObject())
            .script("Interface A");
    }

    static juce::Colour statusColour(CaptureComponent& hub)
    {
        return hub.captureTab.statusLabel.findColour(juce::Label::textColourId);
    }
};

} // namespace

// Rows with more than one obstacle fix the order: a pack's session comes before a running capture,
// a running capture before an unsaved one, and a missing session before a missing device. A
// missing session or device gives level 1, the other refusals level 0.
TEST_F(StartTest, TheFirstRefusalThatHoldsIsTheStatusAndNothingStarts)
{
    const juce::String unsaved = "The last capture is not saved yet: Retry saving it, or Discard it.";
    // An empty capture is enough, since a pointer that is set marks a capture as unsaved.
    // questionCapture and keptCapture lead to the same text.
    const auto pending = [] { return std::make_shared<CaptureComponent::PendingCapture>(); };
    struct Row {
        const char* what;
        std::function<void(CaptureComponent&)> set;
        juce::String text;
        int level;
    };
    const Row rows[] = {
        { "a pack's session, with an unsaved capture too",
          [&](CaptureComponent& hub) {
              hub.fromPack = true;
              hub.keptCapture = pending();
              hub.capturing = true;
          },
          packText, 0 },
        { "a sweep started, with an unsaved capture too",
          [&](CaptureComponent& hub) {
              hub.capturing = true;
              hub.questionCapture = pending();
          },
          "A capture is still running.", 0 },
        { "no session, and no device", [](CaptureComponent& hub) {
              hub.session.reset();
              hub.deviceManager.closeAudioDevice();
          },
          "No session is open: create or open one in the header first.", 1 },
        { "no device", [](CaptureComponent& hub) { hub.deviceManager.closeAudioDevice(); },
          "No audio device is running.", 1 },
        { "an unsaved capture", [&](CaptureComponent& hub) { hub.questionCapture = pending(); }, unsaved, 0 },
        { "a capture kept after a failed store", [&](CaptureComponent& hub) { hub.keptCapture = pending(); },
          unsaved, 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // readyHub destroys the hub of the row before, so a reference kept from an earlier row
        // would dangle.
        auto& hub = readyHub();
        // Switched on beforehand, so that a refusal that stopped the noise would show.
        hub.engine.noiseOn.store(true);
        row.set(hub);
        // Read after the row's own changes, because two rows switch it on. The refusal must leave
        // it as it found it.
        const bool capturing = hub.capturing;
        hub.startCapture();
        EXPECT_EQ(hub.statusText, row.text);
        EXPECT_EQ(hub.statusLevel, row.level);
        EXPECT_FALSE(hub.engine.capturing.load());
        EXPECT_TRUE(hub.engine.noiseOn.load()) << "the noise plays on";
        EXPECT_EQ(hub.capturing, capturing);
        EXPECT_EQ(hub.problemsDialog, nullptr);
    }
}

TEST_F(StartTest, TheSetUpsProblemsShowTogetherInADialogThatEscapeCloses)
{
    auto& hub = readyHub();
    // Blanks alone count as no model.
    hub.places[0].model = "   ";
    hub.places[2] = { .on = true, .model = "MD421" };
    hub.inputOf = { 0, -1, 9, -1, -1, -1 }; // C's input is not on the device
    hub.startCapture();
    ASSERT_NE(hub.problemsDialog, nullptr);
    EXPECT_FALSE(hub.engine.capturing.load());
    EXPECT_FALSE(hub.capturing);
    EXPECT_TRUE(hub.statusText.isEmpty()) << "the status line stays as it was";

    auto* dialog = hub.problemsDialog.getComponent();
    auto* panel = dynamic_cast<ProblemsPanel*>(dialog->getContentComponent());
    ASSERT_NE(panel, nullptr);
    // One line for each place with a problem, in place order. Input 9 is beyond the device's 8 and
    // is reported as not chosen.
    EXPECT_EQ(panel->lines.getText(), "Mic A: no model chosen\nMic C: no input chosen");
    EXPECT_EQ(panel->getWidth(), 480);
    // Two lines give a height of 150 and the twenty below give 480, while the width stays the
    // same.
    EXPECT_EQ(panel->getHeight(), 150);
    EXPECT_EQ(dialog->getName(), "Ferrow");
    EXPECT_FALSE(dialog->isUsingNativeTitleBar());
    EXPECT_FALSE(dialog->isResizable());
    EXPECT_TRUE(dialog->isCurrentlyModal());
    EXPECT_EQ(dialog->findColour(juce::DialogWindow::backgroundColourId), juce::Colour(0xff23252b));

    // Called through the Component base class; as the method is virtual, the dialog's own handler
    // still runs.
    static_cast<juce::Component*>(dialog)->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    // The dialog closes through the message loop, and the hub's pointer turns null when it is
    // deleted.
    EXPECT_TRUE(test::pumpUntil([&] { return hub.problemsDialog == nullptr; }, 5000));

    // Twenty lines reach the tallest dialog; a second dialog replaces the first.
    juce::StringArray twenty;
    for (int i = 0; i < 20; ++i)
        twenty.add("line " + juce::String(i));
    hub.showProblemsDialog({ "one" });
    // A safe pointer, because the next call deletes this dialog and a plain pointer would dangle.
    juce::Component::SafePointer<juce::DialogWindow> first(hub.problemsDialog.getComponent());
    hub.showProblemsDialog(twenty);
    // There is no pump in between: the first dialog has to be gone by the time showProblemsDialog
    // returns.
    EXPECT_EQ(first, nullptr);
    ASSERT_NE(hub.problemsDialog, nullptr);
    const auto* tall = hub.problemsDialog->getContentComponent();
    EXPECT_EQ(tall->getWidth(), 480);
    EXPECT_EQ(tall->getHeight(), 480);
}

TEST_F(StartTest, ACaptureStopsTheNoiseArmsTheSweepAndRefusesASecondPress)
{
    auto& hub = readyHub();
    for (int place = 0; place < 4; ++place)
        hub.places[static_cast<std::size_t>(place)] = { .on = true, .model = "SM57" };
    // Each of the four mics gets an input of its own, as a shared one would keep the button
    // disabled.
    hub.inputOf = { 0, 1, 2, 3, -1, -1 };
    // The item's id is its length in seconds, so selecting id 15 gives a sweepLength of 15.0 and
    // the "15 s" in the status.
    for (const int seconds : { 5, 10, 15, 20 })
        hub.captureTab.sweepBox.addItem(juce::String(seconds) + " s", seconds);
    hub.captureTab.sweepBox.setSelectedId(15, juce::dontSendNotification);
    hub.engine.noiseOn.store(true);
    // Without a notification this changes the button and not the engine, so the noise is switched
    // on in both by hand.
    hub.captureTab.noiseButton.setToggleState(true, juce::dontSendNotification);
    // The fields were set directly, so the button's state has to be worked out again. A disabled
    // button would ignore triggerClick.
    hub.refreshReadiness();
    ASSERT_TRUE(hub.captureTab.captureButton.isEnabled());

    hub.captureTab.captureButton.triggerClick(); // the button's own action
    test::pumpUntil([&] { return hub.capturing; }, 5000);
    EXPECT_TRUE(hub.capturing);
    EXPECT_TRUE(hub.engine.capturing.load());
    EXPECT_FALSE(hub.engine.noiseOn.load());
    EXPECT_FALSE(hub.captureTab.noiseButton.getToggleState());
    // These are place indices, not inputs; the two happen to be the same numbers here.
    EXPECT_EQ(hub.capture.places, (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ(hub.engine.microphoneCount, 4);
    EXPECT_EQ(hub.engine.sweepLength, 15.0);
    EXPECT_EQ(hub.statusText, "Capturing 4 mic(s), one 15 s sweep...");
    EXPECT_EQ(hub.statusLevel, 0);
    EXPECT_EQ(hub.captureTab.statusLabel.getText(), hub.statusText);
    EXPECT_FALSE(hub.captureTab.captureButton.isEnabled()) << "a capture runs";

    // Called directly, because the disabled button would swallow a second click.
    hub.startCapture();
    EXPECT_EQ(hub.statusText, "A capture is still running.");
}

// The four steps are the device, the rig, the mics and the levels, in that order. The button needs
// all four and a session that is not a pack's: the pack row has every step true and is still
// disabled.
TEST_F(StartTest, TheHintLineShowsTheFirstRowThatHoldsAndTheButtonNeedsEveryStep)
{
    struct Row {
        const char* what;
        std::function<void(CaptureComponent&)> set;
        juce::String hint;
        juce::Colour colour;
        std::array<bool, 4> steps;
        bool enabled;
    };
    constexpr std::array<bool, 4> all { true, true, true, true };
    // Where several rows could hold at once, the earlier one wins. Without inputs the device, mics
    // and levels steps all fail, and the hint is the device's.
    const Row rows[] = {
        { "ready", [](CaptureComponent&) {}, "Ready to capture.", grey, all, true },
        { "ready with the noise on", [](CaptureComponent& hub) { hub.engine.noiseOn.store(true); },
          "Every mic is in the green zone.", grey, all, true },
        { "a pack's session, every step holding", [](CaptureComponent& hub) { hub.fromPack = true; }, packText, grey,
          all, false },
        { "no inputs", [](CaptureComponent& hub) { hub.inputCount = 0; },
          "No audio input: choose a device in Setup (the gear).", amber, { false, true, false, false }, false },
        { "a status after a clipped capture",
          [](CaptureComponent& hub) {
              // Warning and status are both set here: the warning wins, in red, and the button
              // stays enabled.
              hub.clipWarning = "Mic A clipped";
              hub.showResult("Take 1 saved.", 0);
          },
          "Mic A clipped", red, all, true },
        { "a warning status", [](CaptureComponent& hub) { hub.showResult("No audio device is running.", 1); },
          "No audio device is running.", amber, all, true },
        { "a plain status", [](CaptureComponent& hub) { hub.showResult("Take 1 saved.", 0); }, "Take 1 saved.",
          grey, all, true },
        { "not the wanted device", [](CaptureComponent& hub) { hub.deviceRule.wanted = {}; },
          "No device chosen: open Setup to pick your audio interface", amber, { false, true, true, true }, false },
        { "a rig not described", [](CaptureComponent& hub) { hub.sessionTab.form.setPicks({}); },
          "The rig is not fully described: fill in the cabinet form on the Session page.", amber,
          { true, false, true, true }, false },
        { "a device without 96 kHz: the rate note",
          [](CaptureComponent& hub) {
              // Changes what the device reports while it stays open. A lower rate is a grey note,
              // so the steps hold and the button stays enabled.
              script(hub).rates = { 48000.0 };
              script(hub).rate = 48000.0;
          },
          "This device offers no 96 kHz: the app gets the audio at 48 kHz.", grey, all, true },
        { "the rate note waits for the mics",
          [](CaptureComponent& hub) {
              // The rate note would hold here too, but the missing model comes first because it
              // keeps a capture from starting. The levels step fails along with the mics step,
              // although Mic A's zone is still green.
              script(hub).rates = { 48000.0 };
              script(hub).rate = 48000.0;
              hub.places[0].model.clear();
          },
          "Mic A: choose a model to capture.", amber, { true, true, false, false }, false },
        { "no input", [](CaptureComponent& hub) { hub.inputOf[0] = 8; }, "Mic A: choose its input on its card.", amber,
          { true, true, false, false }, false },
        { "a shared input",
          [](CaptureComponent& hub) {
              // The room mic takes input 0, which Mic A already has. That fails the mics step and
              // with it the levels step, whatever the zones say.
              hub.places[4] = { .on = true, .model = "C414" };
              hub.inputOf[4] = 0;
          },
          "Mic A and Room mic share an input: give each its own on its card.", amber, { true, true, false, false },
          false },
        { "no level, the noise off", [](CaptureComponent& hub) { hub.levelZones[0] = 0; },
          "Play the noise and bring every mic into the green zone.", amber, { true, true, true, false }, false },
        { "no level, the noise on",
          [](CaptureComponent& hub) {
              // The same zone as in the row above, but with the noise on the hint no longer asks
              // for it and names the mic instead.
              hub.levelZones[0] = 0;
              hub.engine.noiseOn.store(true);
          },
          "Mic A: no level yet - check its input and its gain.", amber, { true, true, true, false }, false },
        { "too quiet", [](CaptureComponent& hub) { hub.levelZones[0] = 1; },
          "Mic A is too quiet: raise its gain into the green zone.", amber, { true, true, true, false }, false },
        { "too hot", [](CaptureComponent& hub) { hub.levelZones[0] = 3; },
          "Mic A is too hot: lower its gain into the green zone.", amber, { true, true, true, false }, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto& hub = readyHub();
        row.set(hub);
        hub.refreshReadiness();
        EXPECT_EQ(hub.captureTab.statusLabel.getText(), row.hint);
        EXPECT_EQ(statusColour(hub), row.colour);
        EXPECT_EQ(hub.captureTab.readyLine.ok, row.steps);
        // The line has a message of its own for a pack's session and none in the other rows.
        EXPECT_EQ(hub.captureTab.readyLine.message.isNotEmpty(), hub.fromPack);
        EXPECT_EQ(hub.captureTab.captureButton.isEnabled(), row.enabled);
    }
}

TEST_F(StartTest, TheButtonSaysCaptureAgainOnlyWithoutAScanAndNamesTheScansNextStop)
{
    auto& hub = readyHub();
    // The text holds bytes beyond ASCII, which a juce::String has to be given through fromUTF8.
    const juce::String dot = juce::String::fromUTF8(" \xc2\xb7 ");
    EXPECT_EQ(hub.captureTab.captureButton.getButtonText(), "Capture");
    hub.setupCaptured = true;
    hub.refreshReadiness();
    EXPECT_EQ(hub.captureTab.captureButton.getButtonText(), "Capture again");

    auto& a = hub.places[0];
    a.model = "Shure SM57";
    a.scanOn = true;
    // From 0 to 30 in steps of 10 the scan stops at 0, 10, 20 and 30 mm, four in all. The radius
    // of 20 is the third stop, hence "20 mm (3 of 4)". The button shortens the model to its last
    // word.
    a.scanStartMm = 0;
    a.scanStepMm = 10;
    a.scanEndMm = 30;
    a.radiusMm = 20;
    const int before = hub.captureTab.captureButton.getWidth();
    hub.refreshReadiness();
    EXPECT_EQ(hub.captureTab.captureButton.getButtonText(), "Capture" + dot + "SM57 @ 20 mm (3 of 4)");
    EXPECT_GT(hub.captureTab.captureButton.getWidth(), before) << "the page is laid out for the longer text";

    a.on = false; // a scan of a place that is off is no scan
    hub.refreshReadiness();
    // setupCaptured is still true, so the text from before the scan comes back.
    EXPECT_EQ(hub.captureTab.captureButton.getButtonText(), "Capture again");
}

TEST_F(StartTest, AClickOnAFailingStepLeadsToWhatItNeeds)
{
    auto& hub = readyHub();
    auto& line = hub.captureTab.readyLine;
    hub.showPage(CaptureComponent::capturePage);

    // Mics: Mic B has no model; Levels: Mic B is too hot.
    hub.places[1] = { .on = true, .model = "" };
    hub.inputOf[1] = 1;
    hub.refreshReadiness();
    // Steps are numbered from 0, so 2 is the mics. Mic A is in order, and the click has to pass
    // over it to place 1.
    line.onStepClicked(2);
    EXPECT_EQ(hub.selectedPlace, 1);
    // Clears the selection, or the check after the next click would pass on the place that is
    // still selected.
    hub.selectPlace(-1);
    hub.places[1].model = "MD421";
    hub.levelZones[1] = 3;
    hub.refreshReadiness();
    line.onStepClicked(3);
    EXPECT_EQ(hub.selectedPlace, 1);

    // The rig is complete in readyHub, so this step holds, and a click on it still leads to its
    // page.
    line.onStepClicked(1);
    EXPECT_EQ(hub.pageInView(), CaptureComponent::sessionPage) << "the rig is described on the Session page";

    // A dialog window among the panel's parents shows that Setup is open.
    line.onStepClicked(0);
    EXPECT_NE(hub.setupPanel.findParentComponentOfClass<juce::DialogWindow>(), nullptr) << "Setup opens";
}

TEST_F(StartTest, SoundStoppedForTheSetupWindowAlsoTurnsTheNoiseButtonOff)
{
    auto& hub = readyHub();
    // Stands for a real click, which flips the toggle and then runs onClick. Done by hand it takes
    // effect at once, without the message loop.
    hub.captureTab.noiseButton.setToggleState(true, juce::dontSendNotification);
    hub.captureTab.noiseButton.onClick();
    ASSERT_TRUE(hub.engine.noiseOn.load());
    // Engine and button have to go off together: with the toggle left on, the next click would
    // switch it off and play nothing.
    hub.showSetup();
    EXPECT_FALSE(hub.engine.noiseOn.load());
    EXPECT_FALSE(hub.captureTab.noiseButton.getToggleState()) << "a later click plays the noise again";
    EXPECT_TRUE(hub.captureTab.noiseButton.getButtonText().endsWith("Play noise"));
}
