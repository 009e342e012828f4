#pragma once

#include <juce_core/juce_core.h>

namespace tarn {

// Natural order of names: letters compared without regard to case, runs of
// digits by their value ("SM7B" before "SM57"). Names equal so are ordered by
// their exact text, so that the order is total.
bool naturalLess(const juce::String& a, const juce::String& b);

} // namespace tarn
