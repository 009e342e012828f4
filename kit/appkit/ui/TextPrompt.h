#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace korvex::appkit {

// Asks for one line of text in a box of its own (the title, an editor named "v"
// holding the initial text, "OK" on Return and "Cancel" on Escape). Returns at
// once; `done` runs later with the text trimmed of surrounding white space,
// only when the answer was OK and the text is not empty. The field has the
// keyboard when the box opens; "OK" (or Return) on a blank field keeps the box
// open.
void textPrompt(const juce::String& title, const juce::String& initial, std::function<void(juce::String)> done);

namespace detail {
// The prompt's box, not yet shown. Unless `emptyAllowed`, "OK" answers only
// once the field holds more than blanks.
std::unique_ptr<juce::AlertWindow> promptBox(const juce::String& title, const juce::String& initial,
                                             bool emptyAllowed = false);
} // namespace detail

} // namespace korvex::appkit
