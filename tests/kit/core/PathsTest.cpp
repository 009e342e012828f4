/*
 * Checks the conversions between std::filesystem::path, std::string and juce::String, the opening
 * of files by UTF-8 path, and the text made from an errno value. The conversions and openFile
 * share one rule: bytes that are not valid UTF-8 are refused, with an exception from the
 * conversions and with a null result and errno from openFile. The file tests work in a folder from
 * testsupport::scratchFolder. Where a call's effect on errno is checked, errno first gets a known
 * value.
 */
#include "kit/core/Paths.h"

#include "tests/Scratch.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

using namespace korvex::core;

TEST(PathConversions, RoundTripUtf8)
{
    // Holds a two-byte and a four-byte sequence, so characters inside and outside the 16-bit range
    // must both survive.
    const std::string text = "/tmp/Caf\xC3\xA9 \xF0\x9F\x8E\xB8/library.db";
    const auto path = pathFrom(text);
    EXPECT_EQ(utf8Path(path), text);
    EXPECT_EQ(pathText(path).toStdString(), text);
    EXPECT_EQ(pathFrom(juce::String::fromUTF8(text.c_str())), path);
    EXPECT_TRUE(pathFrom(std::string()).empty());
    EXPECT_TRUE(pathText({}).isEmpty());
}

TEST(PathConversions, RefuseInvalidUtf8)
{
    EXPECT_THROW((void)pathFrom(std::string("/tmp/\xFF")), std::system_error);
    // C0 80 is an overlong NUL and ED A0 80 below is a surrogate. Both have proper lead and
    // continuation bits, so a check of bit patterns alone would let them through.
    EXPECT_THROW((void)utf8Path(std::filesystem::path("/tmp/\xC0\x80")), std::system_error);
    EXPECT_THROW((void)pathText(std::filesystem::path("/tmp/\xED\xA0\x80")), std::system_error);
}

TEST(OpenFile, InvalidUtf8TouchesNothing)
{
    const auto dir = testsupport::scratchFolder();
    const std::string bad = (dir / "a\xFF").native();
    errno = 0;
    EXPECT_EQ(openFile(bad, "wb"), nullptr);
    EXPECT_EQ(errno, EILSEQ);
    // Mode "wb" creates a missing file, so an empty folder shows the refusal came before any open.
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST(OpenFile, OpensCloseOnExecAndReportsErrno)
{
    const auto dir = testsupport::scratchFolder();
    const std::string path = (dir / "caf\xC3\xA9.wav").native();
    std::FILE* f = openFile(path, "wb+x"); // only "wb+" is used
    ASSERT_NE(f, nullptr);
    EXPECT_NE(::fcntl(::fileno(f), F_GETFD) & FD_CLOEXEC, 0);
    std::fputs("x", f);
    std::fclose(f);
    EXPECT_EQ(std::filesystem::file_size(path), 1u);

    errno = 0;
    EXPECT_EQ(openFile((dir / "missing" / "x").native(), "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

TEST(SystemErrorText, TheSystemsWordsAndNumberOfErrno)
{
    const struct
    {
        int error;
        const char* text;
    } cases[] = {
        {EIO, "Input/output error (errno 5)"},
        {EACCES, "Permission denied (errno 13)"},
        {ENOENT, "No such file or directory (errno 2)"},
        {ENOSPC, "No space left on device (errno 28)"},
        {EROFS, "Read-only file system (errno 30)"},
        {EILSEQ, "Invalid or incomplete multibyte or wide character (errno 84)"},
        {0, "no error code (errno 0)"},
        {-1, "Unknown error -1 (errno -1)"},
        {9999, "Unknown error 9999 (errno 9999)"},
    };
    for (const auto& c : cases) {
        errno = c.error;
        EXPECT_EQ(systemErrorText(), c.text);
        EXPECT_EQ(errno, c.error) << "errno is kept for the caller";
        // EBADF belongs to none of the cases, so a text taken from errno instead of the argument
        // would not match.
        errno = EBADF;
        EXPECT_EQ(systemErrorText(c.error), c.text);
        EXPECT_EQ(errno, EBADF);
    }
}
