/*
 * Tests the rules the update checker is built from, as plain calls with text in and values out.
 * Tables of cases go through the JSON reader, the version comparison, the cleaning of notes, the
 * rules for links, the test for a whole body and the schedule. The last part gives reply texts
 * straight to a checker's reading methods, with a request maker that fails the test if it is used.
 * Many rows come in pairs on either side of a limit, so a changed limit shows up as one failing
 * row.
 */
#include "kit/appkit/Texts.h"
#include "kit/appkit/UpdateRules.h"
#include "kit/core/Language.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace korvex::appkit;

namespace {

// A reply with the required members and `more` appended inside the object.
std::string reply(const std::string& more = "", const std::string& latest = "\"0.5.0\"")
{
    // Both arguments go in as raw JSON. `latest` brings its own quotes, which lets a case pass the
    // number 5, and `more` must start with the comma that separates it from "outdated".
    return "{\"schema\":1,\"latest\":" + latest + ",\"outdated\":false" + more + "}";
}

// Gives `count` extra members, such as ,"k0":0,"k1":1 for 2. reply() has three of its own, so
// members(29) makes an object of 32, the most that is accepted, and members(30) one of 33.
std::string members(int count)
{
    std::string more;
    for (int k = 0; k < count; ++k)
        more += ",\"k" + std::to_string(k) + "\":" + std::to_string(k);
    return more;
}

// A body and whether readRelease() takes it. `notes` and `url` stay empty both for rejected bodies
// and for accepted ones that give no usable value.
struct ReplyCase {
    const char* name;
    std::string body;
    bool ok;
    std::string notes = {};
    std::string url = {};
};

// Names the case in a failure message; GoogleTest would otherwise print the bytes of the struct.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class Replies : public ::testing::TestWithParam<ReplyCase> {};

} // namespace

TEST_P(Replies, AcceptedOrRejected)
{
    const auto& c = GetParam();
    const auto release = readRelease(c.body);
    // Ends the case on a mismatch, since the checks below depend on which way it went.
    ASSERT_EQ(release.ok, c.ok);
    if (c.ok) {
        // The same for every accepted case, because those all use reply()'s default for `latest`.
        EXPECT_EQ(release.version, "0.5.0");
        EXPECT_EQ(release.notes, c.notes);
        EXPECT_EQ(release.url, c.url);
    } else {
        // A rejected reply gives nothing at all, even when the fault comes after a valid version,
        // as in "trailingText".
        EXPECT_TRUE(release.version.empty() && release.url.empty() && release.notes.empty());
    }
}

// One fault rejects the whole reply, even in a member that isn't used, such as "n":01. A wrong
// type is treated by member: a number as "url" is ignored, a number as "notes" rejects. Integers
// go up to 9007199254740991, which is 2^53 - 1, and one more is refused. "schema" must be spelled
// 1, so 1.0 and 1e0 fail although they are equal in value. Literals such as "a\x01" "b" are split
// because a hex escape takes in every hex digit that follows, and b is one.
INSTANTIATE_TEST_SUITE_P(
    Maker, Replies,
    ::testing::Values(
        // accepted
        ReplyCase { "minimal", reply(), true },
        ReplyCase { "urlAndNotes", reply(",\"url\":\"https://h.example/d\",\"notes\":\"fixes\""), true, "fixes", "https://h.example/d" },
        ReplyCase { "notesNull", reply(",\"notes\":null"), true },
        ReplyCase { "urlNumberIgnored", reply(",\"url\":5"), true },
        ReplyCase { "otherKeysIgnored", reply(",\"extra\":1.5e3,\"flag\":true,\"big\":9007199254740991,\"neg\":-0"), true },
        ReplyCase { "blanksAround", " \r\n\t" + reply() + " \r\n\t", true },
        ReplyCase { "escapes", reply(",\"notes\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\u00C9\""), true, "\"\\/\b\f\n\r\t\xC3\xA9\xC3\x89" },
        ReplyCase { "surrogatePair", reply(",\"notes\":\"\\uD83D\\uDE00\""), true, "\xF0\x9F\x98\x80" },
        ReplyCase { "rawUtf8", reply(",\"notes\":\"caf\xC3\xA9 \xF0\x9F\x8E\xB8\""), true, "caf\xC3\xA9 \xF0\x9F\x8E\xB8" },
        ReplyCase { "members32", reply(members(29)), true },
        // the schema
        ReplyCase { "noSchema", "{\"latest\":\"0.5.0\",\"outdated\":false}", false },
        ReplyCase { "schemaFraction", "{\"schema\":1.0,\"latest\":\"0.5.0\",\"outdated\":false}", false },
        ReplyCase { "schemaExponent", "{\"schema\":1e0,\"latest\":\"0.5.0\",\"outdated\":false}", false },
        ReplyCase { "schemaString", "{\"schema\":\"1\",\"latest\":\"0.5.0\",\"outdated\":false}", false },
        ReplyCase { "schemaTwo", "{\"schema\":2,\"latest\":\"0.5.0\",\"outdated\":false}", false },
        // "latest"
        ReplyCase { "latestWithV", reply("", "\"v0.5.0\""), false },
        ReplyCase { "latestLeadingZero", reply("", "\"0.05.0\""), false },
        ReplyCase { "latestZero", reply("", "\"0.0.0\""), false },
        ReplyCase { "latestTwoParts", reply("", "\"1.2\""), false },
        ReplyCase { "latestNumber", reply("", "5"), false },
        ReplyCase { "noLatest", "{\"schema\":1,\"outdated\":false}", false },
        // "outdated" and "notes"
        ReplyCase { "noOutdated", "{\"schema\":1,\"latest\":\"0.5.0\"}", false },
        ReplyCase { "outdatedString", "{\"schema\":1,\"latest\":\"0.5.0\",\"outdated\":\"false\"}", false },
        ReplyCase { "notesNumber", reply(",\"notes\":5"), false },
        // the object's shape
        ReplyCase { "trailingText", reply() + "x", false },
        ReplyCase { "secondObject", reply() + "{}", false },
        ReplyCase { "nestedObject", reply(",\"x\":{}"), false },
        ReplyCase { "nestedArray", reply(",\"x\":[1]"), false },
        ReplyCase { "members33", reply(members(30)), false },
        ReplyCase { "repeatedKey", reply(",\"schema\":1"), false },
        ReplyCase { "trailingComma", reply(","), false },
        ReplyCase { "missingComma", "{\"schema\":1 \"latest\":\"0.5.0\",\"outdated\":false}", false },
        ReplyCase { "array", "[" + reply() + "]", false },
        ReplyCase { "empty", "", false },
        ReplyCase { "cutOff", reply().substr(0, 30), false },
        // strings
        ReplyCase { "loneLowSurrogate", reply(",\"notes\":\"\\uDE00\""), false },
        ReplyCase { "highWithoutLow", reply(",\"notes\":\"\\uD83Dx\""), false },
        ReplyCase { "highThenNotLow", reply(",\"notes\":\"\\uD83D\\u0041\""), false },
        ReplyCase { "escapedZero", reply(",\"notes\":\"\\u0000\""), false },
        ReplyCase { "shortEscape", reply(",\"notes\":\"\\u12\""), false },
        ReplyCase { "unknownEscape", reply(",\"notes\":\"\\x41\""), false },
        ReplyCase { "rawControl", reply(",\"notes\":\"a\x01" "b\""), false },
        ReplyCase { "overlong", reply(",\"notes\":\"\xC0\xAF\""), false },
        ReplyCase { "utf8CutBeforeQuote", reply(",\"notes\":\"\xE2\x82\""), false },
        ReplyCase { "utf8CutAtEnd", reply().substr(0, reply().size() - 1) + ",\"notes\":\"\xE2\x82", false },
        ReplyCase { "zeroByteInBlanks", "{\"schema\":1," + std::string(1, '\0') + "\"latest\":\"0.5.0\",\"outdated\":false}", false },
        ReplyCase { "zeroByteAfter", reply() + std::string(1, '\0'), false },
        // numbers and words
        ReplyCase { "leadingZero", reply(",\"n\":01"), false },
        ReplyCase { "minusAlone", reply(",\"n\":-"), false },
        ReplyCase { "pointWithoutDigits", reply(",\"n\":1."), false },
        ReplyCase { "exponentWithoutDigits", reply(",\"n\":1e+"), false },
        ReplyCase { "integerTooLarge", reply(",\"n\":9007199254740992"), false },
        ReplyCase { "cutWord", reply(",\"n\":tru"), false },
        ReplyCase { "capitalWord", reply(",\"n\":Null"), false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlatJson, MembersKeepTheirKindsAndValues)
{
    const auto m = readFlatJson(R"({"s":"x","i":-42,"z":-0,"r":1.5e3,"t":true,"f":false,"n":null})");
    ASSERT_TRUE(m.has_value());
    // The members are read by index from here on, so the count has to be right before the test
    // goes on.
    ASSERT_EQ(m->size(), 7u);
    // The members keep the order of the text. The kind follows the spelling, not the value: 1.5e3
    // is a Number though it equals 1500, and -0 is an Integer with the value 0.
    const std::vector<std::pair<std::string, std::int32_t>> kinds = {
        { "s", JsonMember::String }, { "i", JsonMember::Integer }, { "z", JsonMember::Integer }, { "r", JsonMember::Number },
        { "t", JsonMember::Boolean }, { "f", JsonMember::Boolean }, { "n", JsonMember::Null },
    };
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        EXPECT_EQ((*m)[k].key, kinds[k].first);
        EXPECT_EQ((*m)[k].kind, kinds[k].second) << kinds[k].first;
    }
    EXPECT_EQ((*m)[0].text, "x");
    EXPECT_EQ((*m)[1].integer, -42);
    EXPECT_EQ((*m)[2].integer, 0);
    EXPECT_TRUE((*m)[4].boolean);
    EXPECT_FALSE((*m)[5].boolean);
    // An object without members is valid here. It is readRelease() that demands "schema", "latest"
    // and "outdated".
    EXPECT_TRUE(readFlatJson(" { } ").has_value());
    EXPECT_TRUE(readFlatJson("{ }")->empty());
}

// ------------------------------------------------------------------- versions

TEST(Versions, StrictParsedAndCompared)
{
    // Strict means exactly three parts of one to six digits, with at most one "v" or "V" in front.
    // "123456.0.1" is at the limit, and the seven digits in "1.2.1234567" are over it.
    for (const auto* strict : { "v1.2.3", "V1.2.3", "1.2.3", "123456.0.1" })
        EXPECT_TRUE(isStrictVersion(strict)) << strict;
    for (const auto* loose : { "1.2", "1.2.3-beta", "1.2.3.4", "1..3", "1.2.1234567", "", "v", "vv1.2.3", " 1.2.3", "1.2.3." })
        EXPECT_FALSE(isStrictVersion(loose)) << loose;

    const std::vector<std::pair<const char*, const char*>> normal = {
        { "v0.4.0", "0.4.0" }, { "1.2.3.4", "1.2.3" }, { "1.2.3-rc1", "1.2.3" }, { "1", "1.0.0" }, { "2.5", "2.5.0" },
        { "", "0.0.0" }, { "V", "0.0.0" }, { "1.2.1234567", "0.0.0" }, { "x1.2.3", "0.0.0" }, { "0.4.0-dev", "0.4.0" },
    };
    for (const auto& [text, expected] : normal)
        EXPECT_EQ(normalVersion(text), expected) << text;

    struct Newer {
        const char* current;
        const char* candidate;
        bool newer;
    };
    // Parts are compared as numbers, so 1.10.0 is newer than 1.9.0. A candidate must be strict,
    // which keeps 0.5.0-beta from being offered. A running version that isn't strict counts as
    // 0.0.0: for "0.4.0-dev" even 0.1.0 is newer, while 0.0.0 is not newer than anything.
    for (const auto& [current, candidate, newer] : std::vector<Newer> {
             { "v0.4.0", "0.4.1", true }, { "0.4.0", "0.4.0", false }, { "0.4.0-dev", "0.1.0", true }, { "0.4.0", "0.4", false },
             { "0.4.0", "0.3.9", false }, { "1.9.0", "1.10.0", true }, { "1.10.0", "1.9.0", false }, { "0.4.0", "v0.5.0", true },
             { "0.4.0", "0.5.0-beta", false }, { "0.4.0", "0.0.0", false }, { "", "0.0.1", true }, { "v", "1.0.0", true },
             { "dev", "0.0.0", false }, { "0.4.0", "1.0.0", true } })
        EXPECT_EQ(newerThan(current, candidate), newer) << current << " -> " << candidate;

    // Blanks around the text go, but the "v" goes only from a strict version: "v1.2" has two parts
    // and is left alone.
    EXPECT_EQ(stripV(" v1.2.3 "), "1.2.3");
    EXPECT_EQ(stripV("V2.0.0"), "2.0.0");
    EXPECT_EQ(stripV("v1.2"), "v1.2");
    EXPECT_EQ(stripV("1.2.3"), "1.2.3");
}

TEST(Versions, NewestTagAmongTheEligible)
{
    using Entries = std::vector<std::pair<std::string_view, bool>>;
    // Each entry is a tag and whether it may be chosen; the result is an index into the list, or
    // -1. After the prefix is taken off, "x-v1.10.0" and "x-1.10.0" are the same version.
    EXPECT_EQ(newestTag(Entries { { "x-v1.2.3", true }, { "x-v1.10.0", true }, { "x-1.10.0", true } }, "x-"), 1)
        << "the equal later tag keeps the earlier";
    EXPECT_EQ(newestTag(Entries { { "x-v1.2.3", true }, { "x-v9.0.0", false }, { "y-v2.0.0", true } }, "x-"), 0)
        << "ineligible and other prefixes do not count";
    // Nothing is left to choose: after the prefix come an empty text, 0.0.0, a version of two
    // parts and one with a suffix.
    EXPECT_EQ(newestTag(Entries { { "x-", true }, { "x-0.0.0", true }, { "x-1.2", true }, { "x-v1.2.3-rc", true } }, "x-"), -1);
    // With an empty prefix the whole tag is the version. The newest stands in the middle, so
    // taking the first or the last entry would fail.
    EXPECT_EQ(newestTag(Entries { { "v0.1.0", true }, { "v0.3.0", true }, { "v0.2.0", true } }, ""), 1);
    EXPECT_EQ(newestTag(Entries {}, "x-"), -1);
}

// ------------------------------------------------------------------- notes and links

TEST(Notes, CleanedForShowing)
{
    struct Row {
        const char* name;
        std::string in;
        std::string out;
    };
    // U+200B and U+202E in UTF-8. Neither is visible, and the second reverses the direction of the
    // text after it.
    const std::string zeroWidth = "\xE2\x80\x8B";
    const std::string bidiOverride = "\xE2\x80\xAE";
    // The limit is 1000 characters that are kept: the two dropped ones in front don't use any of
    // it up, and the "c" after 1000 b's is cut. A carriage return becomes a blank and a line feed
    // stays, so "one\r\ntwo" turns into "one \ntwo". Malformed UTF-8 ends the text there, and
    // trimming then removes the blank left before it. The "controls" row needs its explicit length
    // because a zero byte would otherwise end the string after "a".
    const std::vector<Row> rows = {
        { "cutTo1000", std::string(5000, 'a'), std::string(1000, 'a') },
        { "droppedDoNotCount", zeroWidth + bidiOverride + std::string(1000, 'b') + "c", std::string(1000, 'b') },
        { "zeroWidthAndBidi", "a" + zeroWidth + "b" + bidiOverride + "c\xE2\x81\xA6" "d\xEF\xBB\xBF" "e", "abcde" },
        { "crLf", "one\r\ntwo", "one \ntwo" },
        { "tabsTrimmed", "\t x \n\n", "x" },
        { "controls", std::string("a\0b\x01" "c\x7F" "d\xC2\x85" "e\xE2\x80\xA8" "f", 15), "abcdef" },
        { "tagCharacters", "a\xF3\xA0\x81\x81" "b", "ab" },
        { "cutAtMalformed", "ok \xFF then", "ok" },
        { "utf8CutAtEnd", "fine\xE2\x82", "fine" },
        { "keepsOtherText", "Caf\xC3\xA9 \xF0\x9F\x8E\xB8", "Caf\xC3\xA9 \xF0\x9F\x8E\xB8" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(cleanNotes(row.in), row.out) << row.name;
}

TEST(Links, SlugAndContext)
{
    // Letters are lowered, digits and single dashes stay, dashes at the ends go, and anything else
    // is dropped without a dash in its place. So "My Cab" becomes mycab, and a capital U with an
    // umlaut disappears instead of turning into u.
    EXPECT_EQ(slug("My Cab"), "mycab");
    EXPECT_EQ(slug("--a--b--"), "a-b");
    EXPECT_EQ(slug("Ab-Cd 9!"), "ab-cd9");
    EXPECT_EQ(slug(juce::String::fromUTF8("\xC3\x9C" "ber")), "ber");

    // The app and the format are turned into slugs before they enter the query, so "VST3!" becomes
    // vst3. One that comes out empty loses its whole parameter, as the empty app and the blank
    // format do below.
    EXPECT_EQ(linkWithContext("My Cab", "https://h.example/p", "VST3!").toString(true),
              "https://h.example/p?from=mycab&platform=linux&format=vst3");
    EXPECT_EQ(linkWithContext("", "https://h.example/p", " ").toString(true), "https://h.example/p?platform=linux");
    constexpr std::string_view none[] = { "" };
    // Of the names in a product it is "Some App" that ends up in the link, as from=someapp. The
    // address passed to the call is used, not the product's own.
    const Product product { "Maker", "Name", "name", "https://h.example/p", "name", "Some App", none, 0xff000000 };
    EXPECT_EQ(linkWithContext(product, "https://h.example/s", "App").toString(true),
              "https://h.example/s?from=someapp&platform=linux&format=app");
}

TEST(Links, SiteAndProductRules)
{
    const std::vector<std::pair<std::string, std::optional<std::string>>> sites = {
        { "https://updates.example", "updates.example" },
        { "https://a", "a" },
        { "https://a-b.c-d.example", "a-b.c-d.example" },
        { "https://" + std::string(253, 'a'), std::string(253, 'a') },
        { "https://", std::nullopt },
        { "http://updates.example", std::nullopt },
        { "https://Updates.example", std::nullopt },
        { "https://updates.example/", std::nullopt },
        { "https://updates.example:443", std::nullopt },
        { "https://user@updates.example", std::nullopt },
        { "https://-updates.example", std::nullopt },
        { "https://.updates.example", std::nullopt },
        { "https://updates.example.", std::nullopt },
        { "https://" + std::string(254, 'a'), std::nullopt },
    };
    for (const auto& [site, host] : sites) {
        const auto found = siteRuleHost(site);
        // Copies the host into a string of its own, so that both sides of the comparison have the
        // same type and "no host" compares as nullopt.
        EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, host) << site;
    }

    // An id has 1 to 64 characters, lower-case letters, digits and dashes, and doesn't start with
    // a dash. A leading digit is fine, as "0x" shows.
    for (const auto* ok : { "ferrow", "a", "a-b-1", "0x" })
        EXPECT_TRUE(productIdOk(ok)) << ok;
    EXPECT_TRUE(productIdOk(std::string(64, 'p')));
    for (const auto* bad : { "", "-x", "Ferrow", "fer row", "fer_row", "fer/row" })
        EXPECT_FALSE(productIdOk(bad)) << bad;
    EXPECT_FALSE(productIdOk(std::string(65, 'p')));
}

TEST(Links, DownloadLinkPinnedToTheSite)
{
    const std::string host = "updates.example";
    const std::string longLink = "https://updates.example/" + std::string(2048 - 24, 'a');
    ASSERT_EQ(longLink.size(), 2048u);
    const std::vector<std::pair<std::string, bool>> links = {
        { "https://updates.example/dl/ferrow-0.5.0.zip", true },
        { "https://UPDATES.Example/dl", true },
        { "https://updates.example", true },
        { "https://updates.example?x=1&y=%20", true },
        { "https://updates.example#notes", true },
        { longLink, true },
        { longLink + "a", false },
        { "https://updates.example:8443/dl", false },
        { "https://other.example/dl", false },
        { "https://updates.example.other.example/dl", false },
        { "https://updates.example@other.example/dl", false },
        { "https://me@updates.example/dl", false },
        { "http://updates.example/dl", false },
        { "HTTPS://updates.example/dl", false },
        { "https://updates.example/a b", false },
        { "https://updates.example/caf\xC3\xA9", false },
        { "https://updates.example/a\"b", false },
        { "//updates.example/dl", false },
        { "", false },
    };
    for (const auto& [link, kept] : links)
        EXPECT_EQ(linkOnHost(link, host), kept) << link;
}

TEST(Body, CompleteWhenWhole)
{
    // The arguments are the bytes received, the length announced and the content encoding. The
    // lengths are compared only when one was announced and the body isn't encoded; "identity" in
    // any case means not encoded. So 5 of 10 bytes is cut short with "" but accepted with "gzip".
    EXPECT_TRUE(bodyComplete(10, 10, ""));
    EXPECT_FALSE(bodyComplete(5, 10, "")) << "cut short of its announced length";
    EXPECT_TRUE(bodyComplete(5, 10, "gzip")) << "an encoded body's length counts encoded bytes";
    EXPECT_TRUE(bodyComplete(5, 10, " BR "));
    EXPECT_FALSE(bodyComplete(5, 10, "identity"));
    EXPECT_FALSE(bodyComplete(5, 10, "Identity"));
    EXPECT_TRUE(bodyComplete(5, -1, "")) << "no length was announced";
    EXPECT_TRUE(bodyComplete(0, 0, ""));
}

TEST(Schedule, DueOncePerInterval)
{
    // A fixed time passed in as an argument, so the rows can hit the limits to the millisecond,
    // which a real clock would not allow.
    constexpr std::int64_t now = 1'800'000'000'000;
    constexpr std::int64_t day = 86'400'000;
    constexpr std::int64_t decades = 30LL * 365 * day;
    // A stamp postpones the check while it is less than a day old or at most a day ahead. At now -
    // day the check is due, at now - day + 1 it isn't; at now + day it still waits, at now + day +
    // 1 the stamp is disregarded. Digits at the start are enough to be read, so "ms" after them
    // does no harm, but a blank before them makes the stamp count as missing, as does a number too
    // large for 64 bits.
    const std::vector<std::tuple<const char*, juce::String, bool>> rows = {
        { "absent", "0", true },
        { "empty", "", true },
        { "exactlyAnIntervalAgo", juce::String(now - day), true },
        { "oneMillisecondLess", juce::String(now - day + 1), false },
        { "justNow", juce::String(now), false },
        { "oneIntervalAheadPostpones", juce::String(now + day), false },
        { "moreThanOneIntervalAhead", juce::String(now + day + 1), true },
        { "decadesAhead", juce::String(now + decades), true },
        { "notDigits", "soon", true },
        { "blankFirst", " " + juce::String(now), true },
        { "digitsThenText", juce::String(now) + "ms", false },
        { "negative", "-5", true },
        { "beyondInt64", "99999999999999999999999", true },
    };
    for (const auto& [name, stamp, due] : rows)
        EXPECT_EQ(checkDue(stamp, now, day), due) << name;
}

// ------------------------------------------------------------------- the checker's reading of replies

namespace {

// A config for checkers that only read replies. It gives no settings, so nothing is stored, and
// its request maker reports a failure if a test ever causes a fetch.
UpdateChecker::Config makerConfig()
{
    UpdateChecker::Config c;
    c.appId = "Test App";
    c.currentVersion = "v0.4.0";
    c.product = "ferrow";
    c.site = "https://updates.example";
    c.productPage = "https://updates.example/audio-tools/ferrow";
    c.makeRequest = [](const juce::URL&, const juce::String&, int) -> std::unique_ptr<UpdateChecker::Request> {
        ADD_FAILURE() << "no request is made here";
        return nullptr;
    };
    return c;
}

} // namespace

TEST(SiteReply, ResultWithThePinnedLink)
{
    const UpdateChecker checker(makerConfig());
    auto r = checker.readSiteReply(reply(",\"url\":\"https://UPDATES.example/dl\",\"notes\":\"  new\\r\\nthings\\u200b \""));
    EXPECT_TRUE(r.known);
    EXPECT_TRUE(r.newer);
    EXPECT_EQ(r.version, "0.5.0");
    EXPECT_EQ(r.url, "https://UPDATES.example/dl");
    EXPECT_EQ(r.notes, "new \nthings");
    EXPECT_FALSE(r.reached) << "reaching is the fetch's to say";

    EXPECT_EQ(checker.readSiteReply(reply()).url, "https://updates.example/audio-tools/ferrow") << "no url: the product page";
    // A link with a port, on another host or with a blank in it doesn't reject the reply. The
    // release stays usable, and its link is replaced by the product page.
    EXPECT_EQ(checker.readSiteReply(reply(",\"url\":\"https://updates.example:1/dl\"")).url, "https://updates.example/audio-tools/ferrow");
    EXPECT_EQ(checker.readSiteReply(reply(",\"url\":\"https://evil.example/dl\"")).url, "https://updates.example/audio-tools/ferrow");
    EXPECT_EQ(checker.readSiteReply(reply(",\"url\":\"https://updates.example/a b\"")).url, "https://updates.example/audio-tools/ferrow");
    EXPECT_FALSE(checker.readSiteReply(reply("", "\"0.4.0\"")).newer);
    EXPECT_FALSE(checker.readSiteReply("{}").known);

    auto noPage = makerConfig();
    // With no product page either, the site itself is the last resort.
    noPage.productPage = {};
    EXPECT_EQ(UpdateChecker(noPage).readSiteReply(reply()).url, "https://updates.example");
    auto badSite = makerConfig();
    // The slash at the end breaks the site rule, so there is no host to compare a link with, and
    // even one on the same host gives way to the product page.
    badSite.site = "https://updates.example/";
    const UpdateChecker unpinned(badSite);
    EXPECT_EQ(unpinned.readSiteReply(reply(",\"url\":\"https://updates.example/dl\"")).url, "https://updates.example/audio-tools/ferrow")
        << "a site that fails its rule pins nothing";
    EXPECT_EQ(unpinned.siteHost(), "");
}

TEST(RepositoryReply, OneReleaseOrTheNewestListed)
{
    auto config = makerConfig();
    // An empty product with a repository selects the code host, where links are held to github.com
    // and the releases page is built from the repository's name.
    config.product = {};
    config.repository = "owner/name";
    const UpdateChecker latest(config);
    EXPECT_EQ(latest.siteHost(), "github.com");
    EXPECT_EQ(latest.releasesPage(), "https://github.com/owner/name/releases/latest");

    // The flag says which form to expect: false for a single release object, true for a list. The
    // notes come from "name", the link from "html_url".
    auto r = latest.readRepositoryReply(R"({"tag_name":"v0.5.0","html_url":"https://github.com/owner/name/releases/tag/v0.5.0","name":"Five"})", false);
    EXPECT_TRUE(r.known && r.newer);
    EXPECT_EQ(r.version, "0.5.0");
    EXPECT_EQ(r.url, "https://github.com/owner/name/releases/tag/v0.5.0");
    EXPECT_EQ(r.notes, "Five");
    // Without an "html_url" the link falls back to the releases page.
    EXPECT_EQ(latest.readRepositoryReply(R"({"tag_name":"0.4.0"})", false).url, "https://github.com/owner/name/releases/latest");
    EXPECT_FALSE(latest.readRepositoryReply(R"({"tag_name":"0.4.0"})", false).newer);
    // A tag of two parts, a list where one release is expected, text that isn't JSON, nothing at
    // all, and a version with a suffix.
    for (const auto* rejected : { R"({"tag_name":"v0.5"})", R"(["v0.5.0"])", "not json", "",
                                  R"({"tag_name":"v0.5.0-rc1"})" })
        EXPECT_FALSE(latest.readRepositoryReply(rejected, false).known) << rejected;
    // 100000 levels are far more than a parser that calls itself for each level can be sure to
    // have stack for, so the depth has to be checked before parsing.
    const auto deep = juce::String::repeatedString("[", 100000) + juce::String::repeatedString("]", 100000);
    EXPECT_FALSE(latest.readRepositoryReply(deep, false).known) << "a deeply nested reply is refused, not parsed";

    config.tagPrefix = "app-";
    const UpdateChecker listed(config);
    EXPECT_EQ(listed.releasesPage(), "https://github.com/owner/name/releases");
    // The first three entries all carry higher versions than the winner, and each is ruled out for
    // a different reason: a draft, a prerelease, another prefix. Of the two that remain 0.6.0
    // beats 0.5.0, and its "name" shows that the notes come from the same entry.
    const auto list = R"([
        {"tag_name":"app-v0.9.0","draft":true,"prerelease":false,"name":"draft"},
        {"tag_name":"app-v0.8.0","draft":false,"prerelease":true,"name":"pre"},
        {"tag_name":"lib-v2.0.0","draft":false,"prerelease":false,"name":"other"},
        {"tag_name":"app-v0.6.0","draft":false,"prerelease":false,"name":"six","html_url":"https://github.com/owner/name/releases/tag/app-v0.6.0"},
        {"tag_name":"app-v0.5.0","draft":false,"prerelease":false,"name":"five"}
    ])";
    r = listed.readRepositoryReply(list, true);
    EXPECT_TRUE(r.known && r.newer);
    EXPECT_EQ(r.version, "0.6.0");
    EXPECT_EQ(r.notes, "six");
    EXPECT_FALSE(listed.readRepositoryReply(R"({"tag_name":"app-v0.6.0"})", true).known) << "list mode needs a list";
    EXPECT_FALSE(listed.readRepositoryReply(R"([{"tag_name":"app-v0.6.0"}])", true).known) << "draft and prerelease must say false";
}

TEST(SiteText, SiteTemplateForTheMakersDefault)
{
    // Holds the language override for the whole test. It is declared first and so destroyed last,
    // and it clears the override even when a check fails, so later tests don't run in German.
    struct Language {
        explicit Language(const char* code) { korvex::core::languageOverride() = code; }
        ~Language() { korvex::core::languageOverride() = juce::String(); }
    } german("de");
    const UpdateChecker maker(makerConfig());
    const juce::String asks = "Asks {site} for the latest release.";
    // The template is used only if the note passed in equals the default. It is translated first
    // and then {site} is filled with the host. A note of the app's own is shown as it is, without
    // a lookup.
    EXPECT_EQ(maker.siteText("default note", "default note", asks), "Fragt updates.example nach der neuesten Version.");
    EXPECT_EQ(maker.siteText("own note", "default note", asks), "own note");

    auto config = makerConfig();
    // Without a product the checker isn't on the maker's endpoint, so the {site} template is left
    // out of it and the default note itself is looked up.
    config.product = {};
    const UpdateChecker hosted(config);
    EXPECT_EQ(hosted.siteText("Check for updates", "Check for updates", asks), "Nach Updates suchen") << "the default, translated";
    EXPECT_EQ(hosted.siteText("own note", "Check for updates", asks), "own note");
}
