#pragma once

#include "kit/core/Language.h"

#include <juce_core/juce_core.h>

#include <span>

namespace korvex::appkit {

// The app kit's translation table: twelve rows, "en" first with no pairs.
std::span<const core::LanguageTexts> textTable() noexcept;

// An English source text of the app kit in the effective language, or as
// written when the table has no translation of it.
juce::String tr(const char* source);

// A configurable text: translated while it is still its default, else the
// configured text as it is.
juce::String translatedDefault(const juce::String& configured, const juce::String& defaultText);

} // namespace korvex::appkit
