// Takes made from IR files: at most eight IRs, ordinals after the highest
// one held, one rate a take, a neutral strip in every mix for each new IR.

#include "CaptureData.h"
#include "LibraryFixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tarn::library;
using detail::Refusal;
using librarytest::CaptureData;
using librarytest::makeCapture;

namespace {

constexpr const char* kImport = "The IRs were not imported";
constexpr const char* kAdd = "The IRs were not added";

struct IrImports : librarytest::LibraryFixture
{
    // Made anew for each test by SetUp, so its take numbers start at 1.
    Id<SessionTag> session;
    CaptureData samples; // only its buffers

    // The base set-up runs first, because addSession writes into the library that the fixture
    // prepares.
    void SetUp() override
    {
        LibraryFixture::SetUp();
        session = Id<SessionTag>(addSession());
    }

    // Names count from 1 and the second buffer argument from 100: files(2) gives "ir 1.wav" with
    // 100 and "ir 2.wav" with 101. Passing 0 frames gives files with no audio, which one test
    // needs for a refusal.
    std::vector<IrFile> files(int n, std::size_t frames = 512)
    {
        std::vector<IrFile> out;
        for (int i = 0; i < n; ++i)
            out.push_back(IrFile{"ir " + std::to_string(i + 1) + ".wav", {},
                                 samples.buffer(frames, static_cast<std::uint32_t>(100 + i))});
        return out;
    }

    // The rate belongs to the import as a whole, not to a file. The count is not limited here, so
    // import(0) and import(9) reach importTake as they are.
    Import import(int n, std::int32_t rate = 48000)
    {
        Import made;
        made.capturedAt = 1700000000999;
        made.appVersion = "2.4.1";
        made.sampleRate = rate;
        made.files = files(n);
        return made;
    }

    // The ordinals stay in the order in which channels() returns them, so comparing the list
    // checks that order too. EXPECT is used because the ASSERT macros of gtest only fit functions
    // that return void.
    std::vector<std::int32_t> ordinals(Id<TakeTag> take)
    {
        auto read = lib().channels("The take's channels could not be read", take);
        EXPECT_TRUE(read.ok());
        std::vector<std::int32_t> out;
        for (const TakeChannel& c : read.value())
            out.push_back(c.ordinal);
        return out;
    }

    std::vector<Mix> mixesOf(Id<TakeTag> take)
    {
        auto read = lib().listMixes("The mixes could not be read", take);
        EXPECT_TRUE(read.ok());
        return read.value();
    }
};

} // namespace

TEST_F(IrImports, EightFilesMakeATakeWithItsMainMixAndNineAreRefusedBeforeAnyWrite)
{
    Import made = import(8);
    // The blanks and the tab around the name must be gone once it is stored; the inner space
    // stays.
    made.name = " \tCab pack ";
    // Only the third file gets a placement of its own, so a setup stored with the wrong channel
    // shows up at index 2 below.
    made.files[2].setup.aimDeg = 20.0;
    made.files[2].setup.micModel = Id<MicModelTag>(4);
    auto stored = lib().importTake(kImport, session, made);
    ASSERT_TRUE(stored.ok()) << stored.refusal().message;
    EXPECT_EQ(stored.value().number, 1);
    EXPECT_EQ(ordinals(stored.value().id), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    auto takes = lib().listTakes("The takes could not be read", session);
    ASSERT_TRUE(takes.ok());
    EXPECT_EQ(takes.value()[0].source, "file_import");
    EXPECT_EQ(takes.value()[0].name, std::optional<std::string>("Cab pack"));
    // An imported take has no interface and no sweep: both stay unset rather than holding an empty
    // value.
    EXPECT_FALSE(takes.value()[0].interface || takes.value()[0].sweep);

    auto channels = lib().channels("The take's channels could not be read", stored.value().id);
    ASSERT_TRUE(channels.ok());
    EXPECT_EQ(channels.value()[2].sourceFileName, std::optional<std::string>("ir 3.wav"));
    EXPECT_EQ(channels.value()[2].setup, made.files[2].setup);
    EXPECT_FALSE(channels.value()[2].slot || channels.value()[2].input || channels.value()[2].measurements);

    auto irs = lib().loadTakeAudio("The take's audio could not be loaded", stored.value().id, AudioRole::ir);
    ASSERT_TRUE(irs.ok()) << irs.refusal().message;
    EXPECT_EQ(irs.value().sampleRate, 48000);
    // The comparison is byte by byte, 512 frames of 4 bytes, so the audio must come back bit for
    // bit and not merely close.
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(std::memcmp(irs.value().channels[i].samples.data(), made.files[i].samples.data(), 512 * 4), 0);

    const auto mixes = mixesOf(stored.value().id);
    ASSERT_EQ(mixes.size(), 1u);
    EXPECT_EQ(mixes[0].name, "Main");
    ASSERT_EQ(mixes[0].strips.size(), 8u);
    for (const ChannelStrip& s : mixes[0].strips)
        EXPECT_EQ(s.strip, korvex::blend::Strip{});

    // The session table is part of the digest because it keeps last_take_number: a refused import
    // may not use up a number either.
    const std::string before = digestOf({"session", "take", "take_channel", "audio", "mix"});
    EXPECT_REFUSED(lib().importTake(kImport, session, import(9)), Refusal::invalid, kImport,
                   "an imported take holds at most 8 IRs; it would hold 9");
    EXPECT_EQ(digestOf({"session", "take", "take_channel", "audio", "mix"}), before);
}

TEST_F(IrImports, AnEmptyImportUsesUpANumberAndHasAMasterWithoutStrips)
{
    Import empty = import(0);
    // A name of nothing but blanks is stored as NULL, not as an empty string.
    empty.name = "   ";
    auto stored = lib().importTake(kImport, session, empty);
    ASSERT_TRUE(stored.ok()) << stored.refusal().message;
    EXPECT_EQ(integer("SELECT count(*) AS n FROM take WHERE name IS NULL"), 1);
    const auto mixes = mixesOf(stored.value().id);
    ASSERT_EQ(mixes.size(), 1u);
    EXPECT_TRUE(mixes[0].strips.empty());
    // The master row is written with the mix even when there is no strip to go with it.
    EXPECT_EQ(integer("SELECT count(*) AS n FROM mix_master"), 1);
    EXPECT_EQ(integer("SELECT last_take_number AS n FROM session"), 1);

    // Any rate goes into a take without IRs and becomes its rate.
    const auto added = files(2);
    auto ids = lib().addIrs(kAdd, stored.value().id, added, 96000);
    ASSERT_TRUE(ids.ok()) << ids.refusal().message;
    EXPECT_EQ(ordinals(stored.value().id), (std::vector<std::int32_t>{1, 2}));
    const auto more = files(1);
    // The two files added above fixed the take's rate at 96000, so files at 48000 are now refused
    // instead of being converted.
    EXPECT_REFUSED(lib().addIrs(kAdd, stored.value().id, more, 48000), Refusal::invalid, kAdd,
                   "the take's IRs are at 96000 Hz: the files are brought to that rate first");
}

TEST_F(IrImports, NewIrsFollowTheHighestOrdinalAndGetANeutralStripInEveryMix)
{
    auto stored = lib().importTake(kImport, session, import(3));
    ASSERT_TRUE(stored.ok());
    const Id<TakeTag> take = stored.value().id;
    auto channels = lib().channels("The take's channels could not be read", take);
    ASSERT_TRUE(channels.ok());
    korvex::blend::Strip loud;
    // Any gain that differs from the default will do: it tells the user's strip from a neutral one
    // at the end.
    loud.gainDb = 5.0;
    // This second mix names only the first channel, so the take now has mixes with different sets
    // of strips, and the new IRs must reach both.
    ASSERT_TRUE(lib().saveMix("The mix was not saved", take, "Mine", korvex::blend::Master{},
                              {{channels.value()[0].id, loud}})
                    .ok());

    // IR 2 of 1, 2, 3 removed: two files get 4 and 5.
    ASSERT_TRUE(lib().removeTakeChannel("The IR was not removed", channels.value()[1].id).ok());
    const auto two = files(2);
    auto ids = lib().addIrs(kAdd, take, two, 48000);
    ASSERT_TRUE(ids.ok()) << ids.refusal().message;
    EXPECT_EQ(ordinals(take), (std::vector<std::int32_t>{1, 3, 4, 5}));
    auto now = lib().channels("The take's channels could not be read", take);
    // The ids come back in the order of the files: the channels at index 2 and 3 are those with
    // ordinals 4 and 5.
    ASSERT_EQ(ids.value(), (std::vector<Id<ChannelTag>>{now.value()[2].id, now.value()[3].id}));

    // In each mix the new strips come last and in file order, whatever strips the mix held before.
    for (const Mix& mix : mixesOf(take)) {
        ASSERT_GE(mix.strips.size(), 2u) << mix.name;
        EXPECT_EQ(mix.strips[mix.strips.size() - 2].channel, ids.value()[0]) << mix.name;
        EXPECT_EQ(mix.strips.back().channel, ids.value()[1]) << mix.name;
        EXPECT_EQ(mix.strips.back().strip, korvex::blend::Strip{}) << mix.name;
    }
    EXPECT_EQ(mixesOf(take)[1].strips[0].strip, loud) << "the user's own strip stays";

    // The highest IR removed: its ordinal is given again.
    ASSERT_TRUE(lib().removeTakeChannel("The IR was not removed", ids.value()[1]).ok());
    const auto one = files(1);
    ASSERT_TRUE(lib().addIrs(kAdd, take, one, 48000).ok());
    // After the removal 1, 3 and 4 are left, so the next ordinal is 4 + 1 = 5. It is worked out
    // from the channels present, not from a counter that only grows.
    EXPECT_EQ(ordinals(take), (std::vector<std::int32_t>{1, 3, 4, 5}));
}

TEST_F(IrImports, AddingIsRefusedWhereItCannotGoAndChangesNothing)
{
    // Six IRs leave room for two: three more would make nine and are refused, while two fit
    // exactly.
    auto six = lib().importTake(kImport, session, import(6));
    ASSERT_TRUE(six.ok());
    CaptureData d = makeCapture(2);
    auto captured = lib().commitCapture("The take was not saved", session, d.capture);
    ASSERT_TRUE(captured.ok());
    // Taken once, after both takes are stored, and compared after all the refusals below, so a row
    // left by any one of them would show.
    const std::string before = digestOf({"take", "take_channel", "audio", "audio_data", "mix_strip"});

    const auto three = files(3);
    EXPECT_REFUSED(lib().addIrs(kAdd, six.value().id, three, 48000), Refusal::invalid, kAdd,
                   "an imported take holds at most 8 IRs; it would hold 9");
    EXPECT_REFUSED(lib().addIrs(kAdd, six.value().id, {}, 48000), Refusal::invalid, kAdd, "no IR file was given");
    EXPECT_REFUSED(lib().addIrs(kAdd, captured.value().id, three, 48000), Refusal::invalid, kAdd,
                   "a captured take keeps what it recorded; IR files go into an imported take");
    EXPECT_REFUSED(lib().addIrs(kAdd, Id<TakeTag>(99), three, 48000), Refusal::gone, kAdd,
                   "the take is not in the library");
    // A radius without a grille slot breaks a rule about the values themselves, hence
    // Refusal::rule and not Refusal::invalid.
    auto placed = files(1);
    placed[0].setup.radiusMm = 10.0;
    EXPECT_REFUSED(lib().addIrs(kAdd, six.value().id, placed, 48000), Refusal::rule, kAdd,
                   "a grille slot has a radius, any other placement has none");
    // A file of zero frames is turned away with the general message about values out of range.
    auto empty = files(1, 0);
    EXPECT_REFUSED(lib().addIrs(kAdd, six.value().id, empty, 48000), Refusal::rule, kAdd,
                   "a value is outside what the library accepts");
    EXPECT_EQ(digestOf({"take", "take_channel", "audio", "audio_data", "mix_strip"}), before);

    // Filling the take to exactly eight shows that the limit is inclusive and that the refusals
    // did not spoil the take.
    const auto two = files(2);
    EXPECT_TRUE(lib().addIrs(kAdd, six.value().id, two, 48000).ok());
    EXPECT_REFUSED(lib().importTake(kImport, Id<SessionTag>(99), import(1)), Refusal::gone, kImport,
                   "the session is not in the library");
}
