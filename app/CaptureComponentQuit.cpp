// Quitting without losing a capture that is not stored yet.

#include "app/CaptureComponent.h"

#include "kit/core/AppTexts.h"

void CaptureComponent::askBeforeQuit(std::function<void()> quit)
{
    // A pack half taken in is rolled back first: the library stays as it was.
    if (packImport != nullptr)
        endImport();
    flushSessionNotes();
    if (!captureUnsaved()) {
        quit();
        return;
    }
    auto box = makeBox(juce::MessageBoxIconType::WarningIcon, tarn::tr("Quit"),
                       tarn::tr("The last capture is not saved. Save it before quitting, or discard its audio?"),
                       { tarn::tr("Save and quit"), tarn::tr("Discard and quit"), tarn::tr("Cancel") });
    // The question has a holder of its own, so no other box can close it
    // unanswered; a second request replaces it, and only the new one answers.
    showBox(quitQuestion, std::move(box), [this, quit = std::move(quit)](int result) {
        if (result == 0)
            return;
        // Storing changes the library: after the box has closed.
        later([this, result, quit] {
            auto pending = keptCapture != nullptr ? keptCapture : questionCapture;
            if (pending != nullptr && pending == questionCapture) {
                questionCapture.reset();
                replaceQuestion.release();
            }
            if (result == 2 || pending == nullptr) {
                if (pending == keptCapture)
                    keptCapture.reset();
                quit();
                return;
            }
            if (storeCapture && storeCapture(pending)) {
                quit();
                return;
            }
            // A failed save never quits and never drops the capture: it stays
            // for "Retry saving" or "Discard" on the Capture page.
            if (keptCapture == nullptr && questionCapture == nullptr)
                keptCapture = pending;
            showPage(capturePage);
        });
    });
}
