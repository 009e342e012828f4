#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace tarn {

// An English source text looked up in the application's table for the UI
// language; the table holds English alone, so texts show as written.
juce::String tr(const char* source);

// The plural form of `source` for the count, with "{n}" filled with it.
juce::String trPlural(const char* source, std::int64_t count);

} // namespace tarn
