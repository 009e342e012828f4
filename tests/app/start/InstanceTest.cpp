// The real program under Xvfb: one instance per user, and what a later start
// hands over to it.

#include "app/start/SingleInstance.h"
#include "platform/LocalSocket.h"

#include "tests/ChildProcess.h"
#include "tests/Scratch.h"
#include "tests/app/QuietSettings.h"
#include "tests/ui/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <fstream>
#include <poll.h>

namespace {

namespace fs = std::filesystem;

bool waitFor(const std::function<bool()>& done, int ms = 30000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

class Instances : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!display_.running())
            GTEST_SKIP() << "Xvfb did not start";
        dir_ = fs::canonical(testsupport::scratchFolder());
        fs::create_directories(dir_ / "elsewhere" / "sub");
        socket_ = dir_ / "run" / "ferrow" / tarn::SingleInstance::kSocketName;
        test::writeQuietSettings(dir_ / "share" / "Ferrow");
    }

    // Starts the program in `folder` with the user's folders in the scratch
    // folder; `dataDir` set gives it FERROW_DATA_DIR.
    void start(test::ChildProcess& child, const fs::path& folder, const std::vector<std::string>& arguments,
               const std::string& dataDir = {})
    {
        std::vector<std::string> argv { "env", "-C", folder.native(), "-u", "FERROW_DATA_DIR",
                                        "XDG_RUNTIME_DIR=" + (dir_ / "run").native(),
                                        "XDG_DATA_HOME=" + (dir_ / "share").native(), "HOME=" + dir_.native(),
                                        "DISPLAY=" + display_.name() };
        if (!dataDir.empty()) {
            argv.push_back("FERROW_DATA_DIR=" + dataDir);
            test::writeQuietSettings(dataDir);
        }
        argv.push_back(FERROW_APP_BINARY);
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        ASSERT_TRUE(child.start(argv, (dir_ / "log").native(), true));
    }

    bool listening() { return fs::is_socket(socket_); }

    // Whether the instance was asked to open that pack: it tried, and says in
    // its log that it could not (none of these packs is there).
    bool asked(const fs::path& pack)
    {
        return waitFor([&] {
            std::ifstream in(dir_ / "log");
            const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return log.find("pack: " + pack.filename().native() + " not opened: cannot open " + pack.native())
                != std::string::npos;
        });
    }

    // Whether an instance takes connections now (this one says nothing and
    // is dropped at once).
    bool accepting()
    {
        std::error_code error;
        const int fd = korvex::platform::connectLocal(socket_.parent_path(), socket_.filename(), error);
        if (fd >= 0)
            ::close(fd);
        return fd >= 0;
    }

    test::ui::VirtualDisplay display_;
    fs::path dir_;
    fs::path socket_;
};

} // namespace

TEST_F(Instances, ALaterStartFromAnotherFolderHandsOverTheAbsolutePackPath)
{
    test::ChildProcess first, second;
    start(first, dir_, {});
    ASSERT_TRUE(waitFor([&] { return accepting(); }));

    start(second, dir_ / "elsewhere", { "notes.txt", "sub/p.ferrowpack", "other.ferrowpack" });
    EXPECT_EQ(second.exitCode(30000), 0);
    EXPECT_TRUE(asked(dir_ / "elsewhere" / "sub" / "p.ferrowpack"));
    EXPECT_TRUE(first.running());
}

TEST_F(Instances, TheSocketOfAKilledInstanceIsReplacedByTheNextOne)
{
    test::ChildProcess killed, next, later;
    start(killed, dir_, {});
    ASSERT_TRUE(waitFor([&] { return accepting(); }));
    killed.stop(SIGKILL);
    ASSERT_TRUE(listening()) << "a killed instance leaves its socket behind";
    // Nobody takes connections on the killed one's socket once it is gone
    // (a loaded machine is allowed a moment).
    ASSERT_TRUE(waitFor([&] { return !accepting(); }, 5000)) << "nothing else holds the killed one's socket";

    start(next, dir_, {});
    ASSERT_TRUE(waitFor([&] { return accepting(); }));
    start(later, dir_ / "elsewhere", { "p.ferrowpack" });
    EXPECT_EQ(later.exitCode(30000), 0);
    EXPECT_TRUE(asked(dir_ / "elsewhere" / "p.ferrowpack"));
}

TEST_F(Instances, AClientThatSendsNothingDoesNotHoldUpTheNextStart)
{
    test::ChildProcess first, second;
    start(first, dir_, {});
    ASSERT_TRUE(waitFor([&] { return accepting(); }));
    int silent = -1;
    ASSERT_TRUE(waitFor([&] {
        std::error_code error;
        silent = korvex::platform::connectLocal(socket_.parent_path(), socket_.filename(), error);
        return silent >= 0;
    }));

    start(second, dir_, { "/packs/p.ferrowpack" });
    EXPECT_EQ(second.exitCode(30000), 0);
    EXPECT_TRUE(asked("/packs/p.ferrowpack"));
    pollfd p { silent, POLLIN, 0 };
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "the silent client is still waited for: it was not served first";
    ::close(silent);
}

TEST_F(Instances, ALaterStartThatGetsNoAnswerSaysSoAndFails)
{
    ::setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    korvex::platform::NamedLock held(tarn::SingleInstance::kLockName); // an instance that never listens
    ASSERT_TRUE(held.held());

    test::ChildProcess later;
    start(later, dir_, { "p.ferrowpack" });
    EXPECT_EQ(later.exitCode(30000), 1);
    std::ifstream log(dir_ / "log");
    const std::string errors((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(errors.find("Ferrow is running already but did not answer, so nothing named here was opened.\n"),
              std::string::npos)
        << errors;
}

TEST_F(Instances, ANamedDataFolderLetsSeveralRunSideBySide)
{
    test::ChildProcess first, second;
    // Each with a library of its own: one library is open in one program only.
    start(first, dir_, { "a.ferrowpack" }, (dir_ / "data").native());
    EXPECT_TRUE(asked(dir_ / "a.ferrowpack"));
    start(second, dir_, { "b.ferrowpack" }, (dir_ / "data2").native());
    EXPECT_TRUE(asked(dir_ / "b.ferrowpack")) << "it opened its own window";
    EXPECT_TRUE(first.running());
    EXPECT_FALSE(fs::exists(socket_.parent_path())) << "no instance lock is taken";
}
