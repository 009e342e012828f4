/*
 * Starts the program: the linked SQLite is checked first, and only then is the window made, which
 * lives until shutdown.
 */
#include "app/MainWindow.h"
#include "kit/sql/SqliteApi.h"

class HalyardCaptureApplication final : public juce::JUCEApplication {
public:
    const juce::String getApplicationName() override { return tarn::kProductName; }
    const juce::String getApplicationVersion() override { return FERROW_VERSION; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        if (!korvex::sql::linkedSqliteIsSupported()) {
            // The message box returns at once, so initialise ends without a window and the program
            // quits when the box is dismissed.
            juce::AlertWindow::showMessageBoxAsync(
                juce::MessageBoxIconType::WarningIcon, tarn::kProductName,
                "This build carries SQLite " + juce::String(sqlite3_libversion())
                    + ", which is older than the 3.54.1 it needs.",
                "Quit", nullptr,
                juce::ModalCallbackFunction::create([](int) { quit(); }));
            return;
        }
        window_ = std::make_unique<MainWindow>();
    }

    // Also runs after a refused start, when there is no window to delete.
    void shutdown() override { window_.reset(); }

private:
    std::unique_ptr<MainWindow> window_;
};

START_JUCE_APPLICATION(HalyardCaptureApplication)
