/*
 * Works out where the program's data lives from an environment variable or the platform's default.
 * classify() sorts the variable's text by form alone, and resolve() adds the file system's view of
 * an absolute path and remembers it. settleEnvFolder() makes the folder or gives the reason for
 * refusing it, which refusalMessage() puts into words; it is meant to run before dataFolder() is
 * used.
 */
#include "app/start/AppData.h"

#include "app/logic/Product.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "platform/Folders.h"
#include "platform/Utf8.h"

#include <cstdlib>
#include <mutex>
#include <system_error>

namespace tarn::appdata {

namespace {

namespace fs = std::filesystem;

constexpr const char* kVariable = "FERROW_DATA_DIR";

struct Resolved
{
    std::mutex mutex;
    bool held = false;
    std::string text;
    fs::path folder;
};

Resolved& resolved()
{
    // Built on the first call, which C++ makes safe between threads; the mutex guards the fields
    // after that.
    static Resolved cache;
    return cache;
}

EnvFolder classify(const std::string& text)
{
    // Tested first, as front() needs at least one character.
    if (text.empty())
        return {};
    if (!korvex::platform::utf8CodePoints(text))
        return { EnvFolder::notUtf8, {} };
    return { text.front() == '/' ? EnvFolder::absolute : EnvFolder::relative, fs::path(text) };
}

fs::path resolve(const std::string& text, const fs::path& path)
{
    Resolved& cache = resolved();
    const std::lock_guard lock(cache.mutex);
    // Once a folder is held, the same text gives the same answer, even if a link in the path is
    // changed later.
    if (cache.held && cache.text == text)
        return cache.folder;
    std::error_code error;
    auto canonical = fs::canonical(path, error);
    // Only an existing folder is remembered. A path asked for too early is looked up again on the
    // next call and becomes canonical once the folder is there.
    if (!error && fs::is_directory(canonical, error) && !error) {
        cache.held = true;
        cache.text = text;
        cache.folder = canonical;
        return canonical;
    }
    // Resolves the part of the path that exists and tidies the rest; if that fails too, the path
    // stays as written.
    auto near = fs::weakly_canonical(path, error);
    return error ? path : near;
}

juce::File fileOf(const fs::path& path) { return juce::File(juce::String::fromUTF8(path.c_str())); }

} // namespace

std::string envText()
{
    // Read as bytes: JUCE's getter would convert the text first.
    const char* value = std::getenv(kVariable);
    // getenv gives null for an unset variable, and a string must not be built from null.
    return value != nullptr ? std::string(value) : std::string();
}

EnvFolder readEnvFolder() { return classify(envText()); }

EnvFolder envFolder()
{
    const std::string text = envText();
    EnvFolder folder = classify(text);
    if (folder.kind == EnvFolder::absolute)
        folder.path = resolve(text, folder.path);
    return folder;
}

juce::File dataFolder()
{
    const EnvFolder folder = envFolder();
    switch (folder.kind) {
    case EnvFolder::unset:
        return defaultFolder();
    case EnvFolder::absolute:
        return fileOf(folder.path);
    default:
        return {};
    }
}

juce::File defaultFolder()
{
    return fileOf(korvex::platform::roamingDataFolder() / std::string(kProduct.name));
}

bool severalInstancesAllowed() { return readEnvFolder().kind != EnvFolder::unset; }

std::optional<Start> settleEnvFolder()
{
    // Uses the path as written, so this check neither reads nor fills the remembered folder.
    const EnvFolder folder = readEnvFolder();
    switch (folder.kind) {
    case EnvFolder::unset:
        return std::nullopt;
    case EnvFolder::relative:
        return Start::relativePath;
    case EnvFolder::notUtf8:
        return Start::notUtf8;
    default:
        break;
    }
    (void)korvex::platform::createFolders(folder.path); // what matters is what stands there now
    // With an error code the test does not throw; a path that cannot be examined counts as no
    // folder.
    std::error_code error;
    if (!fs::is_directory(folder.path, error))
        return Start::cannotMake;
    return std::nullopt;
}

std::string refusalMessage(Start reason, std::string_view folderText)
{
    const char* why = "the folder cannot be made there";
    if (reason == Start::relativePath)
        why = "FERROW_DATA_DIR gives a relative path; it needs the folder's full path";
    else if (reason == Start::notUtf8)
        why = "FERROW_DATA_DIR is not UTF-8 text";
    const std::vector<std::pair<std::string, std::string>> values {
        { "why", tr(why).toStdString() },
        { "folder", std::string(folderText) }, // last, so that nothing in it is filled
    };
    // The values are filled in after translation, so a translated sentence may place them where it
    // needs to.
    return korvex::core::fill(tr("The data folder could not be used: {why}.\n\n{folder}").toStdString(), values);
}

korvex::appkit::migration::Carried carryFormerName(const juce::File& applicationData)
{
    // Maps a product name to the folder of that name under applicationData, which is captured by
    // value.
    return korvex::appkit::migration::carryFormer(kProduct, [applicationData](const juce::String& name) {
        return korvex::appkit::migration::Places { applicationData.getChildFile(name), "settings.xml", {}, {} };
    });
}

} // namespace tarn::appdata
