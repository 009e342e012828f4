#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvex::core {

using FillPair = std::pair<std::string_view, juce::String>;

// Fills "{name}" placeholders in one pass from left to right: a placeholder
// whose name is a key (the last pair of that key wins) becomes its value,
// braces included; anything else stays as written. Values are never scanned
// again.
juce::String fill(const juce::String& text, std::initializer_list<FillPair> pairs);
juce::String fill(const juce::String& text, const std::vector<FillPair>& pairs);

// Replaces "{key}" by its value for each pair in list order, at every
// occurrence; a later pair also fills a placeholder an earlier value brought
// in, and with a key given twice the first pair wins.
std::string fill(std::string text, const std::vector<std::pair<std::string, std::string>>& pairs);

// Every occurrence of `pattern` replaced, searching on after each inserted
// replacement. An empty pattern changes nothing.
std::string replaceAll(std::string text, std::string_view pattern, std::string_view replacement);

} // namespace korvex::core
