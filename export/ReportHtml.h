#pragma once

// The reports' own pieces: the pack report's look and style sheet, and the
// Markdown report's escaping. The HTML escaping, colours and a figure's hover
// areas, which the placement figures write too, are in scene/Html.h.

#include "scene/Html.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace tarn::packreport {

// The colours of the pack report page and the words for catalog codes.
struct Look
{
    std::array<std::string, 6> slotColours;
    std::string violet;
    std::string lilac;
    std::string orange;
    std::function<std::string(const std::string&)> text;
};

} // namespace tarn::packreport

namespace tarn::report::detail {

// Text of a report's Markdown: every character Markdown may read as markup
// within a line (\ ` * _ [ ] < > | ~, and "&" before a letter, a digit or
// "#") behind a backslash, so that it shows
// as itself; line breaks and tabs as spaces, so that a line or a table row
// stays one; controls and what a page may not hold dropped.
std::string mdEscaped(std::string_view text);

// The pack report page's style element.
std::string css(const tarn::packreport::Look& look);

} // namespace tarn::report::detail
