/*
 * Runs listener and client in one process over sockets named by a folder and a file name. Failure
 * comes back as a negative descriptor with the reason in the error argument. The tests cover long
 * paths, leftover socket files and names that are refused.
 */
#include "platform/LocalSocket.h"

#include "tests/Scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace korvex::platform;

TEST(LocalSocket, ReachesAPathLongerThanASocketAddressHolds)
{
    const auto folder = testsupport::scratchFolder() / std::string(150, 'd');
    std::filesystem::create_directories(folder);
    // Without this length the test would prove nothing, since an ordinary bind could hold the
    // whole path.
    ASSERT_GT((folder / "s").native().size(), sizeof(sockaddr_un::sun_path));

    std::error_code error;
    const int listener = listenLocal(folder, "s", false, error);
    ASSERT_GE(listener, 0) << error.message();
    EXPECT_TRUE(std::filesystem::is_socket(folder / "s")) << "bound at its own name, not cut short";

    const int client = connectLocal(folder, "s", error);
    ASSERT_GE(client, 0) << error.message();
    const int served = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(served, 0);
    // Both ends belong to this process, so the peer must be its own effective user.
    EXPECT_EQ(peerUser(served), ::geteuid());
    ASSERT_EQ(::write(client, "x", 1), 1);
    char c = 0;
    EXPECT_EQ(::read(served, &c, 1), 1);
    EXPECT_EQ(c, 'x');
    for (const int fd : { served, client, listener })
        ::close(fd);
}

TEST(LocalSocket, ReplacesWhatStandsAtTheNameOnlyWhenAsked)
{
    const auto folder = testsupport::scratchFolder();
    std::error_code error;
    const int dead = listenLocal(folder, "s", false, error);
    ASSERT_GE(dead, 0);
    ::close(dead); // the socket file stays, as after a killed process

    EXPECT_LT(listenLocal(folder, "s", false, error), 0);
    EXPECT_EQ(error.value(), EADDRINUSE);
    // The file is still there but nobody listens behind it, hence ECONNREFUSED and not ENOENT.
    EXPECT_LT(connectLocal(folder, "s", error), 0);
    EXPECT_EQ(error.value(), ECONNREFUSED);

    const int listener = listenLocal(folder, "s", true, error);
    ASSERT_GE(listener, 0) << error.message();
    const int client = connectLocal(folder, "s", error);
    EXPECT_GE(client, 0) << error.message();
    ::close(client);
    ::close(listener);

    // The name must be a single component; a slash is refused even when replacing is allowed.
    EXPECT_LT(listenLocal(folder, "a/b", true, error), 0);
    EXPECT_EQ(error.value(), EINVAL);
}
