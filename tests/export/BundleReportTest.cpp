/*
 * Checks the session report in its two formats, an HTML page and a Markdown text made from the
 * same words and take rows. Whole reports are compared with golden files; smaller tests pin the
 * rig lines, a report without takes and an imported response. The last test puts awkward text into
 * one field at a time and expects it to come back as text in both formats, each of which has its
 * own escaping rules.
 */
#include "ReportCheck.h"
#include "ReportFixtures.h"

#include "export/BundleReport.h"

#include <gtest/gtest.h>

#include <functional>

namespace rd = tarn::report::detail;
using tarn::report::reportHtml;
using tarn::report::reportMd;

TEST(BundleReport, goldenReportsOfTwoTakes)
{
    // Take times are printed as clock times, which depend on the time zone. It is set before the
    // rows are built, so it holds whichever step formats the time.
    const reporttest::TimeZone utc("UTC0");
    const auto rows = reporttest::sessionRows();
    const std::string html =
        reportHtml("Bright 4x12 & room", reporttest::sessionWords(), "Scarlett 18i20", rows).toStdString();
    const std::string md =
        reportMd("Bright 4x12 & room", reporttest::sessionWords(), "Scarlett 18i20", rows).toStdString();
    // The page is one single line, while the Markdown ends in a table that has a header but no
    // rows.
    EXPECT_EQ(html.find('\n'), std::string::npos);
    EXPECT_TRUE(md.ends_with("| place | mic | zone | radius | angle | aim | distance |\n|---|---|---|---|---|---|---|\n"));
    reporttest::expectGolden("bundle-report.html", html);
    reporttest::expectGolden("bundle-report.md", md);
}

TEST(BundleReport, rigLinesInBothFormats)
{
    struct Case
    {
        const char* what;
        // Edits a fresh copy of the captured words, so each case names only what differs from the
        // first.
        std::function<void(tarn::SessionMeta&)> change;
        const char* html;
        const char* md;
    };
    // HTML writes the multiplication sign, Markdown a plain x. The sign stays even when count and
    // size are both missing, which leaves a bare one in the brackets. The cabinet and instrument
    // lines are written even when empty, whereas amp and room lines vanish when there is nothing
    // to say.
    const Case cases[] = {
        {"every word", [](tarn::SessionMeta&) {},
         "<div><b>Cabinet:</b> Orange PPC412 (4\u00d712, Closed, Celestion Vintage 30, no tweeter)</div>"
         "<div><b>Instrument / enclosure:</b> Guitar / Cabinet</div><div><b>Amp:</b> Marshall JCM800 (Tube)</div>"
         "<div><b>Room:</b> Live room</div>",
         "- cabinet: Orange PPC412 (4x12, Closed, Celestion Vintage 30, no tweeter)\n"
         "- instrument/enclosure: Guitar / Cabinet\n- amp: Marshall JCM800 (Tube)\n- room: Live room\n"},
        {"no count, size, back or speaker; an amp without a type; no room",
         [](tarn::SessionMeta& m) {
             // Cleared and blank values are mixed on purpose: text made only of spaces or tabs
             // must count as not stated, just like an empty one.
             m.speakerCount.clear();
             m.speakerSize.clear();
             m.back = std::string(" \t");
             m.speaker.clear();
             m.ampType = std::string("  ");
             m.room = std::string(" ");
         },
         "<div><b>Cabinet:</b> Orange PPC412 (\u00d7, no tweeter)</div>"
         "<div><b>Instrument / enclosure:</b> Guitar / Cabinet</div><div><b>Amp:</b> Marshall JCM800</div>",
         "- cabinet: Orange PPC412 (x, no tweeter)\n- instrument/enclosure: Guitar / Cabinet\n- amp: Marshall JCM800\n"},
        {"an amp type without a model, trimmed", [](tarn::SessionMeta& m) { m.amp.clear(); m.ampType = std::string(" Tube "); },
         "<div><b>Cabinet:</b> Orange PPC412 (4\u00d712, Closed, Celestion Vintage 30, no tweeter)</div>"
         "<div><b>Instrument / enclosure:</b> Guitar / Cabinet</div><div><b>Amp:</b> Tube</div>"
         "<div><b>Room:</b> Live room</div>",
         "- cabinet: Orange PPC412 (4x12, Closed, Celestion Vintage 30, no tweeter)\n"
         "- instrument/enclosure: Guitar / Cabinet\n- amp: Tube\n- room: Live room\n"},
        {"nothing stated", [](tarn::SessionMeta& m) { m = {}; },
         "<div><b>Cabinet:</b>  (\u00d7)</div><div><b>Instrument / enclosure:</b>  / </div>",
         "- cabinet:  (x)\n- instrument/enclosure:  / \n"},
        {"words with markup",
         [](tarn::SessionMeta& m) {
             // Starts from nothing, so the three texts below stand alone. HTML encodes brackets,
             // ampersand and both kinds of quote but leaves the bar; Markdown puts a backslash
             // before brackets and bar and leaves the quotes.
             m = {};
             m.cabinet = std::string("<b>2x12</b> & \"co\"");
             m.speakerCount = std::string("2'");
             m.room = std::string("a|b");
         },
         "<div><b>Cabinet:</b> &lt;b&gt;2x12&lt;/b&gt; &amp; &quot;co&quot; (2&#39;\u00d7)</div>"
         "<div><b>Instrument / enclosure:</b>  / </div><div><b>Room:</b> a|b</div>",
         "- cabinet: \\<b\\>2x12\\</b\\> & \"co\" (2'x)\n- instrument/enclosure:  / \n- room: a\\|b\n"},
    };
    for (const Case& c : cases) {
        tarn::SessionMeta words = reporttest::capturedWords();
        c.change(words);
        EXPECT_EQ(rd::rigHtml(words).toStdString(), c.html) << c.what;
        EXPECT_EQ(rd::rigMd(words).toStdString(), c.md) << c.what;
    }
}

TEST(BundleReport, withoutTakeRows)
{
    const tarn::SessionMeta words = reporttest::capturedWords();
    // The interface line and the table header stay although there is nothing to put in them, so
    // the layout is the same with and without takes.
    EXPECT_EQ(reportMd("Empty", words, "", {}).toStdString(),
              "# Ferrow session: Empty\n\n"
              "- cabinet: Orange PPC412 (4x12, Closed, Celestion Vintage 30, no tweeter)\n"
              "- instrument/enclosure: Guitar / Cabinet\n- amp: Marshall JCM800 (Tube)\n- room: Live room\n"
              "- interface: \n\n"
              "| take | time | mic | location | position | dist | axis | in | peak dBFS | SNR | delay |\n"
              "|---|---|---|---|---|---|---|---|---|---|---|\n");
    const std::string html = reportHtml("Empty", words, "", {}).toStdString();
    EXPECT_TRUE(html.starts_with("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">"));
    EXPECT_NE(html.find("<div><b>Room:</b> Live room</div><div><b>Interface:</b> </div></div>"
                        "<div class=\"wrap\"><table><thead><tr><th>take</th>"),
              std::string::npos);
    // The table body is present but empty, and no section for a take comes between the table and
    // the footer.
    EXPECT_TRUE(html.ends_with("<th>delay</th></tr></thead><tbody></tbody></table></div>"
                               "<div class=\"foot\">Generated by Ferrow \u00b7 Vorlane</div></body></html>"));
}

TEST(BundleReport, importedIrChannelAndEscapedMarkdown)
{
    const reporttest::TimeZone utc("UTC0");
    tarn::library::TakeChannel ir;
    ir.ordinal = 1;
    ir.sourceFileName = "cab.wav";
    ir.setup.micModel = tarn::library::Id<tarn::library::MicModelTag>(2);
    // Gives the same name for whatever id it is asked, with a bar in it. Unescaped, that bar would
    // split the mic cell and push the rest of the row out of its 11 columns.
    const auto names = [](const std::optional<tarn::library::Id<tarn::library::MicModelTag>>&) {
        return std::string("e906 | rev B");
    };
    const tarn::library::Take take = reporttest::importedTake();
    // The last argument holds the take's own rig words. Without them the report says that the rig
    // was not recorded and does not borrow the session's words.
    const std::vector rows{tarn::report::takeRow(tarn::takeTitle(take), take, {ir}, names, 12, false, std::nullopt)};

    const std::string md = reportMd("<A & B>", {}, "it's \"1\"", rows).toStdString();
    EXPECT_TRUE(md.starts_with("# Ferrow session: \\<A & B\\>\n\n"));
    EXPECT_NE(md.find("- interface: it's \"1\"\n\n"), std::string::npos);
    EXPECT_NE(md.find("\n| Take 4 - IR mix | 16:13:20 | e906 \\| rev B |  |  |   | On-axis | 0 | 0.0 | 0.0 dB | +0 |\n"),
              std::string::npos)
        << "a bar in a cell is no column of the table";
    EXPECT_TRUE(md.ends_with("\n## Take 4 - IR mix\n\n- rig: not recorded\n\n"
                             "| place | mic | zone | radius | angle | aim | distance |\n"
                             "|---|---|---|---|---|---|---|\n| imported IR | e906 \\| rev B |  |  |  |  |  |\n"));

    const std::string html = reportHtml("<A & B>", {}, "it's \"1\"", rows).toStdString();
    EXPECT_NE(html.find("<title>Ferrow \u2014 &lt;A &amp; B&gt;</title>"), std::string::npos);
    EXPECT_NE(html.find("<h1>Ferrow <span>\u00b7 &lt;A &amp; B&gt;</span></h1>"), std::string::npos);
    EXPECT_NE(html.find("<div><b>Interface:</b> it&#39;s &quot;1&quot;</div></div>"), std::string::npos);
    // A bar means nothing in HTML, so it stays as it is here, unlike in the Markdown row above.
    EXPECT_NE(html.find("<tr><td>imported IR</td><td>e906 | rev B</td><td></td><td></td><td></td><td></td><td></td></tr>"),
              std::string::npos);
    EXPECT_NE(html.find("<div><b>Rig:</b> not recorded</div></div>"), std::string::npos);
}

TEST(BundleReport, strangersTextsComeBackAsText)
{
    // One complete, harmless report. Each run changes a single field of a new object, so a failure
    // points to that field alone.
    struct Inputs
    {
        juce::String session = "Session";
        juce::String interface = "Interface";
        tarn::SessionMeta words = reporttest::sessionWords();
        tarn::library::Take take = reporttest::capturedTake();
        std::string mic = "Shure SM57";
        tarn::SessionMeta takeWords = reporttest::capturedWords();
    };
    // Passes the length along, so the conversion does not depend on a terminating NUL.
    const auto jtext = [](const std::string& v) { return juce::String::fromUTF8(v.data(), static_cast<int>(v.size())); };
    struct Field
    {
        const char* what;
        bool bytes; // a UTF-8 byte text; a juce::String cannot hold a NUL or invalid bytes
        std::function<void(Inputs&, const std::string&)> set;
    };
    const Field fields[] = {
        {"session name", false, [&](Inputs& in, const std::string& v) { in.session = jtext(v); }},
        {"interface", false, [&](Inputs& in, const std::string& v) { in.interface = jtext(v); }},
        {"session cabinet", true, [](Inputs& in, const std::string& v) { in.words.cabinet = v; }},
        {"session room", true, [](Inputs& in, const std::string& v) { in.words.room = v; }},
        {"take name", true, [](Inputs& in, const std::string& v) { in.take.name = v; }},
        {"take interface", true, [](Inputs& in, const std::string& v) { in.take.interface = v; }},
        {"mic name", true, [](Inputs& in, const std::string& v) { in.mic = v; }},
        {"take amp", true, [](Inputs& in, const std::string& v) { in.takeWords.amp = v; }},
    };
    // Each value, what the page shows and what the Markdown holds.
    const struct
    {
        // Bytes that are not valid UTF-8 each become U+FFFD: the lone FF gives one, the cut-off
        // sequence E2 82 gives two. A NUL is replaced likewise, and its value needs the explicit
        // length 3, as a plain literal would end after the a.
        std::string value;
        // Control characters, DEL and U+FFFE are dropped from the page, while the line break and
        // the direction override U+202E come back.
        std::string back;
        // Stricter than the page: the override is dropped as well and the line break becomes a
        // space, since a break could end a table row or start a new block. An ampersand gets a
        // backslash where it would begin an entity, as in &lt;, but not at the end of the first
        // value.
        std::string md;
    } values[] = {
        {"\"'><script>alert(1)</script>&", "\"'><script>alert(1)</script>&",
         "\"'\\>\\<script\\>alert(1)\\</script\\>&"},
        {"x\xFFy\xE2\x82", "x\xEF\xBF\xBDy\xEF\xBF\xBD\xEF\xBF\xBD", "x\xEF\xBF\xBDy\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::string("a\0b", 3), "a\xEF\xBF\xBD" "b", "a\xEF\xBF\xBD" "b"},
        {"*[x](javascript:1)* `c` &lt; _u_ ~s~ \\", "*[x](javascript:1)* `c` &lt; _u_ ~s~ \\",
         "\\*\\[x\\](javascript:1)\\* \\`c\\` \\&lt; \\_u\\_ \\~s\\~ \\\\"},
        {"a\x1b[2Jb\xE2\x80\xAE" "c\xC2\x85" "d\ne\xEF\xBF\xBE" "f\x7F", "a[2Jb\xE2\x80\xAE" "cd\nef", "a\\[2Jbcd ef"},
    };
    // Letters and digits only, so no format escapes it and it appears on the page exactly as set.
    const std::string marker = "Zq7x";
    const auto reports = [](const Inputs& in) {
        const std::string mic = in.mic;
        // Holds its own copy of the name and ignores the id, so all channels of the take show the
        // text under test.
        const auto names = [mic](const std::optional<tarn::library::Id<tarn::library::MicModelTag>>&) { return mic; };
        const std::vector rows{tarn::report::takeRow(tarn::takeTitle(in.take), in.take, reporttest::capturedChannels(),
                                                     names, 12, false, in.takeWords)};
        return std::pair{reportHtml(in.session, in.words, in.interface, rows).toStdString(),
                         reportMd(in.session, in.words, in.interface, rows).toStdString()};
    };
    const reporttest::TimeZone utc("UTC0");
    for (const Field& field : fields) {
        Inputs clean;
        field.set(clean, marker);
        // The reference page for this field: same inputs, with the marker where the tested value
        // will stand.
        const std::string markerPage = reports(clean).first;
        for (const auto& [value, back, escaped] : values) {
            // The two juce::String fields run with the first value only, the six byte fields with
            // all five, which makes 32 reports to compare.
            if (!field.bytes && value != values[0].value)
                continue;
            Inputs hostile;
            field.set(hostile, value);
            const auto [html, md] = reports(hostile);
            reporttest::expectTextComesBack(markerPage, html, marker, back, field.what);
            EXPECT_NE(md.find(escaped), std::string::npos) << field.what << ": the Markdown shows it as text";
        }
    }
}
