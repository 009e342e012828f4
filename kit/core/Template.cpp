/*
 * Fills placeholders in two different ways. The juce::String overloads share fillPass, which reads
 * the input once and writes to a separate output; the std::string overload runs replaceAll over
 * the same text once per pair, so there the order of the pairs matters.
 */
#include "kit/core/Template.h"

namespace korvex::core {

namespace {

template <class Pairs>
juce::String fillPass(const juce::String& text, const Pairs& pairs)
{
    const std::string in = text.toStdString();
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        if (in[i] != '{') {
            out += in[i++];
            continue;
        }
        const std::size_t close = in.find('}', i + 1);
        if (close == std::string::npos) {
            out += in[i++];
            continue;
        }
        const std::string_view name(in.data() + i + 1, close - i - 1);
        const juce::String* value = nullptr;
        for (const FillPair& pair : pairs)
            if (pair.first == name)
                value = &pair.second;
        if (value == nullptr) {
            // Only the brace is copied, so a placeholder further in is still found: with n as 5,
            // "{a {n}" becomes "{a 5".
            out += in[i++];
            continue;
        }
        out += value->toStdString();
        i = close + 1;
    }
    return juce::String::fromUTF8(out.data(), static_cast<int>(out.size()));
}

} // namespace

juce::String fill(const juce::String& text, std::initializer_list<FillPair> pairs)
{
    return fillPass(text, pairs);
}

juce::String fill(const juce::String& text, const std::vector<FillPair>& pairs)
{
    return fillPass(text, pairs);
}

std::string fill(std::string text, const std::vector<std::pair<std::string, std::string>>& pairs)
{
    for (const auto& [key, value] : pairs)
        text = replaceAll(std::move(text), "{" + key + "}", value);
    return text;
}

std::string replaceAll(std::string text, std::string_view pattern, std::string_view replacement)
{
    // An empty pattern matches at every position, so the loop would never end.
    if (pattern.empty())
        return text;
    for (std::size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at)) {
        text.replace(at, pattern.size(), replacement);
        // Without this step, replacing "a" by "aa" would keep finding its own output.
        at += replacement.size();
    }
    return text;
}

} // namespace korvex::core
