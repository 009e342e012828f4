// The inputs of the microphone places through the main component: the
// settings, the question when another place holds an input, and the input box.

#include "tests/app/HubFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace {

using test::hub::HubTest;
using Inputs = std::array<std::int32_t, 6>;

// Builds a hub whose inputs are known and works its input boxes the way a user would. Inputs in
// inputOf count from 0, with -1 for none, while the box's ids, the stored settings and the names
// on screen count from 1: "In 1" is id 1, setting 1 and input 0. The six positions follow the
// order of the keys listed in hubWith().
class HubInputs : public HubTest {
protected:
    // A hub with a device of four inputs and the places on as given.
    CaptureComponent& hubWith(std::array<bool, 6> on, Inputs inputs)
    {
        auto& hub = makeHub();
        hub.stopTimer(); // without a device its tick would take the four inputs away
        // The device offers inputs 0 to 3; a place may still hold a higher one, which the box then
        // reports as missing.
        hub.inputCount = 4;
        for (std::size_t i = 0; i < on.size(); ++i)
            hub.places[i].on = on[i];
        // Written straight into the hub, so no question comes up and no setting is stored while
        // the start state is laid out.
        hub.inputOf = inputs;
        hub.noInputChosen = {};
        // With the keys gone, a key found later was written by the step under test; the check that
        // nothing is written rests on this.
        for (const char* key : { "input.grille_a", "input.grille_b", "input.grille_c", "input.grille_d",
                                 "input.room", "input.rear" })
            hub.update.settings.removeValue(key);
        return hub;
    }

    // Picks the item with that id in the place's input box, as the user does.
    static void choose(CaptureComponent& hub, int place, int id)
    {
        // The box must have its items first: JUCE reports id 0 as selected when no item has the id
        // asked for.
        hub.refreshInputs(place);
        // Sent without notification, so the choice reaches the hub once, through the call on the
        // next line.
        hub.captureTab.cards[static_cast<std::size_t>(place)].inputBox.setSelectedId(id, juce::dontSendNotification);
        hub.chooseInput(place);
    }
};

TEST_F(HubInputs, TheSettingsGiveEachInputToOnePlace)
{
    auto& hub = makeHub();
    // Both places claim setting 3, which is input 2. The first place in order keeps it and the
    // second ends with -1, like the places that have no key here.
    hub.update.settings.setValue("input.grille_a", 3);
    hub.update.settings.setValue("input.grille_b", 3);
    hub.loadInputs();
    EXPECT_EQ(hub.inputOf, (Inputs { 2, -1, -1, -1, -1, -1 }));
}

TEST_F(HubInputs, AnInputHeldByAnotherPlaceIsGivenOnlyWhenTheUserSaysSo)
{
    // One case: the inputs before, the place that picks In 1, the question it must raise, and the
    // state once "Give it" is pressed.
    struct Row {
        const char* name;
        Inputs inputs;
        int place;
        juce::String title, message;
        Inputs after;
        juce::String status;
        juce::String keyA; // "input.grille_a" afterwards
    };
    // In the first row B holds input 1 and takes input 0, so A receives input 1 in exchange and
    // its key becomes "2". In the second row C has nothing to hand back, so A drops to -1 and its
    // key becomes "0".
    const Row rows[] = {
        { "A and B swap", { 0, 1, -1, -1, -1, -1 }, 1, "In 1 is on Mic A. Give it to Mic B?", "Mic A gets In 2.",
          { 1, 0, -1, -1, -1, -1 }, "In 1 moved from Mic A to Mic B; Mic A now has In 2", "2" },
        { "C takes A's only input", { 0, -1, -1, -1, -1, -1 }, 2, "In 1 is on Mic A. Give it to Mic C?",
          "Mic A will have no input.", { -1, -1, 0, -1, -1, -1 }, "In 1 moved from Mic A to Mic C", "0" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The list of boxes belongs to the fixture and outlives the hub of one row, so it is
        // emptied before the next count.
        boxes.clear();
        auto& hub = hubWith({ true, true, true, false, false, false }, row.inputs);
        choose(hub, row.place, 1);
        // An assertion that ends the test, because the lines below index the first box.
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(boxes[0]->getName(), row.title);
        EXPECT_EQ(test::hub::messageOf(*boxes[0]), row.message);
        EXPECT_EQ(test::hub::buttonsOf(*boxes[0]), (juce::StringArray { "Give it", "Cancel" }));
        EXPECT_EQ(hub.inputOf, row.inputs) << "nothing moves before the answer";
        EXPECT_NE(hub.captureTab.cards[static_cast<std::size_t>(row.place)].inputBox.getSelectedId(), 1)
            << "the box shows the place's own input meanwhile";
        test::hub::answer(*boxes[0], "Give it");
        EXPECT_EQ(hub.inputOf, row.after);
        EXPECT_EQ(hub.statusText, row.status);
        EXPECT_EQ(hub.update.settings.getValue("input.grille_a"), row.keyA);
        destroyHub();
    }
}

TEST_F(HubInputs, ChoicesThatAskNothingOrNoLongerHoldChangeOnlyWhatTheySay)
{
    {
        SCOPED_TRACE("an off place loses its input silently");
        // B is off but still holds input 1, which is id 2 in A's box. Because B is off, A gets the
        // input without a question.
        auto& hub = hubWith({ true, false, false, false, false, false }, { -1, 1, -1, -1, -1, -1 });
        choose(hub, 0, 2);
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(hub.inputOf, (Inputs { 1, -1, -1, -1, -1, -1 }));
        // The loss is marked like a choice of no input, which matches the "0" stored for B below.
        EXPECT_TRUE(hub.noInputChosen[1]);
        EXPECT_EQ(hub.statusText, "");
        EXPECT_EQ(hub.update.settings.getValue("input.grille_b"), "0");
        destroyHub();
    }
    {
        SCOPED_TRACE("the current input chosen again");
        auto& hub = hubWith({ true, true, false, false, false, false }, { 0, 1, -1, -1, -1, -1 });
        // Id 1 is input 0, which A already holds.
        choose(hub, 0, 1);
        EXPECT_TRUE(boxes.empty());
        EXPECT_FALSE(hub.update.settings.containsKey("input.grille_a")) << "nothing is written";
        destroyHub();
    }
    {
        SCOPED_TRACE("\"Give it\" after the holder moved on, and a question replaced");
        // Three places hold inputs 0, 1 and 2, so both questions below concern A's In 1.
        auto& hub = hubWith({ true, true, true, false, false, false }, { 0, 1, 2, -1, -1, -1 });
        choose(hub, 2, 1); // In 1 for C: asks about A
        choose(hub, 1, 1); // In 1 for B: replaces the question
        ASSERT_EQ(boxes.size(), 2U);
        // The list holds safe pointers: a closed box still counts in the size but reads as null.
        EXPECT_EQ(boxes[0].getComponent(), nullptr) << "the earlier question is closed";
        // setInput() takes the input counted from 0, so 3 is In 4.
        hub.setInput(0, 3); // A moves to In 4 meanwhile
        test::hub::answer(*boxes[1], "Give it");
        // The question was about taking In 1 from A. A has left it, so the answer moves nothing,
        // and B keeps input 1 although In 1 is now free.
        EXPECT_EQ(hub.inputOf, (Inputs { 3, 1, 2, -1, -1, -1 }));
        destroyHub();
    }
}

TEST_F(HubInputs, TheInputBoxListsTheDevicesInputsAndWhoHoldsThem)
{
    // A holds input 9, beyond the four offered; B holds input 0 and the room place holds input 2.
    auto& hub = hubWith({ true, true, false, false, true, false }, { 9, 0, -1, -1, 2, -1 });
    hub.refreshInputs(0);
    auto& box = hub.captureTab.cards[0].inputBox;
    // Four inputs and the "No input" item in front of them, so the item at index 3 is In 3.
    ASSERT_EQ(box.getNumItems(), 5);
    EXPECT_EQ(box.getItemText(0), "No input");
    EXPECT_EQ(box.getItemText(1), juce::String::fromUTF8("In 1 \xc2\xb7 B"));
    EXPECT_EQ(box.getItemText(3), juce::String::fromUTF8("In 3 \xc2\xb7 Room"));
    // Input 9 has no item to select, so the box falls back to the text it shows with nothing
    // selected, and that text names the lost input.
    EXPECT_EQ(box.getSelectedId(), 0);
    EXPECT_EQ(box.getTextWhenNothingSelected(), "In 10: not on this device");

    hub.noInputChosen[0] = true;
    hub.inputOf[0] = -1;
    hub.refreshInputs(0);
    // Having no input by choice selects a real item, unlike the 0 above that stands for no
    // selection.
    EXPECT_EQ(box.getSelectedId(), 100001);
    EXPECT_EQ(box.getTextWhenNothingSelected(), "No input");
}

} // namespace

namespace {

using Entry = tarn::library::CatalogEntry<tarn::library::MicModelTag>;

// Sorting is by number and not by character, so 7B comes before 57 and 9 before 10, and the case
// of "My" and "my" does not matter. Factory models stay ahead of added ones whatever their names.
TEST_F(HubInputs, TheModelBoxListsFactoryThenAddedModelsInNaturalOrder)
{
    auto& hub = makeHub();
    auto& box = hub.captureTab.cards[1].modelBox;
    // Joins text and id, so one comparison covers the order of the items and their numbering.
    const auto texts = [&box] {
        juce::StringArray items;
        for (int i = 0; i < box.getNumItems(); ++i)
            items.add(box.getItemText(i) + "#" + juce::String(box.getItemId(i)));
        return items;
    };
    hub.micModels = { Entry { {}, "Shure SM58", true }, Entry { {}, "Shure SM57", true }, Entry { {}, "Shure SM7B", true } };
    hub.places[1].model = "Shure SM57";
    hub.refreshModelCombos();
    EXPECT_EQ(texts(), (juce::StringArray { "Shure SM7B#1", "Shure SM57#2", "Shure SM58#3", "Add model...#100000" }));
    // Ids follow the sorted position from 1, not the order in micModels: the model in second place
    // has id 2.
    EXPECT_EQ(box.getSelectedId(), 2);

    hub.micModels.push_back(Entry { {}, "my mic 10", false });
    hub.micModels.push_back(Entry { {}, "My mic 9", false });
    hub.places[1].model = "Gone 421";
    hub.refreshModelCombos();
    EXPECT_EQ(texts(), (juce::StringArray { "Shure SM7B#1", "Shure SM57#2", "Shure SM58#3", "My mic 9#4",
                                            "my mic 10#5", "Add model...#100000" }));
    EXPECT_EQ(box.getSelectedId(), 0);
    EXPECT_EQ(box.getText(), "Gone 421") << "a model the catalog lost still reads as before";

    // Follows a model that left its text in the box, so the empty name must also clear that text.
    hub.places[1].model = "";
    hub.refreshModelCombos();
    EXPECT_EQ(box.getSelectedId(), 0);
    EXPECT_EQ(box.getText(), "");
}

} // namespace

namespace {

TEST_F(HubInputs, TheCapturePagesControlsReachTheHub)
{
    auto& hub = hubWith({ true, true, false, false, false, false }, { 0, 1, -1, -1, -1, -1 });
    hub.refreshInputs(1);
    // Notifies, unlike choose(), so this checks that the box itself is wired to the hub.
    hub.captureTab.cards[1].inputBox.setSelectedId(1, juce::sendNotificationSync);
    ASSERT_EQ(boxes.size(), 1U) << "choosing In 1 for B asks";

    auto& editor = hub.captureTab.cards[0].rows[1].editor;
    hub.captureTab.cards[0].rows[1].setValueText(hub.valueText(0, 1));
    // The text is set without a change message; the return key handler called next is what hands
    // 35 to the hub.
    editor.setText("35", false);
    editor.onReturnKey();
    EXPECT_EQ(hub.places[0].distanceMm, 35);

    EXPECT_EQ(hub.captureTab.stepBar.previous.getButtonText(), juce::String::fromUTF8("\xe2\x80\xb9  Session"));
    EXPECT_EQ(hub.captureTab.stepBar.next.getButtonText(), juce::String::fromUTF8("Mix  \xe2\x80\xba"));
    hub.showPage(CaptureComponent::capturePage);
    hub.captureTab.stepBar.next.triggerClick();
    // A triggered click arrives later through the message loop, so the loop runs for 50 ms before
    // the page is checked.
    test::pumpUntil(nullptr, 50);
    EXPECT_EQ(hub.pageInView(), CaptureComponent::capturePage) << "no take yet: the Mix page is not reached";
    hub.captureTab.stepBar.previous.triggerClick();
    test::pumpUntil(nullptr, 50);
    EXPECT_EQ(hub.pageInView(), CaptureComponent::sessionPage);
}

} // namespace
