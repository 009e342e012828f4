#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace tarn::ui {

// Holds at most one alert box shown without blocking, and hands its answer on.
// The box answers only when a button, Escape or the user closing it ends it;
// a box that the holder closes itself (a new box in its place, release(), the
// holder going away) never answers, so no answer reaches a holder that has
// moved on or gone. JUCE's modal manager owns the box once it is shown and
// deletes it when it is dismissed.
class OwnedAlert {
public:
    using Answer = std::function<void(int result)>;

    OwnedAlert() = default;
    ~OwnedAlert() { release(); }
    OwnedAlert(const OwnedAlert&) = delete;
    OwnedAlert& operator=(const OwnedAlert&) = delete;

    // Closes the box shown before, then shows this one modally with keyboard
    // focus; `answer` gets the result of the button that ends it (may be empty).
    void show(std::unique_ptr<juce::AlertWindow> window, Answer answer);

    // Closes the box shown, if any, without an answer.
    void release();

    // The box while it is shown, else null.
    juce::AlertWindow* window() const noexcept { return window_.getComponent(); }

private:
    juce::Component::SafePointer<juce::AlertWindow> window_;
    std::shared_ptr<bool> alive_; // shared with the box's modal callback
};

// The answer of a text prompt (an editor named "v", "OK" answering 1): `done`
// gets the editor's text trimmed, only for "OK" with a text that is not empty.
OwnedAlert::Answer promptAnswer(juce::AlertWindow* prompt, std::function<void(const juce::String&)> done);

} // namespace tarn::ui
