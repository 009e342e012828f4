/*
 * Checks SHA-256 digests against known messages, hashed in one call and fed to a Sha256 object in
 * pieces, and checks toHex, which turns a digest into text. The Vector table drives the comparison
 * with known digests. The tests after it hold the object to its rules: the division of the message
 * does not matter, finish leaves the object ready for more input, and a copy goes its own way.
 */
#include "kit/core/Sha256.h"

#include <gtest/gtest.h>

#include <string>

using korvex::core::Sha256;
using korvex::core::sha256;
using korvex::core::toHex;

namespace {

// The message is a std::string because one case holds a NUL byte. The name becomes part of the
// test's name, so it must be unique and made of letters, digits or underscores.
struct Vector {
    const char* name;
    std::string message;
    const char* digest;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Vector's namespace.
// Without it a failure would print the object's raw bytes.
void PrintTo(const Vector& v, std::ostream* os) { *os << v.name; }

class Sha256Vectors : public ::testing::TestWithParam<Vector> {};

} // namespace

TEST_P(Sha256Vectors, MatchTheStandardWholeAndFedInPieces)
{
    const Vector& v = GetParam();
    EXPECT_EQ(toHex(sha256(v.message), 64), v.digest);

    // Fed in uneven pieces, byte by byte at the start, the same digest.
    Sha256 h;
    std::size_t at = 0;
    // The pieces are 1, 13, 26, 39, 52, 65, 78, then 1 again, so their ends fall at changing
    // places in the 64-byte blocks. With 65 bytes they are 1, 13, 26 and a last 25. An empty
    // message skips the loop, and finish runs on an object that was fed nothing.
    for (std::size_t piece = 0; at < v.message.size(); ++piece) {
        const std::size_t n = std::min(v.message.size() - at, piece % 7 == 0 ? std::size_t { 1 } : piece * 13);
        // Single bytes go through put and the rest through update, so both feeders have to share
        // one buffer position.
        if (n == 1)
            h.put(static_cast<std::uint8_t>(v.message[at]));
        else
            h.update(v.message.data() + at, n);
        at += n;
    }
    EXPECT_EQ(toHex(h.finish(), 64), v.digest);
}

// The lengths from 55 to 65 lie around the padding limits. Padding needs one marker byte and eight
// length bytes, so 55 bytes still fit in one block (55 + 1 + 8 = 64) and 56 need a second. The
// messages with explicit lengths do not depend on a terminating NUL.
INSTANTIATE_TEST_SUITE_P(
    Fips180, Sha256Vectors,
    ::testing::Values(
        Vector { "empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        Vector { "abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        Vector { "twoBlock448", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                 "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
        Vector { "twoBlock896",
                 "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
                 "nopqrstu",
                 "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1" },
        Vector { "a55", std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318" },
        Vector { "a56", std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a" },
        Vector { "a63", std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34" },
        Vector { "a64", std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb" },
        Vector { "a65", std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0" },
        Vector { "millionA", std::string(1000000, 'a'),
                 "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
        Vector { "withNul", std::string("a\0b", 3), "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138" },
        Vector { "eightBytes", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8),
                 "66840dda154e8a113c31dd0ad32f7f3a366a80e8136979d8f5a101d3d29d6f72" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Sha256, FeedersAgree)
{
    Sha256 split;
    split.update("a").update("bc");
    EXPECT_EQ(split.finish(), sha256("abc"));
    Sha256 withEmpty;
    // Empty input adds nothing, and a null pointer is accepted with a length of 0.
    withEmpty.update("").update("abc").update(nullptr, 0);
    EXPECT_EQ(withEmpty.finish(), sha256("abc"));

    Sha256 big;
    // The most significant byte goes in first, whatever the byte order of the machine.
    big.putBigEndian(0x0102030405060708ULL);
    EXPECT_EQ(big.finish(), sha256(std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)));
}

TEST(Sha256, FinishingTwiceAndFeedingOnContinueTheSameMessage)
{
    Sha256 h;
    // With 60 bytes the padding spills into a second block. If finish padded the object's own
    // state, the second finish and the 10 bytes added later, which cross the 64-byte limit, would
    // give other digests.
    h.update(std::string(60, 'a'));
    const auto first = h.finish();
    EXPECT_EQ(h.finish(), first);
    EXPECT_EQ(first, sha256(std::string(60, 'a')));
    h.update(std::string(10, 'a'));
    EXPECT_EQ(h.finish(), sha256(std::string(70, 'a')));
    const Sha256 copy = h;
    h.update("x");
    EXPECT_EQ(copy.finish(), sha256(std::string(70, 'a'))) << "a copy is independent";
}

TEST(Sha256, HexIsLowerCaseAndCut)
{
    const auto digest = sha256("abc");
    EXPECT_EQ(toHex(digest, 12), "ba7816bf8f01");
    EXPECT_EQ(toHex(digest, 0), "");
    // A digest has 32 bytes and so 64 digits; a larger count is cut to that.
    EXPECT_EQ(toHex(digest, 64), toHex(digest, 100));
    EXPECT_EQ(toHex(digest, 100).size(), 64u);
    korvex::core::Digest high {};
    // A byte above 0x7F would print as ffffffab if it were sign-extended on the way to hex.
    high.fill(0xAB);
    EXPECT_EQ(toHex(high, 4), "abab");
}
