/*
 * Fills a name pattern for a take's clone and shortens the result when it is too long. cloneName
 * cuts only the name and fills the pattern a second time, so the pattern's own words survive.
 * Lengths are counted in UTF-8 code points, which keeps a cut from splitting a character's bytes.
 */
#include "app/logic/CloneName.h"

#include "kit/core/Template.h"

#include <algorithm>
#include <cstddef>

namespace tarn {

namespace {

constexpr std::size_t kLongest = 200;

// UTF-8 continuation bytes have the form 10xxxxxx; any other byte starts a code point.
bool continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t codePoints(const std::string& text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !continues(c); }));
}

// The first `count` code points.
std::string firstCodePoints(const std::string& text, std::size_t count)
{
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size(); ++end) {
        // The count rises at starting bytes only, so the loop stops on the first byte past the
        // last kept code point.
        if (!continues(text[end]) && seen++ == count)
            break;
    }
    return text.substr(0, end);
}

} // namespace

std::string fillCopyName(const std::string& pattern, const std::string& name, const std::string& number)
{
    return korvex::core::replaceAll(korvex::core::replaceAll(pattern, "{n}", number), "{name}", name);
}

std::string cloneName(const std::optional<std::string>& source, bool irImport, std::int64_t number,
                      const std::string& namedPattern, const std::string& unnamedPattern,
                      const std::string& importWord)
{
    const std::string n = std::to_string(number);
    std::string name = source.value_or(std::string());
    const auto first = name.find_first_not_of(" \t");
    name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(" \t") - first + 1);
    if (name.empty() && irImport)
        name = importWord;
    if (name.empty())
        return korvex::core::replaceAll(unnamedPattern, "{n}", n);

    std::string result = fillCopyName(namedPattern, name, n);
    const std::size_t length = codePoints(result);
    if (length > kLongest) {
        const std::size_t excess = length - kLongest;
        const std::size_t kept = codePoints(name);
        // With 210 code points and a name of 50, the excess is 10 and 40 are kept; min stops the
        // unsigned subtraction from wrapping.
        name = firstCodePoints(name, kept - std::min(excess, kept));
        // For a name of blanks only, npos + 1 is 0 and everything is erased.
        name.erase(name.find_last_not_of(' ') + 1);
        result = fillCopyName(namedPattern, name, n);
    }
    return result;
}

} // namespace tarn
