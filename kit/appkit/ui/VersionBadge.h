#pragma once

#include "kit/appkit/Product.h"
#include "kit/appkit/UpdateChecker.h"
#include "kit/appkit/VersionTexts.h"
#include "kit/appkit/ui/BrandMark.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvex::appkit {

// The running version and the build format on two lines, with a dot while a
// newer release is known. A click opens the version panel in a call-out box;
// `showAbout` opens the same panel in an overlay over a window. Everything the
// panel shows of the product comes from the Config.
class VersionBadge : public juce::Component, public juce::SettableTooltipClient {
public:
    // Paints an icon centred at (x, y), `size` units across.
    using IconPainter = std::function<void(juce::Graphics&, float x, float y, float size)>;

    // A component listed in the panel's table.
    struct Dependency {
        juce::String name;
        juce::String version;    // may be a build stamp text ("v1.2.0-3-gabc1234-dirty")
        juce::String repository; // "owner/name" on the code-hosting service; empty: no links
        juce::String commit;     // replaces the revision read from the version
        juce::String state;      // replaces the state read from the version
    };

    // A second option under the automatic check.
    struct Toggle {
        juce::String label;
        juce::String tooltip;
        std::function<bool()> get;
        std::function<void(bool)> set; // the new state, when the user clicks
    };

    struct Config {
        // The privacy line and its tooltip as the kit words them for the
        // code-hosting service; on the maker's site the checker words its own.
        static constexpr const char* kDefaultPrivacyNote =
            "Asks the code-hosting service (github.com) for the latest release. Nothing is sent to the maker.";
        static constexpr const char* kDefaultPrivacyDetail =
            "The request goes to api.github.com, which sees your IP address and this product's name and version. "
            "Nothing reaches the maker, and the versions are compared here on your machine.";

        Config();

        juce::String productName; // from `product` when empty
        juce::String byline { "by Vorlane" };
        juce::String productPage;
        juce::String makerSite;
        juce::String commit;        // the build's source revision, hexadecimal
        juce::int64 buildStamp = 0; // YYYYMMDDhhmmss, UTC
        bool dirty = false;
        juce::String osName;
        juce::String platformDetail;
        juce::String platformNote;
        juce::String edition;
        std::vector<Dependency> components;
        juce::String coreName { "core " };
        juce::String coreVersion; // the core row shows only when set
        juce::String coreRepository;
        IconPainter drawProductIcon; // empty: the kit's badge icon
        IconPainter drawMakerLogo;   // empty: the maker's logo
        std::optional<Product> product; // present: the panel's header is a brand mark
        juce::Colour markPrimary { 0xffac93ff };
        juce::Colour markSecondary { 0xffffffff };
        std::optional<juce::Colour> markAccent; // 0xffff8a3d when empty
        juce::Colour accent { 0xff7c4dff };
        juce::Colour link { 0xff9778ff };
        juce::Colour highlight { 0xffff8822 };
        juce::Colour text { 0xffd8d8d8 };
        juce::Colour background { 0xff111119 };
        juce::String privacyNote { kDefaultPrivacyNote };
        juce::String privacyDetail { kDefaultPrivacyDetail };
        juce::String note;
        juce::String supportPrompt { "Like the app?" };
        juce::String supportLabel { "Feed the Vorlane" };
        juce::String supportLink; // empty: no support block
        std::optional<Toggle> extraToggle;
    };

    // The panel has one page.
    enum class Page { main = 0 };

    class Panel;
    class AboutOverlay;

    VersionBadge(UpdateChecker& checker, Config config, juce::String format);
    ~VersionBadge() override;

    // For the panel's title texts; the owner sets it (null: the brand font).
    juce::Typeface::Ptr typeface;

    // The about overlay over `parent` (null: the badge's top-level component;
    // when the badge has none, the panel opens in a call-out box instead).
    void showAbout(juce::Component* parent, Page page);

    UpdateChecker& updateChecker() const { return checker_; }
    const Config& configuration() const { return config_; }
    const juce::String& format() const { return format_; }
    // The open about overlay, or null.
    AboutOverlay* aboutOverlay() const { return overlay_.get(); }

    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

private:
    std::unique_ptr<Panel> makePanel(Page page);
    void openCallOut(Page page);

    UpdateChecker& checker_;
    Config config_;
    juce::String format_;
    std::unique_ptr<AboutOverlay> overlay_;
};

// The about-and-version panel: the brand header, a table of the product and
// its components (a click copies it as a build stamp), the edition and system
// lines, the update controls and their result, a note and the support block.
class VersionBadge::Panel : public juce::Component, public juce::Timer {
public:
    // A hyperlink whose click goes to the panel's openLink: JUCE's own would
    // hand the address to a shell. It keeps its target itself and never uses
    // setURL, which copy-assigns the URL: JUCE 7 copies the URL's empty post
    // data with memcpy from a null pointer there.
    class Link : public juce::HyperlinkButton {
    public:
        explicit Link(Panel& owner)
            : owner_(owner)
        {
        }
        void setTarget(juce::URL target) { target_ = std::move(target); }
        const juce::URL& target() const { return target_; }

    protected:
        void clicked() override;

    private:
        Panel& owner_;
        juce::URL target_;
    };

    Panel(VersionBadge& badge, Config config, const juce::String& format, juce::Typeface::Ptr typeface);
    ~Panel() override;

    // Starts a check now (the check button).
    void runCheck();
    // Shows a check's result.
    void showResult(const UpdateChecker::Result& result);
    // The download line of a newer release in place of the status.
    void showUpdateLine(const juce::String& version, juce::URL link);
    // The page to show; there is only the main page.
    void setPage(Page) {}

    // Called by the close button (the about overlay sets it).
    std::function<void()> onClose;
    // Opens every link of the panel: the desktop's opener, never a shell.
    std::function<bool(const juce::URL&)> openLink;

    // Shown in the about overlay: a framed background and the close button.
    void setCloseable(bool closeable);

    // What the table copies: one padded line per row, then the edition, the
    // system line and the product page.
    const juce::String& copyText() const { return copyText_; }
    juce::Rectangle<int> tableBox() const { return tableBox_; }
    int rowCount() const { return rows_.size(); }
    const std::array<int, 5>& columnWidths() const { return columnWidth_; }
    int tableWidth() const { return tableWidth_; }
    int baseHeight() const { return baseHeight_; }
    // Ticks left of the "copied" flash; 0 when it is off.
    int copiedTicks() const { return copied_ ? copiedCount_ : 0; }
    const juce::String& hoverText() const { return hoverText_; }
    // The cells of a row (name, version, state, revision, date) as shown.
    juce::StringArray rowTexts(int row) const;

    juce::Label& statusLabel() { return labels_[kStatus]; }
    juce::Label& privacyLabel() { return labels_[kPrivacy]; }
    Link& downloadLink() { return links_[kDownload]; }
    Link& supportLink() { return links_[kSupport]; }
    juce::TextButton& checkButton() { return checkButton_; }
    juce::ToggleButton& autoCheckToggle() { return toggles_[0]; }
    juce::ToggleButton& extraToggle() { return toggles_[1]; }
    juce::Button& closeButton() { return bare_[1]; }
    juce::Button& supportIconButton() { return bare_[0]; }
    chrome::BrandMark* brandMark() const { return mark_.get(); }
    juce::Component& titleArea() { return title_; }

    // One step of the 24 Hz timer: the flash's count and the support pulse.
    void timerCallback() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    // The header's left half without a brand mark: a link to the product page.
    class TitleHit : public juce::Component, public juce::SettableTooltipClient {
    public:
        explicit TitleHit(Panel& owner);
        juce::URL url;
        void mouseEnter(const juce::MouseEvent&) override;
        void mouseExit(const juce::MouseEvent&) override;
        void mouseUp(const juce::MouseEvent& e) override;

    private:
        Panel& owner_;
    };

    // A button that paints nothing: the panel paints what lies under it.
    class BareButton : public juce::Button {
    public:
        BareButton()
            : juce::Button({})
        {
        }

    protected:
        void paintButton(juce::Graphics&, bool, bool) override {}
    };

    struct Row {
        explicit Row(Panel& owner)
            : versionLink(owner)
            , revisionLink(owner)
        {
        }
        std::array<juce::Label, 5> cells; // name, version, state, revision, date
        Link versionLink;
        Link revisionLink;
        bool linkedVersion = false;
        bool linkedRevision = false;
        juce::String copyLine;
    };

    enum LabelIndex { kStatus, kPrivacy, kEdition, kSystem, kPrompt, kNote };
    enum LinkIndex { kByline, kDownload, kSupport, kPage };

    struct Entry {
        juce::String name, version, repository, state, revision, date;
    };
    std::vector<Entry> tableEntries(const UpdateChecker& checker) const;
    void buildRows(const std::vector<Entry>& entries);
    void buildHeader();
    void buildUpdateControls(const UpdateChecker& checker);
    void buildSupport(const juce::String& format);
    int noteHeight() const;
    void copyStamp();
    juce::String hoverTextOf(const juce::Component* c) const;
    void paintSupportIcon(juce::Graphics& g) const;
    juce::Font titleFont(float height) const;

    juce::Component::SafePointer<VersionBadge> badge_;
    Config config_;
    juce::String releasesPage_;
    juce::String rememberedVersion_;
    juce::URL rememberedLink_;
    juce::Typeface::Ptr typeface_;
    juce::String copyText_;
    bool copied_ = false;
    int copiedCount_ = 0;
    float glowPhase_ = 0.0f;
    juce::Rectangle<int> tableBox_, supportBox_, header_, iconBox_, logoBox_, supportIconBox_, closeBox_, hoverBox_;
    int rowsTop_ = 0;
    int titleX_ = 0;
    float titleHeight_ = 34.0f;
    juce::OwnedArray<Row> rows_;
    std::array<int, 5> columnX_ {}, columnWidth_ {};
    int tableWidth_ = 0;
    TitleHit title_ { *this };
    std::unique_ptr<chrome::BrandMark> mark_;
    std::array<juce::Label, 6> labels_;
    std::array<Link, 4> links_ { Link(*this), Link(*this), Link(*this), Link(*this) };
    std::array<BareButton, 2> bare_; // support icon, close
    bool closeable_ = false;
    bool plainRelease_ = false;
    juce::URL supportTarget_;
    juce::String hoverText_;
    juce::Component* hovered_ = nullptr;
    std::array<juce::ToggleButton, 2> toggles_; // automatic check, the Config's second toggle
    juce::TextButton checkButton_;
    bool showSupport_ = false;
    int baseHeight_ = 0;
};

// The version panel in the middle of a dimmed layer over a window. Escape, a
// press on the dimmed area and the panel's close button dismiss it.
class VersionBadge::AboutOverlay : public juce::Component, private juce::ComponentListener {
public:
    AboutOverlay(std::unique_ptr<Panel> panel, juce::Component& parent);
    ~AboutOverlay() override;

    std::function<void()> onDismiss;

    Panel& panel() const { return *panel_; }

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override;
    void parentSizeChanged() override;

private:
    void componentMovedOrResized(juce::Component& c, bool moved, bool resized) override;
    void componentBeingDeleted(juce::Component& c) override;

    std::unique_ptr<Panel> panel_;
    juce::Component* parent_;
};

} // namespace korvex::appkit
