#pragma once

// Small pieces of the HTML that the placement figures and the reports write:
// escaping, colours, the hover areas of a placement figure.

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

namespace tarn::report::detail {

// A character a page may hold as text: not a control other than tab, line
// feed and carriage return, not DEL or a C1 control, not a noncharacter.
bool htmlAllows(char32_t c);

// "&", "<", ">", '"' and "'" as "&amp;", "&lt;", "&gt;", "&quot;" and "&#39;";
// what a page may not hold as text (controls but tab, line feed and carriage
// return, DEL, C1 controls, noncharacters) dropped.
juce::String htmlEscape(const juce::String& text);
// The same for UTF-8 bytes, after each byte that starts no UTF-8 sequence (a
// NUL included) has become U+FFFD, so that the page stays UTF-8 text.
std::string htmlEscaped(std::string_view text);

// UTF-8 bytes as a juce::String, with the same U+FFFD for each byte that
// starts no UTF-8 sequence, so that a NUL does not cut the text short.
juce::String textOf(std::string_view utf8);

// "#" and six lower-case hexadecimal digits from a colour text with or without
// one "#"; "#9d97b8" for anything else.
std::string colourOf(std::string_view text);

// Appends each part in turn (texts are built by appending, never by "a" + b).
template <class... Parts>
void put(std::string& out, const Parts&... parts)
{
    (out.append(parts), ...);
}

// One hover area of a placement figure, in figure units from the view box's origin.
struct HitArea
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    double angle = 0.0;
    double centreX = 0.0;
    double centreY = 0.0;
    std::string kind; // "spot" or "body"
};

// The HTML of one hover area with its card; the label is escaped already and
// the card is HTML.
std::string hitSpan(const HitArea& area, double viewX, double viewY, double viewWidth,
                    double viewHeight, std::string_view colour, std::string_view label,
                    std::string_view card);

} // namespace tarn::report::detail
