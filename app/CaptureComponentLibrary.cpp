// Opening libraries.

#include "app/CaptureComponent.h"

#include "kit/core/Paths.h"

#include <utility>

void CaptureComponent::openStartLibrary()
{
    const auto& defaultPath = libraries.defaultPath;
    std::string defaultText;
    try {
        defaultText = korvex::core::utf8Path(defaultPath);
    } catch (const std::system_error&) {
        // A path that is not UTF-8 equals no remembered text.
    }
    auto& settings = update.settings;
    const auto remembered = settings.containsKey("library.path") ? settings.getValue("library.path") : juce::String();
    const std::string rememberedText = remembered.toStdString();
    if (!rememberedText.empty() && rememberedText != defaultText)
        openLibrary(korvex::core::pathFrom(rememberedText), tarn::library::OpenKind::rememberedFile);
    else
        openLibrary(defaultPath, tarn::library::OpenKind::defaultFile);
}

void CaptureComponent::finishStart()
{
    if (!startWaits)
        return;
    startWaits = false;
    // A round trip to the display (the pointer's position), so that the
    // frame just painted is on the screen before the opening holds the
    // message thread.
    (void)juce::Desktop::getMousePosition();
    loadAuditionSources();
    openStartLibrary();
    if (library() != nullptr)
        rememberLibrary();
    checkRecents();
    if (library() != nullptr)
        libraryReady(); // the pages with the library's data, then the device
    else
        openAudioDevice(); // the library fault dialog
    resized();
    repaint();
    if (auto pack = std::exchange(packAfterStart, std::nullopt))
        openPackFile(*pack);
}

bool CaptureComponent::openLibrary(const std::filesystem::path& path, tarn::library::OpenKind kind)
{
    auto opened = tarn::library::openFile(path, kind, {});
    if (!opened.ok()) {
        lastFault = opened.refusal();
        failedPath = path;
        return false;
    }
    holder = std::move(opened).value();
    // Session ids start again in another library: the notes shown are no
    // longer any session's.
    notesSessionId.reset();
    return true;
}
