/*
 * Fills the product header with this program's parts: the session cell, the version stamp, the
 * device button and the gear with its menu. State comes in through setDevice and setSessions, and
 * the user's choices go out through callbacks; choosing a session does not change the header's own
 * list, which waits for the next setSessions. Menus are built as plain entries first, then turned
 * into JUCE menus and shown without blocking, and their result numbers are mapped back to
 * callbacks in the two "answered" methods.
 */
#include "app/widgets/AppHeader.h"

#include "app/logic/Product.h"
#include "kit/appkit/ui/Brand.h"
#include "kit/appkit/ui/Drawing.h"
#include "kit/core/AppTexts.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tarn::ui {

namespace {

using korvex::appkit::chrome::ChromeTheme;
using korvex::appkit::chrome::ProductHeader;

juce::String text(const std::string& s)
{
    return juce::String::fromUTF8(s.c_str(), static_cast<int>(s.size()));
}

std::string utf8(const juce::String& s)
{
    return s.toStdString();
}

// The header's own colours are the chrome's defaults: background 0xff0e1014,
// line 0x12ffffff, accents 0xff9778ff and 0xffff8a3d, text 0xffd8d8d8, dim
// text 0x99ffffff, white; no typeface, so the product header takes the brand's.
ChromeTheme headerTheme()
{
    return ChromeTheme {};
}

// Calls itself for a submenu's children, so entries may nest. The look is passed down to each
// level and must outlive the menu, which does not own it.
juce::PopupMenu toPopupMenu(const std::vector<AppHeader::MenuEntry>& entries, juce::LookAndFeel& look)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel(&look);
    for (const auto& e : entries) {
        if (e.kind == AppHeader::MenuEntry::separator) {
            menu.addSeparator();
            continue;
        }
        juce::PopupMenu::Item item(text(e.text));
        item.itemID = e.id;
        item.isEnabled = e.enabled;
        item.isTicked = e.ticked;
        item.shortcutKeyDescription = text(e.rightText);
        if (e.kind == AppHeader::MenuEntry::submenu)
            item.subMenu = std::make_unique<juce::PopupMenu>(toPopupMenu(e.children, look));
        menu.addItem(std::move(item));
    }
    return menu;
}

// Callbacks are optional: one that was never set is skipped, where calling an empty std::function
// would throw.
void fire(const std::function<void()>& callback)
{
    if (callback)
        callback();
}

bool names(const AppHeader::SessionChoices& c, int i)
{
    return i >= 0 && i < static_cast<int>(c.names.size());
}

// The id of entry i, if it has one.
std::optional<std::int64_t> idOf(const std::vector<std::int64_t>& ids, int i)
{
    // Also takes the -1 that stands for "no entry", so callers can pass an index or a neighbour on
    // without checking it first.
    if (i < 0 || i >= static_cast<int>(ids.size()))
        return std::nullopt;
    return ids[static_cast<std::size_t>(i)];
}

} // namespace

// ---------------------------------------------------------------- device line

DeviceButton::DeviceButton()
    : juce::Button("device")
{
}

// Changes the typeface and tracking, and with them textWidth(), but not the slot the button sits
// in; setDevice measures that.
void DeviceButton::setTheme(const ChromeTheme& theme)
{
    attentionColour = theme.accent2;
    brightColour = theme.text;
    normalColour = theme.dimText;
    typeface = theme.typeface;
    tracking = theme.tracking;
    repaint();
}

juce::Font DeviceButton::font() const
{
    return korvex::appkit::fontOf(typeface, 11.0f);
}

int DeviceButton::textWidth() const
{
    const auto f = font();
    // Spacing counts between letters only: four letters have three gaps, each the font's height
    // times the tracking. An empty text has none, not -1.
    const int gaps = std::max(text.length() - 1, 0);
    return juce::roundToInt(korvex::appkit::textWidthOf(f, text) + f.getHeight() * tracking * static_cast<float>(gaps));
}

void DeviceButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    // Half a pixel in on each side, so that the outline, one pixel wide, lies wholly inside the
    // bounds.
    const auto area = getLocalBounds().toFloat().reduced(0.5f);
    const bool lit = highlighted || down;
    g.setColour((attention ? attentionColour : normalColour).withMultipliedAlpha(lit ? 0.9f : 0.5f));
    g.drawRoundedRectangle(area, area.getHeight() / 2.0f, 1.0f);
    g.setColour(attention ? attentionColour : (lit ? brightColour : normalColour));
    korvex::appkit::drawSpacedText(g, text, getLocalBounds().toFloat(), font(), tracking, juce::Justification::centred);
}

// ---------------------------------------------------------------- choices

int AppHeader::SessionChoices::neighbour(int direction) const
{
    const int count = static_cast<int>(names.size());
    if (count == 0)
        return -1;
    // With no valid current entry, a step in either direction starts at the first one.
    if (index < 0 || index >= count)
        return 0;
    if (count == 1)
        return -1;
    // Adding the count before the remainder wraps both ends: of three entries, a step back from 0
    // gives (-1 + 3) % 3 = 2, and a step on from 2 gives (3 + 3) % 3 = 0. A direction of 0 counts
    // as forward.
    const int target = ((direction >= 0 ? index + 1 : index - 1) + count) % count;
    return target == index ? -1 : target;
}

// Builds names, secondary texts and ids in step, so that one index serves all three. If several
// rows had the current id, the first would be the current one.
AppHeader::SessionChoices toSessionChoices(const std::vector<SessionRow>& rows, std::int64_t currentId)
{
    AppHeader::SessionChoices c;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        c.names.push_back(rows[i].name);
        c.secondary.push_back(rows[i].secondary);
        c.ids.push_back(rows[i].id);
        if (rows[i].id == currentId && c.index < 0)
            c.index = static_cast<std::int32_t>(i);
    }
    return c;
}

// ---------------------------------------------------------------- header

AppHeader::AppHeader(korvex::appkit::UpdateChecker& checker)
    : stamp(checker, "App")
    , productHeader(tarn::kProduct,
                    [](juce::Graphics& g, juce::Rectangle<float> r, bool highlighted) {
                        korvex::appkit::drawBadgeIcon(g, r.getCentreX(), r.getCentreY(), 0.92f * r.getWidth(),
                                                      highlighted);
                    },
                    headerTheme(), ProductHeader::Metrics { 34.0f, 70.0f, 0 }, 1)
{
    const auto& theme = productHeader.theme();
    addAndMakeVisible(productHeader);
    // The compare cell is the kit's; this program has no registers to compare.
    productHeader.compare().setVisible(false);

    auto& cell = productHeader.presets();
    cell.onOpenMenu = [this](juce::Component& clicked) { showSessionMenu(clicked); };
    cell.previousButton().onClick = [this] { stepSession(-1); };
    cell.previousButton().setTooltip(tarn::tr("The previous session"));
    cell.nextButton().onClick = [this] { stepSession(+1); };
    cell.nextButton().setTooltip(tarn::tr("The next session"));
    cell.item().setTooltip(
        tarn::tr("The session: click for a new one, to open a pack, to rename or delete it, or to open another"));

    stamp.typeface = theme.typeface;
    stamp.tracking = 0.06f;
    stamp.textColour = theme.dimText;
    stamp.hoverColour = theme.text;
    stamp.dotColour = theme.accent2;
    stamp.onClick = [this] { fire(onVersionClicked); };
    // The stamp's text plus 15, and 13 more for a release: a text 60 wide takes 75 or 88.
    stampWidth_ = std::max(juce::roundToInt(stamp.textWidth(stamp.fullText())) + 15 + (stamp.isRelease() ? 13 : 0), 0);
    productHeader.setSlot(1, &stamp, stampWidth_);

    gear.iconColour = theme.dimText;
    gear.fillColour = juce::Colour(0xff1b1b1f);
    gear.framed = false;
    gear.kind = 4;
    gear.setTitle(tarn::tr("Setup"));
    gear.setTooltip(tarn::tr("Setup, and the library: export it, or open another"));
    gear.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // Reads the theme on each change of state and sets the colour both ways, so the icon dims
    // again once the pointer leaves.
    gear.onStateChange = [this] {
        const auto& t = productHeader.theme();
        gear.iconColour = gear.isOver() || gear.isDown() ? t.text : t.dimText;
        gear.repaint();
    };
    gear.onClick = [this] { showGearMenu(); };
    productHeader.setSlot(4, &gear, 30);

    // Must come before setDevice below, which measures the text with the theme's typeface and
    // tracking.
    device.setTheme(theme);
    device.onClick = [this] { fire(onDeviceClicked); };

    // The starting state goes through the same setters as later changes, so slot 3 and the session
    // cell are filled before the owner supplies anything.
    setDevice(tarn::tr("Choose audio device"), true);
    setSessions({});
}

void AppHeader::setDevice(const juce::String& deviceText, bool attention)
{
    device.text = deviceText;
    device.attention = attention;
    device.setTooltip(deviceText);
    device.repaint();
    // The slot is set again because its width follows the text. The text is drawn centred, so the
    // 20 extra leave 10 on each side: a text 100 wide gets a slot of 120.
    productHeader.setSlot(3, &device, device.textWidth() + 20);
}

void AppHeader::setSessions(SessionChoices choices)
{
    // Kept whole, ids included: the cell is given only the names, and stepping and the menu look
    // the ids up here.
    choices_ = std::move(choices);
    korvex::appkit::chrome::PresetList list;
    list.groups = { juce::String() };
    for (const auto& name : choices_.names)
        list.presets.push_back({ 0, text(name) });
    list.placeholder = {};
    list.modified = false;
    // Without a valid index the mode, index and current name keep their defaults, and the cell
    // gets the names alone.
    if (names(choices_, choices_.index)) {
        list.mode = 2;
        list.index = choices_.index;
        list.current = text(choices_.names[static_cast<std::size_t>(choices_.index)]);
    }
    // The layout is redone only when setList returns true.
    if (productHeader.presets().setList(list))
        productHeader.resized();
}

void AppHeader::stepSession(int direction)
{
    // With no session to go to, neighbour() gives -1 and idOf() nothing, so the callback is not
    // called.
    const auto target = idOf(choices_.ids, choices_.neighbour(direction));
    if (target && onSessionChosen)
        onSessionChosen(*target);
}

// ---------------------------------------------------------------- menus

std::vector<AppHeader::MenuEntry> AppHeader::sessionMenuEntries(const SessionChoices& choices, bool fromPack,
                                                               bool packsOffered)
{
    const bool current = names(choices, choices.index);
    std::vector<MenuEntry> candidates {
        { MenuEntry::item, utf8(tarn::tr("New session...")), newSession, true, false, {}, {} },
    };
    if (packsOffered)
        candidates.push_back({ MenuEntry::item, utf8(tarn::tr("Open pack...")), openPack, true, false, {}, {} });
    if (fromPack && current)
        candidates.push_back({ MenuEntry::item, utf8(tarn::tr("Open the pack's report")), openPackReport, true, false, {}, {} });
    // Rename and Delete are always listed, but greyed out without a current session; the pack's
    // report above is left out altogether in that case.
    candidates.push_back({ MenuEntry::item, utf8(tarn::tr("Rename...")), renameSession, current, false, {}, {} });
    candidates.push_back({ MenuEntry::item, utf8(tarn::tr("Delete...")), deleteSession, current, false, {}, {} });
    if (!choices.names.empty())
        candidates.push_back({ MenuEntry::separator, {}, 0, true, false, {}, {} });
    // The item's number carries the session's position: the third one gets firstSession + 2, and
    // sessionMenuAnswered subtracts firstSession again. The secondary list may be shorter than the
    // names; a missing text is shown as empty.
    for (std::size_t i = 0; i < choices.names.size(); ++i)
        candidates.push_back({ MenuEntry::item, choices.names[i], firstSession + static_cast<int>(i), true,
                               static_cast<int>(i) == choices.index, {},
                               i < choices.secondary.size() ? choices.secondary[i] : std::string() });

    // Items without text are dropped only after the numbers were given out. If the second of three
    // sessions has no name, the third still answers with firstSession + 2 and so finds its own id.
    std::vector<MenuEntry> entries;
    for (auto& e : candidates)
        if (e.kind == MenuEntry::separator || !e.text.empty())
            entries.push_back(std::move(e));
    return entries;
}

std::vector<AppHeader::MenuEntry> AppHeader::gearMenuEntries(const std::vector<RecentLibrary>& recents)
{
    // Greyed out when there are no recent libraries. Inside it the library now open is ticked and
    // disabled, so it cannot be chosen again.
    MenuEntry recent { MenuEntry::submenu, utf8(tarn::tr("Recent libraries")), 0, !recents.empty(), false, {}, {} };
    for (std::size_t i = 0; i < recents.size(); ++i)
        recent.children.push_back({ MenuEntry::item, utf8(recents[i].name), firstRecent + static_cast<int>(i),
                                    !recents[i].current, recents[i].current, {}, utf8(recents[i].folder) });
    return {
        { MenuEntry::item, utf8(tarn::tr("Setup...")), setup, true, false, {}, {} },
        { MenuEntry::separator, {}, 0, true, false, {}, {} },
        { MenuEntry::item, utf8(tarn::tr("Export library...")), exportLibrary, true, false, {}, {} },
        { MenuEntry::item, utf8(tarn::tr("Open another library...")), openAnotherLibrary, true, false, {}, {} },
        { MenuEntry::item, utf8(tarn::tr("Deleted sessions...")), deletedSessions, true, false, {}, {} },
        std::move(recent),
    };
}

void AppHeader::sessionMenuAnswered(int result, const std::vector<std::int64_t>& offered)
{
    switch (result) {
    case newSession: fire(onNewSession); return;
    case renameSession: fire(onRenameSession); return;
    case deleteSession: fire(onDeleteSession); return;
    case openPack: fire(onOpenPack); return;
    case openPackReport: fire(onOpenPackReport); return;
    default: break;
    }
    // The session the menu offered, wherever the list holds it now.
    const auto chosen = result >= firstSession ? idOf(offered, result - firstSession) : std::nullopt;
    // Compares ids, not positions, since the list may have been reordered while the menu was open.
    // With 7, 9, 4 offered, firstSession + 1 means 9; nothing happens if 9 is the current session
    // by now.
    if (chosen && chosen != idOf(choices_.ids, choices_.index) && onSessionChosen)
        onSessionChosen(*chosen);
}

void AppHeader::gearMenuAnswered(int result)
{
    switch (result) {
    case setup: fire(onSetup); return;
    case exportLibrary: fire(onExportLibrary); return;
    case openAnotherLibrary: fire(onOpenAnotherLibrary); return;
    case deletedSessions: fire(onDeletedSessions); return;
    default: break;
    }
    // Hands over a position, not a name: it counts in the list that recentLibraries returned when
    // the menu was built.
    if (result >= firstRecent && onOpenRecent)
        onOpenRecent(result - firstRecent);
}

void AppHeader::showGearMenu()
{
    // The recent libraries are asked for at each opening, so the menu shows the list as it is
    // then; without that callback it is empty.
    auto menu = toPopupMenu(gearMenuEntries(recentLibraries ? recentLibraries() : std::vector<RecentLibrary> {}),
                                  productHeader.menuLook());
    // The menu returns at once and answers later, when the header may be gone; the safe pointer is
    // null then and the answer is dropped.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&gear),
                       [header = SafePointer<AppHeader>(this)](int result) {
                           if (header != nullptr)
                               header->gearMenuAnswered(result);
                       });
}

void AppHeader::showSessionMenu(juce::Component& clicked)
{
    // Runs before the ids are copied below, so a setSessions made in this callback still counts
    // for this opening.
    if (onSessionMenuOpening)
        onSessionMenuOpening(clicked);
    auto menu = toPopupMenu(sessionMenu(), productHeader.menuLook());
    // The ids are copied into the answer because setSessions may replace choices_ while the menu
    // is open; a position in the new list could name another session.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&clicked),
                       [header = SafePointer<AppHeader>(this), offered = choices_.ids](int result) {
                           if (header != nullptr)
                               header->sessionMenuAnswered(result, offered);
                       });
}

// ---------------------------------------------------------------- layout

void AppHeader::resized()
{
    productHeader.setBounds(getLocalBounds());
}

bool AppHeader::hitTest(int x, int y)
{
    // The bar takes the mouse over its full width; below it only the blister does, its bounds
    // moved from the product header's coordinates into this component's. Elsewhere the result is
    // false, and JUCE passes the click to whatever lies behind.
    const auto top = productHeader.getY();
    if (y >= top && static_cast<float>(y - top) < productHeader.metrics().barHeight)
        return true;
    return productHeader.blister().getBounds().translated(productHeader.getX(), top).contains(x, y);
}

} // namespace tarn::ui
