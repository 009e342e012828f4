/*
 * Turns ticked options, name parts and a channel count into planned output files and checks the
 * paths, channels, rates, frame counts and sources that come back. The first tests compare exact
 * lists, so they fix the order of the plan as well as its content. The later ones feed awkward
 * names through channelTokens and takeItems and check rules that must hold for each path. parts()
 * and allTicks() build the usual inputs, and paths() reduces a plan to what gtest can print and
 * compare.
 */
#include "export/TakePlan.h"

#include "export/Fold.h"
#include "kit/core/Text.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace tarn::exportplan;

namespace {

// The author comes out as the initials "BS" in the expected paths, so "Blue Sky" and "OR412" give
// the prefix "BS-OR412-" used throughout.
NameParts parts(std::vector<std::string> tokens)
{
    NameParts p;
    p.author = "Blue Sky";
    p.cabName = "OR412";
    p.names.tokens = std::move(tokens);
    // The count is read from the stored tokens because the parameter has been moved from. There is
    // one default NamePart for each token, so the two vectors keep the same length.
    p.names.parts.assign(p.names.tokens.size(), NamePart{});
    return p;
}

Selection allTicks()
{
    // Eleven values set by position. A member added at the end of Selection would keep its default
    // here, and this would no longer be every tick.
    return {true, true, true, true, true, true, true, true, true, true, true};
}

std::vector<std::string> paths(const std::vector<Item>& items)
{
    std::vector<std::string> out;
    for (const auto& item : items)
        out.push_back(item.path);
    return out;
}

} // namespace

TEST(TakePlan, twoChannelsInRateStemLengthOrder)
{
    // The tests set only the ticks they need and rely on the other members of a new Selection
    // being off.
    Selection s;
    s.perMic = s.blend = true;
    s.khz48 = true;
    s.samples1024 = s.ms200 = true;
    // Two channels and the mix, at one rate and two lengths, make 3 x 2 = 6 items. Lengths vary
    // fastest, and the mix follows the channels.
    const auto planned = items(s, parts({"SM57-A-Cap", "U87-Room"}), 2);
    EXPECT_EQ(paths(planned), (std::vector<std::string>{
                                  "48kHz/1024/BS-OR412-SM57-A-Cap.wav", "48kHz/200ms/BS-OR412-SM57-A-Cap.wav",
                                  "48kHz/1024/BS-OR412-U87-Room.wav", "48kHz/200ms/BS-OR412-U87-Room.wav",
                                  "48kHz/1024/BS-OR412-MIX.wav", "48kHz/200ms/BS-OR412-MIX.wav"}));
    // Channels count from 0 here, and -1 marks the mix.
    const std::int32_t channels[] = {0, 0, 1, 1, -1, -1};
    // 200 ms at 48000 Hz is 0.2 x 48000 = 9600 frames, while a length given in samples stays 1024
    // at each rate.
    const std::int32_t frames[] = {1024, 9600, 1024, 9600, 1024, 9600};
    for (std::size_t i = 0; i < planned.size(); ++i) {
        EXPECT_EQ(planned[i].channel, channels[i]) << i;
        EXPECT_EQ(planned[i].frames, frames[i]) << i;
        EXPECT_EQ(planned[i].rate, 48000) << i;
        EXPECT_FALSE(planned[i].raw);
        EXPECT_EQ(planned[i].source, "");
    }

    // Every rate and length: lengths in seconds become frames at each rate.
    Selection everything = allTicks();
    // Without the mix and the raw recordings, one channel leaves 3 rates x 5 lengths = 15 items.
    everything.blend = everything.raw = false;
    const auto all = items(everything, parts({"SM57"}), 1);
    ASSERT_EQ(all.size(), 15u);
    // One group of five for each rate. The last two of a group depend on the rate: 0.2 x 44100 =
    // 8820 and 0.5 x 44100 = 22050, against 19200 and 48000 at 96 kHz.
    const std::int32_t allFrames[] = {1024, 2048, 4096, 8820, 22050, 1024, 2048, 4096,
                                      9600, 24000, 1024, 2048, 4096, 19200, 48000};
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].frames, allFrames[i]) << all[i].path;
    // Index 3 is the fourth length at the first rate, and index 14 is the last length at the last
    // rate. Together they tie the frame table above to its folder names.
    EXPECT_EQ(all[3].path, "44.1kHz/200ms/BS-OR412-SM57.wav");
    EXPECT_EQ(all[14].path, "96kHz/500ms/BS-OR412-SM57.wav");
}

TEST(TakePlan, whatIsPlannedForTheTicks)
{
    Selection blendOnly;
    blendOnly.blend = blendOnly.khz48 = blendOnly.samples1024 = true;
    EXPECT_TRUE(items(blendOnly, parts({"SM57-A-Cap"}), 1).empty()) << "one channel has no mix";

    Selection raw;
    // A rate and a length are ticked as well, yet a raw recording is planned once per channel and
    // not once per rate and length.
    raw.raw = raw.khz48 = raw.samples1024 = true;
    const auto one = items(raw, parts({"SM57-A-Cap"}), 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].path, "raw/BS-OR412-SM57-A-Cap-raw.wav");
    EXPECT_EQ(one[0].source, "raw.wav");
    EXPECT_TRUE(one[0].raw);
    // A raw item has no target rate or length of its own, so both stay 0.
    EXPECT_EQ(one[0].rate, 0);
    EXPECT_EQ(one[0].frames, 0);
    const auto three = items(raw, parts({"a", "b", "c"}), 3);
    ASSERT_EQ(three.size(), 3u);
    // A single channel reads "raw.wav", several read numbered files. The number counts from 1 and
    // the channel from 0, so the second channel pairs "raw_mic2.wav" with channel 1.
    EXPECT_EQ(three[1].source, "raw_mic2.wav");
    EXPECT_EQ(three[1].channel, 1);

    // The raw recordings follow every IR.
    const auto full = items(allTicks(), parts({"a", "b"}), 2);
    // 3 rates x 5 lengths x (2 channels + the mix) = 45 IR files at indexes 0 to 44, then 2 raw
    // recordings, the first at index 45.
    ASSERT_EQ(full.size(), 3u * 5u * 3u + 2u);
    EXPECT_EQ(full[45].path, "raw/BS-OR412-a-raw.wav");

    // A channel token "MIX" is told apart from the mix.
    Selection mix;
    mix.perMic = mix.blend = mix.khz48 = mix.samples1024 = true;
    // The channel gives way and becomes "MIX-2", so the mix keeps the plain name. Without the
    // number both would be written to the same path.
    EXPECT_EQ(paths(items(mix, parts({"MIX", "U87"}), 2)),
              (std::vector<std::string>{"48kHz/1024/BS-OR412-MIX-2.wav", "48kHz/1024/BS-OR412-U87.wav",
                                        "48kHz/1024/BS-OR412-MIX.wav"}));
}

TEST(TakePlan, mixFilesNamedAfterTheMix)
{
    // Two channels and the mix at one rate and length make three items, so the mix is at index 2
    // of each plan.
    Selection s;
    s.perMic = s.blend = s.khz48 = s.samples1024 = true;
    const struct
    {
        const char* mixName;
        // Spaces, slashes and colons are dropped while "!" stays. A name with nothing left after
        // that falls back to "mix", so the path does not end in a bare dash.
        const char* mixPath;
    } cases[] = {{"My mix!", "48kHz/1024/BS-OR412-MIX-Mymix!.wav"},
                 {"   ", "48kHz/1024/BS-OR412-MIX-mix.wav"},
                 {"Main", "48kHz/1024/BS-OR412-MIX-Main.wav"},
                 {"a/b:c", "48kHz/1024/BS-OR412-MIX-abc.wav"}};
    for (const auto& c : cases) {
        const auto planned = takeItems(s, parts({"a", "b"}), 2, c.mixName);
        ASSERT_EQ(planned.size(), 3u);
        // The mix name must reach only the mix file, so a channel's path stays the same for each
        // case.
        EXPECT_EQ(planned[0].path, "48kHz/1024/BS-OR412-a.wav");
        EXPECT_EQ(planned[2].path, c.mixPath);
    }
    // The suffix goes before a lower-case ".wav" ending. Another ending, even ".WAV", counts as
    // part of the name and gets the suffix after it.
    EXPECT_EQ(wavName("a/b.WAV", "-x"), "a/b.WAV-x");
    EXPECT_EQ(wavName("a/b.wav", "-x"), "a/b-x.wav");
}

TEST(TakePlan, mixCopiesFollowTheirRate)
{
    Selection s;
    // The blend is not ticked, so the plan itself holds no mix. The MIX items below come from
    // mixCopies alone.
    s.perMic = true;
    s.khz44 = s.khz96 = true;
    s.samples1024 = s.ms500 = true;
    const NameParts p = parts({"SM57"});
    // Four planned items become eight. The copies of one rate come right after that rate's own
    // items and not at the end of the list.
    const auto copied = mixCopies(items(s, p, 1), p);
    EXPECT_EQ(paths(copied), (std::vector<std::string>{
                                 "44.1kHz/1024/BS-OR412-SM57.wav", "44.1kHz/500ms/BS-OR412-SM57.wav",
                                 "44.1kHz/1024/BS-OR412-MIX.wav", "44.1kHz/500ms/BS-OR412-MIX.wav",
                                 "96kHz/1024/BS-OR412-SM57.wav", "96kHz/500ms/BS-OR412-SM57.wav",
                                 "96kHz/1024/BS-OR412-MIX.wav", "96kHz/500ms/BS-OR412-MIX.wav"}));
    // Index 3 is the 500 ms copy at 44.1 kHz: it is marked as a mix by channel -1 and keeps 0.5 x
    // 44100 = 22050 frames. Index 7 closes the second rate.
    EXPECT_EQ(copied[3].channel, -1);
    EXPECT_EQ(copied[3].frames, 22050);
    EXPECT_EQ(copied[7].rate, 96000);
}

TEST(TakePlan, hostileNamesStayInsideTheirFolders)
{
    using tarn::library::TakeChannel;
    // The length is passed because the text holds a zero byte, where a plain C string would end
    // after "a".
    const std::string nul("a\0b\x01\x1f\x7f", 6);
    const struct
    {
        std::string model;
        std::string author;
        std::string cabTyped;
        std::string cabModel;
        // In these rows the author leaves no initials either, so the file name has to begin with
        // "Cab-".
        bool cabFallback; // nothing of the cab survives
    } cases[] = {
        {"..", "..", "..", "..", false},
        {"a/b\\c", "a/b", "a/b\\c", "x/y", false},
        {std::string(300, 'M'), std::string(300, 'w'), std::string(300, 'c'), std::string(300, 'k'), false},
        {nul, nul, nul, nul, false},
        {"?", "?", "?", "?", true},
        {"Shure ..", " . ", "   ", "\t", true},
        {". .", "", "", ".", false},
    };
    // The folders must come from these fixed sets, so no text from a name can turn into a folder.
    const std::set<std::string> rates{"44.1kHz", "48kHz", "96kHz"};
    const std::set<std::string> lengths{"1024", "2048", "4096", "200ms", "500ms"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        std::vector<TakeChannel> channels(3);
        for (std::size_t i = 0; i < channels.size(); ++i)
            channels[i].ordinal = static_cast<std::int32_t>(i + 1);
        // Three kinds of channel: two with different slots, and one without a slot that carries a
        // file name built from the awkward text.
        channels[0].slot = "grille_a";
        channels[1].slot = "room";
        channels[2].sourceFileName = c.model + ".wav";
        NameParts p;
        p.author = c.author;
        p.cabName = c.cabTyped;
        p.cabModel = c.cabModel;
        p.names = channelTokens(channels, [&](const auto&) { return c.model; }, 12, false, 1);
        // The same text also serves as the mix name, so each place where a name enters the plan is
        // tried.
        for (const Item& item : takeItems(allTicks(), p, channels.size(), c.model)) {
            std::vector<std::string> segments;
            // The view looks into item.path, while the segments are copies. "48kHz/1024/x.wav" is
            // cut at each slash, and what is left after the last one is added below the loop as
            // the file name.
            std::string_view rest = item.path;
            for (auto slash = rest.find('/'); slash != std::string_view::npos; slash = rest.find('/')) {
                segments.emplace_back(rest.substr(0, slash));
                rest.remove_prefix(slash + 1);
            }
            segments.emplace_back(rest);
            const std::string& name = segments.back();
            if (item.raw) {
                ASSERT_EQ(segments.size(), 2u) << item.path;
                EXPECT_EQ(segments[0], "raw");
                EXPECT_TRUE(name.ends_with("-raw.wav")) << item.path;
            } else {
                ASSERT_EQ(segments.size(), 3u) << item.path;
                EXPECT_TRUE(rates.contains(segments[0])) << item.path;
                EXPECT_TRUE(lengths.contains(segments[1])) << item.path;
                EXPECT_TRUE(name.ends_with(".wav")) << item.path;
            }
            EXPECT_NE(name, ".");
            EXPECT_NE(name, "..");
            // More than the four bytes of ".wav", so there must be a name before the ending.
            EXPECT_GT(name.size(), 4u);
            for (const char ch : name) {
                // Without the cast, bytes of UTF-8 text would be negative where char is signed and
                // would fail. The bound is the space itself, so spaces are refused along with
                // lower control bytes.
                EXPECT_GT(static_cast<unsigned char>(ch), 0x20) << item.path;
                // Characters that Windows does not accept in a file name, the two path separators
                // among them.
                EXPECT_EQ(std::string_view("/\\:*?\"<>|").find(ch), std::string_view::npos) << item.path;
            }
            if (c.cabFallback) {
                EXPECT_TRUE(name.starts_with("Cab-")) << item.path;
            }
        }
    }
}

TEST(TakePlan, longAndInvisibleNamesFitAFileName)
{
    using tarn::library::TakeChannel;
    const auto times = [](std::string_view text, std::size_t n) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i)
            out.append(text);
        return out;
    };
    // Names a pack may carry: 200 characters of 1 to 4 bytes, controls and
    // bidirectional overrides, names that differ only past the cut.
    const struct
    {
        const char* what;
        std::string model;
        std::string mix;
    } cases[] = {
        {"1-byte", times("M", 200), times("x", 200)},
        {"2-byte", times("\xD0\x96", 200), times("\xC3\xA9", 200)},
        {"3-byte", times("\xE2\x82\xAC", 200), times("\xE6\xBC\xA2", 200)},
        {"4-byte", times("\xF0\x9F\x8E\xB8", 200), times("\xF0\x9F\x8E\xB8", 200)},
        {"controls", "SM57\xE2\x80\xAEgnp.exe\x1b[2J\xC2\x85\xE2\x80\xA8\x7f\xE2\x81\xA6", "a\xE2\x80\x8Fz\xC2\x9B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Six channels of the same model, aim and angle stated, so that every
        // word that makes a token unique is added; a long typed cab name.
        std::vector<TakeChannel> channels(6);
        // Ordinals run from 1 to 6 and stay the one thing that differs between the first five
        // channels, which share slot, aim and angle.
        for (std::size_t i = 0; i < channels.size(); ++i) {
            channels[i].ordinal = static_cast<std::int32_t>(i + 1);
            channels[i].slot = "grille_d";
            channels[i].setup.aimDeg = 89.9;
            channels[i].setup.angleDeg = 359.9;
        }
        // The last channel trades its slot for a file name, so the long text also enters by that
        // way.
        channels[5].slot.reset();
        channels[5].sourceFileName = c.model + ".wav";
        NameParts p;
        p.author = times("Wide Word ", 20);
        p.cabName = times("c", 300);
        p.cabModel = c.model;
        p.names = channelTokens(channels, [&](const auto&) { return "Maker " + c.model; }, 12, false, 2147483647);
        const auto planned = takeItems(allTicks(), p, channels.size(), c.mix);
        std::set<std::string> keys;
        for (const Item& item : planned) {
            // The longest ending a pack plan adds when takes share names.
            const std::string path = wavName(item.path, "-take2147483647");
            const std::string name = path.substr(path.rfind('/') + 1);
            // Common Linux file systems limit one name to 255 bytes, not characters. 200
            // characters of 4 bytes are already 800 bytes, so the names have to be cut.
            EXPECT_LE(name.size(), 255u) << path;
            EXPECT_LE(path.size(), 300u) << path;
            EXPECT_TRUE(korvex::platform::utf8CodePoints(path)) << "cut on a character boundary: " << path;
            for (std::size_t i = 0; i < path.size(); ++i)
                EXPECT_EQ(korvex::core::controlAt(path, i), 0u) << path;
            // insert() reports false for a key already there. The folded name is compared, so two
            // paths that differ only in what foldName evens out also count as one file.
            EXPECT_TRUE(keys.insert(foldName(item.path)).second) << "one file for each name: " << item.path;
        }
        EXPECT_EQ(keys.size(), planned.size());
    }

    // Two long names that share their first 64 bytes still name two files.
    std::vector<TakeChannel> two(2);
    two[0].ordinal = 1;
    two[1].ordinal = 2;
    // The names differ only after 100 x 2 = 200 bytes, far behind the cut.
    two[0].sourceFileName = times("\xD0\x96", 100) + "one.wav";
    two[1].sourceFileName = times("\xD0\x96", 100) + "two.wav";
    NameParts p;
    p.author = "Blue Sky";
    p.cabName = "OR412";
    p.names = channelTokens(two, {}, 12, false, 1);
    // 64 bytes are exactly 32 of these two-byte characters. The first token is just the cut text,
    // with no number.
    EXPECT_EQ(p.names.tokens[0], times("\xD0\x96", 32));
    const auto planned = takeItems(allTicks(), p, two.size(), "Main");
    std::set<std::string> names;
    for (const Item& item : planned)
        names.insert(item.path);
    // The set drops repeated paths, so equal sizes mean that no two items share one.
    EXPECT_EQ(names.size(), planned.size());
    // The number is added after the cut. Added before it, it would be cut off and both channels
    // would have the same token again.
    EXPECT_TRUE(names.contains("48kHz/1024/BS-OR412-" + times("\xD0\x96", 32) + "-2.wav"));
}
