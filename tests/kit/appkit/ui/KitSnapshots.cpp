// The kit's widgets in ui_snapshots.

#include "kit/appkit/ui/Brand.h"
#include "kit/appkit/ui/BrandMark.h"
#include "kit/appkit/ui/Drawing.h"
#include "kit/appkit/ui/IconButton.h"
#include "kit/appkit/ui/ProductHeader.h"
#include "kit/appkit/ui/TextPrompt.h"
#include "kit/appkit/ui/VersionBadge.h"
#include "kit/appkit/ui/VersionStamp.h"
#include "tests/kit/appkit/ui/KitFixtures.h"
#include "tests/ui/Snapshots.h"

#include <memory>

namespace {

using namespace korvex::appkit;
using namespace korvex::appkit::chrome;

// Handed to the brand mark and the header as their icon painter. Only the width sets the size, so
// a 50 px wide area gives a 46 px icon, centred in both directions.
void badge(juce::Graphics& g, juce::Rectangle<float> r, bool hovered)
{
    drawBadgeIcon(g, r.getCentreX(), r.getCentreY(), r.getWidth() * 0.92f, hovered);
}

// Paints whatever the function draws.
struct Drawn : juce::Component {
    explicit Drawn(std::function<void(juce::Graphics&, juce::Rectangle<float>)> f)
        : draw(std::move(f))
    {
    }
    // The function gets its own copy of the bounds and may cut it up.
    void paint(juce::Graphics& g) override { draw(g, getLocalBounds().toFloat()); }
    std::function<void(juce::Graphics&, juce::Rectangle<float>)> draw;
};

std::unique_ptr<juce::Component> mark(bool compact)
{
    auto m = std::make_unique<BrandMark>(kittest::kProduct, badge);
    m->setCompact(compact);
    m->setLineColours(juce::Colour(0xffac93ff), juce::Colours::white);
    return m;
}

// The header as the application fills it: sessions in the preset cell, the
// compare cell hidden, stand-ins for the stamp, the device button and the gear.
struct Header : juce::Component {
    // Fills the header before it is added and sized, so the first layout already knows the slots
    // and the visibility of the compare cell.
    explicit Header(bool withCompare)
    {
        header.compare().setVisible(withCompare);
        header.compare().setActive(0);
        header.compare().registerButton(1).setFilled(true);
        // A copy of the shared fixture, so marking it modified does not reach other users of the
        // list.
        auto sessions = kittest::sessionList();
        sessions.modified = true;
        header.presets().setList(sessions);
        for (auto* c : { &stamp, &device })
            c->setColour(juce::TextButton::buttonColourId, juce::Colour(0xff1b1b1f));
        gear.kind = 4;
        gear.iconColour = header.theme().dimText;
        // Slots take plain pointers; the widgets stay owned by this struct.
        header.setSlot(1, &stamp, 110);
        header.setSlot(3, &device, 160);
        header.setSlot(4, &gear, 30);
        addAndMakeVisible(header);
    }
    void resized() override { header.setBounds(getLocalBounds()); }

    juce::TextButton stamp { juce::String::fromUTF8("v0.4.0 \xc2\xb7 App") }, device { "Choose audio device" };
    IconButton gear { "icon" };
    ProductHeader header { kittest::kProduct, badge, ChromeTheme {}, { 34.0f, 70.0f, 0 }, 3 };
};

std::unique_ptr<juce::Component> icons(bool framed)
{
    struct Strip : juce::Component {
        explicit Strip(bool framed)
        {
            for (int kind = 0; kind < 10; ++kind) {
                auto b = std::make_unique<IconButton>("icon");
                b->kind = kind;
                b->framed = framed;
                b->iconColour = juce::Colour(0xffc0c0c8);
                // Kind 9 is disabled, so the strip shows the dimmed look as well.
                b->setEnabled(kind != 9);
                // The strip keeps a pointer to the button itself, which stays valid when its
                // unique_ptr moves into the vector.
                addAndMakeVisible(*b);
                buttons.push_back(std::move(b));
            }
        }
        void resized() override
        {
            // Each button takes 36 px: 32 for itself and 2 on either side. The tenth runs from 326
            // to 358, within the picture's 364.
            for (std::size_t i = 0; i < buttons.size(); ++i)
                buttons[i]->setBounds(static_cast<int>(i) * 36 + 2, 2, 32, 32);
        }
        std::vector<std::unique_ptr<IconButton>> buttons;
    };
    return std::make_unique<Strip>(framed);
}

// An update checker that keeps its settings in memory and never asks.
struct QuietChecker {
    explicit QuietChecker(const char* latest)
        : settings(juce::File(), juce::PropertiesFile::Options {})
    {
        auto c = updateCheckerConfig(kittest::kProduct, "v0.4.0");
        // Captures this, so the object must stay at its address for as long as the checker lives.
        c.settings = [this] { return &settings; };
        // Hands back a null request, so nothing goes out to the network from here.
        c.makeRequest = [](const juce::URL&, const juce::String&, int) { return std::unique_ptr<UpdateChecker::Request>(); };
        // Stored before the checker is made, so the value is there from its first read.
        settings.setValue("updateLastSeenLatest", latest);
        checker = std::make_unique<UpdateChecker>(std::move(c));
    }
    // Declared before the checker, which therefore goes first and never outlives the settings it
    // points to.
    juce::PropertiesFile settings;
    std::unique_ptr<UpdateChecker> checker;
};

// Two stamps as the header sets them up, the second with a newer release known.
struct Stamps : juce::Component {
    struct One : QuietChecker {
        explicit One(const char* latest)
            : QuietChecker(latest)
        {
            // The base class has built its checker by now, which the stamp needs.
            stamp = std::make_unique<VersionStamp>(*checker, "App");
            stamp->typeface = brandTypeface();
            stamp->tracking = 0.06f;
            // Colours are copied out as values, so the theme may end with this constructor.
            const ChromeTheme theme;
            stamp->textColour = theme.dimText;
            stamp->hoverColour = theme.text;
            stamp->dotColour = theme.accent2;
        }
        // The stamp goes before the checker it was made with, which belongs to the base class.
        ~One() { stamp.reset(); }
        std::unique_ptr<VersionStamp> stamp;
    };

    Stamps()
    {
        addAndMakeVisible(*current.stamp);
        addAndMakeVisible(*outdated.stamp);
    }
    void resized() override
    {
        // Two rows of 20 px at y 5 and 30, which leaves 5 px below them in the 55 px high picture.
        current.stamp->setBounds(10, 5, getWidth() - 20, 20);
        outdated.stamp->setBounds(10, 30, getWidth() - 20, 20);
    }

    // The checkers are made for v0.4.0, so 0.5.0 counts as newer.
    One current { "" }, outdated { "0.5.0" };
};

// A window with the version badge in its corner, a newer release known, and
// the version panel open over it: in a call-out from the badge, or in the
// about overlay.
struct AboutWindow : juce::Component {
    explicit AboutWindow(bool overlay)
        : overlay_(overlay)
    {
        VersionBadge::Config c;
        c.product = kittest::kProduct;
        c.productPage = "https://maker.example/audio-tools/ferrow";
        c.edition = "Freeware";
        c.osName = "Linux";
        c.buildStamp = 20261221222314;
        c.components = { { "korvex-core", "0.75.0", "", "", "" }, { "korvex-appkit", "0.40.0", "", "", "" },
                         { "korvex-sql", "0.2.1", "", "", "" },   { "SQLite", "3.54.1", "", "", "" },
                         { "JUCE", "7.0.5", "", "", "" } };
        // The configuration is moved away here; later code reads it back through the badge.
        badge = std::make_unique<VersionBadge>(*quiet.checker, std::move(c), "Standalone");
        badge->typeface = brandTypeface();
        badge->setBounds(16, 10, 110, 34);
        addAndMakeVisible(*badge);
    }
    // Taken down in the reverse of the order of building: the call-out shows the panel, and the
    // panel was made from the badge. The checker is a member and goes after all three.
    ~AboutWindow() override
    {
        callOut.reset();
        panel.reset();
        badge.reset();
    }
    // The panel is opened here and not in the constructor, because the window has no size before.
    // Both branches first look whether theirs is open already, so a second resize adds no second
    // panel.
    void resized() override
    {
        if (overlay_) {
            if (badge->aboutOverlay() == nullptr)
                badge->showAbout(this, VersionBadge::Page::main);
        } else if (callOut == nullptr) {
            panel = std::make_unique<VersionBadge::Panel>(*badge, badge->configuration(), badge->format(), badge->typeface);
            // The badge is a direct child, so its bounds are already in the coordinates of this
            // window, which is the call-out's parent.
            callOut = std::make_unique<juce::CallOutBox>(*panel, badge->getBounds(), this);
        }
    }

    bool overlay_;
    // With v0.4.0 as the running version, this makes the badge and the panel show an update.
    QuietChecker quiet { "0.5.0" };
    std::unique_ptr<VersionBadge> badge;
    std::unique_ptr<VersionBadge::Panel> panel;
    std::unique_ptr<juce::CallOutBox> callOut;
};

// The panel without a product record (icon, title, logo and byline), with
// linked rows, a second toggle and a note, and no support block.
struct PlainPanel : juce::Component {
    // The badge is never added to the window: it only supplies the configuration and format that
    // the panel is built from.
    PlainPanel()
    {
        VersionBadge::Config c;
        c.productName = "Ferrow";
        c.productPage = "https://maker.example/audio-tools/ferrow";
        c.edition = "Freeware";
        c.osName = "Linux";
        c.buildStamp = 20261221222314;
        c.commit = "abc1234";
        c.dirty = true;
        c.coreVersion = "1.2.0-3-g0a1b2c3";
        c.coreRepository = "vorlane/core";
        c.components = { { "SQLite", "3.54.1", "", "", "" } };
        c.extraToggle = VersionBadge::Toggle { "Show the pre-releases too", "", [] { return false; }, {} };
        c.note = "Captured IRs belong to whoever made them. This note wraps onto a second line when it is long enough "
                 "to need one.";
        c.supportLink = "";
        badge = std::make_unique<VersionBadge>(*quiet.checker, std::move(c), "Standalone");
        panel = std::make_unique<VersionBadge::Panel>(*badge, badge->configuration(), badge->format(), brandTypeface());
        panel->setCloseable(true);
        addAndMakeVisible(*panel);
        // Read after setCloseable, so that any change of size it causes is counted. The panel
        // stays at the origin and fills the component exactly; the table below gives this picture
        // 0 by 0, leaving the size to the component.
        setSize(panel->getWidth(), panel->getHeight());
    }
    // The panel was made from the badge, so it has to go first.
    ~PlainPanel() override
    {
        panel.reset();
        badge.reset();
    }

    QuietChecker quiet { "" };
    std::unique_ptr<VersionBadge> badge;
    std::unique_ptr<VersionBadge::Panel> panel;
};

} // namespace

// Not static: the linker keeps it, and its constructor adds the pictures.
extern const test::ui::AddSnapshots kitSnapshots;
// A const at namespace scope is private to its source file unless declared extern first, as above.
// The entries hold functions, so no widget is built while the globals are being set up. One name
// may appear at several widths, as the product header does with 1280 and 700.
const test::ui::AddSnapshots kitSnapshots {
    { "kit/brand-mark", 360, 70, [] { return mark(false); } },
    { "kit/brand-mark-compact", 240, 70, [] { return mark(true); } },
    { "kit/product-header", 1280, 70, [] { return std::make_unique<Header>(false); } },
    { "kit/product-header", 700, 70, [] { return std::make_unique<Header>(false); } },
    { "kit/product-header-compare", 1280, 70, [] { return std::make_unique<Header>(true); } },
    { "kit/icon-buttons", 364, 36, [] { return icons(false); } },
    { "kit/icon-buttons-framed", 364, 36, [] { return icons(true); } },
    { "kit/badge-icon", 120, 120,
      [] {
          return std::make_unique<Drawn>([](juce::Graphics& g, juce::Rectangle<float> r) {
              // In a 120 px wide picture the centres lie at 30 and 90, so two icons of 50 px stand
              // 10 px apart, the right one hovered.
              drawBadgeIcon(g, r.getCentreX() - 30, r.getCentreY(), 50, false);
              drawBadgeIcon(g, r.getCentreX() + 30, r.getCentreY(), 50, true);
          });
      } },
    { "kit/spaced-text", 300, 60,
      [] {
          return std::make_unique<Drawn>([](juce::Graphics& g, juce::Rectangle<float> r) {
              g.setColour(juce::Colours::white);
              // removeFromTop also shrinks r, so the second text is drawn in the lower 30 px;
              // reading r before this call would put both texts on top of each other.
              const auto top = r.removeFromTop(r.getHeight() / 2);
              // A spacing of 0.06 at height 11 is 0.66 px a gap.
              drawSpacedText(g, "v0.4.0 " + juce::String::fromUTF8("\xc2\xb7") + " App", top, brandFont(11.0f), 0.06f,
                             juce::Justification::right);
              drawSpacedText(g, "Letter spacing 0.2", r, brandFont(14.0f), 0.2f, juce::Justification::left);
          });
      } },
    { "kit/version-stamp", 140, 55, [] { return std::make_unique<Stamps>(); } },
    { "kit/text-prompt", 0, 0, [] { return korvex::appkit::detail::promptBox("Rename the session", "Session 1"); } },
    { "kit/version-panel-callout", 700, 560, [] { return std::make_unique<AboutWindow>(false); } },
    { "kit/about-overlay", 900, 600, [] { return std::make_unique<AboutWindow>(true); } },
    { "kit/version-panel-plain", 0, 0, [] { return std::make_unique<PlainPanel>(); } },
};
