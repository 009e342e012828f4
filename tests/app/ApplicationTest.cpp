/*
 * Starts the real application object on a virtual X display and checks refused data folders,
 * quitting with and without an unsaved capture, and the first start with a pack handed over. The
 * fixture points the runtime and data folders into the test's scratch folder before JUCE starts,
 * and each test then creates the application and calls initialise itself. No message loop runs, so
 * whatever the application posts is delivered only while pumpUntil dispatches it. Captured sends a
 * standard stream to a file, so that the error text can be compared.
 */
#include "app/Application.h"
#include "app/CaptureComponent.h"

#include "tests/Scratch.h"
#include "tests/app/QuietSettings.h"
#include "tests/ui/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace juce {
// A JUCE function that its public headers do not declare. Given true, it returns false at once
// when no message waits, which ends the inner loop of pumpUntil.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace {

namespace fs = std::filesystem;

// Delivers posted messages until `done` holds, for at most 10 s.
bool pumpUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        while (juce::dispatchNextMessageOnSystemQueue(true)) {
        }
        // The condition is tested once more at the deadline, since the messages just delivered may
        // have met it.
        if (std::chrono::steady_clock::now() >= end)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// What the process writes to one of its standard streams meanwhile.
class Captured {
public:
    Captured(int stream, fs::path file)
        : stream_(stream)
        , file_(std::move(file))
    {
        // Text buffered before the capture is flushed first, so it goes to the real stream and not
        // into the file.
        std::fflush(nullptr);
        saved_ = ::dup(stream_);
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, stream_);
        ::close(fd);
    }
    ~Captured() { restore(); }

    std::string text()
    {
        // Restoring flushes the last output into the file before it is read. It also ends the
        // capture: later output goes to the real stream.
        restore();
        std::ifstream in(file_, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

private:
    void restore()
    {
        // text() and the destructor both come here; -1 marks the stream as already put back, so
        // the second call does nothing.
        if (saved_ >= 0) {
            std::fflush(nullptr);
            ::dup2(saved_, stream_);
            ::close(saved_);
            saved_ = -1;
        }
    }

    int stream_;
    fs::path file_;
    int saved_ = -1;
};

class Application : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here leaves app_ and juce_ null, and TearDown still runs, hence its null check.
        if (!display_.running())
            GTEST_SKIP() << "Xvfb did not start";
        // The folders and settings must be in place before a test calls initialise, which would
        // otherwise work on the user's own. FERROW_DATA_DIR is cleared so that an inherited value
        // cannot leak in.
        dir_ = testsupport::scratchFolder();
        ::setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir_ / "share").c_str(), 1);
        ::unsetenv("FERROW_DATA_DIR");
        test::writeQuietSettings(dir_ / "share" / "Ferrow");
        // Run as the program runs: JUCE then installs its X error handlers,
        // which ignore the atoms that a display without a window manager lacks.
        juce::JUCEApplicationBase::createInstance = [] { return static_cast<juce::JUCEApplicationBase*>(nullptr); };
        // JUCE loads Xlib itself and unloads it at shutdown; what Xlib keeps
        // for the process would then look leaked to the leak checker.
        ::dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        juce_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    void TearDown() override
    {
        // No JUCE main loop calls shutdown here, so the fixture does. The application goes before
        // juce_, because its windows need the message manager that juce_ keeps alive.
        if (app_ != nullptr)
            app_->shutdown();
        app_.reset();
        juce_.reset();
        juce::JUCEApplicationBase::createInstance = nullptr;
    }

    // Members are destroyed in reverse order, so the display outlives everything drawn on it.
    test::ui::VirtualDisplay display_;
    fs::path dir_;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce_;
    std::unique_ptr<HalyardCaptureApplication> app_;
};

} // namespace

// The byte 0xC0 never occurs in valid UTF-8. Standard error must repeat the raw bytes, while the
// alert shows one replacement character for each of the two.
TEST_F(Application, ARefusedDataFolderSaysWhyOnStandardErrorAndInAQuitAlert)
{
    ::setenv("FERROW_DATA_DIR", "/data/\xC0\xAF", 1);
    app_ = std::make_unique<HalyardCaptureApplication>();
    Captured errors(STDERR_FILENO, dir_ / "stderr");
    app_->initialise({});
    EXPECT_EQ(errors.text(), "The data folder could not be used: FERROW_DATA_DIR is not UTF-8 text.\n\n/data/\xC0\xAF\n")
        << "the bytes as read";
    ::unsetenv("FERROW_DATA_DIR");

    EXPECT_EQ(app_->window(), nullptr);
    auto* alert = app_->alert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isCurrentlyModal());
    EXPECT_EQ(alert->getDescription(),
              juce::String::fromUTF8("Ferrow. The data folder could not be used: FERROW_DATA_DIR is not UTF-8 "
                                     "text.\n\n/data/\xEF\xBF\xBD\xEF\xBF\xBD"));
    ASSERT_EQ(alert->getNumButtons(), 1);
    juce::Button* quit = nullptr;
    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            quit = button;
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->getButtonText(), "Quit");
    // Checked before the click, so that the stop request seen afterwards can only come from the
    // button.
    EXPECT_FALSE(juce::MessageManager::getInstance()->hasStopMessageBeenSent());

    // triggerClick only posts the click, so the messages have to be pumped before it takes effect.
    quit->triggerClick();
    EXPECT_TRUE(pumpUntil([] { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }));
    EXPECT_EQ(app_->getApplicationReturnValue(), 1);
    EXPECT_FALSE(fs::exists(dir_ / "run" / "ferrow")) << "a refused start takes no instance lock";
}

TEST_F(Application, ACloseRequestWithoutAWindowQuitsAtOnce)
{
    ::setenv("FERROW_DATA_DIR", "relative/data", 1);
    app_ = std::make_unique<HalyardCaptureApplication>();
    {
        // The inner block puts standard error back as soon as initialise returns; the text itself
        // is not compared here.
        Captured errors(STDERR_FILENO, dir_ / "stderr");
        app_->initialise({});
    }
    ::unsetenv("FERROW_DATA_DIR");
    ASSERT_EQ(app_->window(), nullptr);
    // Nothing is pumped afterwards, so the stop request must be made within this call.
    app_->systemRequestedQuit();
    EXPECT_TRUE(juce::MessageManager::getInstance()->hasStopMessageBeenSent());
}

TEST_F(Application, ACloseRequestAsksAboutACaptureNotStoredYet)
{
    app_ = std::make_unique<HalyardCaptureApplication>();
    app_->initialise({});
    ASSERT_NE(app_->window(), nullptr);
    auto* hub = app_->window()->hub();
    // An empty pending capture is enough to make closing the window ask first.
    hub->keptCapture = std::make_shared<CaptureComponent::PendingCapture>();
    app_->window()->closeButtonPressed();
    auto* box = hub->quitQuestion.window();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getName(), "Quit");
    const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    // The result is ignored on purpose: this just delivers messages for 200 ms, giving an early
    // quit time to show itself.
    pumpUntil([&] { return std::chrono::steady_clock::now() >= later; });
    EXPECT_FALSE(juce::MessageManager::getInstance()->hasStopMessageBeenSent()) << "nothing quits before the answer";

    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child); button != nullptr && button->getButtonText() == "Discard and quit")
            button->triggerClick();
    EXPECT_TRUE(pumpUntil([] { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }));
    // Discarding must also drop the kept capture, not just quit.
    EXPECT_EQ(hub->keptCapture, nullptr);
}

TEST_F(Application, AFirstStartHoldsTheInstanceAndOpensAHandedOffPackInItsWindow)
{
    app_ = std::make_unique<HalyardCaptureApplication>();
    EXPECT_EQ(app_->getApplicationName(), "Ferrow");
    EXPECT_EQ(app_->getApplicationVersion(), "0.4.0");
    app_->initialise({});
    auto* window = app_->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), "Vorlane Ferrow");
    EXPECT_EQ(window->getBackgroundColour(), juce::Colour(0xff555555));
    EXPECT_EQ(window->getBounds().getWidth(), 1280);
    EXPECT_EQ(window->getBounds().getHeight(), 880);
    auto* limits = window->getConstrainer();
    ASSERT_NE(limits, nullptr);
    EXPECT_EQ(juce::Rectangle<int>(limits->getMinimumWidth(), limits->getMinimumHeight(), limits->getMaximumWidth(),
                                   limits->getMaximumHeight()),
              juce::Rectangle<int>(1040, 760, 4000, 3000));

    auto* hub = window->hub();
    ASSERT_NE(hub, nullptr);
    // The window shows first; the library is made once it has painted.
    EXPECT_EQ(hub->library(), nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(pumpUntil([&] { return hub->library() != nullptr; }))
        << "the main component holds the data folder's library";
    EXPECT_TRUE(fs::is_regular_file(dir_ / "share" / "Ferrow" / "library.db"));

    {
        // The application still holds the instance, so a further one in the same runtime folder
        // must find itself second.
        tarn::SingleInstance another([](const tarn::HandOff&) {});
        EXPECT_EQ(another.role(), tarn::SingleInstance::Role::second);
    }

    // The pack named reaches the hub, which tries to open it (it is not there).
    Captured errors(STDERR_FILENO, dir_ / "stderr");
    // Relative names are resolved against the sender's folder: "sub/p.ferrowpack" from
    // "/home/u/work" must appear below as "/home/u/work/sub/p.ferrowpack". The text file must not
    // put a line ahead of the pack's.
    app_->anotherInstanceStarted(tarn::HandOff { "/home/u/work", { "notes.txt", "sub/p.ferrowpack" } });
    // The file is polled directly, because errors.text() would end the capture before the message
    // arrives.
    pumpUntil([&] {
        std::ifstream in(dir_ / "stderr");
        std::string line;
        std::getline(in, line);
        return !line.empty();
    });
    const auto text = errors.text();
    // rfind from position 0 matches only at the very start of the text.
    EXPECT_EQ(text.rfind("pack: p.ferrowpack not opened: ", 0), 0u) << text;
    EXPECT_NE(text.find("/home/u/work/sub/p.ferrowpack"), std::string::npos) << text;
}
