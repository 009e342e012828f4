// The kit's widgets in ui_snapshots.

#include "kit/appkit/ui/Brand.h"
#include "kit/appkit/ui/BrandMark.h"
#include "kit/appkit/ui/Drawing.h"
#include "kit/appkit/ui/IconButton.h"
#include "kit/appkit/ui/ProductHeader.h"
#include "kit/appkit/ui/TextPrompt.h"
#include "kit/appkit/ui/VersionStamp.h"
#include "tests/kit/appkit/ui/KitFixtures.h"
#include "tests/ui/Snapshots.h"

#include <memory>

namespace {

using namespace korvex::appkit;
using namespace korvex::appkit::chrome;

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
    explicit Header(bool withCompare)
    {
        header.compare().setVisible(withCompare);
        header.compare().setActive(0);
        header.compare().registerButton(1).setFilled(true);
        auto sessions = kittest::sessionList();
        sessions.modified = true;
        header.presets().setList(sessions);
        for (auto* c : { &stamp, &device })
            c->setColour(juce::TextButton::buttonColourId, juce::Colour(0xff1b1b1f));
        gear.kind = 4;
        gear.iconColour = header.theme().dimText;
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
                b->setEnabled(kind != 9);
                addAndMakeVisible(*b);
                buttons.push_back(std::move(b));
            }
        }
        void resized() override
        {
            for (std::size_t i = 0; i < buttons.size(); ++i)
                buttons[i]->setBounds(static_cast<int>(i) * 36 + 2, 2, 32, 32);
        }
        std::vector<std::unique_ptr<IconButton>> buttons;
    };
    return std::make_unique<Strip>(framed);
}

// Two stamps as the header sets them up, the second with a newer release known.
struct Stamps : juce::Component {
    struct One {
        explicit One(const char* latest)
            : settings(juce::File(), juce::PropertiesFile::Options {}) // kept in memory only
        {
            UpdateChecker::Config c;
            c.currentVersion = "v0.4.0";
            c.settings = [this] { return &settings; };
            c.keyLastSeenLatest = "updateLastSeenLatest";
            c.makeRequest = [](const juce::URL&, const juce::String&, int) { return std::unique_ptr<UpdateChecker::Request>(); };
            settings.setValue("updateLastSeenLatest", latest);
            checker = std::make_unique<UpdateChecker>(std::move(c));
            stamp = std::make_unique<VersionStamp>(*checker, "App");
            stamp->typeface = brandTypeface();
            stamp->tracking = 0.06f;
            const ChromeTheme theme;
            stamp->textColour = theme.dimText;
            stamp->hoverColour = theme.text;
            stamp->dotColour = theme.accent2;
        }
        ~One()
        {
            stamp.reset();
            checker.reset();
        }
        juce::PropertiesFile settings;
        std::unique_ptr<UpdateChecker> checker;
        std::unique_ptr<VersionStamp> stamp;
    };

    Stamps()
    {
        addAndMakeVisible(*current.stamp);
        addAndMakeVisible(*outdated.stamp);
    }
    void resized() override
    {
        current.stamp->setBounds(10, 5, getWidth() - 20, 20);
        outdated.stamp->setBounds(10, 30, getWidth() - 20, 20);
    }

    One current { "" }, outdated { "0.5.0" };
};

} // namespace

// Not static: the linker keeps it, and its constructor adds the pictures.
extern const test::ui::AddSnapshots kitSnapshots;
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
              drawBadgeIcon(g, r.getCentreX() - 30, r.getCentreY(), 50, false);
              drawBadgeIcon(g, r.getCentreX() + 30, r.getCentreY(), 50, true);
          });
      } },
    { "kit/spaced-text", 300, 60,
      [] {
          return std::make_unique<Drawn>([](juce::Graphics& g, juce::Rectangle<float> r) {
              g.setColour(juce::Colours::white);
              const auto top = r.removeFromTop(r.getHeight() / 2);
              drawSpacedText(g, "v0.4.0 " + juce::String::fromUTF8("\xc2\xb7") + " App", top, brandFont(11.0f), 0.06f,
                             juce::Justification::right);
              drawSpacedText(g, "Letter spacing 0.2", r, brandFont(14.0f), 0.2f, juce::Justification::left);
          });
      } },
    { "kit/version-stamp", 140, 55, [] { return std::make_unique<Stamps>(); } },
    { "kit/text-prompt", 0, 0, [] { return korvex::appkit::detail::promptBox("Rename the session", "Session 1"); } },
};
