#pragma once

#include "kit/appkit/UpdateChecker.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace korvex::appkit {

// The small clickable version text of a header ("v0.4.0 · App"), with a dot
// before it while the settings know of a newer release. It asks the checker
// twice a second and never goes to the network itself.
class VersionStamp : public juce::Component, public juce::SettableTooltipClient, public juce::Timer {
public:
    // Shows the checker's running version and the build format.
    VersionStamp(UpdateChecker& checker, const juce::String& format);
    ~VersionStamp() override;

    std::function<void()> onClick;
    juce::Typeface::Ptr typeface; // null: the default font
    float tracking = 0.0f;        // letter spacing, a fraction of the font height
    juce::Colour textColour { 0x6bffffff }, hoverColour { 0xffd8d8d8 }, dotColour { 0xffff8a3d };

    // "v" and the version, with "+" when the running version is no release number.
    const juce::String& versionText() const { return versionText_; }
    // versionText, " · " and the format.
    const juce::String& fullText() const { return fullText_; }
    // The running version is a release number (versionText has no "+").
    bool isRelease() const { return release_; }
    // A newer release was known at the last look.
    bool updateKnown() const { return updateKnown_; }

    juce::Font stampFont() const;
    // The width paint needs for the text.
    float textWidth(const juce::String& text) const;
    // What paint shows at the stamp's width: the full text when it fits beside
    // the dot's 13 px (when there is one), else the version alone.
    juce::String shownText() const;

    // Looks at the checker again (every 500 ms); when that changed the dot,
    // the tooltip changes and the parent lays itself out again.
    void timerCallback() override;

    void mouseEnter(const juce::MouseEvent&) override { repaint(); }
    void mouseExit(const juce::MouseEvent&) override { repaint(); }
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

private:
    void showTooltip();

    UpdateChecker& checker_;
    juce::String versionText_, fullText_;
    bool release_ = false;
    bool updateKnown_ = false;
};

} // namespace korvex::appkit
