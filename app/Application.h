#pragma once

#include "app/start/AppData.h"
#include "app/MainWindow.h"
#include "app/start/SingleInstance.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

// The application object: settles the data folder, carries a former one over,
// keeps to one instance per user (unless FERROW_DATA_DIR is set), makes the
// main window and hands it the pack named on the command line.
class HalyardCaptureApplication final : public juce::JUCEApplication {
public:
    HalyardCaptureApplication();
    ~HalyardCaptureApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    // JUCE's own single-instance rule is not used on Linux (its broadcast does
    // nothing there); initialise applies ours.
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    // Every way of quitting: with the main window up, its main component asks
    // first about a capture not stored yet; otherwise the application quits.
    void systemRequestedQuit() override;

    // A later start handed its working directory and arguments over.
    using juce::JUCEApplication::anotherInstanceStarted;
    void anotherInstanceStarted(const tarn::HandOff& handOff);

    // Says why the data folder cannot be used, on standard error and in an
    // alert whose "Quit" ends the application; no window is made.
    void refuseDataFolder(tarn::appdata::Start reason);

    // Opens the first pack among the arguments, a relative one taken from the
    // working directory of the start that named it.
    void openPackIn(const std::vector<std::string>& arguments, const std::string& workingDirectory);

    MainWindow* window() const noexcept { return window_.get(); }
    juce::AlertWindow* alert() const noexcept { return alert_.get(); }

private:
    std::unique_ptr<tarn::SingleInstance> instance_;
    std::unique_ptr<juce::AlertWindow> alert_;
    std::unique_ptr<MainWindow> window_;
};
