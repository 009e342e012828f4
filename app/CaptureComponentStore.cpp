// Storing a capture: the pending capture, the question when it repeats the
// last take's set-up, the store with its refusals, "Retry saving" and
// "Discard".

#include "app/CaptureComponent.h"

#include "app/logic/CaptureStore.h"
#include "export/ReportRows.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"

#include <array>
#include <memory>
#include <new>
#include <set>
#include <utility>

// Decides between storing at once and asking first. The capture goes straight to commitCapture
// unless the last take is itself a capture whose stored channels can be read and match the new
// ones; only then does the store wait for replaceAnswered.
void CaptureComponent::saveTakeToSession(const std::vector<std::vector<double>>& recordings,
                                         const tarn::CaptureResult& result, const juce::String& line)
{
    // Shared, because the member questionCapture, the box's callback and later keptCapture can
    // hold the same capture at once without copying its audio.
    std::shared_ptr<PendingCapture> pending;
    try {
        pending = tarn::capture::makePendingCapture(capture, recordings, result, engine.sampleRate,
                                                    interfaceName.toStdString(), line);
    } catch (const std::bad_alloc&) {
        captureOutOfMemory();
        return;
    }

    auto* lib = library();
    // The empty check must come before back(), which is undefined on an empty vector. A missing
    // library goes to commitCapture too, which tells the user that no session is open.
    if (lib == nullptr || takes.empty() || takes.back().source != "capture") {
        commitCapture(pending);
        return;
    }
    const auto& last = takes.back();
    auto stored = lib->channels("The take's channels could not be read", last.id);
    if (!stored.ok()) {
        // A last take that cannot be read does not cost the user the new capture: the refusal is
        // told, and the capture is stored without asking.
        libraryFailed(tarn::tr("The last take could not be read"), stored.refusal());
        commitCapture(pending);
        return;
    }
    if (!tarn::capture::sameMicsInSamePlaces(tarn::capture::buildTake(*pending).channels, stored.value())) {
        commitCapture(pending);
        return;
    }

    // The question is built by hand: JUCE's three-button box numbers its
    // buttons 1, 2, 0 and gives Escape to the last.
    questionCapture = pending;
    // The title is made now and, like the id, copied into the callback below. "last" refers into
    // takes, which may be read again before the answer comes.
    const juce::String title = tarn::takeTitle(last);
    auto box = std::make_unique<juce::AlertWindow>(
        korvex::core::fill(tarn::tr("Replace {take}?"), { { "take", title } }),
        korvex::core::fill(tarn::tr("The same mics in the same places as {take}. Replace it with this capture, "
                                    "discard the new capture, or keep both takes?"),
                           { { "take", title } }),
        juce::MessageBoxIconType::QuestionIcon, this);
    // First letters already used as shortcuts. If two translated texts both begin with "r", the
    // first button gets the key and the second keeps an empty KeyPress, so one letter never
    // answers for two buttons.
    std::set<juce::juce_wchar> taken;
    for (const auto& button : tarn::capture::recaptureButtons()) {
        const juce::String text = tarn::tr(button.text);
        juce::KeyPress letter;
        if (text.isNotEmpty()) {
            const auto first = juce::CharacterFunctions::toLowerCase(text[0]);
            if (taken.insert(first).second)
                letter = juce::KeyPress(static_cast<int>(first));
        }
        if (button.isDefault)
            box->addButton(text, button.result, juce::KeyPress(juce::KeyPress::returnKey), letter);
        else
            box->addButton(text, button.result, letter);
    }
    box->setEscapeKeyCancels(true); // Escape answers 0, "Keep both"
    // The capture line would still read as running under the question.
    showHeldResult(korvex::core::fill(tarn::tr("The capture waits for your answer: replace {take}, discard the new "
                                               "capture, or keep both takes."),
                                      { { "take", title } }),
                   0);
    showBox(replaceQuestion, std::move(box), [this, pending, id = last.id, title](int answer) {
        replaceAnswered(pending, id, title, answer);
    });
}

void CaptureComponent::replaceAnswered(std::shared_ptr<PendingCapture> pending,
                                       tarn::library::Id<tarn::library::TakeTag> last, const juce::String& title,
                                       int result)
{
    // An answer counts only while its own capture is the one being asked about. The reset that
    // follows turns a second answer, or one to an older question, into a no-op.
    if (pending == nullptr || questionCapture != pending)
        return;
    questionCapture.reset();
    if (result == 2) {
        showResult(korvex::core::fill(tarn::tr("Capture discarded - {take} kept unchanged."), { { "take", title } }),
                   0);
        return;
    }
    // Anything other than 1 or 2, Escape's 0 included, leaves the replace fields alone and falls
    // through to the store.
    if (result == 1) {
        pending->replace = true;
        pending->replaceTakeId = last;
    }
    commitCapture(pending);
}

// Stores the capture as a new take or over an existing one, and returns true only when the library
// accepted it. After a refusal the capture survives in keptCapture only where trying again can
// help, which is for the busy and io codes.
bool CaptureComponent::commitCapture(std::shared_ptr<PendingCapture> pending)
{
    auto* lib = library();
    if (lib == nullptr || !session || pending == nullptr) {
        keptCapture.reset();
        showKeptButtons();
        showResult(tarn::tr("The take was not saved: no session is open."), 1);
        return false;
    }

    const auto record = tarn::capture::buildTake(*pending);
    // Kept untranslated, because the library call takes this text as it is and only the message
    // shown to the user goes through tr.
    const char* action = pending->replace ? "The take was not replaced" : "The take was not saved";
    auto stored = pending->replace ? lib->replaceTake(action, pending->replaceTakeId, record)
                                   : lib->commitCapture(action, session->id, record);
    if (!stored.ok()) {
        const auto& refusal = stored.refusal();
        const char* second = "Nothing was kept - capture again.";
        // Cleared before the code is looked at, so a retried capture that is now refused for
        // another reason is let go. The two branches below put it back.
        keptCapture.reset();
        if (refusal.code == tarn::library::detail::Refusal::busy) {
            keptCapture = pending;
            second = "The capture is kept: Retry saving, or Discard it.";
        } else if (refusal.code == tarn::library::detail::Refusal::io) {
            keptCapture = pending;
            second = "The capture is kept: free some disk space, then Retry saving - or Discard it.";
        }
        showKeptButtons();
        showResult(tarn::library::failureText(tarn::tr(action), refusal) + "\n" + tarn::tr(second), 1);
        return false;
    }
    // Once stored, the capture must leave keptCapture, or Retry saving would still be offered for
    // it and could store it twice.
    keptCapture.reset();
    showKeptButtons();

    // Reading the takes refreshes the session view, which clears the cards'
    // result lines and the clip warning waiting for the status line: this
    // capture's are put back.
    std::array<std::pair<juce::String, juce::Colour>, tarn::capture::placeCount> peaks;
    for (std::size_t p = 0; p < peaks.size(); ++p) {
        const auto& line = captureTab.cards[p].resultLine;
        peaks[p] = { line.getText(), line.findColour(juce::Label::textColourId) };
    }
    const juce::String warning = clipWarning;
    // The list has to be read before the selection, since selectTake looks for the id the store
    // has just returned.
    readTakes(std::nullopt);
    selectTake(stored.value().id);
    for (std::size_t p = 0; p < peaks.size(); ++p)
        captureTab.cards[p].showResult(peaks[p].first, peaks[p].second);
    clipWarning = warning;
    // The index is used only when a take is in view. If the new take could not be shown, the name
    // stays empty instead of reading outside takes.
    const juce::String take = hasTakeInView() ? tarn::takeTitle(takes[static_cast<std::size_t>(selectedTake)])
                                              : juce::String();
    noteResponses(*pending);

    // A scan that cannot be stored is told after the take's own lines: the
    // take is stored whatever happens to the scan.
    const bool wasHolding = std::exchange(held.holding, true);
    const juce::String scanLines = advanceScans(*pending);
    juce::String scanFailure;
    // Only the call that switched holding on switches it off and takes the collected text. Under
    // an outer hold both are left alone, and scanFailure stays empty here.
    if (!wasHolding) {
        held.holding = false;
        scanFailure = std::exchange(held.collected, {});
    }

    juce::String text = korvex::core::fill(
        tarn::tr(pending->replace ? "{take} replaced in {session} ({n} mics, one sweep)"
                                  : "{take} saved to {session} ({n} mics, one sweep)"),
        { { "take", take },
          { "session", juce::String::fromUTF8(session->name.c_str()) },
          { "n", juce::String(static_cast<int>(record.channels.size())) } });
    text << scanLines << "\n" << pending->summary;
    if (scanFailure.isNotEmpty())
        text << "\n" << scanFailure;
    // A scan failure raises the level to 1 although the take is stored, and the method still
    // returns true.
    showResult(text, scanFailure.isNotEmpty() ? 1 : 0);
    reviewTab.statusLabel.setText(tarn::tr("Ready - audition the last capture through a DI riff below."),
                                  juce::dontSendNotification);
    refreshExportGate();
    return true;
}

// Only asks. The capture stays in keptCapture while the box is open, and discardAnswer acts on the
// reply.
void CaptureComponent::discardUnsaved()
{
    if (keptCapture == nullptr)
        return;
    showBox(dialogSlot,
            makeBox(juce::MessageBoxIconType::WarningIcon, tarn::tr("Discard the capture"),
                    tarn::tr("Discard the capture that was not saved? Its audio is lost."),
                    { tarn::tr("Discard"), tarn::tr("Cancel") }),
            [this](int answer) { discardAnswer(answer); });
}

// Brings the two buttons in line with keptCapture, so it has to be called after each change to
// that member. The explicit resized() lays the tab out again for the buttons now visible.
void CaptureComponent::showKeptButtons()
{
    const bool kept = keptCapture != nullptr;
    captureTab.retryButton.setVisible(kept);
    captureTab.discardButton.setVisible(kept);
    captureTab.resized();
    refreshReadiness();
}
