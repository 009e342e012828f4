// A session as the pack maker reads it, and the whole road from it to a pack
// zip that opens in another library as the very contents it was built from.

#include "persist/SessionSource.h"

#include "export/PackReport.h"
#include "persist/PackBuild.h"
#include "persist/PackOpen.h"
#include "persist/PackReader.h"
#include "persist/SameContents.h"
#include "scene/TakeScene.h"
#include "tests/library/CaptureData.h"
#include "tests/library/OpenStore.h"
#include "tests/persist/BuildPlace.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tarn::packexport;
using tarn::library::Id;
using testsupport::quoted;
namespace lib = tarn::library;
namespace fs = std::filesystem;

namespace {

// Used for makeCapture and for the noise that replaces each channel's IR, so the two lengths
// cannot drift apart.
constexpr std::size_t kIrFrames = 4800;

// A rig with its fields filled in, so that the export plan finds no problem with it. The speaker
// size alone varies: it decides the zone in the microphone names, and nullopt leaves it unknown.
lib::Rig completeRig(std::optional<double> speakerSize)
{
    lib::Rig r;
    r.instrument = "guitar";
    r.enclosure = "cabinet";
    r.cabModel = Id<lib::CabModelTag>(1);
    r.ampType = "tube";
    r.back = "closed";
    r.speakerCount = 2;
    r.speakerSize = speakerSize;
    r.tweeter = false;
    return r;
}

// An author's library: sessions of captured takes of two grille microphones
// (radius 25 mm on A), each take with its rig, and takes made from IR files.
struct AuthorLibrary : librarytest::OpenStore
{
    explicit AuthorLibrary(const fs::path& file) : OpenStore(file) {}

    Id<lib::SessionTag> session(const std::string& unit)
    {
        // `lib()` is the inherited accessor and `lib::` the namespace alias. Both work inside this
        // struct because the lookup of a name before `::` passes over functions.
        return lib().createSession("The session was not made", "Cab day", "Ada Quill", unit).value();
    }

    // Commits a two-channel take and returns its ids and number. Only the first channel's radius
    // is set, so only its zone can move with the speaker size.
    lib::NewTake capture(Id<lib::SessionTag> into, std::optional<lib::Rig> rig)
    {
        librarytest::CaptureData d = librarytest::makeCapture(2, 4800, kIrFrames);
        d.capture.rig = std::move(rig);
        std::vector<std::vector<float>> irs;
        // The seed depends on the channel and the session: in session 1 the channels get 8 and 15.
        // The channels of a take therefore differ, but two captures into one session hold the same
        // noise.
        for (std::size_t i = 0; i < 2; ++i)
            irs.push_back(packtest::noise(kIrFrames, static_cast<std::uint32_t>(7 * (i + 1) + into.value)));
        for (std::size_t i = 0; i < 2; ++i) {
            auto& channel = d.capture.channels[i];
            channel.ir = irs[i];
            channel.setup.distanceMm = 20.0;
            channel.setup.distanceUnit = "cm";
        }
        d.capture.channels[0].setup.radiusMm = 25.0;
        return lib().commitCapture("The take was not saved", into, d.capture).value();
    }

    // A mix of the take; `muted` names the channel it leaves out, if any.
    Id<lib::MixTag> mix(lib::NewTake take, const std::string& name, std::optional<std::size_t> muted)
    {
        // The channels are read back for their ids, and the strips are built in that same order,
        // so strip i belongs to channel i.
        const auto channels = lib().channels("x", take.id).value();
        std::vector<lib::ChannelStrip> strips;
        for (std::size_t i = 0; i < channels.size(); ++i) {
            korvex::blend::Strip s;
            // An empty optional compares unequal to every index, so nullopt mutes nothing.
            s.mute = muted == i;
            // Channel 0 gets 0 dB and channel 1 gets -1.5 dB, so strips that were swapped on the
            // way would be noticed.
            s.gainDb = -1.5 * static_cast<double>(i);
            strips.push_back({channels[i].id, s});
        }
        korvex::blend::Master master;
        master.gainDb = -3.0;
        return lib().saveMix("The mix was not saved", take.id, name, master, strips).value();
    }

    // Adds a take that has no microphones to offer; it uses up a take number, which leaves a gap
    // in the numbers the pack maker sees. It returns void because ASSERT_TRUE needs that, and a
    // failure leaves only this helper.
    void importedTake(Id<lib::SessionTag> into)
    {
        lib::Import made;
        made.capturedAt = 1700000000999;
        made.appVersion = "0.4.0";
        made.sampleRate = 48000;
        const auto samples = packtest::noise(512, 3);
        made.files = {lib::IrFile{"cab.wav", {}, samples}};
        ASSERT_TRUE(lib().importTake("The IRs were not imported", into, made).ok());
    }
};

// The takes' own numbers in the source's order, which show a left-out take as a gap.
std::vector<std::int32_t> numbersOf(const Source& source)
{
    std::vector<std::int32_t> out;
    for (const auto& entry : source.takes)
        out.push_back(entry.plan.number);
    return out;
}

// What of two sources can differ: each take's ids, facts, names and mixes.
void expectSameSource(const Source& a, const Source& b)
{
    EXPECT_EQ(a.session, b.session);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.author, b.author);
    EXPECT_EQ(a.unit, b.unit);
    EXPECT_EQ(a.fromPack, b.fromPack);
    EXPECT_EQ(a.rig, b.rig);
    // Only the presence of a card is compared, not its fields.
    EXPECT_EQ(a.card.has_value(), b.card.has_value());
    // The sizes are asserted before the loops index both sides; a difference in length would
    // otherwise read past the shorter one.
    ASSERT_EQ(a.takes.size(), b.takes.size());
    for (std::size_t t = 0; t < a.takes.size(); ++t) {
        const auto& x = a.takes[t];
        const auto& y = b.takes[t];
        SCOPED_TRACE("entry " + std::to_string(t));
        EXPECT_EQ(x.take.id, y.take.id);
        EXPECT_EQ(x.channelIds, y.channelIds);
        EXPECT_EQ(x.mixIds, y.mixIds);
        EXPECT_EQ(x.plan.number, y.plan.number);
        EXPECT_EQ(x.plan.facts.unreadable, y.plan.facts.unreadable);
        EXPECT_EQ(x.plan.facts.rig, y.plan.facts.rig);
        // Channels are compared by count here; their ids were compared above and their names
        // follow as tokens.
        EXPECT_EQ(x.plan.facts.channels.size(), y.plan.facts.channels.size());
        EXPECT_EQ(x.plan.micTicked, y.plan.micTicked);
        EXPECT_EQ(x.plan.parts.names.tokens, y.plan.parts.names.tokens);
        EXPECT_EQ(x.plan.parts.author, y.plan.parts.author);
        EXPECT_EQ(x.plan.parts.cabModel, y.plan.parts.cabModel);
        EXPECT_EQ(x.plan.parts.cabName, y.plan.parts.cabName);
        ASSERT_EQ(x.plan.mixes.size(), y.plan.mixes.size());
        for (std::size_t m = 0; m < x.plan.mixes.size(); ++m) {
            EXPECT_EQ(x.plan.mixes[m].name, y.plan.mixes[m].name);
            EXPECT_EQ(x.plan.mixes[m].ticked, y.plan.mixes[m].ticked);
            ASSERT_EQ(x.plan.mixes[m].strips.size(), y.plan.mixes[m].strips.size());
            for (std::size_t c = 0; c < x.plan.mixes[m].strips.size(); ++c) {
                EXPECT_EQ(x.plan.mixes[m].strips[c].mute, y.plan.mixes[m].strips[c].mute);
                EXPECT_EQ(x.plan.mixes[m].strips[c].gainDb, y.plan.mixes[m].strips[c].gainDb);
            }
        }
    }
}

} // namespace

TEST(SessionSource, WhatThePackMakerIsOffered)
{
    const auto dir = testsupport::scratchFolder();
    AuthorLibrary a(dir / "library.db");
    const auto session = a.session("in");
    // The session's current rig has a 12 inch speaker while take 1 is captured with 10, so a
    // source that used the session's rig for its takes would give take 1 the wrong zone.
    const lib::Rig current = completeRig(12.0);
    ASSERT_TRUE(a.lib().setRig("The rig was not saved", session, current).ok());
    ASSERT_TRUE(a.lib().setExportCab("The cab's word was not saved", session, "PPC").ok());

    const auto ten = a.capture(session, completeRig(10.0));                   // take 1
    // A new take already has a mix called Main, as takes 3 and 4 show below. Saving under that
    // name leaves one Main, not two, and the id returned here is the one the source must list.
    const auto main = a.mix(ten, "Main", std::nullopt);
    const auto tight = a.mix(ten, "Tight", 1);
    a.importedTake(session);                                                   // take 2
    const auto unsized = a.capture(session, completeRig(std::nullopt));        // take 3
    const auto vanished = a.capture(session, completeRig(12.0));               // take 4
    // The rig row of take 4 is gone (as only damage can do it).
    a.exec("PRAGMA foreign_keys = OFF");
    // No rig has this id, so the update would be refused with foreign keys enforced.
    a.exec("UPDATE take SET rig_id = 999999 WHERE id = " + std::to_string(vanished.id.value));
    // Turning enforcement back on does not recheck existing rows, so the dangling reference stays
    // for the read below.
    a.exec("PRAGMA foreign_keys = ON");

    auto read = sourceOf(*a.store, session);
    ASSERT_TRUE(librarytest::succeeded(read));
    const Source& s = read.value();
    EXPECT_EQ(s.session, session);
    EXPECT_EQ(s.name, "Cab day");
    EXPECT_EQ(s.author, "Ada Quill");
    EXPECT_EQ(s.unit, "in");
    EXPECT_FALSE(s.fromPack);
    EXPECT_EQ(s.rig, current);
    EXPECT_FALSE(s.card) << "no pack was built yet";
    ASSERT_EQ(numbersOf(s), (std::vector<std::int32_t>{1, 3, 4})) << "the take made from IR files is left out";

    const auto cabs = a.lib().models<lib::CabModelTag>("x").value();
    // Id 1 is the cab model completeRig uses. The result is dereferenced unchecked, so the
    // library's list of models must contain it.
    const auto cab = std::find_if(cabs.begin(), cabs.end(), [](const auto& e) { return e.id.value == 1; })->name;
    // The first channel sits at a radius of 25 mm: with a 10 inch speaker that is CapEdge, and
    // without a size it is Cap. Take 4 was captured with 12 inches, but its rig is gone, so it
    // gets its name as take 3 does, and its cab model is empty. Channel B is Cap throughout.
    const struct
    {
        lib::NewTake take;
        bool unreadable;
        std::vector<std::string> tokens; // the zone of A tells the speaker size used
        std::string cabModel;
        std::vector<std::string> mixes;
    } expected[] = {
        {ten, false, {"SM57-A-CapEdge", "SM58-B-Cap"}, cab, {"Main", "Tight"}},
        {unsized, false, {"SM57-A-Cap", "SM58-B-Cap"}, cab, {"Main"}}, // the one a new take gets
        {vanished, true, {"SM57-A-Cap", "SM58-B-Cap"}, "", {"Main"}},
    };
    // Indexing s.takes is sound because its three numbers were asserted above, in the order of
    // this table.
    for (std::size_t t = 0; t < std::size(expected); ++t) {
        const auto& want = expected[t];
        const SourceEntry& e = s.takes[t];
        SCOPED_TRACE("take " + std::to_string(want.take.number));
        EXPECT_EQ(e.take.id, want.take.id);
        const auto channels = a.lib().channels("x", want.take.id).value();
        ASSERT_EQ(e.channelIds.size(), 2u) << "the channels are kept whatever else could not be read";
        EXPECT_EQ(e.channelIds, (std::vector<Id<lib::ChannelTag>>{channels[0].id, channels[1].id}));
        // Takes, microphones and mixes all start ticked, even where the rig is lost; only
        // `unreadable` and the missing rig tell the pack maker about that.
        EXPECT_TRUE(e.plan.ticked);
        EXPECT_EQ(e.plan.facts.unreadable, want.unreadable);
        EXPECT_FALSE(e.plan.facts.notCapture);
        EXPECT_EQ(e.plan.facts.rig.has_value(), !want.unreadable);
        EXPECT_EQ(e.plan.facts.channels.size(), 2u);
        EXPECT_EQ(e.plan.micTicked, (std::vector<bool>{true, true}));
        EXPECT_EQ(e.plan.parts.names.tokens, want.tokens);
        EXPECT_EQ(e.plan.parts.author, "Ada Quill");
        EXPECT_EQ(e.plan.parts.cabModel, want.cabModel);
        // The cab's word was set on the session, so it reaches every take, while cabModel comes
        // from the take's own rig and is empty without one.
        EXPECT_EQ(e.plan.parts.cabName, "PPC");
        EXPECT_FALSE(e.plan.parts.exportCode);
        std::vector<std::string> mixes;
        for (const auto& mix : e.plan.mixes) {
            mixes.push_back(mix.name);
            EXPECT_TRUE(mix.ticked);
            EXPECT_EQ(mix.strips.size(), 2u);
        }
        EXPECT_EQ(mixes, want.mixes);
        EXPECT_EQ(e.mixIds.size(), want.mixes.size());
    }
    EXPECT_EQ(s.takes[0].mixIds, (std::vector<Id<lib::MixTag>>{main, tight}));
    // Index 1 is Tight, which was saved with channel 1 muted; its strips come in the order of the
    // channels.
    const auto& strips = s.takes[0].plan.mixes[1].strips;
    EXPECT_FALSE(strips[0].mute);
    EXPECT_TRUE(strips[1].mute);
    EXPECT_EQ(strips[1].gainDb, -1.5) << "each channel's strip of that mix";

    // Read a take at a time, the session gives the same source.
    SourceRead sliced(*a.store, session);
    EXPECT_EQ(sliced.total(), 3u);
    std::vector<std::size_t> counts;
    // A budget of zero still reads one take, so the loop always moves on. step returns true on the
    // call that finishes, so the third take ends the loop uncounted: 1 and 2 are recorded for
    // three takes.
    while (!sliced.step(std::chrono::steady_clock::duration::zero()))
        counts.push_back(sliced.taken());
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2})) << "one take for each slice";
    EXPECT_TRUE(sliced.over());
    auto slicedRead = sliced.result();
    ASSERT_TRUE(librarytest::succeeded(slicedRead));
    // The sliced read must not depend on where it was cut, so it is held against the source read
    // in one go.
    expectSameSource(slicedRead.value(), s);

    // Another session in centimetres, and one of IR files only.
    const auto cm = a.session("cm");
    a.capture(cm, completeRig(12.0));
    const auto cmSource = sourceOf(*a.store, cm).value();
    EXPECT_EQ(cmSource.unit, "cm");
    // Take numbers start again at 1 in each session.
    EXPECT_EQ(numbersOf(cmSource), (std::vector<std::int32_t>{1}));
    const auto files = a.session("cm");
    a.importedTake(files);
    // A session with nothing to pack is a successful read with no takes, not a refusal.
    EXPECT_TRUE(sourceOf(*a.store, files).value().takes.empty());

    // A session that is not there is the library's refusal, as it gave it.
    const auto missing = sourceOf(*a.store, Id<lib::SessionTag>(999999));
    ASSERT_FALSE(missing.ok());
    // Only the start is fixed here; the library's own reason follows it. The sliced read below
    // must then give the identical message.
    EXPECT_EQ(missing.refusal().message.rfind("The session could not be read: ", 0), 0u) << missing.refusal().message;
    SourceRead missingSliced(*a.store, Id<lib::SessionTag>(999999));
    EXPECT_TRUE(missingSliced.over()) << "a refused read is over before its first slice";
    // A step after the end is harmless and again reports that the read is over, so a caller's loop
    // needs no special case for a refusal.
    EXPECT_TRUE(missingSliced.step(std::chrono::steady_clock::duration::zero()));
    const auto missingRead = missingSliced.result();
    ASSERT_FALSE(missingRead.ok());
    EXPECT_EQ(missingRead.refusal().message, missing.refusal().message);
}

// From the library to the zip, and from the zip into a fresh library.
TEST(PackRoundTrip, ASessionsZipOpensElsewhereAsItsContents)
{
    const packtest::Place place;
    AuthorLibrary a(place.dir / "author.db");
    const auto session = a.session("cm");
    ASSERT_TRUE(a.lib().setRig("The rig was not saved", session, completeRig(12.0)).ok());
    const auto one = a.capture(session, completeRig(12.0));
    a.mix(one, "Main", std::nullopt);
    // This mix mutes the first channel, so a pack that lost or mixed up the mutes would differ
    // from the job's contents at the end.
    a.mix(one, "Grille B", 0);
    a.importedTake(session);
    const auto three = a.capture(session, completeRig(12.0));
    a.mix(three, "Main", std::nullopt);

    // The pack maker's part: the source, the plan, the card and the contents.
    auto source = sourceOf(*a.store, session).value();
    tarn::exportplan::Input input;
    // The trailing dots test the difference between a title and a file name: the card keeps them,
    // while the zip and the folder in it are called "Blue Room Cab".
    input.title = "Blue Room Cab..";
    input.author = source.author;
    input.licence = "Free for any use.";
    // Two rates and two lengths are chosen, so the planned files differ in both, and each file is
    // later checked against its own entry.
    input.selection.khz44 = input.selection.khz48 = true;
    input.selection.samples1024 = input.selection.samples2048 = true;
    input.rig = source.rig;
    input.fromPack = source.fromPack;
    for (const auto& entry : source.takes)
        input.takes.push_back(entry.plan);
    const auto plan = tarn::exportplan::plan(input);
    // The message is evaluated only when the assertion fails, so front() is never called on an
    // empty list.
    ASSERT_TRUE(plan.problems.empty()) << "problem code " << plan.problems.front().code;

    lib::PackCard typed;
    typed.title = input.title;
    typed.licence = input.licence;
    // Keeping the card comes before filling packCard, because the library's answer supplies the
    // pack's uid and revision.
    const auto card = a.store->packs.keepCard("The pack's card was not kept", session, typed).value();
    tarn::pack::Card packCard;
    packCard.uid = card.uid;
    packCard.revision = card.lastRevision;
    packCard.title = typed.title;
    packCard.author = source.author;
    packCard.unit = source.unit;
    packCard.licence = typed.licence;
    packCard.madeWithVersion = "0.4.0";
    // A fixed time in place of the clock gives the pack the same date on every run.
    packCard.madeAt = 1700000200000;
    // The library picks the contents by these ids, which travel beside each plan entry and not in
    // it. Here every offered take goes in, with all its channels and mixes.
    std::vector<lib::PackTakeIds> picked;
    for (const auto& entry : source.takes)
        picked.push_back({entry.take.id, entry.channelIds, entry.mixIds});
    Job job;
    // The report and the pictures below are made from these contents, so this has to come before
    // them.
    job.contents = a.store->packs.contentsForPack("The pack could not be made", session, packCard, picked).value();
    job.files = plan.files;
    const tarn::placement::SceneColours colours = {"#e6194b", "#3cb44b", "#ffe119", "#4363d8", "#f58231",
                                                   "#911eb4", "#7b61ff", "#c9b8ff", "#ff8a3d"};
    // The report gets the same nine colours as the pictures, in a type of its own.
    job.reportHtml = tarn::packreport::html(job.contents, {{"#e6194b", "#3cb44b", "#ffe119", "#4363d8", "#f58231",
                                                            "#911eb4"}, "#7b61ff", "#c9b8ff", "#ff8a3d", {}});
    job.licence = input.licence;
    job.pictures = tarn::placement::packFigures(job.contents, colours);

    // The source now holds the card the build goes out under.
    const auto kept = sourceOf(*a.store, session).value().card;
    // The first test found no card in a session that had built nothing; keepCard alone has made
    // the difference, as the build has not run yet.
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->title, "Blue Room Cab..");
    EXPECT_EQ(kept->lastRevision, 1);

    a.store.reset(); // the build needs nothing of the library
    packtest::Recorded recorded;
    const Built built = build(job, place.targetFile(), recorded.progress());
    ASSERT_EQ(built.kind, kinds::made) << built.text;
    // Nothing but the zip may remain at the target, so a temporary file left beside it fails here.
    EXPECT_TRUE(place.leftOnly({"Blue Room Cab.zip"}));
    EXPECT_EQ(built.tally.written, static_cast<std::int32_t>(plan.files.size()));
    // Progress may stand still but never go back, and it must end at exactly 1.
    EXPECT_TRUE(std::is_sorted(recorded.values.begin(), recorded.values.end()));
    EXPECT_EQ(recorded.last(), 1.0);

    // unzip finds every entry sound, in byte order of their paths.
    EXPECT_EQ(testsupport::run("unzip -tq " + quoted(place.target)).status, 0);
    // The expected names come from the plan and not from the zip, so a file missing from the zip
    // or added to it shows up in the listing.
    std::vector<std::string> irs;
    for (const auto& file : plan.files)
        irs.push_back("Blue Room Cab/IRs/" + file.path);
    std::sort(irs.begin(), irs.end());
    std::string entries;
    for (const auto& name : irs)
        entries += name + "\n";
    entries += "Blue Room Cab/LICENCE.txt\nBlue Room Cab/Blue Room Cab.ferrowpack\n"
               "Blue Room Cab/placement/take-01.svg\nBlue Room Cab/placement/take-03.svg\nBlue Room Cab/report.html\n";
    EXPECT_EQ(testsupport::run("unzip -Z1 " + quoted(place.target)).text, entries);
    // The five besides the IR files are the licence, the pack file, the figures of takes 1 and 3,
    // and the report. Take 2 came from IR files and has no figure.
    EXPECT_EQ(built.files, static_cast<std::int32_t>(irs.size() + 5));

    // Every IR file as the plan has it.
    const auto out = place.dir / "unzipped";
    ASSERT_EQ(testsupport::run("unzip -q " + quoted(place.target) + " -d " + quoted(out)).status, 0);
    std::size_t wavs = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out))
        wavs += entry.path().extension() == ".wav";
    EXPECT_EQ(wavs, plan.files.size());
    for (const auto& file : plan.files)
        EXPECT_TRUE(testsupport::wavReads(out / "Blue Room Cab/IRs" / file.path,
                                          {file.frames, static_cast<long long>(file.rate), 1}))
            << file.path;

    // The opener reads the zip as the pack file in it, seal and all.
    const auto opened = tarn::packopen::open(place.target, korvex::platform::temporaryBase(), {});
    // On a refusal `contents` is empty and `refused` holds the reason, so this has to stop the
    // test before the dereference below.
    ASSERT_TRUE(opened.contents) << opened.refused.message << " [" << opened.refused.detail << "]";
    EXPECT_TRUE(tarn::pack::sameContents(opened.contents->contents, job.contents));
    // Reads the pack file that unzip took out, without going through the opener; equal seals show
    // that both roads reach the same pack.
    const auto direct = tarn::pack::read(out / "Blue Room Cab/Blue Room Cab.ferrowpack",
                                         korvex::platform::temporaryBase(), {});
    ASSERT_TRUE(direct.ok());
    EXPECT_EQ(opened.contents->seal, direct.value().seal);

    // A fresh library keeps it as a session whose pack is the job's contents.
    librarytest::OpenStore fresh(place.dir / "fresh.db");
    // The import gets the contents as the opener read them from the zip, not the job's, so the
    // comparison below covers the whole road.
    const auto imported = fresh.store->packs.importPack("The pack was not opened", opened.contents->contents,
                                                        opened.contents->seal, "Blue Room Cab.zip");
    ASSERT_TRUE(librarytest::succeeded(imported));
    // Rebuilds the contents from what the fresh library stored. A field dropped by the export, the
    // opener or the import would make them differ from the job's.
    const auto back = fresh.store->packs.packOf("The pack's report could not be made", imported.value().session);
    ASSERT_TRUE(librarytest::succeeded(back));
    EXPECT_TRUE(tarn::pack::sameContents(back.value(), job.contents));
    // The origin shows in the source as well: the author's own session has fromPack false, an
    // imported one true.
    EXPECT_TRUE(sourceOf(*fresh.store, imported.value().session).value().fromPack);
}
