#include "model/PackRules.h"

#include "PackFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace tarn::pack;

namespace {

constexpr std::uint64_t kLimit = PackModel::kOpenMaxBytes;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const float kSubnormal = std::numeric_limits<float>::denorm_min();

using Edit = void (*)(Contents&);

struct RuleCase
{
    const char* label;
    Edit edit;
    const char* text; // empty: the contents keep every rule
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.label; }

std::string caseName(const testing::TestParamInfo<RuleCase>& info) { return info.param.label; }

ChannelEntry& mic(Contents& c, int take, int channel) { return c.takes[take].channels[channel]; }
MixEntry& mix(Contents& c, int take = 0) { return c.takes[take].mixes[0]; }

class PackRule : public testing::TestWithParam<RuleCase> {};

TEST_P(PackRule, GivesItsText)
{
    Contents contents = packfixture::valid();
    ASSERT_EQ(firstBrokenRule(contents, kLimit), "");
    GetParam().edit(contents);
    EXPECT_EQ(firstBrokenRule(contents, kLimit), GetParam().text);
}

// One row a rule, each with the exact text the rule gives.
INSTANTIATE_TEST_SUITE_P(Broken, PackRule, testing::Values(
    // The card.
    RuleCase{"TitleEmpty", [](Contents& c) { c.card.title.clear(); },
             "the pack's title is empty or too long (at most 200 characters, no space at either end)"},
    RuleCase{"TitleTooLong", [](Contents& c) { c.card.title = std::string(201, 't'); },
             "the pack's title is empty or too long (at most 200 characters, no space at either end)"},
    RuleCase{"AuthorTrailingSpace", [](Contents& c) { c.card.author = "Ada Quill "; },
             "the pack's author is empty or too long (at most 200 characters, no space at either end)"},
    RuleCase{"LicenceOnlySpaces", [](Contents& c) { c.card.licence = "   "; },
             "the pack has no licence, or it is longer than 20000 characters"},
    RuleCase{"LicenceTooLong", [](Contents& c) { c.card.licence = std::string(20001, 'l'); },
             "the pack has no licence, or it is longer than 20000 characters"},
    RuleCase{"CreditsGivenEmpty", [](Contents& c) { c.card.credits = ""; },
             "the credits are empty (leave them out instead) or too long"},
    RuleCase{"NotesInvalidUtf8", [](Contents& c) { c.card.notes = "caf\xc3"; },
             "the notes are empty (leave them out instead) or too long"},
    RuleCase{"NoUnit", [](Contents& c) { c.card.unit.clear(); },
             "the pack names no distance unit, or not as a code"},
    RuleCase{"RevisionZero", [](Contents& c) { c.card.revision = 0; }, "the revision is below 1"},
    RuleCase{"NoMadeWithVersion", [](Contents& c) { c.card.madeWithVersion.clear(); },
             "the version of the app that made the pack is empty or too long"},
    RuleCase{"NoMadeAt", [](Contents& c) { c.card.madeAt = 0; }, "the pack does not say when it was made"},
    RuleCase{"NoTake", [](Contents& c) { c.takes.clear(); }, "the pack holds no take"},
    // Counted before any take is looked at: the first take here is broken too.
    RuleCase{"Takes501", [](Contents& c) { c.takes.resize(501, c.takes[0]); c.takes[0].number = 0; },
             "the pack holds more than 500 takes"},

    // The takes.
    RuleCase{"FirstTakeNumberZero", [](Contents& c) { c.takes[0].number = 0; },
             "the takes are not in ascending order of their numbers (take 0)"},
    RuleCase{"TakeNumbersRepeat", [](Contents& c) { c.takes[1].number = 1; },
             "the takes are not in ascending order of their numbers (take 1)"},
    RuleCase{"TakeNameLeadingSpace", [](Contents& c) { c.takes[0].name = " Edge"; },
             "take 1: its name is empty or too long (at most 200 characters, no space at either end)"},
    RuleCase{"NoCapturedAt", [](Contents& c) { c.takes[1].capturedAt = -5; },
             "take 3: it does not say when it was captured"},
    RuleCase{"NoAppVersion", [](Contents& c) { c.takes[0].appVersion.clear(); },
             "take 1: the version of the app that captured it is empty or too long"},
    RuleCase{"NoInterface", [](Contents& c) { c.takes[0].interface.clear(); },
             "take 1: its audio interface's name is empty or too long"},
    RuleCase{"RigWithoutCab", [](Contents& c) { c.takes[0].rig.cabModel.clear(); },
             "take 1: its rig does not state every fact"},
    RuleCase{"RigAmpModelBlankEnd", [](Contents& c) { c.takes[0].rig.ampModel = "Plexi "; },
             "take 1: its rig does not state every fact"},
    RuleCase{"RigRoomKindGivenEmpty", [](Contents& c) { c.takes[0].rig.roomKind = ""; },
             "take 1: its rig does not state every fact"},
    RuleCase{"RigTenSpeakers", [](Contents& c) { c.takes[0].rig.speakerCount = 10; },
             "take 1: its rig does not state every fact"},
    RuleCase{"RigNoSpeakers", [](Contents& c) { c.takes[0].rig.speakerCount = 0; },
             "take 1: its rig does not state every fact"},
    RuleCase{"RigSpeakerSizeInfinite", [](Contents& c) { c.takes[0].rig.speakerSizeIn = kInf; },
             "take 1: its rig does not state every fact"},
    RuleCase{"SweepTailNaN", [](Contents& c) { c.takes[0].tailS = kNaN; }, "take 1: its sweep is not finite"},
    RuleCase{"Rate7999", [](Contents& c) { c.takes[0].sampleRate = 7999; },
             "take 1: its sample rate is outside 8 to 384 kHz"},
    RuleCase{"Rate384001", [](Contents& c) { c.takes[0].sampleRate = 384001; },
             "take 1: its sample rate is outside 8 to 384 kHz"},
    RuleCase{"NoMicrophone", [](Contents& c) { c.takes[0].channels.clear(); },
             "take 1: it holds no microphone, or more than 6"},
    RuleCase{"SevenMicrophones", [](Contents& c) { c.takes[0].channels.resize(7, mic(c, 0, 0)); },
             "take 1: it holds no microphone, or more than 6"},

    // The microphones.
    RuleCase{"FirstOrdinalZero", [](Contents& c) { mic(c, 0, 0).ordinal = 0; },
             "take 1, microphone 0: its microphones are not in ascending order"},
    RuleCase{"OrdinalsRepeat", [](Contents& c) { mic(c, 0, 1).ordinal = 1; },
             "take 1, microphone 1: its microphones are not in ascending order"},
    RuleCase{"TwoInOnePlace", [](Contents& c) { mic(c, 1, 1).slot = "grille_a"; },
             "take 3, microphone 2: two microphones in one place"},
    RuleCase{"NoSlot", [](Contents& c) { mic(c, 0, 0).slot.clear(); },
             "take 1, microphone 1: its place, model, distance unit or input is missing"},
    RuleCase{"NoMicModel", [](Contents& c) { mic(c, 0, 1).micModel.clear(); },
             "take 1, microphone 2: its place, model, distance unit or input is missing"},
    RuleCase{"NoChannelUnit", [](Contents& c) { mic(c, 0, 0).unit.clear(); },
             "take 1, microphone 1: its place, model, distance unit or input is missing"},
    RuleCase{"InputZero", [](Contents& c) { mic(c, 0, 0).inputChannel = 0; },
             "take 1, microphone 1: its place, model, distance unit or input is missing"},
    RuleCase{"DistanceNaN", [](Contents& c) { mic(c, 0, 1).distanceMm = kNaN; },
             "take 1, microphone 2: a number is not finite"},
    RuleCase{"AimInfinite", [](Contents& c) { mic(c, 0, 0).aimDeg = kInf; },
             "take 1, microphone 1: a number is not finite"},
    RuleCase{"SnrNaN", [](Contents& c) { mic(c, 0, 0).snrDb = kNaN; },
             "take 1, microphone 1: a number is not finite"},
    RuleCase{"IrEmpty", [](Contents& c) { mic(c, 0, 0).samples.clear(); },
             "take 1, microphone 1: its IR is empty or longer than two seconds"},
    RuleCase{"IrTwoSecondsAndOneSample", [](Contents& c) { mic(c, 0, 1).samples = packfixture::ir(96001); },
             "take 1, microphone 2: its IR is empty or longer than two seconds"},
    RuleCase{"SampleBeyondEight", [](Contents& c) { mic(c, 0, 0).samples[3] = 8.0001f; },
             "take 1, microphone 1: its IR holds a sample that is not finite, subnormal or beyond 8.000000"},
    RuleCase{"SampleBeyondMinusEight", [](Contents& c) { mic(c, 0, 0).samples[3] = -8.0001f; },
             "take 1, microphone 1: its IR holds a sample that is not finite, subnormal or beyond 8.000000"},
    RuleCase{"SampleSubnormal", [](Contents& c) { mic(c, 1, 1).samples[15] = -kSubnormal; },
             "take 3, microphone 2: its IR holds a sample that is not finite, subnormal or beyond 8.000000"},
    RuleCase{"SampleNaN", [](Contents& c) { mic(c, 0, 0).samples[0] = std::nanf(""); },
             "take 1, microphone 1: its IR holds a sample that is not finite, subnormal or beyond 8.000000"},
    RuleCase{"SampleInfinite", [](Contents& c) { mic(c, 0, 0).samples[0] = -std::numeric_limits<float>::infinity(); },
             "take 1, microphone 1: its IR holds a sample that is not finite, subnormal or beyond 8.000000"},

    // The mixes.
    RuleCase{"Mixes33", [](Contents& c) { c.takes[0].mixes.resize(33, mix(c)); },
             "take 1: it holds more than 32 mixes"},
    RuleCase{"MixNameEmpty", [](Contents& c) { mix(c).name.clear(); },
             "take 1: a mix's name is empty or too long (at most 200 characters, no space at either end)"},
    RuleCase{"TwoMixesOneName", [](Contents& c) { c.takes[1].mixes.push_back(mix(c, 1)); },
             "take 3: two mixes called \"Main\""},
    RuleCase{"MasterGainNaN", [](Contents& c) { mix(c).master.gainDb = kNaN; },
             "take 1, mix \"Main\": a number is not finite"},
    RuleCase{"MasterLowPassInfinite", [](Contents& c) { mix(c).master.lpf.hz = kInf; },
             "take 1, mix \"Main\": a number is not finite"},
    RuleCase{"MasterGainAboveFader", [](Contents& c) { mix(c).master.gainDb = 6.0001; },
             "take 1, mix \"Main\": the master gain is off the fader"},
    RuleCase{"StripsOutOfOrder", [](Contents& c) { std::swap(mix(c).strips[0], mix(c).strips[1]); },
             "take 1, mix \"Main\": its strips are not in ascending order"},
    RuleCase{"FirstStripOrdinalZero", [](Contents& c) { mix(c).strips[0].ordinal = 0; },
             "take 1, mix \"Main\": its strips are not in ascending order"},
    RuleCase{"StripOfMissingMicrophone", [](Contents& c) { mix(c).strips[1].ordinal = 3; },
             "take 1, mix \"Main\": a strip names a microphone the take does not have"},
    RuleCase{"StripPhaseNaN", [](Contents& c) { mix(c).strips[1].strip.phaseDeg = kNaN; },
             "take 1, mix \"Main\": a number is not finite"},
    RuleCase{"StripHighPassInfinite", [](Contents& c) { mix(c).strips[0].strip.hpf.hz = -kInf; },
             "take 1, mix \"Main\": a number is not finite"},
    RuleCase{"StripGainBelowFader", [](Contents& c) { mix(c).strips[0].strip.gainDb = -24.0001; },
             "take 1, mix \"Main\": a strip's gain is off the fader"}),
    caseName);

// Values at the edges of the rules, and everything optional left out.
INSTANTIATE_TEST_SUITE_P(Kept, PackRule, testing::Values(
    RuleCase{"Takes500", [](Contents& c) {
                 c.takes.resize(500, c.takes[0]);
                 for (int i = 0; i < 500; ++i)
                     c.takes[i].number = i + 1;
             }, ""},
    RuleCase{"TitleOf200TwoByteCharacters", [](Contents& c) {
                 c.card.title.clear();
                 for (int i = 0; i < 200; ++i)
                     c.card.title += "\xc3\xa9";
             }, ""},
    RuleCase{"LicenceOf20000Characters", [](Contents& c) { c.card.licence = std::string(20000, 'l'); }, ""},
    RuleCase{"NothingOptionalGiven", [](Contents& c) {
                 c.card.credits.reset();
                 c.card.notes.reset();
                 for (auto& t : c.takes) {
                     t.name.reset();
                     t.rig.speakerModel.reset();
                     t.rig.ampModel.reset();
                     t.rig.roomKind.reset();
                     t.mixes.clear();
                     for (auto& ch : t.channels)
                         ch.snrDb.reset();
                 }
             }, ""},
    RuleCase{"Rate8000WithTwoSecondIr", [](Contents& c) {
                 c.takes[0].sampleRate = 8000;
                 mic(c, 0, 0).samples = packfixture::ir(16000);
             }, ""},
    RuleCase{"Rate384000", [](Contents& c) { c.takes[1].sampleRate = 384000; }, ""},
    RuleCase{"SamplesAtTheBounds", [](Contents& c) {
                 auto& s = mic(c, 0, 0).samples;
                 s[0] = 8.0f;
                 s[1] = -8.0f;
                 s[2] = 0.0f;
                 s[3] = -0.0f;
                 s[4] = std::numeric_limits<float>::min();
             }, ""},
    RuleCase{"GainsAtTheFaderEnds", [](Contents& c) {
                 mix(c).master.gainDb = -24.0;
                 mix(c).strips[0].strip.gainDb = -24.0;
                 mix(c).strips[1].strip.gainDb = 6.0;
             }, ""},
    RuleCase{"MixNamesDifferingInCase", [](Contents& c) {
                 c.takes[0].mixes.push_back(mix(c));
                 c.takes[0].mixes[0].name = "A";
                 c.takes[0].mixes[1].name = "a";
             }, ""},
    RuleCase{"MixWithoutStrips", [](Contents& c) { mix(c).strips.clear(); }, ""},
    // Slopes, filter and phase ranges are the pack file's to bound.
    RuleCase{"OddSlopeAndWidePhase", [](Contents& c) {
                 mix(c).strips[0].strip.hpf.slopeDbPerOctave = 18;
                 mix(c).strips[0].strip.phaseDeg = 400.0;
             }, ""}),
    caseName);

TEST(PackRules, TheFirstBrokenRuleWins)
{
    Contents c = packfixture::valid();
    mic(c, 1, 0).samples[0] = std::nanf("");
    mix(c, 1).master.gainDb = 10.0;
    EXPECT_EQ(firstBrokenRule(c, kLimit),
              "take 3, microphone 1: its IR holds a sample that is not finite, subnormal or beyond 8.000000");

    mic(c, 1, 0).ordinal = 0; // the order is judged before the samples
    EXPECT_EQ(firstBrokenRule(c, kLimit), "take 3, microphone 0: its microphones are not in ascending order");

    c.card.revision = -1;
    EXPECT_EQ(firstBrokenRule(c, kLimit), "the revision is below 1");
}

// The limit holds over the IR bytes of every take together.
TEST(PackRules, ByteLimitExactlyAtAndOneOver)
{
    const Contents c = packfixture::valid(4096); // 2 takes x 2 microphones x 4096 samples x 4 bytes
    const std::uint64_t total = 2 * 2 * 4096 * 4;
    EXPECT_EQ(firstBrokenRule(c, total), "");
    EXPECT_EQ(firstBrokenRule(c, total - 1), "the pack would be larger than a pack can be (63 KiB)");

    // Either take alone fits in half the total; both together do not.
    EXPECT_EQ(firstBrokenRule(c, total / 2), "the pack would be larger than a pack can be (32 KiB)");
    Contents one = c;
    one.takes.resize(1);
    EXPECT_EQ(firstBrokenRule(one, total / 2), "");
}

} // namespace
