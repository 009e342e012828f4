// The main component's side of the pack maker: "Make pack..." on the Export
// page, what the host tells the maker, its chooser through the hub's seam,
// and the header's "Open the pack's report".

#include "tests/app/ExportHubFixture.h"
#include "tests/app/PackFixture.h"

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
