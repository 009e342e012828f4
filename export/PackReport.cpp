/*
 * Builds the pack's report page as one string, appended from front to back: head and style sheet,
 * shared figure definitions, title, one block per take, then the closing texts. The placement
 * figures of the takes are drawn before any of the body is written, because the definitions they
 * have in common must be lifted out and placed ahead of them. Tabs work without script: each take
 * is a radio button, a label and a section side by side, and the style sheet shows the section
 * whose button is checked.
 */
#include "export/PackReport.h"

#include "export/BundleReport.h"
#include "export/ReportRows.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "scene/Scene.h"
#include "scene/TakeScene.h"

#include <vector>

namespace tarn::packreport {

namespace {

using report::detail::colourOf;
using report::detail::htmlEscaped;
using report::detail::put;
using report::detail::textOf;

std::string escapedText(const juce::String& text) { return htmlEscaped(text.toStdString()); }

// The translation is looked up first and escaped after, so that a "&" or "<" in a translated text
// shows as a character.
std::string escapedText(const char* source) { return escapedText(tr(source)); }

std::string colourOfSlot(const Look& look, const std::string& slot)
{
    // A slot code without an index, which comes back negative, gets a neutral grey, so the row
    // still has a colour for its dot. The index is not tested against the six colours of the look,
    // so slotIndexOf has to stay below that.
    const int index = placement::slotIndexOf(slot);
    return index < 0 ? std::string("#8a8a99") : colourOf(look.slotColours[static_cast<std::size_t>(index)]);
}

} // namespace

std::string html(const tarn::pack::Contents& contents, const Look& look)
{
    const tarn::pack::Card& card = contents.card;
    const std::string title = htmlEscaped(card.title);
    std::string out;
    put(out,
        "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
        "content=\"width=device-width,initial-scale=1\"><title>",
        title, " \u2014 ", htmlEscaped("Ferrow"), "</title>", report::detail::css(look), "</head><body>");

    // Filled by position: the six slot colours in slot order, then violet, lilac and orange.
    const placement::SceneColours colours{look.slotColours[0], look.slotColours[1], look.slotColours[2],
                                          look.slotColours[3], look.slotColours[4], look.slotColours[5],
                                          look.violet,         look.lilac,          look.orange};
    const placement::Titles titles = placement::figureTitles(card);
    // One figure a take at the take's own index; the loop over the takes reads figures[i].
    std::vector<std::string> figures;
    figures.reserve(contents.takes.size());
    for (const tarn::pack::TakeEntry& take : contents.takes)
        figures.push_back(placement::takeFigure(take, colours, titles));
    // The first figure's gradients and markers, defined once for every figure;
    // the figures on the page use them and keep none of their own, as an id
    // names one element of a page.
    if (!figures.empty()) {
        const std::string_view first = figures.front();
        const std::size_t open = first.find("<defs>");
        const std::size_t close = open == std::string_view::npos ? open : first.find("</defs>", open);
        // Without a complete block in the first figure nothing is shared, and every figure keeps
        // its definitions.
        if (close != std::string_view::npos) {
            // A copy, since the loop below erases from the very string that `first` looks into.
            // The 7 is the length of "</defs>": a block opening at 100 with its end tag at 400
            // gives 307 characters.
            const std::string shared(first.substr(open, close + 7 - open));
            put(out, "<svg class=\"defs\" aria-hidden=\"true\" focusable=\"false\">", shared, "</svg>");
            // Only a block that matches the first figure's to the byte is taken out; a figure with
            // other definitions keeps them.
            for (std::string& figure : figures)
                if (const std::size_t at = figure.find(shared); at != std::string::npos)
                    figure.erase(at, shared.size());
        }
    }

    // The name is filled in before the escaping, so that the template and the name are escaped
    // together and just once.
    put(out, "<h1>", title, "</h1><div class=\"by\">",
        escapedText(korvex::core::fill(tr("by {author}"), {{"author", textOf(card.author)}})), "</div>");
    out += "<div class=\"takes\">";
    const std::vector<std::string> columns = placement::columnTitles();
    for (std::size_t i = 0; i < contents.takes.size(); ++i) {
        const tarn::pack::TakeEntry& take = contents.takes[i];
        // The label finds its button by this id, so take numbers must differ within a pack; with
        // two alike, the second label would check the first button.
        const std::string id = std::string("take-").append(std::to_string(take.number));
        juce::String tab = korvex::core::fill(tr("Take {n}"), {{"n", juce::String(take.number)}});
        if (take.name)
            tab << " - " << textOf(*take.name);
        // Button, label and section must stay neighbours in this order, as the style sheet's
        // selector is ".tk:checked+.tab+.take". The first button is checked, so that the page
        // opens with a take showing.
        put(out, "<input type=\"radio\" name=\"take\" class=\"tk\" id=\"", id, "\"", i == 0 ? " checked" : "",
            "><label class=\"tab\" for=\"", id, "\">", escapedText(tab), "</label><section class=\"take\">");
        put(out, "<div class=\"meta\">", report::detail::rigHtml(detail::rigWords(take.rig, look)).toStdString(),
            "<div><b>", tr("Interface:").toStdString(), "</b> ", htmlEscaped(take.interface), "</div>");
        if (!take.mixes.empty()) {
            put(out, "<div><b>", tr("Mixes:").toStdString(), "</b> ");
            for (std::size_t m = 0; m < take.mixes.size(); ++m)
                put(out, m == 0 ? "" : ", ", htmlEscaped(take.mixes[m].name));
            out += "</div>";
        }
        put(out, "</div>", placement::sceneHtml(take, figures[i], colours, titles.inches), "<div class=\"hint\">",
            escapedText("Point at a microphone to see where it stood."), "</div>");
        out += "<div class=\"wrap\"><table><thead><tr>";
        for (const std::string& column : columns)
            put(out, "<th>", column, "</th>");
        out += "</tr></thead><tbody>";
        for (const tarn::pack::ChannelEntry& channel : take.channels) {
            // The row sets --c, from which the dot in its first cell takes its colour.
            put(out, "<tr style=\"--c:", colourOfSlot(look, channel.slot), "\">");
            const std::vector<std::string> cells = placement::facts(channel, take.rig.speakerSizeIn, titles.inches);
            for (std::size_t c = 0; c < cells.size(); ++c)
                put(out, "<td>", c == 0 ? "<span class=\"dot\"></span>" : "", htmlEscaped(cells[c]), "</td>");
            out += "</tr>";
        }
        out += "</tbody></table></div></section>";
    }
    out += "</div>";

    // The body is escaped but its line breaks are left alone; the "text" class keeps them with
    // white-space:pre-wrap.
    const auto text = [&](const char* heading, const std::string& body) {
        put(out, "<h2>", tr(heading).toStdString(), "</h2><div class=\"text\">", htmlEscaped(body), "</div>");
    };
    // The licence section is written even when its text is empty, while credits and notes appear
    // only when the card has them.
    text("Licence", card.licence);
    if (card.credits)
        text("Credits", *card.credits);
    if (card.notes)
        text("Notes", *card.notes);
    put(out, "<div class=\"foot\">",
        escapedText(korvex::core::fill(tr("Made with {app} {version}."),
                                       {{"app", "Ferrow"}, {"version", textOf(card.madeWithVersion)}})),
        "</div></body></html>");
    return out;
}

} // namespace tarn::packreport
