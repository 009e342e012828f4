// ui_snapshots <folder>: writes a PNG picture of every registered widget at its
// fixed sizes into the folder, for review. ui_snapshots --list prints the file
// names it would write and starts nothing. The pictures depend on the fonts of
// the machine, so they are looked at, never compared with stored ones.

#include "tests/audio/MessagePump.h"
#include "tests/ui/Snapshots.h"
#include "tests/ui/VirtualDisplay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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
    if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: ui_snapshots <folder> | --list\n");
        return 2;
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1]));
    if (!folder.createDirectory()) {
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
        for (const auto& s : registry) {
            if (!write(s, folder)) {
                std::fprintf(stderr, "ui_snapshots: %s was not written\n", fileNameOf(s).c_str());
                ++failed;
            }
        }
    }
    std::printf("ui_snapshots: %zu pictures in %s\n", registry.size() - static_cast<std::size_t>(failed),
                folder.getFullPathName().toRawUTF8());
    return failed == 0 ? 0 : 1;
}
