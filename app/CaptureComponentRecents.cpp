// The library in use and the recent libraries, remembered in the settings,
// and the background check that hides the recent files that have gone.

#include "app/CaptureComponent.h"

#include "app/RecentLibraries.h"

std::vector<std::string> CaptureComponent::readRecents() const
{
    return tarn::recents::read(update.settings);
}

void CaptureComponent::rememberLibrary()
{
    if (library() != nullptr)
        tarn::recents::remember(update.settings, holder.path, libraries.defaultPath);
}

void CaptureComponent::checkRecents()
{
    if (libraries.recentsChecking) {
        libraries.recentsAgain = true;
        return;
    }
    libraries.recentsChecking = true;
    juce::Component::SafePointer<CaptureComponent> hub(this);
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
    libraries.lastChecked = std::move(list);
    libraries.present = std::move(found);
    libraries.recentsChecking = false;
    if (std::exchange(libraries.recentsAgain, false))
        checkRecents();
}
