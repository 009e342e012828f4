// The channel editor through the main component: opened for a strip of a
// captured take, a wrong field kept open in red, a saved edit stored through
// the library with its model, and the library's refusals.

#include "tests/app/HubFixture.h"
#include "tests/ui/Window.h"
#include "tests/app/TakeFixtures.h"
#include "tests/model/PackFixture.h"

#include "kit/sql/SqliteApi.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using test::hub::HubTest;
using tarn::library::Id;

constexpr const char* kWhat = "fixture";

class ChannelsHubTest : public HubTest {
protected:
    CaptureComponent& start()
    {
        auto& hub = makeHub();
        auto& lib = *hub.library();
        modelAdded = addMicModel(lib, "SM57").ok();
        hub.loadMicModels();
        session = lib.createSession(kWhat, "Cab day", "Me", "cm").value();
        take = test::takes::capture(lib, session, { "grille_a", "room" }, ir).value().id;
        hub.session = lib.findSession(kWhat, session).value();
        hub.readTakes(take);
        hub.loadTake(hub.selectedTake);
        hub.showPage(CaptureComponent::mixPage);
        return hub;
    }

    // The editor of that strip, opened as a double-click or its menu would.
    ChannelEditorPanel& open(int strip)
    {
        owned->reviewTab.strips[static_cast<std::size_t>(strip)]->onEdit();
        auto* panel = owned->channelEditor.panel();
        EXPECT_NE(panel, nullptr);
        return *panel;
    }
    static void click(juce::Button& button)
    {
        button.triggerClick();
        test::pumpUntil(nullptr, 50);
    }
    void save(ChannelEditorPanel& panel)
    {
        panel.saveButton.triggerClick();
        test::pumpUntil([this] { return owned->channelEditor.window() == nullptr; }, 500);
    }
    tarn::library::TakeChannel storedChannel(std::size_t index)
    {
        return owned->library()->channels(kWhat, take).value().at(index);
    }
    std::optional<Id<tarn::library::MicModelTag>> modelId(const std::string& name)
    {
        for (const auto& model : owned->micModels)
            if (model.name == name)
                return model.id;
        return std::nullopt;
    }

    bool modelAdded = false;
    Id<tarn::library::SessionTag> session;
    Id<tarn::library::TakeTag> take;
    const std::vector<float> ir = packfixture::ir(64);
};

TEST_F(ChannelsHubTest, TheEditorShowsTheChannelAndStoresWhatIsTyped)
{
    auto& hub = start();
    ASSERT_TRUE(modelAdded);
    const auto models = hub.micModels.size();
    auto& panel = open(0);
    auto* window = hub.channelEditor.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), "Edit channel 1");
    EXPECT_EQ(window->getWidth(), 340);
    EXPECT_EQ(window->getHeight(), 240);
    EXPECT_FALSE(window->isResizable());
    EXPECT_FALSE(window->isUsingNativeTitleBar());
    EXPECT_EQ(panel.distanceLabel.getText(), "Distance, cm");
    EXPECT_EQ(panel.modelBox.getText(), "");
    EXPECT_EQ(panel.modelBox.getTextWhenNothingSelected(), "mic model");
    EXPECT_TRUE(panel.modelBox.isTextEditable());
    EXPECT_EQ(panel.fromCentreEditor.getText(), "0"); // the fixture's first grille place
    EXPECT_EQ(panel.aimEditor.getText(), "0");
    EXPECT_EQ(panel.distanceEditor.getText(), "");
    EXPECT_TRUE(panel.fromCentreEditor.isEnabled());
    // Four rows of 26 and 7, 6 more, then the buttons at the right edge.
    EXPECT_EQ(panel.distanceEditor.getBounds(), juce::Rectangle<int>(122, 111, panel.getWidth() - 134, 26));
    EXPECT_EQ(panel.saveButton.getBounds(), juce::Rectangle<int>(panel.getWidth() - 96, 150, 84, 28));
    EXPECT_EQ(panel.cancelButton.getBounds(), juce::Rectangle<int>(panel.getWidth() - 188, 150, 84, 28));

    // Too far from the centre: the field turns red, nothing is stored.
    panel.fromCentreEditor.setText("10001");
    click(panel.saveButton);
    EXPECT_NE(hub.channelEditor.window(), nullptr);
    EXPECT_EQ(panel.fromCentreEditor.findColour(juce::TextEditor::outlineColourId), juce::Colour(0xffff0000));
    EXPECT_EQ(panel.fromCentreEditor.findColour(juce::TextEditor::focusedOutlineColourId), juce::Colour(0xffff0000));
    EXPECT_EQ(storedChannel(0).setup.radiusMm, 0.0);

    // "sm57" is the catalog's SM57: nothing is added.
    panel.fromCentreEditor.setText("42.257");
    panel.distanceEditor.setText("3");
    panel.modelBox.setText("sm57 ", juce::dontSendNotification);
    save(panel);
    EXPECT_EQ(hub.channelEditor.window(), nullptr);
    const auto channel = storedChannel(0);
    EXPECT_EQ(channel.setup.radiusMm, 42.26);
    EXPECT_EQ(channel.setup.distanceMm, 30.0);
    EXPECT_EQ(channel.setup.distanceUnit, "cm");
    EXPECT_EQ(channel.setup.aimDeg, 0.0);
    EXPECT_EQ(channel.slot, "grille_a");
    EXPECT_EQ(hub.micModels.size(), models);
    EXPECT_EQ(channel.setup.micModel, modelId("SM57"));
    EXPECT_EQ(hub.takeChannels[0].setup.radiusMm, 42.26); // the mixer's records follow
    EXPECT_TRUE(hub.reviewTab.strips[0]->getTooltip().contains("SM57"));

    // Opened again, it shows what was stored; Escape closes it.
    auto& shown = open(0);
    EXPECT_EQ(shown.modelBox.getText(), "SM57");
    EXPECT_EQ(shown.fromCentreEditor.getText(), "42.26");
    EXPECT_EQ(shown.distanceEditor.getText(), "3");
    static_cast<juce::Component*>(hub.channelEditor.window())->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    test::pumpUntil([&] { return hub.channelEditor.window() == nullptr; }, 500);
    EXPECT_EQ(hub.channelEditor.window(), nullptr);

    // A room channel: only the model and the distance; Cancel stores nothing.
    auto& room = open(1);
    EXPECT_EQ(hub.channelEditor.window()->getName(), "Edit channel 2");
    EXPECT_FALSE(room.fromCentreEditor.isEnabled());
    EXPECT_FALSE(room.aimEditor.isEnabled());
    EXPECT_EQ(room.distanceEditor.getText(), "50");
    room.distanceEditor.setText("");
    click(room.cancelButton);
    test::pumpUntil([&] { return hub.channelEditor.window() == nullptr; }, 500);
    EXPECT_EQ(storedChannel(1).setup.distanceMm, 500.0);

    // A new model is added to the catalog and given to the channel.
    auto& again = open(1);
    again.distanceEditor.setText("120");
    again.modelBox.setText("Ribbon 9", juce::dontSendNotification);
    save(again);
    EXPECT_EQ(hub.micModels.size(), models + 1);
    EXPECT_EQ(storedChannel(1).setup.micModel, modelId("Ribbon 9"));
    EXPECT_EQ(storedChannel(1).setup.distanceMm, 1200.0);
}

// The editor takes the keyboard as it opens: what is typed goes into it.
TEST_F(ChannelsHubTest, TheEditorHasTheKeyboardAsItOpens)
{
    start();
    auto& panel = open(0);
    ASSERT_TRUE(test::pumpUntil([&] { return panel.isShowing(); }, 5000));
    test::pumpUntil([&] { return panel.hasKeyboardFocus(true); }, 5000);
    EXPECT_TRUE(panel.fromCentreEditor.hasKeyboardFocus(false)) << "a grille channel's first field";
    // The caret stands after the text shown ("0"): Backspace, then the new value.
    test::ui::press(panel, juce::KeyPress(juce::KeyPress::backspaceKey));
    for (const auto c : juce::String("12.5"))
        test::ui::press(panel, juce::KeyPress(static_cast<int>(c), {}, c));
    EXPECT_EQ(panel.fromCentreEditor.getText(), "12.5");
}

TEST_F(ChannelsHubTest, ARefusedUpdateKeepsTheModelJustAddedAndSaysSo)
{
    auto& hub = start();
    const auto models = hub.micModels.size();
    // The library keeps a room microphone's distance.
    auto& room = open(1);
    room.distanceEditor.setText("");
    room.modelBox.setText("Brand New", juce::dontSendNotification);
    save(room);
    EXPECT_EQ(hub.micModels.size(), models + 1);
    EXPECT_TRUE(modelId("Brand New").has_value());
    EXPECT_EQ(hub.reviewTab.statusLabel.getText(),
              "The channel was not changed: one of the library's rules does not allow it.");
    EXPECT_FALSE(storedChannel(1).setup.micModel.has_value());
    EXPECT_EQ(storedChannel(1).setup.distanceMm, 500.0);

    // An editor still open goes with the hub.
    open(0);
    juce::Component::SafePointer<juce::DialogWindow> window(hub.channelEditor.window());
    ASSERT_NE(window, nullptr);
    destroyHub();
    EXPECT_EQ(window, nullptr);
}

// The catalog's listing is refused (it alone reads which models are the
// factory's); adding a model and storing a channel are not.
int refuseCatalogReads(void*, int action, const char* table, const char* column, const char*, const char*)
{
    const bool listing = action == SQLITE_READ && table != nullptr && column != nullptr
                         && std::string_view(table) == "mic_model" && std::string_view(column) == "factory";
    return listing ? SQLITE_DENY : SQLITE_OK;
}

TEST_F(ChannelsHubTest, AModelJustAddedIsGivenToTheChannelWhenTheCatalogCannotBeReadAgain)
{
    auto& hub = start();
    const auto models = hub.micModels.size();
    auto& room = open(1);
    room.modelBox.setText("Ribbon 9", juce::dontSendNotification);
    auto* db = hub.holder.store->state.connection.handle();
    sqlite3_set_authorizer(db, refuseCatalogReads, nullptr);
    save(room);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    EXPECT_EQ(hub.micModels.size(), models); // the read failed: the old catalog stays
    hub.loadMicModels();
    ASSERT_TRUE(modelId("Ribbon 9").has_value());
    EXPECT_EQ(storedChannel(1).setup.micModel, modelId("Ribbon 9"));
    EXPECT_EQ(storedChannel(1).setup.distanceMm, 500.0);
}

TEST_F(ChannelsHubTest, AnEditorOfATakeNoLongerInViewStoresNothing)
{
    // A capture stored while the dialog is open brings its own take into view.
    auto& hub = start();
    auto& lib = *hub.library();
    const auto other = test::takes::capture(lib, session, { "room", "grille_b" }, ir).value().id;
    const auto before = storedChannel(0);
    auto& panel = open(0);
    juce::Component::SafePointer<ChannelEditorPanel> at(&panel);
    panel.distanceEditor.setText("7");
    hub.readTakes(other);
    hub.loadTake(hub.selectedTake);
    ASSERT_EQ(hub.mixerTake, other);
    test::pumpUntil([&] { return at == nullptr; }, 500);
    EXPECT_EQ(hub.channelEditor.window(), nullptr);
    if (at != nullptr)
        save(*at);
    const auto after = storedChannel(0);
    EXPECT_EQ(after.setup.radiusMm, before.setup.radiusMm);
    EXPECT_EQ(after.setup.aimDeg, before.setup.aimDeg);
    EXPECT_EQ(after.setup.angleDeg, before.setup.angleDeg);
    EXPECT_FALSE(after.setup.distanceMm.has_value());

    // Leaving the take altogether closes it too.
    open(0);
    hub.clearTake();
    test::pumpUntil([&] { return hub.channelEditor.window() == nullptr; }, 500);
    EXPECT_EQ(hub.channelEditor.window(), nullptr);
}

} // namespace
