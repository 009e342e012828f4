/*
 * Drives the text prompt through its real modal box: a test opens it, pumps messages until the box
 * turns up, types or ends it, and pumps again until the box is deleted. The answer comes through a
 * callback while messages are pumped, so the tests check how often it was called as well as the
 * text. The callbacks capture locals of one loop pass by reference, which is why a pass waits for
 * its box to go before it ends.
 */
#include "kit/appkit/ui/TextPrompt.h"

#include "tests/ui/Window.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using korvex::appkit::textPrompt;

namespace {

// Pumps messages until the front modal component is an alert window. A modal component of another
// type fails the cast and the wait goes on. The result is null if the wait runs out, so callers
// assert on it before they use it.
juce::AlertWindow* openPrompt()
{
    juce::AlertWindow* box = nullptr;
    test::pumpUntil(
        [&] {
            box = dynamic_cast<juce::AlertWindow*>(juce::ModalComponentManager::getInstance()->getModalComponent(0));
            return box != nullptr;
        },
        10000);
    return box;
}

} // namespace

TEST(TextPrompt, AsksWithTheInitialTextAndAnswersOnlyAnAcceptedName)
{
    struct Row {
        const char* typed;
        int key; // the key that ends the prompt; 0: ended with the OK result
        std::optional<juce::String> answer;
    };
    // The first row ends a blank prompt with the OK result directly, which goes round the handling
    // of the Return key, so blank text has to be turned down at that point too. The last row shows
    // that Escape gives no answer even with a good name in the field.
    for (const auto& row : { Row { "   ", 0, std::nullopt }, Row { " \t", juce::KeyPress::escapeKey, std::nullopt },
                             Row { " name ", 0, juce::String("name") },
                             Row { "  two words\t", juce::KeyPress::returnKey, juce::String("two words") },
                             Row { "name", juce::KeyPress::escapeKey, std::nullopt } }) {
        SCOPED_TRACE(testing::Message() << "typed \"" << row.typed << "\", key " << row.key);
        int calls = 0;
        juce::String answer;
        textPrompt("Rename the session", "Session 1", [&](juce::String text) {
            ++calls;
            answer = text;
        });
        EXPECT_EQ(calls, 0) << "it returns at once";
        auto* box = openPrompt();
        ASSERT_NE(box, nullptr);
        // The box is deleted while messages are pumped. This pointer turns null then, where the
        // plain one would dangle.
        const juce::Component::SafePointer<juce::Component> alive(box);
        EXPECT_EQ(box->getName(), "Rename the session");
        auto* editor = box->getTextEditor("v");
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->getText(), "Session 1");
        EXPECT_EQ(editor->getPasswordCharacter(), 0) << "not a password field";

        editor->setText(row.typed);
        if (row.key == 0)
            box->exitModalState(1);
        else
            test::ui::press(*box, juce::KeyPress(row.key));
        test::pumpUntil([&] { return alive == nullptr; }, 10000);
        EXPECT_EQ(alive, nullptr) << "the box is gone";
        EXPECT_EQ(calls, row.answer ? 1 : 0);
        if (row.answer) {
            EXPECT_EQ(answer, *row.answer);
        }
    }
}

// A key typed on the keyboard, as X hands it to the window in front.
void type(juce::Component& window, const juce::String& text)
{
    // The presses go to the window and not to the field, so the text reaches the field only while
    // the field has the focus.
    for (const auto c : text)
        test::ui::press(window, juce::KeyPress(static_cast<int>(c), {}, c));
}

TEST(TextPrompt, TakesTheKeyboardAndStaysOpenOnReturnWithNothingTyped)
{
    struct Row {
        const char* initial;
        const char* typed; // after the field's text was selected in full
        bool answered;
    };
    for (const auto& row : { Row { "", "Big Amp", true }, Row { "Session 1", "S2", true }, Row { "", "", false },
                             Row { "", "  ", false } }) {
        SCOPED_TRACE(testing::Message() << "initial \"" << row.initial << "\", typed \"" << row.typed << "\"");
        std::vector<juce::String> answers;
        textPrompt("Add to the amp list", row.initial, [&](juce::String text) { answers.push_back(text); });
        auto* box = openPrompt();
        ASSERT_NE(box, nullptr);
        const juce::Component::SafePointer<juce::Component> alive(box);
        auto* editor = box->getTextEditor("v");
        ASSERT_NE(editor, nullptr);
        test::pumpUntil([&] { return editor->hasKeyboardFocus(false); }, 5000);
        EXPECT_TRUE(editor->hasKeyboardFocus(false)) << "the field has the keyboard as the box opens";

        type(*box, row.typed);
        EXPECT_EQ(editor->getText(), row.typed) << "typing replaces the selected initial text";
        test::ui::press(*box, juce::KeyPress(juce::KeyPress::returnKey));
        // With a blank field the box is expected to stay, so the wait runs to its limit, and a
        // long limit would be spent in full on both blank rows.
        test::pumpUntil([&] { return alive == nullptr; }, row.answered ? 5000 : 300);
        if (row.answered) {
            EXPECT_EQ(alive, nullptr);
            EXPECT_EQ(answers, std::vector<juce::String> { juce::String(row.typed).trim() });
            continue;
        }
        ASSERT_NE(alive, nullptr) << "Return on a blank field keeps the prompt open";
        EXPECT_TRUE(editor->hasKeyboardFocus(false)) << "and the keyboard in the field";
        // Blanks still in the field are trimmed off, so both blank rows answer with x. The single
        // entry also proves that the earlier Return sent nothing.
        type(*box, "x");
        test::ui::press(*box, juce::KeyPress(juce::KeyPress::returnKey));
        test::pumpUntil([&] { return alive == nullptr; }, 5000);
        EXPECT_EQ(alive, nullptr);
        EXPECT_EQ(answers, std::vector<juce::String> { "x" });
    }
}
