/*
 * Runs one table of byte strings through counting, lossy display and stepwise decoding, so that
 * the three must agree on what valid UTF-8 is. Path conversion is tested apart, because it reports
 * bad input by exception. Here text with an embedded NUL counts as invalid too.
 */
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

using korvex::platform::appendUtf8;
using korvex::platform::pathFromUtf8;
using korvex::platform::utf8At;
using korvex::platform::utf8CodePoints;
using korvex::platform::utf8FromPath;
using korvex::platform::utf8Lossy;

namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    // Empty means that the bytes must be refused; zero is a valid count, for the empty text.
    std::optional<std::size_t> codePoints;
};

class Utf8Cases : public ::testing::TestWithParam<Utf8Case> {};

} // namespace

TEST_P(Utf8Cases, CountsOrRefuses)
{
    EXPECT_EQ(utf8CodePoints(GetParam().bytes), GetParam().codePoints);
}

TEST_P(Utf8Cases, ShowsValidTextAsItIsAndMarksTheRest)
{
    const std::string shown = utf8Lossy(GetParam().bytes);
    // Whatever went in, the displayed text must itself be valid.
    EXPECT_TRUE(utf8CodePoints(shown).has_value());
    if (GetParam().codePoints)
        EXPECT_EQ(shown, GetParam().bytes);
    else
        EXPECT_NE(shown.find("\xEF\xBF\xBD"), std::string::npos);
}

// Decoding code point by code point and encoding each again gives the bytes
// back; a text that is refused stops at its first bad sequence.
TEST_P(Utf8Cases, DecodesOneByOneAndEncodesBack)
{
    const std::string& bytes = GetParam().bytes;
    std::string again;
    std::size_t at = 0;
    // Each step moves on by the length just decoded and ends when nothing decodes. "cutShort"
    // yields "a", then stops at offset 1 because its three-byte sequence lacks a byte.
    while (const auto c = utf8At(bytes, at)) {
        appendUtf8(again, c->code);
        at += c->length;
    }
    if (GetParam().codePoints) {
        EXPECT_EQ(again, bytes);
    } else if (bytes.find('\0') == std::string::npos) {
        // The NUL case is left out of this branch: counting refuses it, but the test makes no
        // demand on how single steps treat it.
        EXPECT_LT(at, bytes.size()) << "a refused text has a sequence that does not decode";
        EXPECT_EQ(again, bytes.substr(0, at));
    }
}

// The accepted rows include the edges of the ranges, and refused rows sit just outside: F4 8F BF
// BF is the highest code point, F4 90 80 80 the next one up. The NUL row passes its length of 3,
// as a plain literal would end at the NUL. The names become part of the test names, so they must
// be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Strict, Utf8Cases,
    ::testing::Values(
        Utf8Case { "empty", "", 0 },
        Utf8Case { "ascii", "abc", 3 },
        Utf8Case { "euro", "\xE2\x82\xAC", 1 },
        Utf8Case { "twoByteLowest", "\xC2\x80", 1 },
        Utf8Case { "fourByteHighest", "\xF4\x8F\xBF\xBF", 1 },
        Utf8Case { "mixed", "a\xC3\xA9\xF0\x9F\x8E\xB8", 3 },
        Utf8Case { "nul", std::string("a\0b", 3), std::nullopt },
        Utf8Case { "overlongTwoByte", "\xC0\x80", std::nullopt },
        Utf8Case { "overlongC1", "\xC1\xBF", std::nullopt },
        Utf8Case { "overlongThreeByte", "\xE0\x9F\xBF", std::nullopt },
        Utf8Case { "surrogate", "\xED\xA0\x80", std::nullopt },
        Utf8Case { "aboveMaximum", "\xF4\x90\x80\x80", std::nullopt },
        Utf8Case { "overlongFourByte", "\xF0\x8F\xBF\xBF", std::nullopt },
        Utf8Case { "f5", "\xF5\x80\x80\x80", std::nullopt },
        Utf8Case { "loneContinuation", "\x80", std::nullopt },
        Utf8Case { "cutShort", "a\xE2\x82", std::nullopt },
        Utf8Case { "badContinuation", "\xE2\x28\xA1", std::nullopt },
        Utf8Case { "ff", "\xFF", std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8Paths, RoundTripValidText)
{
    const std::string text = "/tmp/caf\xC3\xA9/library.db";
    const auto path = pathFromUtf8(text);
    EXPECT_EQ(path.native(), text);
    EXPECT_EQ(utf8FromPath(path), text);
    EXPECT_TRUE(pathFromUtf8("").empty());
    EXPECT_EQ(utf8FromPath({}), "");
}

TEST(Utf8Paths, RefuseInvalidBytesWithEilseq)
{
    // One byte that never occurs in UTF-8, and one encoded surrogate, which has a well-formed
    // shape but is not allowed.
    for (const std::string& bad : { std::string("/tmp/\xFF"), std::string("/tmp/\xED\xA0\x80") }) {
        try {
            (void)pathFromUtf8(bad);
            // Reached only when nothing was thrown; an exception of another type would also fail
            // the test.
            ADD_FAILURE() << "pathFromUtf8 accepted invalid UTF-8";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), EILSEQ);
            EXPECT_EQ(e.code().category(), std::generic_category());
        }
        try {
            (void)utf8FromPath(std::filesystem::path(bad));
            ADD_FAILURE() << "utf8FromPath accepted invalid UTF-8";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), EILSEQ);
        }
    }
}
