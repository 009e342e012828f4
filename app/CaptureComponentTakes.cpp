// Takes, rigs and the catalog models through the hub.

#include "app/CaptureComponent.h"

#include "kit/core/AppTexts.h"

// The rig form's lists and the microphone catalog.
void CaptureComponent::loadCatalog()
{
}

std::optional<tarn::library::Rig> CaptureComponent::takeRig(const tarn::library::Take& take)
{
    auto* lib = library();
    if (!take.rig || lib == nullptr || take.source != "capture")
        return std::nullopt;
    auto read = lib->rig("The rig could not be read", *take.rig);
    if (!read.ok()) {
        libraryFailed(tarn::tr("The take's rig could not be read"), read.refusal());
        return std::nullopt;
    }
    return std::move(read).value();
}

void CaptureComponent::useSessionRigForTake(tarn::library::Id<tarn::library::TakeTag> take)
{
    auto* lib = library();
    if (lib == nullptr || !session)
        return;
    StatusHold hold(*this);
    if (const auto current = lib->currentRig("The session's rig could not be read", session->id); !current.ok()) {
        libraryFailed(tarn::tr("The session's rig could not be read"), current.refusal());
    } else if (current.value()) {
        const char* notChanged = "The take's rig was not changed";
        if (const auto set = lib->setTakeRig(notChanged, take, current.value()->id); !set.ok())
            libraryFailed(tarn::tr(notChanged), set.refusal());
    }
    // The takes again, the one in view kept (its place may have moved).
    const char* notRead = "The takes could not be read";
    if (auto listed = lib->listTakes(notRead, session->id); listed.ok()) {
        std::optional<tarn::library::Id<tarn::library::TakeTag>> inView;
        if (selectedTake >= 0 && static_cast<std::size_t>(selectedTake) < takes.size())
            inView = takes[static_cast<std::size_t>(selectedTake)].id;
        takes = std::move(listed).value();
        selectedTake = -1;
        for (std::size_t i = 0; i < takes.size(); ++i)
            if (inView && takes[i].id == *inView)
                selectedTake = static_cast<int>(i);
    } else {
        libraryFailed(tarn::tr(notRead), listed.refusal());
    }
    refreshExportGate();
}
