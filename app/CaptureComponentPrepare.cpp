// Preparing a capture, and the guard that holds other actions back while a
// capture runs or waits to be stored.

#include "app/CaptureComponent.h"

#include "app/logic/Product.h"
#include "kit/core/AppTexts.h"

void CaptureComponent::prepareCapture(bool allowSharedInput)
{
    tarn::capture::CaptureRequest request;
    request.places = places;
    request.inputs = inputOf;
    request.rig = sessionTab.form.rig();
    request.back = request.rig->back.value_or("");
    request.speakerInches = tarn::capture::speakerInchesOf(*request.rig);
    request.inches = distanceUnitBox.getText() == "in";
    request.catalog = micModels;
    request.sweepSeconds = tarn::capture::sweepChoice(captureTab.sweepBox.getSelectedId());
    request.allowSharedInput = allowSharedInput;
    request.now = juce::Time::currentTimeMillis();
    auto prepared = tarn::capture::prepareCapture(engine, request);
    // The start refuses while a capture runs, so the engine is never capturing here.
    jassert(prepared);
    if (prepared)
        capture = std::move(*prepared);
}

bool CaptureComponent::captureRunning() const noexcept
{
    return capturing || engine.capturing.load(std::memory_order_acquire) || captureEndPending();
}

bool CaptureComponent::blockedByCapture()
{
    const char* why = nullptr;
    if (captureUnsaved())
        why = "The last capture is not saved yet: Retry saving it, or Discard it, on the Capture page.";
    else if (captureRunning())
        why = "Wait for the capture to finish.";
    if (why == nullptr)
        return false;
    showBox(dialogSlot,
            makeBox(juce::MessageBoxIconType::InfoIcon, tarn::productText(tarn::kProduct.name), tarn::tr(why),
                    { tarn::tr("OK") }),
            {});
    return true;
}
