/*
 * Renders the pack page from the fixture pack and checks it in three ways: against a kept golden
 * file, by exact pieces of markup in edge cases, and by parsing it with foreign text in one field
 * at a time. The last test adds the session reports in HTML and Markdown and asks for the same
 * bytes on a second run and under a decimal-comma locale. The fixtures return fresh values, so a
 * test may change its pack freely.
 */
#include "ReportCheck.h"
#include "ReportFixtures.h"

#include "export/BundleReport.h"
#include "export/PackReport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Counts matches that do not overlap, as the search goes on behind each match. The part must not
// be empty, or the search would never move forward.
std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

} // namespace

TEST(PackReport, goldenPageOfTwoTakes)
{
    const std::string page = tarn::packreport::html(reporttest::twoTakePack(), reporttest::look());
    // The first tab alone is checked, and the shared figure definitions stand once.
    EXPECT_EQ(count(page, " checked"), 1u);
    // The tab's id comes from the take's number, 3, and not from its place in the list.
    EXPECT_NE(page.find("id=\"take-3\" checked><label class=\"tab\" for=\"take-3\">Take 3 - Bright</label>"),
              std::string::npos);
    // The first count finds the hidden block of definitions, the second shows that no figure
    // brings a block of its own.
    EXPECT_EQ(count(page, "<svg class=\"defs\" aria-hidden=\"true\" focusable=\"false\"><defs>"), 1u);
    EXPECT_EQ(count(page, "<defs>"), 1u) << "the figures use the shared definitions";
    EXPECT_EQ(reporttest::htmlComplaints(page), std::vector<std::string>{}) << "no id stands twice";
    reporttest::expectGolden("pack-report.html", page);
}

TEST(PackReport, edgeCases)
{
    tarn::pack::Contents empty = reporttest::twoTakePack();
    // Missing credits and notes leave no heading behind, while an empty licence keeps its heading
    // and an empty text.
    empty.takes.clear();
    empty.card.credits.reset();
    empty.card.notes.reset();
    empty.card.licence.clear();
    const std::string bare = tarn::packreport::html(empty, reporttest::look());
    // Compared from the end of the style sheet to the end of the page, so anything extra in the
    // body fails. The & of the title must appear escaped.
    EXPECT_TRUE(bare.ends_with("</style></head><body><h1>Orange 4x12 &amp; V30s</h1><div class=\"by\">by Bea Stone</div>"
                               "<div class=\"takes\"></div><h2>Licence</h2><div class=\"text\"></div>"
                               "<div class=\"foot\">Made with Ferrow 0.4.0.</div></body></html>"));
    EXPECT_TRUE(bare.starts_with("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                                 "content=\"width=device-width,initial-scale=1\"><title>Orange 4x12 &amp; V30s \u2014 "
                                 "Ferrow</title><style>:root{--violet:#9778ff;"));

    tarn::pack::Contents odd = reporttest::twoTakePack();
    // No label or colour is known for this slot, so the row shows the code itself in grey. The
    // first channel keeps its label and the first slot colour.
    odd.takes[0].channels[1].slot = "grille_e";
    odd.takes[1].mixes.clear();
    const std::string page = tarn::packreport::html(odd, reporttest::look());
    EXPECT_NE(page.find("<tr style=\"--c:#8a8a99\"><td><span class=\"dot\"></span>grille_e</td>"), std::string::npos);
    EXPECT_NE(page.find("<tr style=\"--c:#ff8a3d\"><td><span class=\"dot\"></span>A \u00b7 Grille</td>"),
              std::string::npos);
    // One take has mixes and the other none, so a single line of mixes shows that an empty list is
    // left out.
    EXPECT_EQ(count(page, "<div><b>Mixes:</b> "), 1u);
}

TEST(PackReport, strangersTextsComeBackAsText)
{
    using tarn::pack::Contents;
    // Each setter puts one text into one field, in a fixture take where that field is shown. Every
    // field is tried with every value below, and its name goes into the failure messages.
    const std::pair<const char*, std::function<void(Contents&, const std::string&)>> fields[] = {
        {"title", [](Contents& c, const std::string& v) { c.card.title = v; }},
        {"author", [](Contents& c, const std::string& v) { c.card.author = v; }},
        {"licence", [](Contents& c, const std::string& v) { c.card.licence = v; }},
        {"credits", [](Contents& c, const std::string& v) { c.card.credits = v; }},
        {"notes", [](Contents& c, const std::string& v) { c.card.notes = v; }},
        {"made-with version", [](Contents& c, const std::string& v) { c.card.madeWithVersion = v; }},
        {"take name", [](Contents& c, const std::string& v) { c.takes[1].name = v; }},
        {"interface", [](Contents& c, const std::string& v) { c.takes[0].interface = v; }},
        {"mix name", [](Contents& c, const std::string& v) { c.takes[0].mixes[1].name = v; }},
        {"cab model", [](Contents& c, const std::string& v) { c.takes[0].rig.cabModel = v; }},
        {"speaker model", [](Contents& c, const std::string& v) { c.takes[0].rig.speakerModel = v; }},
        {"amp model", [](Contents& c, const std::string& v) { c.takes[0].rig.ampModel = v; }},
        {"mic model", [](Contents& c, const std::string& v) { c.takes[0].channels[0].micModel = v; }},
        {"slot code", [](Contents& c, const std::string& v) { c.takes[0].channels[1].slot = v; }},
        {"instrument code", [](Contents& c, const std::string& v) { c.takes[1].rig.instrument = v; }},
        {"room code", [](Contents& c, const std::string& v) { c.takes[0].rig.roomKind = v; }},
    };
    // Pairs of the text put in and the text a reader must get back. Each byte that is not valid
    // UTF-8 becomes one U+FFFD, so the cut-off pair E2 82 gives two, and a NUL becomes one as
    // well. The NUL needs the explicit length, as a plain literal would end there. Other control
    // characters and U+FFFE vanish. Some literals are split because a hex escape would swallow a
    // following letter such as b or c.
    const std::pair<std::string, std::string> values[] = {
        {"\"'><script>alert(1)</script>&", "\"'><script>alert(1)</script>&"},
        {"x\xFFy\xE2\x82", "x\xEF\xBF\xBDy\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::string("a\0b", 3), "a\xEF\xBF\xBD" "b"},
        {"a\x1b[2Jb\xC2\x85" "c\xEF\xBF\xBE" "d\x7F\x01", "a[2Jbcd"}, // what a page may not hold
    };
    // Must not occur in the page by itself, since every place it is found is taken for the field's
    // text.
    const std::string marker = "Zq7x";
    for (const auto& [what, set] : fields) {
        // The same pack with the marker in the same field: the two pages may differ only where
        // that text stands.
        Contents clean = reporttest::twoTakePack();
        set(clean, marker);
        const std::string markerPage = tarn::packreport::html(clean, reporttest::look());
        for (const auto& [value, back] : values) {
            Contents hostile = reporttest::twoTakePack();
            set(hostile, value);
            reporttest::expectTextComesBack(markerPage, tarn::packreport::html(hostile, reporttest::look()), marker,
                                            back, what);
        }
    }
}

TEST(Reports, sameBytesTwiceAndInADecimalCommaLocale)
{
    // Fixes the time zone for the whole test, as the reports are built from takes with capture
    // times.
    const reporttest::TimeZone utc("UTC0");
    // Builds the fixtures anew on each call, so equal results do not rest on shared objects.
    const auto all = [] {
        const auto rows = reporttest::sessionRows();
        const tarn::SessionMeta words = reporttest::sessionWords();
        return std::vector<std::string>{
            tarn::report::reportHtml("Bright", words, "Scarlett 18i20", rows).toStdString(),
            tarn::report::reportMd("Bright", words, "Scarlett 18i20", rows).toStdString(),
            tarn::packreport::html(reporttest::twoTakePack(), reporttest::look())};
    };
    const std::vector<std::string> first = all();
    EXPECT_EQ(all(), first);
    const reporttest::DecimalComma comma;
    // Without this the last comparison would pass on a machine where the locale never changed.
    ASSERT_TRUE(comma.active()) << "no decimal-comma C locale could be made";
    EXPECT_EQ(all(), first);
}
