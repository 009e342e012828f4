/*
 * Renders one session as an HTML page and as a Markdown text from the same rows. Each has the
 * session's rig and interface, an overview table with a line per channel, and then a section per
 * take with its own rig and a placement table. The cell functions return plain text, and htmlRow
 * or mdLine escapes it, so a cell must not be escaped earlier. Rig words go the other way:
 * rigLines escapes them through the function it is given, and rigText puts them in as they are.
 * Text is gathered in a std::string and converted once at the end.
 */
#include "export/BundleReport.h"

#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "kit/core/Text.h"
#include "scene/Scene.h"
#include "scene/TakeScene.h"
#include "scene/UnitText.h"

#include <charconv>

namespace tarn::report {

namespace {

using detail::htmlEscaped;
using detail::mdEscaped;
using detail::put;
using korvex::core::trimBlanks;

constexpr const char* kApp = "Ferrow";

std::string text(const char* source) { return tr(source).toStdString(); }

// A word made only of blanks counts as not given.
bool stated(std::string_view word) { return !trimBlanks(word).empty(); }

// Exactly one decimal, as "%.1f" gives it in the C locale.
std::string oneDecimal(double value)
{
    // The largest double has 309 digits before the point; with a sign, the point and one decimal
    // that is 312 characters, so 400 suffice for every value. to_chars writes no terminating zero,
    // which is why the string is built from the end pointer. For example, -12.34 gives "-12.3".
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return result.ec == std::errc{} ? std::string(buffer, result.ptr) : std::string("0.0");
}

// The rig block of the HTML report (words escaped, labels in bold) or the
// rig lines of the Markdown report (words escaped for Markdown).
std::string rigText(const tarn::SessionMeta& rig, bool html)
{
    // The escaping is chosen here, once for all words: HTML with a multiplication sign between
    // speaker count and size, or Markdown with a plain "x".
    const detail::RigLines lines = html ? detail::rigLines(rig, [](const std::string& word) { return htmlEscaped(word); },
                                                           "\u00d7")
                                        : detail::rigLines(rig, [](const std::string& word) { return mdEscaped(word); }, "x");
    std::string out;
    // Expects words that are already escaped; escaping them again here would show the entities or
    // backslashes to the reader. The labels differ between the formats, so each call passes both.
    const auto line = [&](const char* htmlLabel, const char* mdLabel, const std::string& words) {
        if (html)
            put(out, "<div><b>", text(htmlLabel), "</b> ", words, "</div>");
        else
            put(out, "- ", text(mdLabel), ": ", words, "\n");
    };
    line("Cabinet:", "cabinet", lines.cabinet);
    line("Instrument / enclosure:", "instrument/enclosure", lines.instrument);
    // rigLines leaves amp and room empty when nothing was stated, and the line is then dropped.
    // Cabinet and instrument are written in every case.
    if (!lines.amp.empty())
        line("Amp:", "amp", lines.amp);
    if (!lines.room.empty())
        line("Room:", "room", lines.room);
    return out;
}

// The eleven titles stand in the same order as the values in overviewCells. A column added,
// removed or moved in one has to change in the other, or values end up under the wrong title.
std::vector<std::string> overviewTitles()
{
    std::vector<std::string> titles;
    for (const char* title : {"take", "time", "mic", "location", "position", "dist", "axis", "in", "peak dBFS", "SNR",
                              "delay"})
        titles.push_back(text(title));
    return titles;
}

std::vector<std::string> overviewCells(const TakeRow& take, const ChannelRow& c)
{
    std::string time;
    // The time is read from fixed positions: hours at 9, minutes at 11 and seconds at 13, so
    // "142530" there becomes "14:25:30". The length check keeps substr within the text; a shorter
    // value leaves the cell empty.
    if (take.captured.size() >= 15)
        put(time, take.captured.substr(9, 2), ":", take.captured.substr(11, 2), ":", take.captured.substr(13, 2));
    std::string delay = "+";
    delay.append(std::to_string(c.delay));
    return {take.title.toStdString(),
            time,
            c.mic,
            c.location,
            detail::prettyNumber(c.position, c.radius),
            c.distance,
            c.axis,
            std::to_string(c.input),
            oneDecimal(c.peakDbfs),
            oneDecimal(c.snrDb).append(" dB"),
            delay};
}

std::vector<std::string> placementCells(const ChannelRow& c)
{
    // All seven cells exist from the start and those that do not apply stay empty, so every row
    // keeps the same columns.
    std::vector<std::string> cells(7);
    const int slot = placement::slotIndexOf(c.slot);
    const bool grille = placement::isGrilleSlot(slot);
    // A negative index means that the channel's slot is not a known one, and the cell then says
    // that the IR was imported. The slot letters may be indexed only inside this branch.
    if (slot >= 0) {
        const char* word = grille ? "Grille" : (slot == placement::kRoomSlot ? "Room" : "Rear");
        put(cells[0], placement::slotLetters[static_cast<std::size_t>(slot)], " \u00b7 ", text(word));
    } else {
        cells[0] = text("imported IR");
    }
    cells[1] = c.mic;
    // Position, radius, angle and aim are filled only for a grille slot; a room, rear or imported
    // channel shows them empty, even if the row carries values.
    if (grille) {
        cells[2] = c.position;
        // A negative number marks a value that is not set. Zero is a real value and is printed, so
        // the test must not become "greater than zero". The same holds for angle and aim.
        if (c.radius >= 0.0)
            cells[3] = numberText(c.radius).append(" mm");
        if (c.angle >= 0.0)
            cells[4] = angleText(c.angle);
        if (c.aim >= 0.0)
            cells[5] = angleText(c.aim);
    }
    cells[6] = std::string(trimBlanks(c.distance));
    return cells;
}

// Titles go in unescaped, unlike the cells in htmlRow, so callers must pass text that is already
// valid HTML.
std::string htmlHead(const std::vector<std::string>& titles)
{
    std::string out = "<tr>";
    for (const std::string& title : titles)
        put(out, "<th>", title, "</th>");
    out += "</tr>";
    return out;
}

std::string htmlRow(const std::vector<std::string>& cells)
{
    std::string out = "<tr>";
    for (const std::string& cell : cells)
        put(out, "<td>", htmlEscaped(cell), "</td>");
    out += "</tr>";
    return out;
}

// Two cells "a" and "b" give "| a | b |" and a line end. It serves for title lines as well, so
// titles are escaped here too.
std::string mdLine(const std::vector<std::string>& cells)
{
    std::string out = "| ";
    for (std::size_t i = 0; i < cells.size(); ++i)
        put(out, i == 0 ? "" : " | ", mdEscaped(cells[i]));
    out += " |\n";
    return out;
}

// Three columns give "|---|---|---|". The count has to equal that of the title line above it, or
// Markdown readers do not take the lines as a table.
std::string mdRule(std::size_t columns)
{
    std::string out = "|";
    for (std::size_t i = 0; i < columns; ++i)
        out += "---|";
    out += "\n";
    return out;
}

} // namespace

juce::String reportHtml(const juce::String& session, const tarn::SessionMeta& rig, const juce::String& interface,
                        const std::vector<TakeRow>& rows)
{
    // Escaped once here, then used as it is in both the page title and the heading.
    const std::string name = htmlEscaped(session.toStdString());
    std::string out = "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"
                      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">";
    put(out, "<title>", kApp, " \u2014 ", name, "</title><style>");
    // The styles are part of the page, so the report can be moved or zipped as a single file.
    out += "body{margin:0;background:#16181d;color:#e6e6ea;font:14px/1.55 -apple-system,BlinkMacSystemFont,'Segoe "
           "UI',Roboto,sans-serif;padding:28px}"
           "h1{font-size:20px;margin:0 0 2px;color:#fff;font-weight:700}h1 span{color:#9778ff}"
           ".meta{color:#b9a6ff;margin:16px 0 22px;display:grid;gap:3px}.meta b{color:#e6e6ea;font-weight:600}"
           ".wrap{overflow-x:auto;border:1px solid #2b2f36;border-radius:8px}"
           "table{border-collapse:collapse;width:100%;font-size:13px}"
           "th,td{padding:7px 11px;text-align:left;border-bottom:1px solid #23262d;white-space:nowrap}"
           "th{color:#ff8a3d;font-weight:600;background:#1c1f26;position:sticky;top:0}"
           "tbody tr:hover td{background:#1b1e25}"
           ".foot{color:#6b7280;margin-top:20px;font-size:12px}";
    out += "</style></head><body>";
    put(out, "<h1>", kApp, " <span>\u00b7 ", name, "</span></h1>");
    put(out, "<div class=\"meta\">", rigText(rig, true), "<div><b>", text("Interface:"), "</b> ",
        htmlEscaped(interface.toStdString()), "</div></div>");

    put(out, "<div class=\"wrap\"><table><thead>", htmlHead(overviewTitles()), "</thead><tbody>");
    // A take without channels adds no line here, but still gets its own section below.
    for (const TakeRow& take : rows)
        for (const ChannelRow& channel : take.channels)
            out += htmlRow(overviewCells(take, channel));
    out += "</tbody></table></div>";

    const std::string placementHead = htmlHead(placement::columnTitles());
    for (const TakeRow& take : rows) {
        put(out, "<h2 style=\"font-size:16px;margin:28px 0 0;color:#fff;font-weight:600\">",
            htmlEscaped(take.title.toStdString()), "</h2><div class=\"meta\" style=\"margin:8px 0 12px\">");
        // A take without a rig of its own says so. The session's rig is not put in its place,
        // since that would claim something that was not recorded for the take.
        if (take.rig)
            out += rigText(*take.rig, true);
        else
            put(out, "<div><b>", text("Rig:"), "</b> ", text("not recorded"), "</div>");
        if (!take.interface.empty())
            put(out, "<div><b>", text("Interface:"), "</b> ", htmlEscaped(take.interface), "</div>");
        put(out, "</div><div class=\"wrap\"><table><thead>", placementHead, "</thead><tbody>");
        for (const ChannelRow& channel : take.channels)
            out += htmlRow(placementCells(channel));
        out += "</tbody></table></div>";
    }
    put(out, "<div class=\"foot\">", korvex::core::fill(tr("Generated by {app}"), {{"app", kApp}}).toStdString(),
        " \u00b7 Vorlane</div></body></html>");
    return detail::textOf(out);
}

juce::String reportMd(const juce::String& session, const tarn::SessionMeta& rig, const juce::String& interface,
                      const std::vector<TakeRow>& rows)
{
    std::string out;
    // The session name is escaped before it is filled in, so that the template's own text stays
    // untouched.
    put(out, "# ",
        korvex::core::fill(tr("{app} session: {session}"),
                           {{"app", kApp}, {"session", juce::String::fromUTF8(mdEscaped(session.toStdString()).c_str())}})
            .toStdString(),
        "\n\n");
    put(out, rigText(rig, false), "- ", text("interface"), ": ", mdEscaped(interface.toStdString()), "\n\n");

    const std::vector<std::string> titles = overviewTitles();
    put(out, mdLine(titles), mdRule(titles.size()));
    for (const TakeRow& take : rows)
        for (const ChannelRow& channel : take.channels)
            out += mdLine(overviewCells(take, channel));

    const std::vector<std::string> placementTitles = placement::columnTitles();
    for (const TakeRow& take : rows) {
        put(out, "\n## ", mdEscaped(take.title.toStdString()), "\n\n");
        if (take.rig)
            out += rigText(*take.rig, false);
        else
            put(out, "- ", text("rig"), ": ", text("not recorded"), "\n");
        if (!take.interface.empty())
            put(out, "- ", text("interface"), ": ", mdEscaped(take.interface), "\n");
        // The line end in front closes the list with a blank line; without it the table's title
        // line would run on as part of the last list item.
        put(out, "\n", mdLine(placementTitles), mdRule(placementTitles.size()));
        for (const ChannelRow& channel : take.channels)
            out += mdLine(placementCells(channel));
    }
    return detail::textOf(out);
}

namespace detail {

// The words function is applied to each value separately, never to the joined line, so the commas,
// brackets and separator added here are not escaped.
RigLines rigLines(const tarn::SessionMeta& rig, const std::function<std::string(const std::string&)>& words,
                  std::string_view countSeparator)
{
    std::string details;
    // Count "4" and size "12" with the separator "x" give "4x12"; a stated back "open" makes it
    // "4x12, open". Back, speaker and tweeter are skipped when blank, so no empty commas appear.
    put(details, words(rig.speakerCount), countSeparator, words(rig.speakerSize));
    for (const std::string* word : {&rig.back, &rig.speaker, &rig.tweeter})
        if (stated(*word))
            put(details, ", ", words(*word));

    RigLines lines;
    put(lines.cabinet, words(rig.cabinet), " (", details, ")");
    put(lines.instrument, words(rig.instrument), " / ", words(rig.enclosure));
    // Amp "A" with type "tube" gives "A (tube)"; either one alone stands without brackets. With
    // both blank the line stays empty, which is rigText's sign to leave it out.
    const std::string amp(trimBlanks(rig.amp));
    const std::string type(trimBlanks(rig.ampType));
    if (!amp.empty() && !type.empty())
        put(lines.amp, words(amp), " (", words(type), ")");
    else if (!amp.empty())
        lines.amp = words(amp);
    else if (!type.empty())
        lines.amp = words(type);
    if (stated(rig.room))
        lines.room = words(rig.room);
    return lines;
}

// Makes the rig block available outside this file, as rigText itself is local to it.
juce::String rigHtml(const tarn::SessionMeta& rig) { return textOf(rigText(rig, true)); }

juce::String rigMd(const tarn::SessionMeta& rig) { return textOf(rigText(rig, false)); }

} // namespace detail

} // namespace tarn::report
