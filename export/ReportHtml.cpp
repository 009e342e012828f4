/*
 * Supplies two text pieces for the reports: a string made fit for one line of Markdown, and the
 * style element of the pack page. The escaping walks the text by code point, so that a sequence of
 * several bytes is kept or dropped as a whole. The style sheet is fixed text apart from three
 * colours of the look, which it declares as custom properties at the top and refers to by name
 * after that.
 */
#include "export/ReportHtml.h"

#include "kit/core/Text.h"
#include "platform/Utf8.h"

#include <cctype>

namespace tarn::report::detail {

// "a*b" becomes "a\*b" and "R&D" becomes "R\&D", while "A & B" stays as it is, because a blank
// follows the "&".
std::string mdEscaped(std::string_view text)
{
    // Broken UTF-8 is replaced first, so that the walk meets whole sequences. Should one still not
    // decode, it counts as one byte long and the loop moves on.
    const std::string valid = korvex::platform::utf8Lossy(text);
    std::string out;
    out.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size();) {
        const auto c = korvex::platform::utf8At(valid, i);
        const std::size_t length = c ? c->length : 1;
        const char32_t code = c ? c->code : 0xFFFD;
        // Taken before the control test, so that breaks and tabs leave a blank between words
        // instead of vanishing. CR LF leaves two.
        if (code == '\n' || code == '\r' || code == '\t' || code == 0x2028 || code == 0x2029) {
            out += ' '; // a line break would end the line or the table row
        } else if (korvex::core::controlAt(valid, i) != 0 || !htmlAllows(code)) {
            // dropped
        } else {
            // The first byte of the sequence. For a character beyond ASCII it is 0x80 or above and
            // matches none of the marks below.
            const char c = valid[i];
            // "&" is markup only where it could begin a character reference.
            const bool reference = c == '&' && i + 1 < valid.size()
                                   && (std::isalnum(static_cast<unsigned char>(valid[i + 1])) || valid[i + 1] == '#');
            // The backslash is itself in the list, so one already in the text is doubled and
            // cannot cancel the backslash put before the next mark.
            if (reference || (c != '&' && std::string_view("\\`*_[]<>|~").find(c) != std::string_view::npos))
                out += '\\';
            // The whole sequence is copied, not just the byte tested above.
            out.append(valid, i, length);
        }
        i += length;
    }
    return out;
}

std::string css(const tarn::packreport::Look& look)
{
    // The rules below use var(--violet), var(--lilac) and var(--orange), so this block must
    // declare them. The --c of the rows, dots and cards is not set here; it comes from the style
    // attributes of the markup.
    std::string out = "<style>:root{--violet:" + colourOf(look.violet) + ";--lilac:" +
                      colourOf(look.lilac) + ";--orange:" + colourOf(look.orange) + "}";
    // The takes box is a wrapping flex row. Tabs have order 0 and sections order 1 at full width,
    // so all tabs line up on top although the page writes each section straight after its label.
    // The radio buttons are made transparent and tiny, not display:none, so that they still take
    // keyboard focus, which the label then shows as an outline. The shared definitions are
    // likewise shrunk to nothing, because gradients in an undisplayed svg fail to paint in some
    // browsers.
    out +=
        "*{box-sizing:border-box}"
        "body{margin:0 auto;max-width:1240px;background:#16181d;color:#e6e6ea;font:14px/1.55 "
        "-apple-system,BlinkMacSystemFont,'Segoe UI',Roboto,sans-serif;padding:28px}"
        "h1{font-size:22px;margin:0;color:#fff;font-weight:700}"
        ".by{color:var(--lilac);margin:2px 0 18px}"
        "h2{font-size:16px;margin:28px 0 6px;color:#fff;font-weight:600}"
        ".defs{position:absolute;width:0;height:0;overflow:hidden}"
        ".takes{display:flex;flex-wrap:wrap;gap:6px}"
        ".tk{position:absolute;opacity:0;width:1px;height:1px;margin:0}"
        ".tab{order:0;padding:4px 12px;border:1px solid "
        "#2b2f36;border-radius:14px;cursor:pointer;color:#b9b9c4;user-select:none}"
        ".tab:hover{border-color:var(--violet);color:#fff}"
        ".tk:checked+.tab{background:var(--violet);border-color:var(--violet);color:#fff}"
        ".tk:focus-visible+.tab{outline:2px solid var(--orange);outline-offset:2px}"
        ".take{order:1;width:100%;display:none;margin-top:12px}"
        ".tk:checked+.tab+.take{display:block}"
        ".meta{color:var(--lilac);margin:4px 0 12px;display:grid;gap:3px}"
        ".meta b{color:#e6e6ea;font-weight:600}"
        ".scene{position:relative;border:1px solid #2b2f36;border-radius:8px;background:#1b1d23}"
        ".scene svg{display:block;width:100%;height:auto}"
        ".spot,.body{position:absolute;display:block;border-radius:999px;cursor:help;outline:none}"
        ".body{transform-origin:0 50%}"
        ".spot:hover,.spot:focus,.body:hover,.body:focus{box-shadow:0 0 0 2px "
        "var(--c);background:rgba(255,255,255,.06)}"
        ".card{display:none;position:absolute;z-index:2;pointer-events:none;min-width:190px;"
        "padding:8px 11px;background:#1c1f26;border:1px solid "
        "var(--c);border-radius:8px;font-size:12.5px;line-height:1.5;white-space:nowrap;box-shadow:0 "
        "6px 18px rgba(0,0,0,.45)}"
        ".card b{display:block;color:var(--c);font-weight:700}"
        ".card span{display:block}"
        ".card .m{color:#fff;font-weight:600;margin-bottom:2px}"
        ".card i{font-style:normal;color:#8a8a99;display:inline-block;min-width:62px}"
        ".hit:hover .card,.hit:focus-within .card{display:block}"
        ".hint{color:#8a8a99;font-size:12px;margin:6px 0 14px}"
        ".wrap{overflow-x:auto;border:1px solid #2b2f36;border-radius:8px}"
        "table{border-collapse:collapse;width:100%;font-size:13px}"
        "th,td{padding:7px 11px;text-align:left;border-bottom:1px solid #23262d;white-space:nowrap}"
        "th{color:var(--orange);font-weight:600;background:#1c1f26}"
        "tbody tr:hover td{background:#1b1e25}"
        ".dot{display:inline-block;width:9px;height:9px;border-radius:50%;margin-right:7px;"
        "background:var(--c)}"
        ".text{white-space:pre-wrap;color:#d4d4dc;max-width:820px}"
        ".foot{color:#6b7280;margin-top:26px;font-size:12px}";
    out += "</style>";
    return out;
}

} // namespace tarn::report::detail
