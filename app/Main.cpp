#include "kit/sql/SqliteApi.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace {

const juce::String kProductName { "Vorlane Ferrow" };

class MainWindow final : public juce::DocumentWindow {
public:
    MainWindow()
        : juce::DocumentWindow(kProductName,
                               juce::Desktop::getInstance().getDefaultLookAndFeel().findColour(
                                   juce::ResizableWindow::backgroundColourId),
                               juce::DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar(true);
        setContentOwned(new juce::Component(), false);
        setResizable(true, true);
        setResizeLimits(1040, 760, 4000, 3000);
        centreWithSize(1280, 880);
        setVisible(true);
    }

    void closeButtonPressed() override
    {
        juce::JUCEApplication::getInstance()->systemRequestedQuit();
    }
};

} // namespace

class HalyardCaptureApplication final : public juce::JUCEApplication {
public:
    const juce::String getApplicationName() override { return kProductName; }
    const juce::String getApplicationVersion() override { return FERROW_VERSION; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        if (!korvex::sql::linkedSqliteIsSupported()) {
            juce::AlertWindow::showMessageBoxAsync(
                juce::MessageBoxIconType::WarningIcon, kProductName,
                "This build carries SQLite " + juce::String(sqlite3_libversion())
                    + ", which is older than the 3.54.1 it needs.",
                "Quit", nullptr,
                juce::ModalCallbackFunction::create([](int) { quit(); }));
            return;
        }
        window_ = std::make_unique<MainWindow>();
    }

    void shutdown() override { window_.reset(); }

private:
    std::unique_ptr<MainWindow> window_;
};

START_JUCE_APPLICATION(HalyardCaptureApplication)
