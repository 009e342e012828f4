#include "app/widgets/OwnedAlert.h"

namespace tarn::ui {

void OwnedAlert::show(std::unique_ptr<juce::AlertWindow> window, Answer answer)
{
    release();
    if (window == nullptr)
        return;
    alive_ = std::make_shared<bool>(true);
    window_ = window.get();
    // The modal manager calls back once the box is dismissed, also when it was
    // deleted: the flag tells the two apart.
    auto* box = window.release();
    box->enterModalState(true,
                         juce::ModalCallbackFunction::create([alive = alive_, answer = std::move(answer)](int result) {
                             if (*alive && answer)
                                 answer(result);
                         }),
                         true);
    // Above the window it belongs to, wherever the window manager put it.
    box->toFront(true);
}

void OwnedAlert::release()
{
    if (alive_ != nullptr)
        *alive_ = false;
    alive_.reset();
    if (auto* box = window_.getComponent())
        delete box;
    window_ = nullptr;
}

OwnedAlert::Answer promptAnswer(juce::AlertWindow* prompt, std::function<void(const juce::String&)> done)
{
    // The box still stands while its answer runs.
    return [shown = juce::Component::SafePointer<juce::AlertWindow>(prompt), done = std::move(done)](int result) {
        if (result != 1 || shown == nullptr || !done)
            return;
        const auto text = shown->getTextEditorContents("v").trim();
        if (text.isNotEmpty())
            done(text);
    };
}

} // namespace tarn::ui
