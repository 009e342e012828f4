/*
 * Counts the entries of a folder that would look like content to its user, so that a folder
 * holding just hidden names and desktop litter passes as empty. One walk over the direct entries
 * tests each bare name, and subfolders are counted but not entered.
 */
#include "export/ExportFolder.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarn::exportplan {

namespace {

bool sameAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The desktop's own files, which a folder the user thinks empty may hold.
bool ignored(std::string_view name)
{
    static constexpr std::array<std::string_view, 3> litter { "thumbs.db", "ehthumbs.db", "desktop.ini" };
    if (name.empty() || name.front() == '.' || name == std::string_view("Icon\r", 5))
        return true;
    for (const auto word : litter)
        if (sameAscii(name, word))
            return true;
    return false;
}

} // namespace

int countItems(const juce::File& folder)
{
    // Opening the folder and each later step report failure through this code. A failure ends the
    // loop, and what was counted up to then is returned.
    std::error_code error;
    std::filesystem::directory_iterator it(folder.getFullPathName().toStdString(), error);
    int n = 0;
    for (const std::filesystem::directory_iterator end; !error && it != end; it.increment(error))
        if (!ignored(it->path().filename().native()))
            ++n;
    return n;
}

} // namespace tarn::exportplan
