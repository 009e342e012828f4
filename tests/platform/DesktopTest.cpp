/*
 * Checks how openInDesktop starts an opener found through PATH, and what it returns when PATH
 * offers none. The first test puts a fake opener in a scratch folder ahead of PATH and compares
 * the arguments it recorded with the URL passed. It polls for the record file, so it does not
 * depend on the opener having finished when the call returns.
 */
#include "platform/Desktop.h"

#include "tests/Scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

using korvex::platform::openInDesktop;

namespace {

// Puts a folder first on PATH for the scope, restoring PATH afterwards.
struct PathFirst {
    explicit PathFirst(const std::filesystem::path& folder)
    {
        const char* path = std::getenv("PATH");
        // Copied because setenv may invalidate getenv's pointer; an unset PATH is kept as empty
        // text.
        saved = path != nullptr ? path : "";
        ::setenv("PATH", (folder.string() + ":" + saved).c_str(), 1);
    }
    ~PathFirst() { ::setenv("PATH", saved.c_str(), 1); }
    std::string saved;
};

// A stand-in xdg-open that writes its argument count and each argument on a
// line of its own into `record`, moved into place when complete.
void writeFakeOpener(const std::filesystem::path& folder, const std::filesystem::path& record)
{
    const auto script = folder / "xdg-open";
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is made executable.
    std::ofstream(script) << "#!/bin/sh\n"
                          << "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '"
                          << record.string() << ".part'\n"
                          << "mv '" << record.string() << ".part' '" << record.string() << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

std::string waitForFile(const std::filesystem::path& file)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(file) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return testsupport::contentOf(file);
}

} // namespace

TEST(OpenInDesktop, HandsTheTargetOverAsOneArgumentWithoutAShell)
{
    const auto dir = testsupport::scratchFolder();
    const auto record = dir / "arguments";
    const auto marker = dir / "x";
    writeFakeOpener(dir, record);
    PathFirst path(dir);

    // A shell would split this at the space or run one of the touch commands, creating the marker.
    const std::string url = "https://example.test/a b?q=$(touch " + marker.string() + ")&s='x'\"y\";`touch "
        + marker.string() + "`|echo";
    ASSERT_FALSE(openInDesktop(url));

    EXPECT_EQ(waitForFile(record), "1\n" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists(marker)) << "nothing in the target was run";
}

TEST(OpenInDesktop, SaysWhenThereIsNoOpener)
{
    const auto dir = testsupport::scratchFolder();
    const char* saved = std::getenv("PATH");
    const std::string restore = saved != nullptr ? saved : "";
    ::setenv("PATH", dir.c_str(), 1);
    // PATH holds just the scratch folder, with no opener in it, during this call and is restored
    // before the check.
    const auto error = openInDesktop("https://example.test/");
    ::setenv("PATH", restore.c_str(), 1);
    EXPECT_EQ(error.value(), ENOENT);
}
