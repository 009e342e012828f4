/*
 * Turns text, colours and hover areas into HTML fragments. Both escapers drop what htmlAllows
 * refuses and then replace the five markup characters. The functions that take UTF-8 bytes repair
 * them through utf8Lossy first, so the code after that works on valid sequences. hitSpan escapes
 * nothing itself: colour, label and card are appended as given and must arrive ready for their
 * place in the markup.
 */
#include "scene/Html.h"

#include "kit/core/Text.h"
#include "platform/Utf8.h"
#include "scene/TakeScene.h"

#include <cmath>

namespace tarn::report::detail {

bool htmlAllows(char32_t c)
{
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\r';
    if (c >= 0x7F && c <= 0x9F)
        return false;
    if (c >= 0xFDD0 && c <= 0xFDEF)
        return false;
    // The last two code points of each plane are noncharacters: U+1FFFE masked gives 0xFFFE and is
    // refused. U+FFFD gives 0xFFFC and passes, so the replacement character from utf8Lossy
    // survives.
    return (c & 0xFFFE) != 0xFFFE;
}

juce::String htmlEscape(const juce::String& text)
{
    juce::String allowed;
    allowed.preallocateBytes(text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (const auto c = static_cast<char32_t>(*p); htmlAllows(c))
            allowed += juce::juce_wchar(c);
    // The ampersand must go first; replaced later, it would also change the ones just written, and
    // "<" would end up as "&amp;lt;".
    return allowed.replace("&", "&amp;")
        .replace("<", "&lt;")
        .replace(">", "&gt;")
        .replace("\"", "&quot;")
        .replace("'", "&#39;");
}

std::string htmlEscaped(std::string_view text)
{
    const std::string valid = korvex::platform::utf8Lossy(text);
    std::string out;
    out.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size();) {
        const auto c = korvex::platform::utf8At(valid, i);
        // A position that does not decode still advances by one byte, so the loop ends.
        const std::size_t length = c ? c->length : 1;
        if (c && !htmlAllows(c->code)) {
            i += length;
            continue;
        }
        // The first byte is enough to choose, because the bytes of a multi-byte sequence are 0x80
        // or higher and match none of these cases.
        switch (valid[i]) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out.append(valid, i, length);
        }
        i += length;
    }
    return out;
}

juce::String textOf(std::string_view utf8)
{
    const std::string valid = korvex::platform::utf8Lossy(utf8);
    return juce::String::fromUTF8(valid.data(), static_cast<int>(valid.size()));
}

std::string colourOf(std::string_view text)
{
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    // Short forms such as "#fff" get the default as well; "A1B2C3" comes out as "#a1b2c3".
    if (text.size() != 6)
        return "#9d97b8";
    std::string out = "#";
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            out += c;
        else if (c >= 'a' && c <= 'f')
            out += c;
        else if (c >= 'A' && c <= 'F')
            out += static_cast<char>(c - 'A' + 'a');
        else
            return "#9d97b8";
    }
    return out;
}

std::string hitSpan(const HitArea& area, double /*viewX*/, double /*viewY*/, double viewWidth,
                    double viewHeight, std::string_view colour, std::string_view label,
                    std::string_view card)
{
    using placement::percentText;
    const double w = viewWidth;
    const double h = viewHeight;
    std::string out = "<span class=\"hit\" style=\"--c:";
    out += colour;
    out += "\"><i class=\"" + area.kind + "\" tabindex=\"0\" role=\"img\" aria-label=\"";
    out += label;
    out += "\" style=\"left:" + percentText(area.x, w) + ";top:" + percentText(area.y, h) +
           ";width:" + percentText(area.width, w) + ";height:" + percentText(area.height, h);
    if (area.angle != 0.0 || std::isnan(area.angle))
        out += ";transform:rotate(" + korvex::core::numberText3(area.angle) + "deg)";
    out += "\"></i><span class=\"card\" style=\"";
    // In a view 1000 wide, a centre at 500 is below 600 and the card is placed by its left edge;
    // one at 700 places it by its right edge, 300 from the right.
    if (area.centreX < 0.6 * w)
        out += "left:" + percentText(area.centreX, w) + ";margin-left:18px";
    else
        out += "right:" + percentText(w - area.centreX, w) + ";margin-right:18px";
    if (area.centreY < 0.55 * h)
        out += ";top:" + percentText(area.centreY, h) + ";margin-top:10px";
    else
        out += ";bottom:" + percentText(h - area.centreY, h) + ";margin-bottom:10px";
    out += "\">";
    out += card;
    out += "</span></span>";
    return out;
}

} // namespace tarn::report::detail
