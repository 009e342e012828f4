#include "app/Application.h"

#include "app/start/Arguments.h"
#include "app/CaptureComponent.h"
#include "app/logic/Product.h"
#include "app/logic/Version.h"
#include "kit/core/AppTexts.h"
#include "kit/sql/SqliteApi.h"
#include "platform/Folders.h"
#include "platform/Utf8.h"

#include <cstdio>

namespace juce {
// The process's arguments as the system gave them, kept by JUCE's entry point.
extern const char* const* juce_argv;
extern int juce_argc;
} // namespace juce

HalyardCaptureApplication::HalyardCaptureApplication() = default;

HalyardCaptureApplication::~HalyardCaptureApplication() = default;

const juce::String HalyardCaptureApplication::getApplicationName() { return tarn::productText(tarn::kProduct.name); }

const juce::String HalyardCaptureApplication::getApplicationVersion() { return tarn::kVersion; }

void HalyardCaptureApplication::initialise(const juce::String&)
{
    if (!korvex::sql::linkedSqliteIsSupported()) {
        juce::AlertWindow::showMessageBoxAsync(
            juce::MessageBoxIconType::WarningIcon, tarn::productText(tarn::kProduct.name),
            "This build carries SQLite " + juce::String(sqlite3_libversion())
                + ", which is older than the 3.54.1 it needs.",
            "Quit", nullptr, juce::ModalCallbackFunction::create([](int) { quit(); }));
        return;
    }
    // Taken from the system's own argument list: JUCE's joined command line
    // would have to be split again, and it converts each argument first.
    const auto arguments = tarn::startArguments(juce::juce_argc, juce::juce_argv);

    if (const auto refusal = tarn::appdata::settleEnvFolder()) {
        refuseDataFolder(*refusal);
        return;
    }
    if (tarn::appdata::severalInstancesAllowed()) {
        (void)tarn::appdata::envFolder(); // resolved now, so that the run keeps the folder it started with
    } else {
        // Before the instance lock: without $XDG_RUNTIME_DIR the lock folder
        // lies inside the data folder, and the carry must find that folder as
        // the user left it. Two carries at once are safe.
        tarn::appdata::carryFormerName(
            juce::File(juce::String::fromUTF8(korvex::platform::roamingDataFolder().c_str())));
        instance_ = std::make_unique<tarn::SingleInstance>(
            [this](const tarn::HandOff& handOff) { anotherInstanceStarted(handOff); });
        if (instance_->role() == tarn::SingleInstance::Role::second) {
            instance_.reset();
            const bool taken = tarn::SingleInstance::handOff(arguments);
            if (!taken)
                std::fputs("Ferrow is running already but did not answer, so nothing named here was opened.\n",
                           stderr);
            setApplicationReturnValue(taken ? 0 : 1);
            quit();
            return;
        }
    }
    window_ = std::make_unique<MainWindow>();
    openPackIn(arguments, tarn::workingDirectory());
}

void HalyardCaptureApplication::shutdown()
{
    window_.reset();
    alert_.reset();
    instance_.reset();
}

void HalyardCaptureApplication::systemRequestedQuit()
{
    if (auto* hub = window_ != nullptr ? window_->hub() : nullptr)
        hub->askBeforeQuit([] { quit(); });
    else
        quit();
}

void HalyardCaptureApplication::anotherInstanceStarted(const tarn::HandOff& handOff)
{
    if (window_ != nullptr) {
        if (window_->isMinimised())
            window_->setMinimised(false);
        window_->toFront(true);
    }
    openPackIn(handOff.arguments, handOff.workingDirectory);
}

void HalyardCaptureApplication::refuseDataFolder(tarn::appdata::Start reason)
{
    const std::string variable = tarn::appdata::envText();
    const std::string line = tarn::appdata::refusalMessage(reason, variable) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);

    const auto shown = tarn::appdata::refusalMessage(reason, korvex::platform::utf8Lossy(variable));
    alert_.reset(juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow(
        tarn::productText(tarn::kProduct.name), juce::String::fromUTF8(shown.c_str()), tarn::tr("Quit"), {}, {},
        juce::MessageBoxIconType::WarningIcon, 1, nullptr));
    setApplicationReturnValue(1);
    alert_->enterModalState(true, juce::ModalCallbackFunction::create([](int) { quit(); }), false);
}

void HalyardCaptureApplication::openPackIn(const std::vector<std::string>& arguments,
                                           const std::string& workingDirectory)
{
    auto* content = window_ != nullptr ? window_->hub() : nullptr;
    if (content == nullptr)
        return;
    // Every argument but the pack is named on the status line with what it
    // holds.
    auto files = tarn::startFiles(arguments, workingDirectory);
    juce::Component::SafePointer<CaptureComponent> target(content);
    juce::MessageManager::callAsync([target, files = std::move(files)] {
        auto* component = target.getComponent();
        if (component == nullptr)
            return;
        if (files.pack)
            component->openPackFile(*files.pack);
        if (!files.others.empty())
            component->startArgumentsLeft(files.others);
    });
}
