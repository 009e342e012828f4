/*
 * Checks the header's menus, session arrows, device slot and mouse area. Menus are mostly tested
 * as data: static functions build the entries, describe() turns them into lines of text, and
 * answers are passed in by id without a popup being shown. The Header helper joins an AppHeader to
 * callbacks that record their calls, so a test compares one list of strings. Tests that need real
 * clicks or layout put the component on screen and pump messages.
 */
#include "app/widgets/AppHeader.h"

#include "kit/appkit/ui/Drawing.h"
#include "tests/app/QuietChecker.h"
#include "tests/ui/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tarn::ui::AppHeader;

namespace {

using Choices = AppHeader::SessionChoices;

// An entry in one line: "id text", then "[right text]", "off" when greyed,
// "ticked"; "---" for a separator, and a submenu's entries after ">".
std::string describe(const AppHeader::MenuEntry& e)
{
    if (e.kind == AppHeader::MenuEntry::separator)
        return "---";
    // The parts come in a fixed order, which the expected strings below have to follow, for
    // example "1001 Bass cab ticked".
    std::string s = std::to_string(e.id) + " " + e.text;
    if (!e.rightText.empty())
        s += " [" + e.rightText + "]";
    if (!e.enabled)
        s += " off";
    if (e.ticked)
        s += " ticked";
    // Children are described by the same function, so a submenu with all its entries ends up on
    // its parent's line.
    for (const auto& child : e.children)
        s += " > " + describe(child);
    return s;
}

std::vector<std::string> describe(const std::vector<AppHeader::MenuEntry>& entries)
{
    std::vector<std::string> lines;
    for (const auto& e : entries)
        lines.push_back(describe(e));
    return lines;
}

// A header whose callbacks write what they were called with into `fired`.
struct Header {
    // The callbacks hold this, so a Header must stay where it was built and not be copied or
    // moved.
    Header()
    {
        auto note = [this](std::string what) { return [this, what] { fired.push_back(what); }; };
        h.onSessionChosen = [this](std::int64_t id) { fired.push_back("session " + std::to_string(id)); };
        h.onNewSession = note("new");
        h.onRenameSession = note("rename");
        h.onDeleteSession = note("delete");
        h.onOpenPack = note("open pack");
        h.onOpenPackReport = note("pack report");
        h.onSetup = note("setup");
        h.onExportLibrary = note("export library");
        h.onOpenAnotherLibrary = note("open another");
        h.onDeletedSessions = note("deleted sessions");
        h.onOpenRecent = [this](int i) { fired.push_back("recent " + std::to_string(i)); };
        h.onSessionMenuOpening = [this](juce::Component&) { fired.push_back("menu opening"); };
    }

    // Declared before h, which is built from it; members are destroyed in reverse, so the checker
    // also outlives the header.
    test::QuietChecker checker;
    AppHeader h { *checker.checker };
    std::vector<std::string> fired;
};

// Session i has the id 10 + i.
Choices threeSessions(int current)
{
    // In order: the names, the current index, the text at the right of each entry, and the ids.
    // The empty second text gives an entry without brackets.
    return { { "Marshall 4x12", "Bass cab", "Open back 1x12" }, current, { "2 takes", "", "5 takes" }, { 10, 11, 12 } };
}

} // namespace

// Commands have the ids 1 to 5, and sessions 1000 plus their place in the list. The report entry
// needs both the pack flag and a current session, so the flag alone does not bring it up.
TEST(AppHeader, BuildsTheSessionMenuFromTheChoicesAndThePackFlag)
{
    struct Row {
        const char* what;
        Choices choices;
        bool fromPack;
        std::vector<std::string> expected;
    };
    // In the last row index 3 lies past the single name and counts as no current session: rename
    // and delete are greyed and nothing is ticked. Its list of right-hand texts is empty, which
    // leaves the entry with its name alone.
    const std::vector<Row> rows = {
        { "no session", {}, false, { "1 New session...", "4 Open pack...", "2 Rename... off", "3 Delete... off" } },
        { "no session, from a pack", {}, true,
          { "1 New session...", "4 Open pack...", "2 Rename... off", "3 Delete... off" } },
        { "sessions, none current", threeSessions(-1), true,
          { "1 New session...", "4 Open pack...", "2 Rename... off", "3 Delete... off", "---",
            "1000 Marshall 4x12 [2 takes]", "1001 Bass cab", "1002 Open back 1x12 [5 takes]" } },
        { "one current", threeSessions(1), false,
          { "1 New session...", "4 Open pack...", "2 Rename...", "3 Delete...", "---", "1000 Marshall 4x12 [2 takes]",
            "1001 Bass cab ticked", "1002 Open back 1x12 [5 takes]" } },
        { "one current, from a pack", threeSessions(2), true,
          { "1 New session...", "4 Open pack...", "5 Open the pack's report", "2 Rename...", "3 Delete...", "---",
            "1000 Marshall 4x12 [2 takes]", "1001 Bass cab", "1002 Open back 1x12 [5 takes] ticked" } },
        { "a current index past the names", { { "Only" }, 3, {}, { 10 } }, true,
          { "1 New session...", "4 Open pack...", "2 Rename... off", "3 Delete... off", "---", "1000 Only" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(describe(AppHeader::sessionMenuEntries(row.choices, row.fromPack)), row.expected);
    }
}

TEST(AppHeader, SessionMenuAnswersFireTheirCallbackAndTheTickedSessionDoesNothing)
{
    struct Row {
        int answer;
        std::vector<std::string> fired;
    };
    // Answer 1000 is place 0, whose id is 10. 1001 is the current session and 1003 is one past the
    // last, so neither fires; 0, 6, 999 and -1 belong to no entry.
    for (const auto& row : { Row { 1, { "new" } }, Row { 2, { "rename" } }, Row { 3, { "delete" } },
                             Row { 4, { "open pack" } }, Row { 5, { "pack report" } }, Row { 1000, { "session 10" } },
                             Row { 1001, {} }, Row { 1002, { "session 12" } }, Row { 1003, {} }, Row { 0, {} },
                             Row { 6, {} }, Row { 999, {} }, Row { -1, {} } }) {
        SCOPED_TRACE(row.answer);
        // A new header for each answer keeps one row's calls out of the next.
        Header header;
        header.h.setSessions(threeSessions(1));
        header.h.sessionMenuAnswered(row.answer, header.h.sessions().ids);
        EXPECT_EQ(header.fired, row.fired);
    }
}

TEST(AppHeader, ASessionMenuAnswerNamesTheSessionItOfferedThoughTheListChangedMeanwhile)
{
    Header header;
    header.h.setSessions(threeSessions(1));
    // A copy, so the list set next does not change what the menu offered.
    const auto offered = header.h.sessions().ids;
    // Read again while the menu was up: another order, and the first one
    // offered is the current one now.
    header.h.setSessions({ { "Open back 1x12", "Marshall 4x12", "Bass cab" }, 1, {}, { 12, 10, 11 } });
    // The offered ids are 10, 11, 12. Answer 1002 means id 12, which now stands first and is
    // chosen. Answer 1000 means id 10, which has become the current session, so nothing fires.
    // 1003 was never offered.
    for (const int answer : { 1002, 1000, 1003 })
        header.h.sessionMenuAnswered(answer, offered);
    EXPECT_EQ(header.fired, std::vector<std::string> { "session 12" });
}

TEST(AppHeader, OpeningTheSessionMenuFirstRefreshesTheChoices)
{
    Header header;
    header.h.setSize(1280, AppHeader::kPreferredHeight);
    test::ui::OnScreen shown(header.h);
    // Replaces the recording callback: this one notes which component it was given and sets new
    // sessions, as an owner reading its list afresh would.
    header.h.onSessionMenuOpening = [&](juce::Component& clicked) {
        header.fired.push_back(clicked.getName().toStdString());
        header.h.setSessions(threeSessions(0));
    };
    // The name lets the callback's record prove that it was handed the clicked item.
    header.h.productHeader.presets().item().setName("the item");
    header.h.productHeader.presets().item().triggerClick();
    // triggerClick() only posts the click, so messages have to run before the callback can be
    // seen.
    test::pumpUntil([&] { return !header.fired.empty(); }, 2000);
    EXPECT_EQ(header.fired, std::vector<std::string> { "the item" });
    EXPECT_EQ(header.h.sessions().index, 0);
    // Closes the popup while the header still exists, then leaves time for a late answer to show
    // up.
    juce::PopupMenu::dismissAllActiveMenus();
    test::pumpUntil(nullptr, 50);
    EXPECT_EQ(header.fired.size(), 1u) << "a dismissed menu answers nothing";
}

TEST(AppHeader, StepsToTheNeighbouringSessionWrappingBothWays)
{
    struct Row {
        const char* what;
        Choices choices;
        int previous; // the session the previous arrow goes to, -1 none
        int next;
    };
    // With none current both arrows go to the first session, even when it is the only one. A
    // single session that is current has no neighbour. With three, a step back from 0 wraps to 2
    // and a step on from 2 wraps to 0.
    const std::vector<Row> rows = {
        { "no sessions", {}, -1, -1 },
        { "one, current", { { "A" }, 0, {}, { 10 } }, -1, -1 },
        { "one, none current", { { "A" }, -1, {}, { 10 } }, 0, 0 },
        { "three, the first current", threeSessions(0), 2, 1 },
        { "three, the middle current", threeSessions(1), 0, 2 },
        { "three, the last current", threeSessions(2), 1, 0 },
        { "three, none current", threeSessions(-1), 0, 0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.choices.neighbour(-1), row.previous);
        EXPECT_EQ(row.choices.neighbour(+1), row.next);
        EXPECT_EQ(row.choices.neighbour(0), row.next) << "0 steps forward";

        Header header;
        header.h.setSessions(row.choices);
        auto& cell = header.h.productHeader.presets();
        const bool current = row.choices.index >= 0;
        // The index is used only when it is not negative; cast to an unsigned type, -1 would point
        // far outside the names.
        EXPECT_EQ(cell.list().current, current ? juce::String(row.choices.names[static_cast<std::size_t>(row.choices.index)]) : "");
        EXPECT_EQ(cell.list().mode, current ? 2 : 1);
        cell.previousButton().triggerClick();
        cell.nextButton().triggerClick();
        // Both clicks are waiting until this runs. The callback only records and does not change
        // the current session, so the two steps start from the same one.
        test::pump();
        std::vector<std::string> expected;
        // Previous comes first, as it was clicked first. Place 2 has the id 12, so it is expected
        // as "session 12"; -1 adds nothing.
        for (int target : { row.previous, row.next })
            if (target >= 0)
                expected.push_back("session " + std::to_string(10 + target));
        EXPECT_EQ(header.fired, expected);
    }
}

TEST(AppHeader, GearMenuOffersTheRecentLibrariesAndTheOneInUseIsTickedAndGreyed)
{
    EXPECT_EQ(describe(AppHeader::gearMenuEntries({})),
              (std::vector<std::string> { "1 Setup...", "---", "2 Export library...", "3 Open another library...",
                                          "4 Deleted sessions...", "0 Recent libraries off" }));

    // The accented letter is given as UTF-8 bytes and goes through fromUTF8(), because a JUCE
    // string made from a plain literal expects ASCII.
    const std::vector<AppHeader::RecentLibrary> recents = {
        { "library.db", "/home/me/.local/share/Ferrow", true },
        { "Studio B.ferrowlibrary", juce::String::fromUTF8("/media/usb/Caf\xc3\xa9"), false },
    };
    // The submenu is the last entry. Its libraries have the ids 100 plus their place, so 101 is
    // the second one.
    EXPECT_EQ(describe(AppHeader::gearMenuEntries(recents)).back(),
              "0 Recent libraries > 100 library.db [/home/me/.local/share/Ferrow] off ticked"
              " > 101 Studio B.ferrowlibrary [/media/usb/Caf\xc3\xa9]");

    struct Row {
        int answer;
        std::vector<std::string> fired;
    };
    // Answer 100 fires although the library in use is greyed: the grey entry is what keeps it from
    // being picked, and gearMenuAnswered() does not check again. No recent libraries were set
    // here, so the number alone decides the index, while 99 and 5 fall outside the ids in use.
    for (const auto& row : { Row { 1, { "setup" } }, Row { 2, { "export library" } }, Row { 3, { "open another" } },
                             Row { 4, { "deleted sessions" } }, Row { 101, { "recent 1" } }, Row { 100, { "recent 0" } },
                             Row { 0, {} }, Row { 5, {} }, Row { 99, {} } }) {
        SCOPED_TRACE(row.answer);
        Header header;
        header.h.gearMenuAnswered(row.answer);
        EXPECT_EQ(header.fired, row.fired);
    }
    // A callback that is not set must be passed over, since calling an empty std::function throws.
    Header unset;
    unset.h.onOpenRecent = nullptr;
    unset.h.gearMenuAnswered(101); // nothing to call
    EXPECT_TRUE(unset.fired.empty());
}

TEST(AppHeader, TheDeviceSlotIsAsWideAsTheSpacedText)
{
    Header header;
    auto& h = header.h;
    h.setSize(1280, AppHeader::kPreferredHeight);
    EXPECT_EQ(h.device.text, "Choose audio device");
    EXPECT_TRUE(h.device.attention) << "a new header asks for a device";

    const auto font = h.device.font();
    EXPECT_GT(h.device.tracking, 0.0f) << "the product header's letter spacing";
    h.setDevice("X", false);
    // The slot is the text's width plus 20. Spacing lies between characters, so a text of n
    // characters has n - 1 gaps, and "X" has none.
    EXPECT_EQ(h.productHeader.slotWidth(3), juce::roundToInt(korvex::appkit::textWidthOf(font, "X")) + 20)
        << "one character has no spacing";
    EXPECT_FALSE(h.device.attention);
    EXPECT_EQ(h.device.getTooltip(), "X");

    const juce::String text = juce::String::fromUTF8("Caf\xc3\xa9 USB \xc2\xb7 96 kHz"); // 17 characters
    h.setDevice(text, true);
    // Tracking is a share of the font height. Seventeen characters have 16 gaps, so a height of 10
    // with a tracking of 0.1 would add 16 pixels. The accented letter and the dot count as one
    // character each, though they take two bytes.
    const float spacing = font.getHeight() * h.device.tracking * 16.0f;
    EXPECT_EQ(h.productHeader.slotWidth(3), juce::roundToInt(korvex::appkit::textWidthOf(font, text) + spacing) + 20);
    EXPECT_EQ(h.productHeader.slotComponent(3), &h.device);
    EXPECT_EQ(h.device.getWidth(), h.productHeader.slotWidth(3) - 4) << "laid out again (the slot's inset of 2)";
}

// The area beside the blister must let clicks through to whatever lies under the header, although
// the header's bounds cover it.
TEST(AppHeader, BelowTheBarOnlyTheBlisterTakesTheMouse)
{
    struct Beneath : juce::Component {
        void mouseDown(const juce::MouseEvent&) override { ++presses; }
        int presses = 0;
    };
    struct Window : juce::Component {
        explicit Window(juce::Component& header)
        {
            // Added first, so it lies behind the header and gets only the clicks that the header's
            // hitTest() turns down.
            addAndMakeVisible(beneath);
            addAndMakeVisible(header);
        }
        Beneath beneath;
    };
    Header header;
    // Declared after the header, so the window goes first and never holds a child that is already
    // destroyed.
    Window window(header.h);
    window.setSize(1040, 200);
    window.beneath.setBounds(window.getLocalBounds());
    header.h.setBounds(0, 0, 1040, AppHeader::kPreferredHeight);
    // The brand mark would open the product's page in the desktop's browser.
    header.h.productHeader.mark().openLink = [](const juce::URL&) {};
    test::ui::OnScreen shown(window);

    const auto blister = header.h.productHeader.blister().getBounds();
    // The bar is taken as 34 high: y 33 still belongs to it at any x tested, while y 44 is below
    // it and counts only within the blister. Both points share that height, so x alone tells them
    // apart.
    const juce::Point<int> outside { blister.getRight() + 20, 34 + 10 }, inside { blister.getCentreX(), 34 + 10 };
    EXPECT_TRUE(header.h.hitTest(blister.getRight() + 20, 33));
    EXPECT_FALSE(header.h.hitTest(outside.x, outside.y));
    EXPECT_TRUE(header.h.hitTest(inside.x, inside.y));

    test::ui::Mouse mouse;
    // Real clicks repeat what hitTest() answered, now through the window, which passes a refused
    // click on to the component behind.
    mouse.click(window, outside.toFloat());
    EXPECT_EQ(window.beneath.presses, 1) << "the click went through the header";
    mouse.click(window, inside.toFloat());
    EXPECT_EQ(window.beneath.presses, 1) << "the blister keeps its clicks";
}
