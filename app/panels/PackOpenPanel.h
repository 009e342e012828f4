#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tarn::ui {

// Covers the window while a long job runs (a pack being opened, files being
// exported, a bundle being made): a dimmed overlay with a card in its middle
// that says what runs, on what, with a progress bar and "Cancel". The bar
// runs endlessly, or follows the job's fraction, polled every 50 ms. Every
// key press stops here, so nothing reaches the page underneath.
class PackOpenPanel : public juce::Component, private juce::Timer {
public:
    PackOpenPanel();
    ~PackOpenPanel() override;

    // Sets the running job's cancel flag; called once per job at most.
    std::function<void()> onCancel;

    // Readies the card for a job: its title and file texts, "Cancel" enabled,
    // and the bar endless without `fraction`, else following it (0 to 1, or
    // -1 while the job cannot say). The owner then shows the panel.
    void begin(const juce::String& titleText, const juce::String& fileText, std::function<double()> fraction = {});
    // Hides the panel and stops following the job.
    void end();

    // The card, centred in a panel of that size (integer halves).
    static juce::Rectangle<int> cardIn(int width, int height);
    static constexpr int cardWidth = 460;
    static constexpr int cardHeight = 136;
    static void styleCancelButton(juce::TextButton& button);

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key) override;

    juce::Label title;
    juce::Label fileLabel;
    double progress = -1.0; // what the bar shows; -1 runs it endlessly
    juce::ProgressBar bar { progress };
    juce::TextButton cancelButton;

private:
    void timerCallback() override;
    std::function<double()> fraction_;
};

} // namespace tarn::ui
