/*
 * Keeps the library in use and the recently used ones in the settings, and filters the recent ones
 * for a menu. remember() reads the stored list, puts the new path first through recentsWith and
 * writes all keys back. present() does the file system check apart from offered(), which only
 * combines its result with the list, so the check can run on another thread.
 */
#include "app/logic/RecentLibraries.h"

#include "kit/core/Paths.h"

#include <algorithm>
#include <system_error>

namespace tarn::recents {

namespace {

juce::String keyOf(int n) { return "library.recent." + juce::String(n); }

} // namespace

std::vector<std::string> read(const juce::PropertiesFile& settings)
{
    std::vector<std::string> list;
    for (int n = 1; n <= kCount; ++n) {
        auto text = settings.getValue(keyOf(n)).toStdString();
        // Empty keys are skipped, so a gap in the numbering closes up in the list.
        if (!text.empty())
            list.push_back(std::move(text));
    }
    return list;
}

std::vector<std::string> recentsWith(std::vector<std::string> list, const std::string& text)
{
    // Erasing comes first, so a library used again moves up: a, b, c, d, e with c gives c, a, b,
    // d, e.
    list.erase(std::remove(list.begin(), list.end(), text), list.end());
    list.insert(list.begin(), text);
    if (list.size() > static_cast<std::size_t>(kCount))
        list.resize(kCount);
    return list;
}

void remember(juce::PropertiesFile& settings, const std::filesystem::path& inUse,
              const std::filesystem::path& defaultLibrary)
{
    std::string text;
    try {
        text = korvex::core::utf8Path(inUse);
    } catch (const std::system_error&) {
        return; // a path that is not UTF-8 cannot be kept as text
    }
    std::error_code error;
    // The overload with an error code does not throw; on failure, such as a default library that
    // does not exist, the path is stored.
    const bool isDefault = std::filesystem::equivalent(inUse, defaultLibrary, error) && !error;
    if (isDefault)
        settings.removeValue("library.path");
    else
        settings.setValue("library.path", juce::String::fromUTF8(text.c_str()));

    // The whole list is read before the loop overwrites the keys it comes from.
    const auto list = recentsWith(read(settings), text);
    for (int n = 1; n <= kCount; ++n) {
        if (static_cast<std::size_t>(n) > list.size())
            settings.removeValue(keyOf(n));
        else
            settings.setValue(keyOf(n), juce::String::fromUTF8(list[static_cast<std::size_t>(n - 1)].c_str()));
    }
    settings.saveIfNeeded();
}

std::vector<std::string> offered(const std::vector<std::string>& read, const std::vector<std::string>& lastChecked,
                                 const std::vector<std::string>& present)
{
    // A changed list was not the one checked, so the findings in present say nothing about its new
    // entries.
    const bool changed = read != lastChecked;
    std::vector<std::string> kept;
    for (const auto& entry : read)
        if (!entry.empty() && (changed || std::find(present.begin(), present.end(), entry) != present.end()))
            kept.push_back(entry);
    return kept;
}

std::vector<std::string> present(const std::vector<std::string>& list)
{
    std::vector<std::string> found;
    for (const auto& entry : list) {
        std::error_code error;
        std::filesystem::file_status status;
        try {
            status = std::filesystem::symlink_status(korvex::core::pathFrom(entry), error);
        } catch (const std::system_error&) {
            continue; // not UTF-8: no path of ours
        }
        if (!error && status.type() != std::filesystem::file_type::not_found
            && status.type() != std::filesystem::file_type::none)
            found.push_back(entry);
    }
    return found;
}

} // namespace tarn::recents
