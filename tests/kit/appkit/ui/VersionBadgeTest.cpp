/*
 * Tests the version badge, its panel, the call-out and the about overlay on top of a real update
 * checker. The checker's settings live in a scratch file and its requests are played from a
 * script, so no test needs the network. A test fills a config, makes a badge and mostly a panel on
 * it, then clicks, types or ticks and reads the widgets, the settings or the recorded links back.
 * The badge refers to the checker and the checker reaches the settings through a callback, so they
 * are made in the order settings, checker, badge and taken down in reverse. Clicks and results
 * that are posted as messages show only after a pump.
 */
#include "kit/appkit/ui/VersionBadge.h"

#include "kit/appkit/ui/Drawing.h"
#include "tests/Scratch.h"
#include "tests/kit/appkit/ScriptedRequest.h"
#include "tests/kit/appkit/ui/KitFixtures.h"
#include "tests/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using korvex::appkit::UpdateChecker;
using korvex::appkit::VersionBadge;
using Panel = VersionBadge::Panel;
using Config = VersionBadge::Config;

namespace {

// Text beyond ASCII has to go through fromUTF8, as a juce::String made from a plain char pointer
// takes ASCII only.
const juce::String dot = juce::String::fromUTF8(" \xc2\xb7 ");
const juce::String curly = juce::String::fromUTF8("\xe2\x80\x99");
// Passed with its length, so the constant need not end in a null character.
const juce::String site = juce::String::fromUTF8(korvex::appkit::kMakerSite.data(), static_cast<int>(korvex::appkit::kMakerSite.size()));

// A badge on an update checker whose settings file is the test's own and
// whose every request plays `script` (set it before a check).
class BadgeTest : public ::testing::Test {
protected:
    // Runs before each test, so no test starts with settings left by another one.
    void SetUp() override
    {
        settingsFile = juce::File(testsupport::scratchFolder().string()).getChildFile("settings.xml");
        freshSettings();
    }

    // An empty settings file (the checker reads the file when it is made).
    void freshSettings()
    {
        // The old object goes first because a PropertiesFile saves pending changes as it is
        // destroyed; the other way round it could write the deleted file back.
        settings.reset();
        settingsFile.deleteFile();
        settings = std::make_unique<juce::PropertiesFile>(settingsFile, juce::PropertiesFile::Options {});
    }

    void TearDown() override
    {
        // The reverse of the order they were made in, so nothing is left pointing at a destroyed
        // object. The pump then runs messages that are still queued before the next test starts.
        badge.reset();
        checker.reset();
        settings.reset();
        test::pump();
    }

    // The checker asks the maker's site unless a repository is given.
    void makeChecker(const juce::String& version = "v0.4.0", const juce::String& repository = {})
    {
        // The product is cleared when a repository is given, so that the checker has one source of
        // releases and not two.
        auto c = korvex::appkit::updateCheckerConfig(kittest::kProduct, version);
        // Looks the pointer up at each call instead of keeping it, so a checker that outlives a
        // call to freshSettings works on the new file.
        c.settings = [this] { return settings.get(); };
        if (repository.isNotEmpty()) {
            c.product = "";
            c.repository = repository;
        }
        // The script is read when a request is made, not when the checker is, so a test may set it
        // after makeChecker. The trace is locked because the test reads it while a request may be
        // running on another thread.
        c.makeRequest = [this](const juce::URL& url, const juce::String&, int) {
            {
                const std::lock_guard g(trace->m);
                ++trace->made;
                trace->url = url.toString(true);
            }
            return std::make_unique<test::ScriptedRequest>(script, trace);
        };
        checker = std::make_unique<UpdateChecker>(std::move(c));
    }

    // Static because makeBadge and makePanel call it as a default argument, which a member
    // function that needs an object cannot be.
    static Config config()
    {
        Config c;
        c.product = kittest::kProduct;
        c.productPage = "https://maker.example/audio-tools/ferrow/?from=panel";
        c.edition = "Freeware";
        c.osName = "Linux";
        c.buildStamp = 123;
        return c;
    }

    // Makes a default checker only if the test has not made one. A later call replaces the badge,
    // so a reference from an earlier call must not be used after it.
    VersionBadge& makeBadge(Config c = config(), const juce::String& format = "Standalone")
    {
        if (checker == nullptr)
            makeChecker();
        badge = std::make_unique<VersionBadge>(*checker, std::move(c), format);
        // The height of 34 is used again as a number where a test works out the place of the dot.
        badge->setSize(120, 34);
        return *badge;
    }

    // Takes the configuration back from the badge instead of passing c on, because the badge
    // completes it, for example with the product name.
    std::unique_ptr<Panel> makePanel(Config c = config())
    {
        auto& b = makeBadge(c);
        auto panel = std::make_unique<Panel>(b, b.configuration(), b.format(), nullptr);
        panel->stopTimer(); // the test drives its ticks
        return panel;
    }

    // Runs a manual check through the panel's button and waits for its result.
    void check(Panel& panel)
    {
        // The count is taken before the click, so a request that finished earlier cannot end the
        // wait. A destroyed request alone is not enough: the button is enabled again once the
        // panel has handled the result. A failed assertion leaves this helper only, and the test
        // carries on.
        const int before = delivered();
        panel.checkButton().triggerClick();
        ASSERT_TRUE(test::pumpUntil([&] { return delivered() > before && panel.checkButton().isEnabled(); }, 60000))
            << "no result came";
    }
    // Counts the requests that have been destroyed, which is how the tests tell that one has run
    // its course.
    int delivered()
    {
        const std::lock_guard g(trace->m);
        return trace->destroyed;
    }

    juce::File settingsFile;
    // Declared in the order of dependence, so that destruction without TearDown would also run
    // badge, checker, settings.
    std::unique_ptr<juce::PropertiesFile> settings;
    test::Script script;
    std::shared_ptr<test::Trace> trace = std::make_shared<test::Trace>();
    std::unique_ptr<UpdateChecker> checker;
    std::unique_ptr<VersionBadge> badge;
};

// The visible links among a component's children, by text.
std::map<juce::String, Panel::Link*> visibleLinks(juce::Component& c)
{
    // Looks at direct children only. Two links with the same text would share one entry, so the
    // size of the map counts different texts.
    std::map<juce::String, Panel::Link*> links;
    for (auto* child : c.getChildren())
        if (auto* link = dynamic_cast<Panel::Link*>(child); link != nullptr && link->isVisible())
            links[link->getButtonText()] = link;
    return links;
}

juce::CallOutBox* openCallOut()
{
    // Null both when nothing is modal and when the modal component is something other than a
    // call-out.
    return dynamic_cast<juce::CallOutBox*>(juce::Component::getCurrentlyModalComponent());
}

void closeCallOut()
{
    // The box does not go within dismiss but when a posted message is handled, hence the pumping.
    // A test closes it before it ends because the panel inside uses the badge that TearDown
    // destroys.
    if (auto* box = openCallOut())
        box->dismiss();
    EXPECT_TRUE(test::pumpUntil([] { return openCallOut() == nullptr; }, 10000));
}

// A window-sized parent for the badge and its overlay.
struct Window : juce::Component {
    // A panel 560 wide is centred at x 170 here, which leaves a dim margin to click in.
    Window() { setSize(900, 700); }
};

} // namespace

// ------------------------------------------------------------------- the panel's make-up

TEST_F(BadgeTest, PanelSizeFollowsItsConfig)
{
    // The change is applied to a fresh default config, so rows do not build on each other.
    struct Row {
        const char* what;
        std::function<void(Config&)> change;
        int rows;
        int height;
    };
    // The heights add up from 364: the support block is worth 72, the second toggle 26 and a table
    // row 18. The core version and two components add three rows to the product's own, so 364 + 3
    // * 18 = 418.
    const std::vector<Row> rows {
        { "as the defaults leave it", [](Config&) {}, 1, 364 },
        { "without the support block", [](Config& c) { c.supportLink = ""; }, 1, 292 },
        { "with the second toggle", [](Config& c) { c.extraToggle = VersionBadge::Toggle { "Extra", "", {}, {} }; }, 1, 390 },
        { "with the core row and two components",
          [](Config& c) {
              c.coreVersion = "1.0.0";
              c.components = { { "SQLite", "3.54.1", "", "", "" }, { "JUCE", "7.0.5", "", "", "" } };
          },
          4, 418 },
        { "a core name without a version adds no row", [](Config& c) { c.coreName = "core"; }, 1, 364 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto c = config();
        row.change(c);
        const auto panel = makePanel(c);
        EXPECT_EQ(panel->rowCount(), row.rows);
        EXPECT_EQ(panel->getHeight(), row.height);
        EXPECT_EQ(panel->baseHeight(), row.height);
        EXPECT_EQ(panel->getWidth(), 560) << "a narrow table keeps the least width";
        // The height of 292 stands for the row without a support link, so a new base height has to
        // be changed here as well.
        EXPECT_EQ(panel->supportLink().isVisible(), row.height != 292);
    }

    // A note adds its laid-out height (13 a line) + 13 + 18.
    for (const auto& [note, lines] : { std::pair { "Made in the garage.", 1 }, std::pair { "One\nTwo\nThree", 3 } }) {
        auto c = config();
        c.note = note;
        // One line gives 13 + 13 + 18 = 44 and three give 39 + 31 = 70; a pixel either way is
        // allowed for the laid-out text.
        EXPECT_NEAR(makePanel(c)->getHeight() - 364, 13 * lines + 13 + 18, 1) << note;
    }

    // A wide table widens the panel.
    auto c = config();
    // The panel is the table plus 48, so the table has to pass 512 before the width leaves its
    // least value of 560.
    c.components = { { "a component whose name takes up most of a line", "1.2.3-456-g0123456789abcdef", "", "", "" } };
    const auto wide = makePanel(c);
    EXPECT_GT(wide->tableWidth() + 48, 560);
    EXPECT_EQ(wide->getWidth(), wide->tableWidth() + 48);
}

TEST_F(BadgeTest, TableRowsAndTheCopiedStamp)
{
    // Every state and revision empty: those columns take no width and the
    // copy has no padding for them.
    auto c = config();
    c.components = { { "SQLite", "3.54.1", "", "", "" }, { "JUCE", "7.0.5", "", "", "" } };
    auto panel = makePanel(c);
    // The columns are name, version, state, revision and build stamp; the stamp is filled in the
    // product's row.
    EXPECT_EQ(panel->rowTexts(0), juce::StringArray({ "Ferrow", "v0.4.0", "", "", "123" }));
    EXPECT_EQ(panel->columnWidths()[2], 0);
    EXPECT_EQ(panel->columnWidths()[3], 0);
    EXPECT_GT(panel->columnWidths()[4], 0);
    // Cells are padded to the widest one in their column plus two spaces: JUCE gets four spaces to
    // line up with SQLite. Lines carry no trailing spaces, and the page address loses its query
    // and its final slash.
    EXPECT_EQ(panel->copyText(), "Ferrow  v0.4.0  123\n"
                                 "SQLite  3.54.1\n"
                                 "JUCE    7.0.5\n"
                                 "Freeware\n"
                                     + juce::String("Standalone") + dot + "Linux\n" + "https://maker.example/audio-tools/ferrow");

    // Build stamps in the versions, an entry's own revision and state, the
    // product's commit and dirty flag.
    c.components = { { "korvex-sql", "0.2.1-4-gdeadbee-dirty", "", "", "" }, { "JUCE", "7.0.5", "", "g42", "local" } };
    // The commit is given without a leading g and shown with one, in the same form as the
    // revisions taken from version strings.
    c.commit = "abc1234";
    c.dirty = true;
    c.platformDetail = "x86_64";
    c.platformNote = "JACK";
    c.productPage = "";
    panel = makePanel(c);
    // A version string is split over the columns: 0.2.1-4-gdeadbee-dirty gives 0.2.1, dirty and
    // gdeadbee, and the count of 4 is dropped.
    EXPECT_EQ(panel->rowTexts(1), juce::StringArray({ "korvex-sql", "0.2.1", "dirty", "gdeadbee", "" }));
    EXPECT_EQ(panel->rowTexts(2), juce::StringArray({ "JUCE", "7.0.5", "local", "g42", "" }));
    EXPECT_EQ(panel->copyText(), "Ferrow      v0.4.0  dirty  gabc1234  123\n"
                                 "korvex-sql  0.2.1   dirty  gdeadbee\n"
                                 "JUCE        7.0.5   local  g42\n"
                                 "Freeware\n"
                                     + juce::String("Standalone") + dot + "Linux x86_64" + dot + "JACK");
    // Between them the three rows now fill each column, so none may collapse to zero as the state
    // and revision columns did above.
    for (int i = 0; i < 5; ++i)
        EXPECT_GT(panel->columnWidths()[static_cast<std::size_t>(i)], 0) << "column " << i;
}

TEST_F(BadgeTest, ProductNamesTakeTypographicApostrophes)
{
    const auto named = kittest::productNamed("Vorlane", "Ferrow's Cab");
    struct Row {
        const char* productName;
        const char* format;
        juce::String tooltip;
    };
    // The config's own product name wins over the record's. An empty format leaves empty brackets
    // in the tooltip.
    for (const auto& row : { Row { "", "Standalone", "Ferrow" + curly + "s Cab v0.4.0 (Standalone). Click for updates" },
                             Row { "Own Name", "Standalone", "Own Name v0.4.0 (Standalone). Click for updates" },
                             Row { "", "", "Ferrow" + curly + "s Cab v0.4.0 (). Click for updates" } }) {
        SCOPED_TRACE(row.tooltip);
        auto c = config();
        c.product = named;
        c.productName = row.productName;
        auto& b = makeBadge(c, row.format);
        EXPECT_EQ(b.getTooltip(), row.tooltip);
        // Lives for one pass, so it is gone before the next makeBadge destroys the badge it refers
        // to.
        const Panel panel(b, b.configuration(), b.format(), nullptr);
        EXPECT_EQ(panel.rowTexts(0)[0], b.configuration().productName);
        ASSERT_NE(panel.brandMark(), nullptr);
        // The brand mark takes its name from the product record, so Own Name in the second row
        // does not reach it.
        EXPECT_EQ(panel.brandMark()->productName(), "Ferrow" + curly + "s Cab");
    }
}

// ------------------------------------------------------------------- links

TEST_F(BadgeTest, EveryLinkOpensThroughThePanelsOpener)
{
    // The code-hosting path, so that the product row links too; no product
    // record, so that the header is the title and the byline.
    makeChecker("v0.4.0", "vorlane/ferrow");
    auto c = config();
    c.product.reset();
    c.productName = "Ferrow";
    c.coreVersion = "1.2.0-3-gabc1234";
    c.coreRepository = "vorlane/core";
    // The first entry has a repository but no version to link, and the second has a version and a
    // revision but no repository, so neither adds a link.
    c.components = { { "korvex-sql", "", "vorlane/sql", "", "" }, { "SQLite", "3.54.1", "", "gfeed", "" } };
    auto panel = makePanel(c);
    std::vector<juce::String> opened;
    // Records the address and reports success, so a click in the test opens no browser.
    panel->openLink = [&](const juce::URL& url) {
        opened.push_back(url.toString(true));
        return true;
    };

    const auto links = visibleLinks(*panel);
    // The core version 1.2.0-3-gabc1234 gives two links: its release by the tag 1.2.0 and its
    // commit by the hash without the g. The support link carries the product, platform and format
    // in lower case.
    const std::map<juce::String, juce::String> expected {
        { "v0.4.0", "https://github.com/vorlane/ferrow/releases/tag/v0.4.0" },
        { "1.2.0", "https://github.com/vorlane/core/releases/tag/1.2.0" },
        { "gabc1234", "https://github.com/vorlane/core/commit/abc1234" },
        { "https://maker.example/audio-tools/ferrow", "https://maker.example/audio-tools/ferrow/?from=panel" },
        { "Feed the Vorlane", site + "/feed-the-vorlane?from=ferrow&platform=linux&format=standalone" },
        { "by Vorlane", site },
    };
    ASSERT_EQ(links.size(), expected.size()) << "a version without a repository, or a revision, is a plain cell";
    for (const auto& [text, url] : expected) {
        SCOPED_TRACE(text);
        // Asserted before the lookup, because at() would throw on a missing text.
        ASSERT_EQ(links.count(text), 1u);
        auto* link = links.at(text);
        EXPECT_EQ(link->getTooltip(), "") << "the hover line tells where it leads";
        opened.clear();
        // triggerClick only posts the click, so the link opens during the pump. The list was
        // cleared just before, so the comparison also proves that it opened once.
        link->triggerClick();
        test::pump();
        EXPECT_EQ(opened, std::vector<juce::String> { url });
    }

    opened.clear();
    panel->supportIconButton().triggerClick();
    test::pump();
    // The icon leads to the same address as the support link's text.
    EXPECT_EQ(opened, std::vector<juce::String> { expected.at("Feed the Vorlane") });

    // The title and the hover line, with the mouse.
    test::ui::OnScreen shown(*panel);
    test::ui::Mouse mouse;
    opened.clear();
    mouse.click(panel->titleArea(), test::ui::Mouse::centreOf(panel->titleArea()));
    EXPECT_EQ(opened, std::vector<juce::String> { "https://maker.example/audio-tools/ferrow/?from=panel" });
    auto* revision = links.at("gabc1234");
    // The pointers in links are still good: they belong to children of the panel, which lives to
    // the end of the test.
    mouse.move(*revision, test::ui::Mouse::centreOf(*revision));
    EXPECT_EQ(panel->hoverText(), expected.at("gabc1234"));
    // A point in the panel's corner, off the links, where the hover line has to be cleared.
    mouse.move(*panel, { 3.0f, 3.0f });
    EXPECT_EQ(panel->hoverText(), "");
}

TEST_F(BadgeTest, TheBrandMarkOpensTheProductPageThroughThePanel)
{
    auto panel = makePanel();
    std::vector<juce::String> opened;
    panel->openLink = [&](const juce::URL& url) {
        opened.push_back(url.toString(true));
        return true;
    };
    auto* mark = panel->brandMark();
    ASSERT_NE(mark, nullptr);
    // The layout is optional, so it is asserted before it is read. Its badge must end inside the
    // mark's width or it would be clipped.
    const auto layout = mark->layoutFor(mark->getHeight());
    ASSERT_TRUE(layout.has_value());
    EXPECT_LE(layout->badge.getRight(), static_cast<float>(mark->getWidth())) << "the badge after the text is not cut off";
    EXPECT_LE(mark->getRight(), panel->closeButton().getX());
    // With a product record the brand mark takes the place of the title and the byline, which the
    // test above sees without one.
    EXPECT_FALSE(panel->titleArea().isVisible());
    EXPECT_EQ(visibleLinks(*panel).count("by Vorlane"), 0u);
    test::ui::OnScreen shown(*panel);
    test::ui::Mouse mouse;
    mouse.click(*mark, test::ui::Mouse::centreOf(*mark));
    // Unlike the title, which opens the configured page with its query, the mark opens the bare
    // page address.
    EXPECT_EQ(opened, std::vector<juce::String> { "https://maker.example/audio-tools/ferrow" });
    EXPECT_EQ(panel->hoverText(), "https://maker.example/audio-tools/ferrow");
}

// ------------------------------------------------------------------- update checks

TEST_F(BadgeTest, ManualCheckShowsItsResult)
{
    // The two colours that tell a failed check from a good one.
    const juce::Colour offline { 0xffb0b0b8 }, upToDate { 0xff7be29a };
    const auto answer = [](std::string body) {
        test::Script s;
        s.body = std::move(body);
        return s;
    };
    // The request fails to connect, which the panel has to tell apart from an answer.
    test::Script unreachable;
    unreachable.connects = false;
    struct Row {
        const char* what;
        const char* running;
        const char* remembered; // in the settings before the panel opens
        test::Script script;
        const char* status;     // empty: the download line shows
        juce::Colour colour;
        const char* line;
        juce::String link;
    };
    // A failed check falls back on the remembered release and shows the offline text only if there
    // is none. The download line leads to the reply's own link, or else to the product page
    // without its query. A build past a release, such as v0.4.0-3-gabc1234, gets the wording
    // Latest release instead of Update available. The row that is up to date has to stay last, as
    // the check after the loop builds on what it leaves behind.
    const std::vector<Row> rows {
        { "offline, nothing remembered", "v0.4.0", "", unreachable, "Could not check (offline?)", offline, "", "" },
        { "offline with a remembered release", "v0.4.0", "0.5.0", unreachable, "", {},
          "Update available: v0.5.0, download", "https://maker.example/audio-tools/ferrow" },
        { "newer, with its link", "v0.4.0", "", answer(test::makerReply("0.5.0", ",\"url\":\"" + (site + "/get/0.5.0").toStdString() + "\"")),
          "", {}, "Update available: v0.5.0, download", site + "/get/0.5.0" },
        { "newer, without a link", "v0.4.0", "", answer(test::makerReply("0.5.0")), "", {},
          "Update available: v0.5.0, download", "https://maker.example/audio-tools/ferrow" },
        { "newer, for a build that is no plain release", "v0.4.0-3-gabc1234", "", answer(test::makerReply("0.5.0")), "", {},
          "Latest release: v0.5.0, download", "https://maker.example/audio-tools/ferrow" },
        { "up to date", "v0.4.0", "0.5.0", answer(test::makerReply("0.4.0")), "Up to date", upToDate, "", "" },
    };
    // Declared outside the loop because the last row's panel is used again after it.
    std::unique_ptr<Panel> panel;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The old objects go from the panel down before the settings are replaced, since the
        // checker is made new for each row and reads the file at that moment.
        panel.reset();
        badge.reset();
        checker.reset();
        freshSettings();
        if (*row.remembered != '\0')
            settings->setValue("updateLastSeenLatest", row.remembered);
        makeChecker(row.running);
        script = row.script;
        panel = makePanel();
        // Holds for the last row too: 0.5.0 shows until the check finds that 0.4.0 is the latest.
        EXPECT_EQ(panel->downloadLink().isVisible(), *row.remembered != '\0') << "a remembered release shows at once";

        check(*panel);
        auto& status = panel->statusLabel();
        auto& download = panel->downloadLink();
        // The status text and the download line share one row, so exactly one of them may be
        // visible.
        EXPECT_EQ(status.isVisible(), *row.status != '\0');
        EXPECT_EQ(download.isVisible(), *row.status == '\0');
        if (status.isVisible()) {
            EXPECT_EQ(status.getText(), row.status);
            EXPECT_EQ(status.findColour(juce::Label::textColourId), row.colour);
        } else {
            EXPECT_EQ(download.getButtonText(), row.line);
            EXPECT_EQ(download.target().toString(true), row.link);
            EXPECT_EQ(download.getTooltip(), "");
            EXPECT_EQ(download.getY(), status.getY()) << "in the status row";
        }
    }

    // Up to date forgot the release: an offline check after it has none to show.
    EXPECT_FALSE(settings->containsKey("updateLastSeenLatest"));
    // Runs on the panel and settings of the last row, whose remembered 0.5.0 was removed by the
    // check. Had it stayed, the download line would show again here.
    script = unreachable;
    check(*panel);
    EXPECT_EQ(panel->statusLabel().getText(), "Could not check (offline?)");
}

TEST_F(BadgeTest, ACheckWhosePanelIsGoneIsDropped)
{
    makeChecker();
    // The request stops while it connects, which holds the check open until the test releases it.
    script = { .body = test::makerReply("0.5.0"), .block = test::Script::Block::Connect };
    auto panel = makePanel();
    panel->checkButton().triggerClick();
    ASSERT_TRUE(test::pumpUntil(
        [this] {
            const std::lock_guard g(trace->m);
            return trace->blocked;
        },
        60000));
    // While a check runs the button is disabled, so a second one cannot be started from the panel.
    EXPECT_FALSE(panel->checkButton().isEnabled());
    EXPECT_EQ(panel->statusLabel().getText(), "Checking for updates");
    EXPECT_EQ(panel->statusLabel().findColour(juce::Label::textColourId), juce::Colour(0xff9a9aa4));

    // The panel goes while the request is still held, so the result is certain to arrive after it.
    // The checker must then leave the panel alone and still store the release.
    panel.reset();
    trace->release();
    EXPECT_TRUE(test::pumpUntil([this] { return settings->getValue("updateLastSeenLatest") == "0.5.0"; }, 60000))
        << "the checker recorded it all the same";
}

TEST_F(BadgeTest, TheAutomaticCheckToggleSavesAtOnce)
{
    // With nothing stored the automatic check is on; only a stored 0 turns it off here.
    for (const auto& [stored, on] : { std::pair { "", true }, std::pair { "0", false }, std::pair { "1", true } }) {
        SCOPED_TRACE(stored);
        freshSettings();
        if (*stored != '\0')
            settings->setValue("updateAutoCheck", stored);
        // The checker from the first pass is kept, and it finds the new settings because it asks
        // for them at each call.
        EXPECT_EQ(makePanel()->autoCheckToggle().getToggleState(), on);
    }

    freshSettings();
    auto panel = makePanel();
    // Opens the file anew, so it sees what was written to disk and not what the live settings hold
    // in memory. It gives an empty string when the key is missing.
    const auto onDisk = [this] {
        const juce::PropertiesFile read(settingsFile, juce::PropertiesFile::Options {});
        return read.getValue("updateAutoCheck");
    };
    // The toggle starts on because the settings are empty, so the first click turns it off and
    // stores 0.
    panel->autoCheckToggle().triggerClick();
    test::pump();
    EXPECT_EQ(onDisk(), "0") << "written and saved";
    panel->autoCheckToggle().triggerClick();
    test::pump();
    EXPECT_EQ(onDisk(), "1");
    EXPECT_EQ(panel->autoCheckToggle().getTooltip(), panel->privacyLabel().getTooltip());

    // The second toggle reads and writes through the Config.
    bool extra = true;
    std::vector<bool> set;
    auto c = config();
    // The toggle takes its label, its tooltip, a reader and a writer. The reader stays at true and
    // the writer only records.
    c.extraToggle = VersionBadge::Toggle { "Send crash reports", "tip", [&] { return extra; }, [&](bool v) { set.push_back(v); } };
    panel = makePanel(c);
    EXPECT_TRUE(panel->extraToggle().getToggleState());
    EXPECT_EQ(panel->extraToggle().getTooltip(), "tip");
    panel->extraToggle().triggerClick();
    test::pump();
    // One entry: building the panel reads the value but does not write it, and the click writes
    // the new state once.
    EXPECT_EQ(set, std::vector<bool> { false });
}

// ------------------------------------------------------------------- the mouse on the table

TEST_F(BadgeTest, AClickInTheTableCopiesTheStamp)
{
    auto c = config();
    c.components = { { "SQLite", "3.54.1", "", "", "" } };
    auto panel = makePanel(c);
    test::ui::OnScreen shown(*panel);
    test::ui::Mouse mouse;
    const auto inTable = panel->tableBox().getCentre().toFloat();
    // Inside the panel but 30 px under the table, to show that the panel around the table does not
    // react.
    const juce::Point<float> outside { 20.0f, static_cast<float>(panel->tableBox().getBottom() + 30) };

    // A known text, so that a click that copies nothing can be told from one that does.
    juce::SystemClipboard::copyTextToClipboard("before");
    mouse.click(*panel, outside);
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), "before") << "only the table copies";
    EXPECT_EQ(panel->copiedTicks(), 0);

    mouse.click(*panel, inTable);
    EXPECT_EQ(juce::SystemClipboard::getTextFromClipboard(), panel->copyText());
    // The click starts a count of 27 that goes down by one at each timer call. makePanel stopped
    // the timer, so the count moves only when the test calls it.
    EXPECT_EQ(panel->copiedTicks(), 27);
    for (int i = 0; i < 10; ++i)
        panel->timerCallback();
    EXPECT_EQ(panel->copiedTicks(), 17);
    mouse.click(*panel, inTable);
    // Back to 27 from 17; the second click does not add to what is left.
    EXPECT_EQ(panel->copiedTicks(), 27) << "a second click starts the count again";
    for (int i = 0; i < 27; ++i)
        panel->timerCallback();
    EXPECT_EQ(panel->copiedTicks(), 0);

    // The right button: a menu only inside the table.
    mouse.click(*panel, outside, test::ui::Mouse::right());
    // Reports whether a menu was open, which serves as the test for one and closes it as well.
    EXPECT_FALSE(juce::PopupMenu::dismissAllActiveMenus());
    mouse.click(*panel, inTable, test::ui::Mouse::right());
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus());
    // Lets the dismissed menu finish before the panel that opened it is destroyed.
    test::pump();
}

// ------------------------------------------------------------------- the badge

TEST_F(BadgeTest, TheDotAndTheLinkColourShowANewerRelease)
{
    auto& b = makeBadge();
    const auto& c = b.configuration();
    const juce::Font font(14.0f, juce::Font::bold);
    const float textEnd = korvex::appkit::textWidthOf(font, "v0.4.0");
    // The dot's centre is 7 px past the end of the text, halfway down the top 56 percent of the
    // badge: 34 * 0.56 / 2 = 9.52, so y is 10.
    const juce::Point<int> dotCentre { juce::roundToInt(textEnd + 7.0f), juce::roundToInt(34 * 0.56f / 2.0f) };

    // The opaque pixels of the version text, left of the dot.
    const auto textColours = [&](const juce::Image& image) {
        // Pixels on the edges of the letters are partly transparent, so only those with full alpha
        // show the text colour unmixed.
        std::vector<juce::uint32> colours;
        for (int y = 0; y < juce::roundToInt(34 * 0.56f); ++y)
            for (int x = 0; x < juce::roundToInt(textEnd); ++x)
                if (const auto p = image.getPixelAt(x, y); p.getAlpha() == 255)
                    colours.push_back(p.getARGB());
        return colours;
    };
    // The check for an empty list matters: all_of holds for no elements, so a badge that drew no
    // text would pass without it.
    const auto only = [](const std::vector<juce::uint32>& colours, juce::Colour colour) {
        return !colours.empty() && std::all_of(colours.begin(), colours.end(), [&](auto c) { return c == colour.getARGB(); });
    };

    auto image = test::ui::picture(b);
    EXPECT_TRUE(only(textColours(image), juce::Colour(0xff8a8a92))) << "grey without a release";
    EXPECT_NE(image.getPixelAt(dotCentre.x, dotCentre.y).getARGB(), c.highlight.getARGB()) << "no dot";

    // Only the stored value changes and no check is run, so the next picture has to pick the
    // release up from the settings.
    settings->setValue("updateLastSeenLatest", "0.5.0");
    image = test::ui::picture(b);
    EXPECT_TRUE(only(textColours(image), c.link)) << "the link colour";
    EXPECT_EQ(image.getPixelAt(dotCentre.x, dotCentre.y).getARGB(), c.highlight.getARGB()) << "the dot";
}

TEST_F(BadgeTest, AClickOnTheBadgeOpensThePanelInACallOut)
{
    // The badge belongs to the fixture and outlives this window, which only detaches its children
    // when it is destroyed.
    Window window;
    auto& b = makeBadge();
    window.addAndMakeVisible(b);
    b.setTopLeftPosition(30, 20);
    test::ui::OnScreen shown(window);
    test::ui::Mouse mouse;

    // The badge is 34 high, so y 200 is well outside it: a press counts as a click only if it is
    // also released on the badge.
    mouse.dragFromTo(b, { 60, 17 }, { 60, 200 });
    EXPECT_EQ(openCallOut(), nullptr) << "released outside";

    mouse.click(b, { 60, 17 });
    auto* box = openCallOut();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getParentComponent(), &window);
    // The box holds the panel as its content. No overlay exists then, as a click takes the
    // call-out path and showAbout the overlay path.
    EXPECT_NE(dynamic_cast<Panel*>(box->getChildComponent(0)), nullptr);
    EXPECT_EQ(b.aboutOverlay(), nullptr);
    closeCallOut();
}

// ------------------------------------------------------------------- the about overlay

TEST_F(BadgeTest, AboutWithoutAWindowOpensTheCallOut)
{
    auto& b = makeBadge();
    // The badge has no parent here, so there is no window to cover and the call-out opens instead.
    b.showAbout(nullptr, VersionBadge::Page::main);
    EXPECT_EQ(b.aboutOverlay(), nullptr);
    auto* box = openCallOut();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getParentComponent(), nullptr) << "on the desktop";
    closeCallOut();
}

TEST_F(BadgeTest, TheOverlayCoversItsWindowWithThePanelInTheMiddle)
{
    Window window;
    auto& b = makeBadge();
    window.addChildComponent(b); // kept hidden, as the application does
    test::ui::OnScreen shown(window);

    b.showAbout(nullptr, VersionBadge::Page::main); // the top-level component
    auto* overlay = b.aboutOverlay();
    ASSERT_NE(overlay, nullptr);
    // JUCE draws children in order, so the last one is in front.
    EXPECT_EQ(window.getChildComponent(window.getNumChildComponents() - 1), overlay) << "in front";
    EXPECT_TRUE(overlay->hasKeyboardFocus(false));
    EXPECT_TRUE(overlay->panel().closeButton().isVisible());
    // The overlay has to follow its window when the size changes. 500 by 300 is smaller than the
    // panel: at a width of 560 its x becomes -30, so it stays centred and is cut on both sides.
    // 1001 gives 220, as the half pixel is dropped.
    for (const auto& size : { juce::Point { 900, 700 }, juce::Point { 1001, 777 }, juce::Point { 500, 300 } }) {
        SCOPED_TRACE(size.toString());
        window.setSize(size.x, size.y);
        EXPECT_EQ(overlay->getBounds(), window.getLocalBounds());
        const auto& panel = overlay->panel();
        EXPECT_EQ(panel.getPosition(), juce::Point((size.x - panel.getWidth()) / 2, (size.y - panel.getHeight()) / 2));
    }

    // Opening again replaces it.
    juce::Component::SafePointer<juce::Component> first(overlay);
    b.showAbout(&window, VersionBadge::Page::main);
    // The first overlay is gone when showAbout returns, with no pump, so two overlays do not exist
    // side by side afterwards.
    EXPECT_EQ(first, nullptr);
    EXPECT_NE(b.aboutOverlay(), nullptr);
}

TEST_F(BadgeTest, TheOverlayClosesOnEscapeTheDimAreaAndItsCloseButton)
{
    Window window;
    auto& b = makeBadge();
    window.addChildComponent(b);
    test::ui::OnScreen shown(window);
    test::ui::Mouse mouse;
    // Left of and above the centred panel in a 900 by 700 window, so it hits the overlay itself.
    const juce::Point<float> dim { 10.0f, 10.0f };

    b.showAbout(&window, VersionBadge::Page::main);
    auto* overlay = b.aboutOverlay();
    ASSERT_NE(overlay, nullptr);
    // Escape closes only without modifiers.
    test::ui::press(*overlay, juce::KeyPress(juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ(b.aboutOverlay(), overlay) << "Shift+Escape";
    // Close to the panel's lower left corner, where a press must not pass through to the dim area
    // behind it.
    mouse.click(overlay->panel(), { 5.0f, static_cast<float>(overlay->panel().getHeight() - 5) });
    EXPECT_EQ(b.aboutOverlay(), overlay) << "a press on the panel";
    mouse.click(window, dim);
    EXPECT_EQ(b.aboutOverlay(), nullptr) << "a press on the dim area";

    b.showAbout(&window, VersionBadge::Page::main);
    test::ui::press(*b.aboutOverlay(), juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_EQ(b.aboutOverlay(), nullptr) << "Escape";

    b.showAbout(&window, VersionBadge::Page::main);
    b.aboutOverlay()->panel().closeButton().triggerClick();
    // triggerClick posts the click, so the overlay is still open until this pump.
    test::pump();
    EXPECT_EQ(b.aboutOverlay(), nullptr) << "the close button";

    // Escape and a press on the dim area before the posted close runs: one close.
    b.showAbout(&window, VersionBadge::Page::main);
    juce::Component::SafePointer<juce::Component> shownOverlay(b.aboutOverlay());
    // Calls the handler directly, so the key only posts the close. The press that follows asks for
    // another close of the same overlay, and the overlay must be deleted once.
    EXPECT_TRUE(b.aboutOverlay()->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    mouse.down(window, dim);
    mouse.up(window, dim);
    EXPECT_EQ(shownOverlay, nullptr);
    EXPECT_EQ(b.aboutOverlay(), nullptr);

    // A close posted for an overlay leaves a newer one open.
    b.showAbout(&window, VersionBadge::Page::main);
    EXPECT_TRUE(b.aboutOverlay()->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    // Opens a new overlay while the first one's close is still queued. The pump below delivers
    // that message, which must be matched to the overlay it was posted for and not to whichever is
    // open.
    b.showAbout(&window, VersionBadge::Page::main);
    auto* newer = b.aboutOverlay();
    test::pump();
    EXPECT_EQ(b.aboutOverlay(), newer);
}
