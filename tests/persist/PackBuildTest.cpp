// The pack's zip built from a job: its stem, the comparison of what was read
// back, and every way a build ends. Whatever the outcome, the build folder is
// gone and nothing but the finished zip ever reaches the target's folder.

#include "persist/PackBuild.h"

#include "persist/PackOpen.h"
#include "persist/SameContents.h"
#include "platform/Folders.h"
#include "tests/ChildProcess.h"
#include "tests/FailingCalls.h"
#include "tests/persist/BuildPlace.h"
#include "tests/Readers.h"
#include "tests/Scratch.h"
#include "tests/model/PackFixture.h"
#include "tests/persist/TestZip.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <bit>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <limits>

using namespace tarn::packexport;
using tarn::pack::Contents;
using testsupport::bytesOf;
using testsupport::listing;
using testsupport::quoted;
using packtest::noise;
using packtest::Place;
using packtest::Recorded;
namespace fs = std::filesystem;

namespace {

// A microphone's file has an empty mix and a channel counted from 0; a mix's file names its mix
// and has channel -1. The build refuses a plan that breaks this pairing.
tarn::exportplan::PlannedFile planned(std::int32_t take, std::string mix, std::string path, std::int32_t channel,
                                      double rate, std::int32_t frames)
{
    return {take, std::move(mix), std::move(path), channel, false, "", rate, frames};
}

// Two takes (1 and 3) of two microphones and a "Main" mix each; five IR files.
Job smallJob()
{
    Job job;
    job.contents = packfixture::valid(4800);
    // The seed grows with each channel, so the four channels get seeds 1 to 4 and no two hold the
    // same samples. As floats they come to 4 x 4800 x 4 = 76,800 bytes that hardly shrink, which
    // the test of a disk filling up while zipping relies on.
    std::uint32_t seed = 1;
    for (auto& take : job.contents.takes)
        for (auto& channel : take.channels)
            channel.samples = noise(4800, seed++);
    // Other tests edit these files by index, so their order matters: 0 and 1 are the microphones
    // of take 1, 2 is its mix, 3 and 4 are the microphone and the mix of take 3.
    job.files = {planned(1, "", "48kHz/1024/t1-a.wav", 0, 48000, 1024),
                 planned(1, "", "48kHz/1024/t1-room.wav", 1, 48000, 1024),
                 planned(1, "Main", "48kHz/1024/t1-mix.wav", -1, 48000, 1024),
                 planned(3, "", "44.1kHz/2048/t3-a.wav", 0, 44100, 2048),
                 planned(3, "Main", "44.1kHz/2048/t3-mix.wav", -1, 44100, 2048)};
    job.reportHtml = "<!DOCTYPE html><title>Blue Room Cab</title>";
    job.licence = "Free for any use.";
    // A picture's name has to be placement/, a name without blanks, then .svg, and no name may
    // come twice; otherwise the build ends before it writes.
    job.pictures = {{"placement/take-01.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
                    {"placement/take-03.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><g/></svg>"}};
    return job;
}

// Ten entries: five IR files, the licence, the pack, two pictures and the report. They are
// compared as one text with what unzip lists, so the order counts as well as the names.
const std::vector<std::string> kSmallEntries = {
    "Blue Room Cab/IRs/44.1kHz/2048/t3-a.wav", "Blue Room Cab/IRs/44.1kHz/2048/t3-mix.wav",
    "Blue Room Cab/IRs/48kHz/1024/t1-a.wav",   "Blue Room Cab/IRs/48kHz/1024/t1-mix.wav",
    "Blue Room Cab/IRs/48kHz/1024/t1-room.wav", "Blue Room Cab/LICENCE.txt",
    "Blue Room Cab/Blue Room Cab.ferrowpack",  "Blue Room Cab/placement/take-01.svg",
    "Blue Room Cab/placement/take-03.svg",     "Blue Room Cab/report.html"};

// With -Z1 unzip prints just the entry names, one to a line, so the zip is judged by a reader
// other than the program's own.
std::string unzipNames(const fs::path& zip) { return testsupport::run("unzip -Z1 " + quoted(zip)).text; }

// The newline follows the last name too, as it does in unzip's output; a mere separator would make
// the comparison fail.
std::string lines(const std::vector<std::string>& names)
{
    std::string out;
    for (const auto& name : names)
        out += name + "\n";
    return out;
}

} // namespace

TEST(PackStem, FromTitles)
{
    const std::string e = "\xc3\xa9"; // two bytes
    std::string eAcute;
    // 150 characters of two bytes each, 300 bytes in all, so the string alone is well past the
    // stem's limit.
    for (int i = 0; i < 150; ++i)
        eAcute += e;
    // A stem loses its unusable characters and the dots and blanks at both ends, is cut to at most
    // 120 bytes, and becomes "pack" when nothing is left. "x" and two-byte characters: 59 of them
    // fit, which makes 119 bytes, since the 120th byte would be half a character. The reserved
    // folder name is compared after trimming and with its case, so "__macosx" stays.
    const struct
    {
        std::string title;
        std::string stem;
    } cases[] = {
        {"  ..x..  ", "x"},
        {" .. . ", "pack"},
        {"", "pack"},
        {"Blue: Room?", "Blue Room"},
        {"a/b", "ab"},
        {"$(touch pwned)", "$(touch pwned)"},
        {"a\x01" "b\x1f" "c\x7f" "d\te", "abcde"},
        {"__MACOSX", "pack"},
        {" __MACOSX. ", "pack"},
        {"__macosx", "__macosx"},
        {std::string(300, 'a'), std::string(120, 'a')},
        {"x" + eAcute + eAcute, "x" + eAcute.substr(0, 118)}, // the cut falls inside a character
        {std::string(119, 'a') + "\xe2\x82\xac" + "b", std::string(119, 'a')},
        {std::string(119, 'a') + " bcd", std::string(119, 'a')}, // the cut leaves a blank at the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(stemOf(c.title), c.stem) << testsupport::quoted(c.title);
}

TEST(SameContents, EveryFieldByItsKind)
{
    // The two values differ in their lowest bit alone. Ordinary comparison calls a NaN unequal
    // even to itself, so whether two NaNs are the same can only be told from their bits, and
    // bit_cast sets those exactly.
    const double nanA = std::bit_cast<double>(std::uint64_t{0x7ff8000000000001});
    const double nanB = std::bit_cast<double>(std::uint64_t{0x7ff8000000000002});
    using Edit = std::function<void(Contents& read, Contents& written)>;
    // Wraps an edit that touches the read side alone. A case that needs a set value on both sides,
    // such as -0 against +0 in an optional field, takes both arguments itself.
    const auto onRead = [](std::function<void(Contents&)> f) -> Edit { return [f](Contents& r, Contents&) { f(r); }; };
    // The table fixes two rules that differ. Numbers in fields are the same when they are equal or
    // have the same bits, so -0 matches +0 and a NaN matches its own copy. Samples must agree bit
    // for bit, so -0 against +0 is a difference there.
    const struct
    {
        const char* name;
        Edit edit;
        bool same;
    } cases[] = {
        {"as written", [](Contents&, Contents&) {}, true},
        {"-0 against +0", onRead([](Contents& c) { c.takes[1].mixes[0].master.gainDb = -0.0; }), true},
        {"an optional -0 against +0",
         [](Contents& r, Contents& w) { r.takes[1].channels[0].angleDeg = -0.0; w.takes[1].channels[0].angleDeg = 0.0; },
         true},
        {"NaN of the same bits",
         [&](Contents& r, Contents& w) { r.takes[1].channels[0].gateSnr = w.takes[1].channels[0].gateSnr = nanA; }, true},
        {"NaN of other bits",
         [&](Contents& r, Contents& w) { r.takes[1].channels[0].gateSnr = nanA; w.takes[1].channels[0].gateSnr = nanB; },
         false},
        {"NaN against a number", onRead([&](Contents& c) { c.takes[1].f2Hz = nanA; }), false},
        {"a sample of -0 against +0",
         [](Contents& r, Contents& w) { r.takes[1].channels[1].samples[3] = -0.0f; w.takes[1].channels[1].samples[3] = 0.0f; },
         false},
        {"a present value against an absent one", onRead([](Contents& c) { c.takes[1].channels[1].snrDb = 1.0; }), false},
        {"an absent text against a present one", onRead([](Contents& c) { c.card.credits.reset(); }), false},
        {"a take more", onRead([](Contents& c) { c.takes.push_back(c.takes[1]); }), false},
        {"a channel fewer", onRead([](Contents& c) { c.takes[1].channels.pop_back(); }), false},
        {"a mix more", onRead([](Contents& c) { c.takes[1].mixes.push_back(c.takes[1].mixes[0]); }), false},
        {"a strip fewer", onRead([](Contents& c) { c.takes[1].mixes[0].strips.pop_back(); }), false},
        {"a sample fewer", onRead([](Contents& c) { c.takes[1].channels[0].samples.pop_back(); }), false},
    };
    for (const auto& c : cases) {
        // Eight samples for each channel are enough: the highest index edited in this test is 7.
        // Both sides are made anew for each case because the edits change them in place.
        Contents read = packfixture::valid(8);
        Contents written = read;
        c.edit(read, written);
        EXPECT_EQ(tarn::pack::sameContents(read, written), c.same) << c.name;
    }

    // Each field on its own, in the second take so that the loops are run.
    using Field = std::function<void(Contents&)>;
    const auto inTake = [](std::function<void(tarn::pack::TakeEntry&)> f) -> Field {
        return [f](Contents& c) { f(c.takes[1]); };
    };
    // The second microphone of the second take: a comparison that stopped after the first element
    // of either list would miss the edit.
    const auto inChannel = [](std::function<void(tarn::pack::ChannelEntry&)> f) -> Field {
        return [f](Contents& c) { f(c.takes[1].channels[1]); };
    };
    const auto inMix = [](std::function<void(tarn::pack::MixEntry&)> f) -> Field {
        return [f](Contents& c) { f(c.takes[1].mixes[0]); };
    };
    // This goes one level deeper, to the second strip of the mix, so the loop over strips has to
    // pass its first element as well.
    const auto inStrip = [](std::function<void(tarn::pack::StripEntry&)> f) -> Field {
        return [f](Contents& c) { f(c.takes[1].mixes[0].strips[1]); };
    };
    // An increment or an appended letter changes a field whatever it held, but an assigned value
    // or a reset() does so only if the fixture held something else. Whoever changes the fixture
    // may have to pick other values here. A new field in the contents needs an edit of its own in
    // this table.
    const Field fields[] = {
        [](Contents& c) { c.card.uid[15] ^= 1; }, [](Contents& c) { ++c.card.revision; },
        [](Contents& c) { c.card.title += "x"; }, [](Contents& c) { c.card.author += "x"; },
        [](Contents& c) { c.card.unit = "in"; }, [](Contents& c) { c.card.licence += "x"; },
        [](Contents& c) { c.card.notes = "x"; }, [](Contents& c) { c.card.madeWithVersion += "x"; },
        [](Contents& c) { ++c.card.madeAt; },
        inTake([](auto& t) { ++t.number; }), inTake([](auto& t) { t.name.reset(); }),
        inTake([](auto& t) { ++t.capturedAt; }), inTake([](auto& t) { t.appVersion += "x"; }),
        inTake([](auto& t) { t.interface += "x"; }), inTake([](auto& t) { t.rig.instrument = "bass"; }),
        inTake([](auto& t) { t.rig.enclosure = "combo"; }), inTake([](auto& t) { t.rig.cabModel += "x"; }),
        inTake([](auto& t) { t.rig.speakerModel.reset(); }), inTake([](auto& t) { t.rig.ampModel = "x"; }),
        inTake([](auto& t) { t.rig.ampType = "hybrid"; }), inTake([](auto& t) { t.rig.cabBack = "closed"; }),
        inTake([](auto& t) { t.rig.roomKind.reset(); }), inTake([](auto& t) { ++t.rig.speakerCount; }),
        inTake([](auto& t) { t.rig.speakerSizeIn = 10.0; }), inTake([](auto& t) { t.rig.hasTweeter = true; }),
        inTake([](auto& t) { t.f1Hz = 21.0; }), inTake([](auto& t) { t.f2Hz = 19000.0; }),
        inTake([](auto& t) { t.sweepS = 5.0; }), inTake([](auto& t) { t.tailS = 1.0; }),
        inTake([](auto& t) { t.sampleRate = 44100; }),
        inChannel([](auto& ch) { ++ch.ordinal; }), inChannel([](auto& ch) { ch.slot = "rear"; }),
        inChannel([](auto& ch) { ch.micModel += "x"; }), inChannel([](auto& ch) { ch.radiusMm = 1.0; }),
        inChannel([](auto& ch) { ch.angleDeg = 1.0; }), inChannel([](auto& ch) { ch.aimDeg = 1.0; }),
        inChannel([](auto& ch) { ch.distanceMm += 1.0; }), inChannel([](auto& ch) { ch.unit = "cm"; }),
        inChannel([](auto& ch) { ++ch.inputChannel; }), inChannel([](auto& ch) { ch.gatePeakDbfs += 1.0; }),
        inChannel([](auto& ch) { ch.gateSnr += 1.0; }), inChannel([](auto& ch) { ++ch.latencySamples; }),
        inChannel([](auto& ch) { ++ch.delaySamples; }), inChannel([](auto& ch) { ++ch.clipRun; }),
        inChannel([](auto& ch) { ++ch.irLen; }), inChannel([](auto& ch) { ch.samples[7] = 0.5f; }),
        inMix([](auto& m) { m.name += "x"; }), inMix([](auto& m) { m.master.gainDb = 1.0; }),
        inMix([](auto& m) { m.master.hpf.on = true; }), inMix([](auto& m) { m.master.hpf.hz = 81.0; }),
        inMix([](auto& m) { m.master.lpf.slopeDbPerOctave = 48; }),
        inStrip([](auto& s) { ++s.ordinal; }), inStrip([](auto& s) { s.strip.gainDb = 0.0; }),
        inStrip([](auto& s) { s.strip.phaseDeg = 0.0; }), inStrip([](auto& s) { s.strip.shiftMs = 0.0; }),
        inStrip([](auto& s) { s.strip.solo = true; }), inStrip([](auto& s) { s.strip.mute = true; }),
        inStrip([](auto& s) { s.strip.hpf.on = false; }), inStrip([](auto& s) { s.strip.hpf.hz = 101.0; }),
        inStrip([](auto& s) { s.strip.hpf.slopeDbPerOctave = 6; }), inStrip([](auto& s) { s.strip.lpf.on = false; }),
        inStrip([](auto& s) { s.strip.lpf.hz = 6001.0; }), inStrip([](auto& s) { s.strip.lpf.slopeDbPerOctave = 12; }),
    };
    const Contents written = packfixture::valid(8);
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        Contents read = written;
        fields[i](read);
        // Plain equality proves first that the edit did something. Without it, an edit that sets
        // the value already there would look like a field that sameContents forgot.
        ASSERT_FALSE(read == written) << "field " << i << " is changed by its edit";
        EXPECT_FALSE(tarn::pack::sameContents(read, written)) << "field " << i;
    }
}

TEST(PackBuild, ReplacesOnlyWhatTheUserConfirmed)
{
    const struct
    {
        const char* name;
        std::optional<std::string> before;   // at the target when the build starts
        std::optional<std::string> appears;  // put there while the build runs
        bool confirmed;
        int kind;
    } cases[] = {
        {"nothing there", std::nullopt, std::nullopt, false, kinds::made},
        {"replacing confirmed", "old", std::nullopt, true, kinds::made},
        {"there, not confirmed", "old", std::nullopt, false, kinds::notMade},
        {"appearing during the build", std::nullopt, "theirs", false, kinds::notMade},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Place place;
        // The stream is a temporary, so the file is closed and complete at the end of the
        // statement, before the build starts.
        if (c.before)
            std::ofstream(place.target) << *c.before;
        Job job = smallJob();
        job.replaceConfirmed = c.confirmed;
        detail::Seams seams;
        // This seam runs when the zip is written but not yet in its place. A file that appears now
        // would escape a look at the target made only when the build starts, so the last step has
        // to refuse it by itself.
        seams.zipWritten = [&](const fs::path&) {
            if (c.appears)
                std::ofstream(place.target) << *c.appears;
        };
        Recorded recorded;
        const Built built = detail::build(job, place.targetFile(), recorded.progress(), seams);
        ASSERT_EQ(built.kind, c.kind) << built.text;
        // One file of this name is expected in all four cases, whether new or old; the kind and
        // the bytes checked below tell which it is.
        EXPECT_TRUE(place.leftOnly({"Blue Room Cab.zip"}));
        // The tally counts IR files, and those are written long before the zip is put in place, so
        // it is 5 even when the build fails at the end.
        EXPECT_EQ(built.tally.written, 5);
        if (c.kind != kinds::made) {
            EXPECT_EQ(built.text, "the zip could not be put in its place");
            // Each case that is not made had a file at the target, either from the start or put
            // there by the seam, and that file must keep its bytes.
            EXPECT_EQ(bytesOf(place.target), c.appears ? *c.appears : *c.before);
            EXPECT_EQ(built.files, 0);
            continue;
        }
        EXPECT_EQ(built.text, "");
        // unzip -t unpacks each entry and checks it against its stored checksum; status 0 means it
        // found nothing wrong.
        EXPECT_EQ(testsupport::run("unzip -tq " + quoted(place.target)).status, 0);
        EXPECT_EQ(unzipNames(place.target), lines(kSmallEntries));
        EXPECT_EQ(built.files, 10);
        EXPECT_EQ(built.bytes, static_cast<std::int64_t>(fs::file_size(place.target)));
        // Equal neighbours pass, a step back does not: the progress may pause but never return.
        EXPECT_TRUE(std::is_sorted(recorded.values.begin(), recorded.values.end()));
        EXPECT_EQ(recorded.last(), 1.0);
        // 0.75 is reported before the read-back and 0.8 after it, once each and as exactly these
        // values. Other tests here compare with == to act at those moments, so a change of either
        // value has to be made there too.
        EXPECT_EQ(std::count(recorded.values.begin(), recorded.values.end(), 0.75), 1);
        EXPECT_EQ(std::count(recorded.values.begin(), recorded.values.end(), 0.8), 1);
    }

    // What no confirmation can replace: a folder of that name.
    const Place place;
    // The folder inside makes the target a folder that is not empty, which a rename cannot replace
    // with a file. The build gets an empty Progress, so it must also run with neither a flag nor a
    // report function.
    fs::create_directories(place.target / "inside");
    Job job = smallJob();
    job.replaceConfirmed = true;
    const Built built = build(job, place.targetFile(), {});
    EXPECT_EQ(built.kind, kinds::notMade);
    EXPECT_EQ(built.text, "the zip could not be put in its place");
    EXPECT_TRUE(place.leftOnly({"Blue Room Cab.zip", "Blue Room Cab.zip/inside"}));
}

TEST(PackBuild, ACancelInEachPhaseLeavesTheTargetAsItWas)
{
    const struct
    {
        const char* phase;
        // Answers true for the report at which to cancel. It is empty for the two phases that are
        // cancelled through a seam, and Recorded then skips it.
        std::function<bool(double)> at;         // the progress value that cancels
        bool duringPackFile = false;
        bool duringCheck = false;
        // A half-open range: the last value reported must be at least `from` and below `below`.
        // Cancelled at its first report past 0.8, the zip phase must stop before 0.99, so the
        // build has to look at the flag while it is zipping and not just between phases.
        double from, below;                     // where the progress stopped
    } cases[] = {
        {"the IR files", [](double v) { return v < 0.7; }, false, false, 0.0, 0.7},
        {"the pack file", {}, true, false, 0.7, 0.75},
        {"the read-back", [](double v) { return v == 0.75; }, false, false, 0.75, 0.8},
        {"the zip", [](double v) { return v > 0.8; }, false, false, 0.8, 0.99},
        {"the zip's check", {}, false, true, 0.99, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        const Place place;
        std::ofstream(place.target) << "old";
        Job job = smallJob();
        job.replaceConfirmed = true;
        Recorded recorded;
        recorded.cancelAt = c.at;
        detail::Seams seams;
        if (c.duringPackFile)
            seams.duringPackFile = [&] { recorded.cancel = true; };
        // The zip is complete here and only its check remains, so the flag must still be heeded at
        // the last moment before the old file would be replaced.
        if (c.duringCheck)
            seams.zipWritten = [&](const fs::path&) { recorded.cancel = true; };
        const Built built = detail::build(job, place.targetFile(), recorded.progress(), seams);
        // A cancel is not an error, so it has a kind of its own and no text.
        EXPECT_EQ(built.kind, kinds::cancelled) << built.text;
        EXPECT_EQ(built.text, "");
        EXPECT_GE(recorded.last(), c.from);
        EXPECT_LT(recorded.last(), c.below);
        // Replacing was confirmed, yet the old file must survive, because a cancelled build has
        // nothing to put there.
        EXPECT_EQ(bytesOf(place.target), "old");
        EXPECT_TRUE(place.leftOnly({"Blue Room Cab.zip"}));
    }
}

TEST(PackBuild, APlanThatDoesNotFitTheContentsWritesNothing)
{
    using Edit = std::function<void(Job&)>;
    // Each edit spoils one thing in a job that would otherwise build, and the text must name the
    // file or picture at fault. Takes are found by number, not by position: the pack holds 1 and
    // 3, so take 2 is refused although there are two takes. Microphones go by position, so with
    // two of them channel 2 is one too many.
    const struct
    {
        const char* name;
        Edit edit;
        std::string text;
    } cases[] = {
        {"a raw file", [](Job& j) { j.files[4].raw = true; }, "a raw file is planned: 44.1kHz/2048/t3-mix.wav"},
        {"a mix not in the take", [](Job& j) { j.files[2].mix = "Tight"; }, "no such mix: 48kHz/1024/t1-mix.wav"},
        {"a mix's file with a channel", [](Job& j) { j.files[2].channel = 0; }, "no such mix: 48kHz/1024/t1-mix.wav"},
        {"a third microphone of two", [](Job& j) { j.files[1].channel = 2; }, "no such microphone: 48kHz/1024/t1-room.wav"},
        {"a microphone's file without one", [](Job& j) { j.files[0].channel = -1; },
         "no such microphone: 48kHz/1024/t1-a.wav"},
        {"a take not in the pack", [](Job& j) { j.files[3].take = 2; }, "no such take: 44.1kHz/2048/t3-a.wav"},
        {"a blank in a picture's name", [](Job& j) { j.pictures[1].first = "placement/take 03.svg"; },
         "not a picture's name: placement/take 03.svg"},
        {"nothing between", [](Job& j) { j.pictures[0].first = "placement/.svg"; }, "not a picture's name: placement/.svg"},
        {"another folder", [](Job& j) { j.pictures[0].first = "IRs/take-01.svg"; }, "not a picture's name: IRs/take-01.svg"},
        {"a way out", [](Job& j) { j.pictures[0].first = "placement/../x.svg"; }, "not a picture's name: placement/../x.svg"},
        {"a picture named twice", [](Job& j) { j.pictures[1].first = j.pictures[0].first; },
         "a picture named twice: placement/take-01.svg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Place place;
        Job job = smallJob();
        c.edit(job);
        Recorded recorded;
        const Built built = build(job, place.targetFile(), recorded.progress());
        EXPECT_EQ(built.kind, kinds::planMismatch);
        EXPECT_EQ(built.text, c.text);
        // The plan is checked as a whole before the first report. A bad last picture is therefore
        // found before any IR file is written.
        EXPECT_TRUE(recorded.values.empty()) << "nothing was written";
        EXPECT_TRUE(place.leftOnly({}));
    }
}

TEST(PackBuild, MissingFilesAndARefusedPackEndTheBuild)
{
    {
        SCOPED_TRACE("a planned file deleted before the count");
        const Place place;
        detail::Seams seams;
        // The seam gets the folder of the IR files. Its parent is the folder that becomes the
        // zip's top entry, and the parent of that is the build folder itself.
        seams.afterIrFiles = [](const fs::path& irs) {
            // The build folder, where the start-up sweep finds it after a crash.
            const fs::path folder = irs.parent_path().parent_path();
            EXPECT_EQ(folder.parent_path(), korvex::platform::temporaryBase());
            const std::string name = folder.filename().string();
            // 28 characters: the 12 of the prefix and 16 hex digits. The search starts at index 12
            // because the prefix has letters that are not hex digits.
            EXPECT_TRUE(name.size() == 28 && name.starts_with("ferrow-pack-")
                        && name.find_first_not_of("0123456789abcdef", 12) == std::string::npos)
                << name;
            // The file is removed after it was written and tallied, so the tally below still says
            // 5; just the count on the disk can notice the gap.
            fs::remove(irs / "48kHz/1024/t1-room.wav");
        };
        const Built built = detail::build(smallJob(), place.targetFile(), {}, seams);
        EXPECT_EQ(built.kind, kinds::fileMissing);
        EXPECT_EQ(built.text, "a planned file is missing");
        EXPECT_EQ(built.tally.written, 5);
        EXPECT_TRUE(place.leftOnly({}));
    }
    {
        SCOPED_TRACE("two files of one name");
        const Place place;
        Job job = smallJob();
        // This differs from files[0] in case alone. The two would be one file on a file system
        // that ignores case, so the second counts as a clash and as failed, and the build ends
        // with its path as the text.
        job.files[1].path = "48kHz/1024/T1-A.wav";
        const Built built = build(job, place.targetFile(), {});
        EXPECT_EQ(built.kind, kinds::fileMissing);
        EXPECT_EQ(built.text, "48kHz/1024/T1-A.wav");
        EXPECT_EQ(built.tally.clashes, (std::vector<std::string>{"48kHz/1024/T1-A.wav"}));
        EXPECT_EQ(built.tally.failed, 1);
        EXPECT_TRUE(place.leftOnly({}));
    }
    {
        SCOPED_TRACE("the writer refuses the contents");
        const Place place;
        Job job = smallJob();
        // The blank in front is what the pack writer refuses. stemOf would trim it, so the zip's
        // name is no obstacle and the build gets as far as the pack.
        job.contents.card.title = " Blue";
        const Built built = build(job, place.targetFile(), {});
        EXPECT_EQ(built.kind, kinds::packRefused);
        ASSERT_TRUE(built.refusal);
        // The pack is judged twice, when it is written and when it is read back; this flag tells
        // the two refusals apart.
        EXPECT_FALSE(built.refusedOnReadBack);
        // rfind with start 0 can match only at the beginning, so this asks whether the message
        // starts with that text.
        EXPECT_EQ(built.refusal->message.rfind("The pack was not written", 0), 0u) << built.refusal->message;
        EXPECT_EQ(built.text, built.refusal->detail);
        EXPECT_TRUE(place.leftOnly({}));
    }
}

TEST(PackBuild, AZipThatDoesNotHoldItsPackIsNeverPutInPlace)
{
    // The one path at which the check accepts the pack: the stem as the folder, and the stem again
    // as the file's name.
    const std::string packEntry = "Blue Room Cab/Blue Room Cab.ferrowpack";
    using Zip = std::function<std::string(const std::string& pack)>;
    // What counts is one pack, at its own path, with its own bytes. A second pack elsewhere in the
    // zip spoils it even when the right one is there, and so does a single flipped bit.
    const struct
    {
        const char* name;
        Zip zip; // what the finished zip is made into, from the pack's bytes
    } cases[] = {
        {"no zip at all", [](const std::string&) { return std::string(4096, 'z'); }},
        {"the pack among the resource twins",
         [](const std::string& pack) { return testzip::zip({testzip::file("__MACOSX/Blue Room Cab.ferrowpack", pack)}); }},
        {"the pack under another name",
         [](const std::string& pack) { return testzip::zip({testzip::file("pack/pack.ferrowpack", pack)}); }},
        {"two packs",
         [&](const std::string& pack) {
             return testzip::zip({testzip::file(packEntry, pack), testzip::file("Blue Room Cab/copy.ferrowpack", pack)});
         }},
        {"one byte of the pack changed",
         [&](const std::string& pack) {
             std::string changed = pack;
             changed[changed.size() / 2] ^= 1;
             return testzip::zip({testzip::file(packEntry, changed)});
         }},
        {"the pack cut short", [&](const std::string& pack) { return testzip::zip({testzip::file(packEntry, pack.substr(1))}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Place place;
        std::ofstream(place.target) << "old";
        Job job = smallJob();
        job.replaceConfirmed = true;
        detail::Seams seams;
        seams.zipWritten = [&](const fs::path& zip) {
            // The pack is taken out of the finished zip before the stream below truncates that
            // same file; the other way round there would be nothing left to read.
            const std::string pack = testsupport::run("unzip -p " + quoted(zip) + " " + quoted(fs::path(packEntry))).text;
            // Guards against an extraction that failed and gave little or nothing. In a lambda,
            // ASSERT returns from the lambda alone, so the build would go on with the zip as it
            // was and the check of its kind would fail too.
            ASSERT_GT(pack.size(), 4096u);
            std::ofstream(zip, std::ios::binary | std::ios::trunc) << c.zip(pack);
        };
        const Built built = detail::build(job, place.targetFile(), {}, seams);
        EXPECT_EQ(built.kind, kinds::differs);
        EXPECT_EQ(built.text, "the zip does not hold its pack as written");
        EXPECT_EQ(bytesOf(place.target), "old");
        EXPECT_TRUE(place.leftOnly({"Blue Room Cab.zip"}));
    }
}

TEST(PackBuild, WhatCannotBeMadeEndsAsKind6)
{
    {
        SCOPED_TRACE("no temporary base");
        const Place place;
        // With a plain file as the temporary base, no build folder can be made below it. The
        // destructor of Place still puts back the value that TMPDIR had before the test.
        std::ofstream(place.dir / "a-file") << "x";
        ::setenv("TMPDIR", (place.dir / "a-file").c_str(), 1);
        const Built built = build(smallJob(), place.targetFile(), {});
        EXPECT_EQ(built.kind, kinds::notMade);
        EXPECT_EQ(built.text.rfind("the temp folder: ", 0), 0u) << built.text;
        EXPECT_TRUE(place.leftOnly({}));
    }
    {
        SCOPED_TRACE("no folder for the zip");
        const Place place;
        // The folder "gone" is never made. The zip is first written beside its target, so the
        // build fails there, and it must not create the folder by itself.
        const Built built = build(smallJob(), juce::File((place.dir / "gone" / "x.zip").string()), {});
        EXPECT_EQ(built.kind, kinds::notMade);
        EXPECT_EQ(built.text, "the zip could not be created beside its target");
        EXPECT_TRUE(place.leftOnly({}));
    }
    {
        SCOPED_TRACE("a full disk from the start: the IR files");
        const Place place;
        // The limit covers the whole process, and lowering its hard part cannot be undone without
        // privileges. A child process keeps it away from the tests that follow, and only a string
        // comes back from it.
        const std::string outcome = test::runInChild([&] {
            // Passing the size limit raises SIGXFSZ, which ends the process by default. Once it is
            // ignored, the write fails with an error that the build can report.
            std::signal(SIGXFSZ, SIG_IGN);
            // 1024 bytes cannot hold even the first planned file: its 1024 frames need at least a
            // byte each, and the header comes on top.
            const rlimit limit{1024, 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const Built built = build(smallJob(), place.targetFile(), {});
            return std::to_string(built.kind) + " | " + built.tally.errorFile + " | " + built.error.message();
        });
        EXPECT_EQ(outcome, "3 | " + smallJob().files.front().path + " | File too large");
        EXPECT_TRUE(place.leftOnly({}));
    }
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "the zip's folder cannot be opened after the rename"
                          : "the zip's folder cannot be flushed after the rename");
        const Place place;
        testsupport::FileCallsSwap swap;
        // The replaced call fails for this folder alone, so the build gets through all its earlier
        // work and meets the failure after the rename.
        testsupport::onlyFolder = place.target.parent_path();
        if (open)
            swap.calls().open = testsupport::folderOpenFails;
        else
            swap.calls().fsync = testsupport::folderFsyncFails;
        const Built built = build(smallJob(), place.targetFile(), {});
        // The real calls must be back before the second build below, which is expected to succeed.
        swap.restore();
        testsupport::onlyFolder.clear();
        EXPECT_EQ(built.kind, kinds::notMade);
        EXPECT_EQ(built.text, "the zip could not be put in its place");
        // A rename is sure to outlast a crash only once its folder has been flushed. When that
        // fails, the build reports no zip, so it must not leave one behind either.
        EXPECT_TRUE(place.leftOnly({})) << "the zip is taken back";
        // A zip left over from the failed build would stand in the way of this one, whose job
        // confirms no replacement.
        EXPECT_EQ(build(smallJob(), place.targetFile(), {}).kind, kinds::made) << "the next build";
    }
    {
        SCOPED_TRACE("a full disk while zipping");
        const Place place;
        std::ofstream(place.target) << "old";
        Job job = smallJob();
        job.replaceConfirmed = true;
        // Files stop growing past 32 KiB once the read-back is done: the
        // pages fit, the zip does not.
        const std::string outcome = test::runInChild([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            Progress progress;
            progress.report = [](double v) {
                const rlimit limit{32768, 32768};
                // The exact value 0.8 marks the end of the read-back. Set any earlier, the limit
                // would already stop the pack file, and the test would see another failure than
                // the one it is after.
                if (v == 0.8)
                    ::setrlimit(RLIMIT_FSIZE, &limit);
            };
            const Built built = build(job, place.targetFile(), progress);
            return std::to_string(built.kind) + " " + built.text + " | " + built.error.message();
        });
        // The number in front is the build's kind, turned into text to leave the child process.
        EXPECT_EQ(outcome, "6 the zip was not written | File too large");
        EXPECT_EQ(bytesOf(place.target), "old");
        // The zip that was cut off had been started in the target's folder, so this also shows
        // that the unfinished file was removed.
        EXPECT_TRUE(place.leftOnly({"Blue Room Cab.zip"}));
    }
}
