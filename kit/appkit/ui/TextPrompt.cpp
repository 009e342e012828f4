#include "kit/appkit/ui/TextPrompt.h"

#include "kit/appkit/Texts.h"

namespace korvex::appkit {

namespace detail {

std::unique_ptr<juce::AlertWindow> promptBox(const juce::String& title, const juce::String& initial, bool emptyAllowed)
{
    auto box = std::make_unique<juce::AlertWindow>(title, juce::String(), juce::MessageBoxIconType::NoIcon);
    box->addTextEditor("v", initial, {}, false);
    if (auto* editor = box->getTextEditor("v")) {
        editor->setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xff2b2f36));
        editor->setColour(juce::TextEditor::outlineColourId, juce::Colour(0xff808080));
        editor->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xff9778ff));
        editor->setColour(juce::TextEditor::textColourId, juce::Colours::white);
        // The box gives the keyboard to the first control in focus order when
        // it opens, and its buttons carry order 1: the same order puts the
        // field, which stands above them, first.
        editor->setExplicitFocusOrder(1);
    }
    box->addButton(tr("OK"), 1, juce::KeyPress(juce::KeyPress::returnKey));
    box->addButton(tr("Cancel"), 0, juce::KeyPress(juce::KeyPress::escapeKey));
    if (!emptyAllowed) {
        // "OK" (or Return) with nothing typed leaves the box open, the
        // keyboard back in the field.
        auto* shown = box.get();
        for (auto* child : shown->getChildren())
            if (auto* ok = dynamic_cast<juce::TextButton*>(child); ok != nullptr && ok->getCommandID() == 1)
                ok->onClick = [shown] {
                    auto* field = shown->getTextEditor("v");
                    if (field != nullptr && field->getText().trim().isEmpty()) {
                        field->grabKeyboardFocus();
                        return;
                    }
                    shown->exitModalState(1);
                };
    }
    return box;
}

} // namespace detail

void textPrompt(const juce::String& title, const juce::String& initial, std::function<void(juce::String)> done)
{
    // The box deletes itself when it is dismissed.
    auto* box = detail::promptBox(title, initial).release();
    const juce::Component::SafePointer<juce::AlertWindow> answered(box);
    box->enterModalState(true, juce::ModalCallbackFunction::create([answered, done = std::move(done)](int result) {
                             if (result != 1 || answered == nullptr || !done)
                                 return;
                             const auto text = answered->getTextEditorContents("v").trim();
                             if (text.isNotEmpty())
                                 done(text);
                         }),
                         true);
}

} // namespace korvex::appkit
