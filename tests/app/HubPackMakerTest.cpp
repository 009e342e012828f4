// The main component's side of the pack maker: "Make pack..." on the Export
// page, what the host tells the maker, its chooser through the hub's seam,
// and the header's "Open the pack's report".

#include "tests/app/ExportHubFixture.h"
#include "tests/app/PackFixture.h"
#include "tests/app/Watchdog.h"

#include <gtest/gtest.h>

using test::pump;
using test::pumpUntil;
using test::hub::ExportHubTest;
using tarn::ui::PackMaker;

TEST_F(ExportHubTest, MakePackOpensTheMakerOverTheSessionAndAsksThroughTheHub)
{
    formShows(test::pack::completeRig());
    takesInView(-1);
    auto& dialog = hub->packMaker.dialog();
    hub->makePack();
    pump();
    EXPECT_EQ(dialog.getParentComponent(), nullptr) << "no captured take: nothing to pack";

    test::pack::packableTake(*library, hub->session->id, 1, false);
    takesInView(0);
    auto& page = hub->exportTab;
    for (auto& rate : page.rates)
        rate.setToggleState(false, juce::dontSendNotification);
    page.rates[1].setToggleState(true, juce::dontSendNotification);
    ASSERT_TRUE(page.packButton.isEnabled());
    page.packButton.triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return dialog.isShowing(); }, 5000));
    auto* window = dialog.findParentComponentOfClass<juce::DialogWindow>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), "Make pack");

    EXPECT_EQ(dialog.titleField.getText(), "Session");
    EXPECT_EQ(dialog.authorField.getText(), "Ada Lovelace");
    ASSERT_EQ(dialog.takeList.items.size(), 1u);
    const auto& row = *dialog.takeList.items[0];
    EXPECT_EQ(row.take.getButtonText(), "Take 1");
    ASSERT_EQ(row.mics.size(), 2u);
    const auto channels = library->channels("x", hub->takes[0].id).value();
    EXPECT_EQ(row.mics[0]->getButtonText(), "1: " + juce::String(hub->micModelName(channels[0].setup.micModel)));
    EXPECT_EQ(dialog.hintLine.getText(), PackMaker::ratesLine(page));
    EXPECT_TRUE(dialog.hintLine.getText().startsWith("Rates: 48 kHz. "));

    std::vector<CaptureComponent::ChooserRequest> requests;
    hub->seams.chooseFiles = [&requests](const CaptureComponent::ChooserRequest& request) {
        requests.push_back(request);
        return juce::Array<juce::File>();
    };
    dialog.licenceChoice.setSelectedId(tarn::ui::PackDialog::ccBy, juce::sendNotificationSync);
    ASSERT_TRUE(dialog.gateList.rows().empty()) << dialog.gateList.rows()[0].text;
    dialog.saveButton.triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return !requests.empty(); }, 5000));
    EXPECT_EQ(requests[0].title, "Save the pack");
    EXPECT_EQ(requests[0].start.getFileName(), "Session.zip");
    EXPECT_EQ(requests[0].patterns, "*.zip");

    // Without a session the report has nothing to show, on the page in view.
    hub->showPage(CaptureComponent::exportPage);
    hub->session.reset();
    hub->header.onOpenPackReport();
    EXPECT_EQ(page.statusLabel.getText(), "No session is open.");
    // On the Capture page it stays over the device's hint (the test has no
    // device), also when the line is read again.
    hub->showPage(CaptureComponent::capturePage);
    hub->header.onOpenPackReport();
    hub->refreshReadiness();
    EXPECT_EQ(hub->captureTab.statusLabel.getText(), "No session is open.");

    // The window goes with the hub.
    juce::Component::SafePointer<juce::DialogWindow> held(window);
    destroyHub();
    EXPECT_EQ(held.getComponent(), nullptr);
}

// The author that the maker saves shows on the Export page as a change there
// does: a code never typed and the names preview follow it.
TEST_F(ExportHubTest, TheAuthorTheMakerSavesLeadsTheCodeAndTheNames)
{
    formShows(test::pack::completeRig());
    test::pack::packableTake(*library, hub->session->id, 1, false);
    takesInView(0);
    hub->update.settings.removeValue("exportCode");
    hub->showExportCode();
    hub->refreshNamesPreview();
    ASSERT_EQ(hub->exportTab.codeEditor.getText(), "AL");

    hub->packHost().authorSaved("Bob Dylan");
    EXPECT_EQ(hub->exportTab.authorEditor.getText(), "Bob Dylan");
    EXPECT_EQ(hub->exportTab.codeEditor.getText(), "BD");
    EXPECT_TRUE(previewNames()[0].startsWith("BD-")) << previewNames()[0];
    EXPECT_FALSE(hub->update.settings.containsKey("exportCode"));
}

// A session of many takes is read a take at a time across the loop's turns:
// the window is up at once saying so, with nothing to type, tick or save
// until the read is done, and the read is the one-shot read. Closed or left
// by its session mid-read, the window reads nothing more.
TEST_F(ExportHubTest, MakePackReadsAManyTakeSessionWhileTheWindowTurns)
{
    formShows(test::pack::completeRig());
    constexpr std::size_t count = 40;
    for (std::uint32_t t = 1; t <= count; ++t)
        test::pack::packableTake(*library, hub->session->id, t, false);
    takesInView(0);
    auto& maker = hub->packMaker;
    maker.readSliceMs = 0; // a take in each slice
    auto& dialog = maker.dialog();
    const auto openWindow = [&] {
        hub->exportTab.packButton.triggerClick();
        return pumpUntil([&] { return dialog.isShowing(); }, 5000);
    };
    const auto closeWindow = [&] {
        if (auto* window = dialog.findParentComponentOfClass<juce::DialogWindow>())
            window->getCloseButton()->triggerClick();
        return pumpUntil([&] { return dialog.getParentComponent() == nullptr; }, 5000);
    };

    test::Ticks ticks;
    ticks.startTimer(1);
    ASSERT_TRUE(openWindow());
    ASSERT_TRUE(maker.reading());
    EXPECT_TRUE(dialog.resultLine.getText().startsWith("Reading the session: take ")) << dialog.resultLine.getText();
    EXPECT_TRUE(dialog.resultLine.getText().endsWith(" of 40...")) << dialog.resultLine.getText();
    for (const juce::Component* c : std::initializer_list<const juce::Component*> {
             &dialog.titleField, &dialog.authorField, &dialog.licenceChoice, &dialog.takeList, &dialog.saveButton })
        EXPECT_FALSE(c->isEnabled()) << c->getName();
    const int before = ticks.count;
    ASSERT_TRUE(pumpUntil([&] { return !maker.reading(); }, 60000));
    ticks.stopTimer();
    EXPECT_GT(ticks.count, before) << "the timer ticks while the session is read";

    const auto oneShot = tarn::packexport::sourceOf(*hub->holder.store, hub->session->id).value();
    const auto& read = maker.source();
    ASSERT_EQ(read.takes.size(), count);
    for (std::size_t t = 0; t < count; ++t) {
        EXPECT_EQ(read.takes[t].take.id, oneShot.takes[t].take.id);
        EXPECT_EQ(read.takes[t].channelIds, oneShot.takes[t].channelIds);
        EXPECT_EQ(read.takes[t].mixIds, oneShot.takes[t].mixIds);
        EXPECT_EQ(read.takes[t].plan.parts.names.tokens, oneShot.takes[t].plan.parts.names.tokens);
    }
    EXPECT_EQ(dialog.takeList.items.size(), count);
    EXPECT_EQ(dialog.resultLine.getText(), "");
    EXPECT_EQ(dialog.titleField.getText(), "Session");
    EXPECT_TRUE(dialog.titleField.isEnabled());
    EXPECT_TRUE(dialog.takeList.isEnabled());

    // Ticks kept through the reopening's read.
    dialog.takeList.items[3]->take.setToggleState(false, juce::sendNotificationSync);
    ASSERT_TRUE(closeWindow());
    ASSERT_TRUE(openWindow());
    ASSERT_TRUE(maker.reading());
    ASSERT_TRUE(pumpUntil([&] { return !maker.reading(); }, 60000));
    ASSERT_EQ(dialog.takeList.items.size(), count);
    EXPECT_FALSE(dialog.takeList.items[3]->take.getToggleState());
    EXPECT_TRUE(dialog.takeList.items[4]->take.getToggleState());

    // Closed mid-read: nothing more is read, and the next opening reads it all.
    ASSERT_TRUE(closeWindow());
    ASSERT_TRUE(openWindow());
    ASSERT_TRUE(maker.reading());
    ASSERT_TRUE(closeWindow());
    EXPECT_FALSE(maker.reading());
    pump();
    ASSERT_TRUE(openWindow());
    ASSERT_TRUE(pumpUntil([&] { return !maker.reading(); }, 60000));
    EXPECT_EQ(dialog.takeList.items.size(), count);

    // The session gone mid-read: the window says so, and reads no more.
    ASSERT_TRUE(closeWindow());
    maker.open(hub); // the same session: read again, keeping the ticks
    ASSERT_TRUE(maker.reading());
    hub->session.reset();
    ASSERT_TRUE(pumpUntil([&] { return !maker.reading(); }, 5000));
    EXPECT_EQ(dialog.resultLine.getText(), "No session is open.");
    EXPECT_TRUE(dialog.takeList.items.empty());
    EXPECT_FALSE(dialog.saveButton.isEnabled());
    ASSERT_TRUE(closeWindow());
}
