#include "kit/appkit/ui/TextPrompt.h"

#include "kit/appkit/Texts.h"

namespace korvex::appkit {

namespace detail {

std::unique_ptr<juce::AlertWindow> promptBox(const juce::String& title, const juce::String& initial)
{
    auto box = std::make_unique<juce::AlertWindow>(title, juce::String(), juce::MessageBoxIconType::NoIcon);
    box->addTextEditor("v", initial, {}, false);
    if (auto* editor = box->getTextEditor("v")) {
        editor->setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xff2b2f36));
        editor->setColour(juce::TextEditor::outlineColourId, juce::Colour(0xff808080));
        editor->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xff9778ff));
        editor->setColour(juce::TextEditor::textColourId, juce::Colours::white);
    }
    box->addButton(tr("OK"), 1, juce::KeyPress(juce::KeyPress::returnKey));
    box->addButton(tr("Cancel"), 0, juce::KeyPress(juce::KeyPress::escapeKey));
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
