// The library in use and the recent libraries, remembered in the settings,
// and the background check that hides the recent files that have gone.

#include "app/CaptureComponent.h"

#include "app/logic/RecentLibraries.h"

std::vector<std::string> CaptureComponent::readRecents() const
{
    return tarn::recents::read(update.settings);
}

void CaptureComponent::rememberLibrary()
{
    if (library() != nullptr)
        tarn::recents::remember(update.settings, holder.path, libraries.defaultPath);
}

// Builds the menu from the last finished check, without waiting for the disk. The check started at
// the end can only change a later call.
std::vector<tarn::ui::AppHeader::RecentLibrary> CaptureComponent::recentForMenu()
{
    road.menuList = tarn::recents::offered(readRecents(), road.lastChecked, road.present);
    std::string inUse;
    if (library() != nullptr)
        inUse = holder.path.native();
    std::vector<tarn::ui::AppHeader::RecentLibrary> entries;
    for (const auto& text : road.menuList) {
        const std::filesystem::path path(text);
        // The file name is the label and its folder the detail: "/a/b/Lib" gives "Lib" and "/a/b".
        // The entry in use is found by comparing the exact path text.
        entries.push_back({ juce::String::fromUTF8(path.filename().c_str()),
                            juce::String::fromUTF8(path.parent_path().c_str()), text == inUse });
    }
    checkRecents();
    return entries;
}

void CaptureComponent::checkRecents()
{
    if (road.recentsChecking) {
        // However many requests come while a check runs, they lead to one more check after it.
        road.recentsAgain = true;
        return;
    }
    road.recentsChecking = true;
    juce::Component::SafePointer<CaptureComponent> hub(this);
    // The list is read here, before the thread starts; the thread works on its own copy and
    // touches the component only through callAsync, where the safe pointer tells whether it still
    // exists.
    juce::Thread::launch([hub, list = readRecents()] {
        auto found = tarn::recents::present(list);
        juce::MessageManager::callAsync([hub, list, found] {
            if (hub != nullptr)
                hub->recentsChecked(list, found);
        });
    });
}

void CaptureComponent::recentsChecked(std::vector<std::string> list, std::vector<std::string> found)
{
    road.lastChecked = std::move(list);
    road.present = std::move(found);
    // Cleared before the repeat below, or checkRecents would only set recentsAgain and return.
    road.recentsChecking = false;
    if (std::exchange(road.recentsAgain, false))
        checkRecents();
}
