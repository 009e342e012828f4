/*
 * Feeds plan() with inputs built in memory and compares the problem codes, file paths and details
 * that come back. Each table case starts from a good one-take input made by input() and take(),
 * edits it, and lists the codes and paths expected, in order. codesOf() and paths() reduce a Plan
 * to plain lists, so that one comparison covers content, order and repeats. The last test grows
 * the number of takes until the entry count, and then the byte total, passes what one zip may
 * hold.
 */
#include "export/PackPlan.h"

#include "tests/export/Fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace tarn::exportplan;
using fixtures::completeRig;
using tarn::library::Id;
using tarn::library::Rig;
using tarn::library::TakeChannel;

namespace {

// Both arrays are read with the same mic index, so they must stay equally long. Their six entries
// are the most mics take() can give. The tokens all differ although "room" stands twice, so mics
// of one take do not clash by name.
const char* const kSlots[] = {"grille_a", "grille_b", "grille_c", "grille_d", "room", "room"};
const char* const kTokens[] = {"SM57-A-Cap", "U87-B-Cap", "MD421-C-Cap", "R121-D-Cap", "C414-Room", "TLM-Room"};

// A captured take whose every fact is stated, with its mics and mixes ticked.
PlanTake take(std::int32_t number, std::size_t mics, std::vector<std::string> mixes = {"Main"})
{
    PlanTake t;
    t.number = number;
    t.ticked = true;
    t.facts.rig = completeRig();
    for (std::size_t i = 0; i < mics; ++i) {
        TakeChannel c;
        c.ordinal = static_cast<std::int32_t>(i + 1);
        c.slot = kSlots[i];
        c.setup.micModel = Id<tarn::library::MicModelTag>(static_cast<std::int64_t>(i + 1));
        c.setup.distanceMm = 25;
        c.setup.distanceUnit = "cm";
        t.facts.channels.push_back(c);
        // Tokens and parts run parallel to the channels. The case of the unreadable take drops one
        // token to break this match and expects code 8.
        t.parts.names.tokens.emplace_back(kTokens[i]);
        t.parts.names.parts.push_back({-1, -1, number});
    }
    // One tick for each channel, as each mix below gets one strip for each channel. Cases that
    // empty either list expect code 8.
    t.micTicked.assign(mics, true);
    for (auto& name : mixes)
        t.mixes.push_back({std::move(name), std::vector<korvex::blend::Strip>(mics), true});
    t.parts.author = "Blue Sky";
    t.parts.cabName = "OR412";
    return t;
}

// One rate and one length are selected, so a ticked mic or mix gives one file and a case can list
// its paths in full.
Input input(std::vector<PlanTake> takes)
{
    Input in;
    in.title = "Cab pack";
    in.author = "Blue Sky";
    in.licence = "Use them as you like.";
    in.selection.khz48 = true;
    in.selection.samples1024 = true;
    in.takes = std::move(takes);
    in.rig = completeRig();
    return in;
}

// Keeps order and repeats, so a comparison also fails when a problem is raised twice or in another
// place.
std::vector<std::int32_t> codesOf(const Plan& p)
{
    std::vector<std::int32_t> out;
    for (const auto& problem : p.problems)
        out.push_back(problem.code);
    return out;
}

std::vector<std::string> paths(const Plan& p)
{
    std::vector<std::string> out;
    for (const auto& file : p.files)
        out.push_back(file.path);
    return out;
}

// For plans where other problems may stand beside the one looked for and the full list does not
// matter.
bool hasCode(const Plan& p, std::int32_t code)
{
    for (const auto& problem : p.problems)
        if (problem.code == code)
            return true;
    return false;
}

// The folder comes from the rate and length set in input(), the rest from the author "Blue Sky"
// and the cab "OR412" set in take().
const std::string k48 = "48kHz/1024/BS-OR412-";

} // namespace

TEST(PackPlan, problemsInOrderAndFiles)
{
    struct Case
    {
        const char* what;
        std::function<void(Input&)> edit;
        std::vector<std::int32_t> codes;
        std::vector<std::string> files;
    };
    // The codes are listed in the order plan() raises them, which is not numeric: with no takes, 3
    // comes after 4 and 5.
    const Case cases[] = {
        {"nothing usable",
         [](Input& in) {
             in.title = in.licence = "";
             in.selection = {};
             in.takes.clear();
         },
         {0, 2, 4, 5, 3}, {}},
        {"and no author",
         [](Input& in) {
             // Differs from the case before by the empty author alone, which adds code 1 between 0
             // and 2.
             in.title = in.licence = in.author = "";
             in.selection = {};
             in.takes.clear();
         },
         {0, 1, 2, 4, 5, 3}, {}},
        {"blanks, a capture and a pack's session",
         [](Input& in) {
             // A leading blank is enough to fault the title, and a licence of blanks counts as
             // none. The files are still planned beside these problems.
             in.title = " Cab pack";
             in.licence = "   ";
             in.captureRunning = in.fromPack = true;
         },
         {0, 2, 6, 7}, {k48 + "SM57-A-Cap.wav", k48 + "MIX-Main.wav"}},
        {"a take that is not ticked", [](Input& in) { in.takes[0].ticked = false; }, {3}, {}},
        {"a left-out mic heard in a mix",
         [](Input& in) {
             in.takes = {take(1, 3)};
             // The left-out mic loses its own file, but the mix that uses it stays in the plan and
             // code 15 reports it.
             in.takes[0].micTicked[1] = false;
         },
         {15}, {k48 + "SM57-A-Cap.wav", k48 + "MD421-C-Cap.wav", k48 + "MIX-Main.wav"}},
        {"a left-out mic not heard beside a soloed strip",
         [](Input& in) {
             in.takes = {take(1, 3)};
             in.takes[0].micTicked[1] = false;
             // Soloing strip 0 silences strip 1, so the left-out mic is not heard and code 15 must
             // not appear.
             in.takes[0].mixes[0].strips[0].solo = true;
         },
         {}, {k48 + "SM57-A-Cap.wav", k48 + "MD421-C-Cap.wav", k48 + "MIX-Main.wav"}},
        {"a left-out mic muted",
         [](Input& in) {
             in.takes = {take(1, 3)};
             in.takes[0].micTicked[1] = false;
             in.takes[0].mixes[0].strips[1].mute = true;
         },
         {}, {k48 + "SM57-A-Cap.wav", k48 + "MD421-C-Cap.wav", k48 + "MIX-Main.wav"}},
        {"one mic and two mixes", [](Input& in) { in.takes = {take(1, 1, {"Warm", "Bright"})}; }, {},
         {k48 + "SM57-A-Cap.wav", k48 + "MIX-Warm.wav", k48 + "MIX-Bright.wav"}},
        {"two takes of the same names", [](Input& in) { in.takes = {take(3, 1), take(4, 1)}; }, {},
         {k48 + "SM57-A-Cap-take3.wav", k48 + "MIX-Main-take3.wav", k48 + "SM57-A-Cap-take4.wav",
          k48 + "MIX-Main-take4.wav"}},
        {"two mixes of one file name", [](Input& in) { in.takes = {take(2, 2, {"A b", "Ab"})}; }, {16},
         {k48 + "SM57-A-Cap.wav", k48 + "U87-B-Cap.wav", k48 + "MIX-Ab-take2.wav", k48 + "MIX-Ab-take2.wav"}},
        {"names that differ only in case",
         [](Input& in) {
             // Paths are compared without regard to case, so all three clash. The take number is
             // added to the clashing names alone; here it cannot part them, as they share take 2,
             // and the one code 16 stands for all three.
             in.takes = {take(2, 2, {"warm", "WARM", "Warm"})};
         },
         {16}, {k48 + "SM57-A-Cap.wav", k48 + "U87-B-Cap.wav", k48 + "MIX-warm-take2.wav",
                k48 + "MIX-WARM-take2.wav", k48 + "MIX-Warm-take2.wav"}},
        {"an unreadable take beside a good one",
         [](Input& in) {
             // Both takes would give SM57-A-Cap.wav, yet the good one keeps its plain name: a take
             // dropped with code 8 has no part in the search for clashes.
             in.takes = {take(1, 2), take(2, 1)};
             in.takes[0].parts.names.tokens.pop_back();
         },
         {8}, {k48 + "SM57-A-Cap.wav", k48 + "MIX-Main.wav"}},
        {"facts unreadable", [](Input& in) { in.takes[0].facts.unreadable = true; }, {8}, {}},
        {"strips missing", [](Input& in) { in.takes[0].mixes[0].strips.clear(); }, {8}, {}},
        {"mic flags missing", [](Input& in) { in.takes[0].micTicked.clear(); }, {8}, {}},
        {"an imported IR mix", [](Input& in) { in.takes[0].facts.notCapture = true; }, {9}, {}},
        {"no mic ticked", [](Input& in) { in.takes[0].micTicked[0] = false; }, {13}, {}},
        {"a take held back, no distance, no mix",
         [](Input& in) {
             in.takes = {take(5, 2)};
             auto& t = in.takes[0];
             // The rig of the input stays complete, so code 10 must come from the take's own rig.
             // The files are listed all the same.
             t.facts.rig.reset();
             t.facts.channels[1].setup.micModel.reset();
             t.facts.channels[0].setup.distanceMm.reset();
             t.mixes[0].ticked = false;
         },
         {10, 11, 12, 14}, {k48 + "SM57-A-Cap.wav", k48 + "U87-B-Cap.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh input for each case, so no edit reaches the next one.
        Input in = input({take(1, 1)});
        c.edit(in);
        const Plan p = plan(in);
        EXPECT_EQ(codesOf(p), c.codes);
        EXPECT_EQ(paths(p), c.files);
    }
}

TEST(PackPlan, whatTheProblemsAndFilesCarry)
{
    // Take 7 gives two mic files and one mix, take 8 two mics and two mixes: seven files. "A b"
    // and "Ab" both become MIX-Ab, which is the clash behind code 16.
    Input in = input({take(7, 3, {"Warm"}), take(8, 2, {"A b", "Ab"})});
    auto& first = in.takes[0];
    first.micTicked[1] = false;
    first.facts.rig->tweeter.reset();
    first.facts.channels[2].setup.micModel.reset();
    first.facts.channels[2].setup.distanceMm.reset();
    const Plan p = plan(in);
    // Stops the test on a mismatch, because the lines below index into the problems.
    ASSERT_EQ(codesOf(p), (std::vector<std::int32_t>{10, 11, 12, 15, 16}));
    EXPECT_EQ(p.problems[0].take, 7);
    EXPECT_EQ(p.problems[0].verdict.missing, std::vector<tarn::library::RigField>{tarn::library::RigField::tweeter});
    EXPECT_EQ(p.problems[0].verdict.hint, 1);
    // Problems name mics by ordinal, which starts at 1: channels[2] is mic 3, and the left-out
    // channels[1] is mic 2.
    EXPECT_EQ(p.problems[1].mics, std::vector<std::int32_t>{3});
    EXPECT_EQ(p.problems[2].mics, std::vector<std::int32_t>{3});
    EXPECT_EQ(p.problems[3].mics, std::vector<std::int32_t>{2});
    EXPECT_EQ(p.problems[3].mix, "Warm");
    EXPECT_EQ(p.problems[4].take, 8);
    EXPECT_EQ(p.problems[4].path, k48 + "MIX-Ab-take8.wav");

    // Take 7's files: the ticked mics by their index among the ticked ones.
    ASSERT_EQ(p.files.size(), 7u);
    EXPECT_EQ(p.files[1].path, k48 + "MD421-C-Cap.wav");
    // Mic 3 is the second ticked mic, hence index 1. A mix file carries -1 instead and names its
    // mix.
    EXPECT_EQ(p.files[1].channel, 1);
    EXPECT_EQ(p.files[1].mix, "");
    EXPECT_EQ(p.files[2].channel, -1);
    EXPECT_EQ(p.files[2].mix, "Warm");
    EXPECT_EQ(p.files[2].take, 7);
    EXPECT_EQ(p.files[2].frames, 1024);
    EXPECT_EQ(p.files[2].rate, 48000);
    EXPECT_EQ(p.files[6].mix, "Ab");
    for (const auto& file : p.files) {
        EXPECT_FALSE(file.raw);
        EXPECT_EQ(file.source, "");
    }
}

TEST(PackPlan, tooManyEntriesOrBytesForOneZip)
{
    // 48,000 frames of 3 bytes and a 44-byte header make 144,044. One frame has an odd 3 bytes, so
    // a pad byte brings 47 to 48.
    EXPECT_EQ(wavFileBytes(48000), 144044u);
    EXPECT_EQ(wavFileBytes(1), 48u) << "the pad byte";

    // A take of one mic: its file, a mix file and its picture; of two mics one
    // entry more. With the pack file, the report and the licence they make
    // 65,534 entries, the most a zip holds without the count 0xFFFF that
    // readers take for the 64-bit extension's marker.
    std::vector<PlanTake> takes;
    // 21,841 takes of three entries and two of four make 65,531, and the three single files bring
    // that to 65,534. The plan's own list holds no pictures: 21,841 x 2 + 2 x 3 = 43,688.
    for (std::int32_t n = 1; n <= 21843; ++n)
        takes.push_back(take(n, n > 21841 ? 2 : 1));
    Input atLimit = input(takes);
    Plan p = plan(atLimit);
    EXPECT_EQ(p.files.size(), 43688u);
    EXPECT_TRUE(p.problems.empty());
    // Index 21840 is take 21841, the last with one mic. A second mic brings the entries to 65,535.
    atLimit.takes[21840] = take(21841, 2);
    p = plan(atLimit);
    EXPECT_EQ(codesOf(p), std::vector<std::int32_t>{17}) << "one entry more";

    // 96 kHz and 500 ms: 144,044 bytes a file; 22,362 of them stay within 3 GiB.
    takes.clear();
    for (std::int32_t n = 1; n <= 22362; ++n)
        takes.push_back(take(n, 1, {}));
    Input bytes = input(takes);
    // Cleared first, so that 48 kHz and 1024 samples do not add files of their own.
    bytes.selection = {};
    bytes.selection.khz96 = bytes.selection.ms500 = true;
    EXPECT_FALSE(hasCode(plan(bytes), 17));
    // 22,362 files come to 3,221,111,928 bytes, 113,544 short of 3 GiB, so one more file of
    // 144,044 passes it. The entry count stays far below its own limit.
    bytes.takes.push_back(take(22363, 1, {}));
    p = plan(bytes);
    EXPECT_TRUE(hasCode(p, 17));
    EXPECT_EQ(p.problems.back().code, 17) << "raised last, once";

    // Raised after the clashes.
    bytes.takes.push_back(take(22363, 1, {}));
    p = plan(bytes);
    ASSERT_GE(p.problems.size(), 2u);
    EXPECT_EQ(p.problems[p.problems.size() - 2].code, 16);
    EXPECT_EQ(p.problems.back().code, 17);
}
