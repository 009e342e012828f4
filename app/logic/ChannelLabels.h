#pragma once

// The words the Mix page shows for a take's channels: the short label of a
// captured microphone ("mic1 SM57 (in3)") and the long caption of any channel
// ("SM57 - Cap Edge r25 2.5cm"). No window code.

#include "scene/ZoneWords.h"
#include "library/Takes.h"

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

// "mic", the index + 1, the model ("?" for none) and the input in brackets.
std::string channelLabel(const tarn::ZoneWords& words, int index);

// The model (else "mic" and the index + 1), " - " and the place: the zone and
// radius on the grille, else the place word, then the distance with its unit;
// the model alone when nothing is said of the place.
std::string channelCaption(const tarn::ZoneWords& words, int index);

// A mixer strip's name: the caption's head (before its first " - "),
// trimmed, and of a head of several words the last.
juce::String stripName(const juce::String& caption);

// A mixer strip's second line: what the short label holds between its last
// "(" and the next ")" ("in3" of "mic1 SM57 (in3)").
juce::String stripSecondLabel(const juce::String& label);

// The caption after its first " - ", empty without one.
juce::String captionTail(const juce::String& caption);

namespace tarn {

// The caption of a channel, fit for a file name: a captured microphone's
// channelCaption; an imported IR's model, else its file name without the
// extension.
std::string channelPlaceLabel(const library::TakeChannel& channel, std::string_view modelName,
                              double speakerSizeInches, bool inches, int index);

// The file name up to its last "." (the whole name without one).
std::string fileStem(std::string_view fileName);

} // namespace tarn
