// ui_snapshots <folder>: writes a PNG picture of every registered widget at its
// fixed sizes into the folder, for review. ui_snapshots --list prints the file
// names it would write and starts nothing. ui_snapshots --check-text lays out
// every label of every snapshot (pages at both window sizes) as it draws
// itself and fails when a text is cut short or runs outside its label. The pictures depend on the fonts of
// the machine, so they are looked at, never compared with stored ones.

#include "tests/audio/MessagePump.h"
#include "tests/ui/Snapshots.h"
#include "tests/ui/VirtualDisplay.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace test::ui {

std::vector<Snapshot>& snapshotRegistry()
{
    static std::vector<Snapshot> registry;
    return registry;
}

} // namespace test::ui

namespace {

std::string fileNameOf(const test::ui::Snapshot& s)
{
    auto name = s.name;
    std::replace(name.begin(), name.end(), '/', '-');
    if (s.width == 0 && s.height == 0)
        return name + ".png";
    return name + "-" + std::to_string(s.width) + "x" + std::to_string(s.height) + ".png";
}

// Whether the component and every parent below the root are visible.
bool shownIn(const juce::Component& c, const juce::Component& root)
{
    // The root itself is drawn whether it was made visible or not.
    for (const auto* at = &c; at != nullptr; at = at->getParentComponent()) {
        if (at == &root)
            return true;
        if (!at->isVisible())
            return false;
    }
    return false;
}

// The characters of the text that show, blanks left out.
juce::String inked(const juce::String& text)
{
    juce::String out;
    for (const auto c : text)
        if (!juce::CharacterFunctions::isWhitespace(c))
            out += c;
    return out;
}

// Every shown label of the component whose text, laid out as the label draws
// it (its look-and-feel's font, its border, as many lines as fit its height)
// but never squeezed, is cut short or runs outside its bounds.
void clippedLabels(const juce::Component& root, const juce::Component& c, std::vector<std::string>& out)
{
    // A combo box's own label shows the entry chosen, a name of the user's,
    // as much of it as fits: its texts are checked where they are made.
    if (auto* label = dynamic_cast<const juce::Label*>(&c);
        label != nullptr && shownIn(c, root) && !label->isBeingEdited() && label->getText().isNotEmpty()
        && dynamic_cast<const juce::ComboBox*>(c.getParentComponent()) == nullptr) {
        const auto font = label->getLookAndFeel().getLabelFont(const_cast<juce::Label&>(*label));
        const auto area = label->getBorderSize().subtractedFrom(label->getLocalBounds()).toFloat();
        const int lines = std::max(1, static_cast<int>(area.getHeight() / font.getHeight()));
        juce::GlyphArrangement laid;
        // Laid out without the squeeze JUCE allows a line that is too long:
        // squeezed text runs into its neighbours.
        laid.addFittedText(font, label->getText(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                           label->getJustificationType(), lines, 1.0f);
        juce::String shown;
        for (int i = 0; i < laid.getNumGlyphs(); ++i)
            shown += laid.getGlyph(i).getCharacter();
        const auto box = laid.getBoundingBox(0, -1, true);
        const auto bounds = label->getLocalBounds().toFloat().expanded(1.0f);
        if (inked(shown) != inked(label->getText()) || !bounds.contains(box)) {
            const auto at = root.getLocalArea(label, label->getLocalBounds());
            float natural = 0.0f;
            for (const auto& line : juce::StringArray::fromLines(label->getText()))
                natural = std::max(natural, font.getStringWidthFloat(line.trim()));
            out.push_back(("\"" + label->getText().replace("\n", "\\n") + "\" in " + juce::String(at.getWidth()) + "x"
                           + juce::String(at.getHeight()) + " at " + juce::String(at.getX()) + ","
                           + juce::String(at.getY()) + ": its text is " + juce::String(std::ceil(natural), 0)
                           + " px wide, the label holds " + juce::String(area.getWidth(), 0) + " px in "
                           + juce::String(lines) + " line(s)")
                              .toStdString());
        }
    }
    for (const auto* child : c.getChildren())
        clippedLabels(root, *child, out);
}

// The sizes a snapshot's text is checked at: its own, and for a page at
// either window size the other one too.
std::vector<std::pair<int, int>> checkedSizes(const test::ui::Snapshot& s)
{
    const std::pair<int, int> large { 1280, 880 }, small { 1040, 760 };
    const std::pair<int, int> own { s.width, s.height };
    if (own == large || own == small)
        return { large, small };
    return { own };
}

// Prints each clipped label of every snapshot at its checked sizes; the
// number of snapshots with one.
int checkText()
{
    int failing = 0;
    for (const auto& s : test::ui::snapshotRegistry()) {
        for (const auto& [width, height] : checkedSizes(s)) {
            auto component = s.make();
            if (component == nullptr)
                continue;
            if (width != 0 || height != 0)
                component->setSize(width, height);
            test::pumpUntil(nullptr, 50);
            std::vector<std::string> clipped;
            clippedLabels(*component, *component, clipped);
            for (const auto& line : clipped)
                std::printf("%s at %dx%d: %s\n", s.name.c_str(), component->getWidth(), component->getHeight(),
                            line.c_str());
            failing += clipped.empty() ? 0 : 1;
        }
    }
    return failing;
}

bool write(const test::ui::Snapshot& s, const juce::File& folder)
{
    auto component = s.make();
    if (component == nullptr)
        return false;
    if (s.width != 0 || s.height != 0)
        component->setSize(s.width, s.height);
    test::pumpUntil(nullptr, 50);
    if (component->getWidth() <= 0 || component->getHeight() <= 0)
        return false;
    juce::Image image(juce::Image::ARGB, component->getWidth(), component->getHeight(), true);
    {
        juce::Graphics g(image);
        g.fillAll(s.backdrop);
        g.drawImageAt(component->createComponentSnapshot(component->getLocalBounds(), true, 1.0f), 0, 0);
    }
    const auto file = folder.getChildFile(fileNameOf(s));
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out) && (out.flush(), out.getStatus().wasOk());
}

} // namespace

int main(int argc, char** argv)
{
    auto& registry = test::ui::snapshotRegistry();
    std::sort(registry.begin(), registry.end(), [](const auto& a, const auto& b) {
        return fileNameOf(a) < fileNameOf(b);
    });
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const auto& s : registry)
            std::printf("%s\n", fileNameOf(s).c_str());
        return 0;
    }
    const bool checking = argc == 2 && std::strcmp(argv[1], "--check-text") == 0;
    if (!checking && (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: ui_snapshots <folder> | --list | --check-text\n");
        return 2;
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1]));
    if (!checking && !folder.createDirectory()) {
        std::fprintf(stderr, "ui_snapshots: cannot make the folder %s\n", argv[1]);
        return 1;
    }
    test::ui::VirtualDisplay display;
    if (!display.running()) {
        std::fprintf(stderr, "ui_snapshots: %s\n", display.error().c_str());
        return 1;
    }
    int failed = 0;
    {
        juce::ScopedJuceInitialiser_GUI gui;
        if (checking)
            failed = checkText();
        else
            for (const auto& s : registry) {
                if (!write(s, folder)) {
                    std::fprintf(stderr, "ui_snapshots: %s was not written\n", fileNameOf(s).c_str());
                    ++failed;
                }
            }
    }
    if (checking) {
        std::printf("ui_snapshots: %d snapshot(s) with text that does not fit\n", failed);
        return failed == 0 ? 0 : 1;
    }
    std::printf("ui_snapshots: %zu pictures in %s\n", registry.size() - static_cast<std::size_t>(failed),
                folder.getFullPathName().toRawUTF8());
    return failed == 0 ? 0 : 1;
}
