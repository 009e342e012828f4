#pragma once

#include "kit/appkit/UpdateChecker.h"
#include "kit/appkit/ui/IconButton.h"
#include "kit/appkit/ui/ProductHeader.h"
#include "kit/appkit/ui/VersionStamp.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarn::ui {

// The header's device line: the device and its rate (or "Choose audio
// device") in a rounded outline, drawn in the warning colour while it needs
// the user's attention.
class DeviceButton : public juce::Button {
public:
    DeviceButton();

    // Takes the theme's colours (attention: its second accent; bright: its
    // text; normal: its dim text), typeface and letter spacing.
    void setTheme(const korvex::appkit::chrome::ChromeTheme& theme);

    juce::String text;
    bool attention = false;
    juce::Colour attentionColour, brightColour, normalColour;
    juce::Typeface::Ptr typeface; // null: the default font
    float tracking = 0.0f;        // letter spacing, a fraction of the font height

    juce::Font font() const;
    // The text's width as drawn: its glyphs plus the spacing between its
    // characters, in whole pixels.
    int textWidth() const;

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};

// The bar across the top of the window: the kit's product header with the
// brand, the session picker (its preset cell), the version stamp, the device
// line and the gear menu. It holds no library data: the main component gives
// it the session choices and the device text, and it reports every click
// through the callbacks below (an unset one does nothing).
class AppHeader : public juce::Component {
public:
    // The sessions the picker offers: names and their secondary texts (shown
    // at the right of each menu entry), and the current one (-1 none); the
    // session ids, one per name, are what a choice answers with.
    struct SessionChoices {
        std::vector<std::string> names; // UTF-8
        std::int32_t index = -1;
        std::vector<std::string> secondary;
        std::vector<std::int64_t> ids;

        // The entry a step in that direction (forward for 0 or more) leads to:
        // the first one when none is current, wrapping round both ways; -1
        // where nothing would happen (no entries, or one that is current).
        int neighbour(int direction) const;
    };

    // A library of the gear menu's "Recent libraries".
    struct RecentLibrary {
        juce::String name;   // the file name with its extension
        juce::String folder; // the full path of the folder holding it
        bool current = false; // the library in use
    };

    // One entry of a menu as the header builds it.
    struct MenuEntry {
        enum Kind : std::int32_t { item = 0, submenu = 1, separator = 2 };
        std::int32_t kind = item;
        std::string text; // UTF-8
        std::int32_t id = 0;
        bool enabled = true;
        bool ticked = false;
        std::vector<MenuEntry> children; // a submenu
        std::string rightText;           // shown at the right of the entry (UTF-8)

        bool operator==(const MenuEntry&) const = default;
    };

    // The session menu's ids: 1 to 5 the commands, 1000 + i session i.
    enum SessionItem : int { newSession = 1, renameSession, deleteSession, openPack, openPackReport, firstSession = 1000 };
    // The gear menu's ids: 1 to 4 the commands, 100 + i recent library i.
    enum GearItem : int { setup = 1, exportLibrary, openAnotherLibrary, deletedSessions, firstRecent = 100 };

    explicit AppHeader(korvex::appkit::UpdateChecker& checker);

    // 0 to 14, as the main component sets them. A session is chosen by its
    // id: the list may have changed while the menu was up.
    std::function<void(std::int64_t id)> onSessionChosen;
    std::function<void()> onNewSession;
    std::function<void()> onRenameSession;
    std::function<void()> onDeleteSession;
    std::function<void()> onOpenPack;
    std::function<void()> onOpenPackReport;
    std::function<void()> onVersionClicked;
    std::function<void()> onDeviceClicked;
    std::function<void()> onSetup;
    std::function<void()> onExportLibrary;
    std::function<void()> onOpenAnotherLibrary;
    std::function<void()> onDeletedSessions;
    std::function<std::vector<RecentLibrary>()> recentLibraries;
    std::function<void(int index)> onOpenRecent;
    std::function<void(juce::Component& clicked)> onSessionMenuOpening;

    korvex::appkit::VersionStamp stamp;
    korvex::appkit::IconButton gear { "icon" };
    DeviceButton device;
    korvex::appkit::chrome::ProductHeader productHeader;

    // The height the main component gives the header: its bar and the brand's
    // blister below it, where the navigation row sits.
    static constexpr int kPreferredHeight = 70;
    int preferredHeight() const { return kPreferredHeight; }

    void setSessions(SessionChoices choices);
    const SessionChoices& sessions() const { return choices_; }
    // The open session came from a guitarist's pack: its menu offers the report.
    void setFromPack(bool fromPack) { fromPack_ = fromPack; }
    bool fromPack() const { return fromPack_; }
    // Guitarist's packs are switched on: the session menu offers "Open pack...".
    void setPacksOffered(bool on) { packsOffered_ = on; }
    // The session menu's entries as it opens now.
    std::vector<MenuEntry> sessionMenu() const { return sessionMenuEntries(choices_, fromPack_, packsOffered_); }

    // The device line's text and whether it needs attention; its slot is as
    // wide as the text + 20.
    void setDevice(const juce::String& text, bool attention);

    // The menus' entries, and what their answers do.
    static std::vector<MenuEntry> sessionMenuEntries(const SessionChoices& choices, bool fromPack,
                                                     bool packsOffered = true);
    static std::vector<MenuEntry> gearMenuEntries(const std::vector<RecentLibrary>& recents);
    // `offered`: the ids of the sessions the menu showed, in its order.
    void sessionMenuAnswered(int result, const std::vector<std::int64_t>& offered);
    void gearMenuAnswered(int result);

    void showGearMenu();
    void showSessionMenu(juce::Component& clicked);
    // Fires onSessionChosen with the neighbour's id in that direction, if any.
    void stepSession(int direction);

    void resized() override;
    // The bar, and below it only the brand's blister: elsewhere the mouse
    // reaches what lies beneath.
    bool hitTest(int x, int y) override;

private:
    SessionChoices choices_;
    bool fromPack_ = false;
    bool packsOffered_ = true;
    int stampWidth_ = 0;
};

// The rows of the session list as the header's choices: row i is entry i;
// the current one is the row with that id.
struct SessionRow {
    std::int64_t id = 0;
    std::string name;      // UTF-8
    std::string secondary; // UTF-8
};
AppHeader::SessionChoices toSessionChoices(const std::vector<SessionRow>& rows, std::int64_t currentId);

} // namespace tarn::ui
