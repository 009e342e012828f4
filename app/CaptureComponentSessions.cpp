// Sessions through the hub.

#include "app/CaptureComponent.h"

#include "kit/core/AppTexts.h"

// Reads the sessions and opens the first; with none, or when it cannot be
// opened, makes a new one.
void CaptureComponent::openFirstSession()
{
}

std::optional<tarn::library::detail::Refusal> CaptureComponent::saveAuthor()
{
    auto* lib = library();
    if (lib == nullptr || !session)
        return std::nullopt;
    const auto author = exportTab.authorEditor.getText().trim().toStdString();
    if (author == session->author)
        return std::nullopt;
    const char* notSaved = "The author was not saved";
    if (auto saved = lib->setAuthor(notSaved, session->id, author); !saved.ok()) {
        libraryFailed(tarn::tr(notSaved), saved.refusal());
        return std::move(saved).refusal();
    }
    session->author = author;
    return std::nullopt;
}
