/*
 * Checks how a take's impulse responses, mix and recordings become WAV files, and how failures are
 * counted and worded. The first tests hand the writer small plans, a function that returns the
 * response of a channel and, where needed, one that loads the recordings. The later ones store a
 * two-channel capture in a real library, where preparing reads all that is needed and writing then
 * works without the library. Files are read back and compared with samples computed here, so the
 * fade and the scaling are worked out a second time in the tests.
 */
#include "export/TakeExport.h"

#include "audio/Resample.h"
#include "export/StripSettings.h"
#include "export/Wav.h"
#include "tests/Readers.h"
#include "tests/Scratch.h"
#include "tests/library/CaptureData.h"
#include "tests/library/OpenStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <thread>

using namespace tarn::takeexport;
using tarn::DeliverableTally;
using tarn::exportplan::Item;
using tarn::library::Id;
using testsupport::listing;
using testsupport::WavShape;
namespace lib = tarn::library;

namespace {

juce::File fileOf(const std::filesystem::path& path) { return juce::File(path.string()); }

// A decaying tone, different for every seed.
std::vector<float> response(std::size_t n, int seed)
{
    // The seed changes both pitch and phase, so even the first samples differ: seed 0 starts at
    // sin(0) = 0, seed 1 at sin(1), about 0.84. By sample 1000 the envelope has fallen to e^-2,
    // about 0.14.
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(std::exp(-0.002 * static_cast<double>(i))
                                  * std::sin(0.05 * (seed + 1) * static_cast<double>(i) + seed));
    return v;
}

// The channel is the index handed to the response function, and the frame count is an upper limit:
// a shorter response gives a shorter file.
Item ir(std::string path, std::int32_t channel, double rate, std::int32_t frames)
{
    return {std::move(path), channel, false, "", rate, frames};
}

// Rate and length stay 0 because a recording is written whole, at the rate its audio was loaded
// with.
Item raw(std::string path, std::int32_t channel) { return {std::move(path), channel, true, "raw.wav", 0.0, 0}; }

// The samples sox reads from a 24-bit file, as the values written.
std::vector<std::int32_t> pcm24(const std::filesystem::path& file)
{
    // Sox widens samples to 32 bits by shifting them up eight bits, so a stored 1 reads as 256.
    // The low byte is zero and the division is exact.
    auto samples = testsupport::soxSamples(file);
    for (auto& s : samples)
        s /= 256;
    return samples;
}

lib::detail::Refusal busyRefusal()
{
    lib::detail::Refusal r;
    r.code = lib::detail::Refusal::busy;
    r.message = "The take's audio could not be loaded: the library is busy";
    return r;
}

} // namespace

TEST(TakeExportFiles, OneResampleForEachRunOfAChannelAndRate)
{
    const auto dir = testsupport::scratchFolder();
    const std::vector<std::vector<float>> irs = {response(5000, 0), response(5000, 1)};
    // The explicit return type matters: without it the lambda would return a copy of the vector
    // instead of a reference into irs. The at() call turns a wrong channel index into an
    // exception.
    const IrOf irOf = [&](int i) -> const std::vector<float>& { return irs.at(static_cast<std::size_t>(i)); };
    std::vector<std::pair<double, double>> resampled;
    const detail::Resample counting = [&](std::span<const float> x, double from, double to) {
        resampled.emplace_back(from, to);
        return tq::resample(x, from, to);
    };
    // Read as channel and rate, the plan has four runs: 0 at 48 kHz twice, 1 at 48 kHz, 0 at 44.1
    // kHz twice, and 0 at 48 kHz again. The last needs a fresh resample because just the latest
    // result is reused, which makes the order of a plan matter for the work done.
    const std::vector<Item> items = {
        ir("48kHz/1024/a.wav", 0, 48000, 1024),   ir("48kHz/2048/a.wav", 0, 48000, 2048),
        ir("48kHz/1024/b.wav", 1, 48000, 1024),   ir("44.1kHz/1024/a.wav", 0, 44100, 1024),
        ir("44.1kHz/200ms/a.wav", 0, 44100, 8820), ir("48kHz/4096/a.wav", 0, 48000, 4096),
    };
    const DeliverableTally tally = detail::writeFiles(fileOf(dir), items, 48000, irOf, {}, {}, counting);
    EXPECT_EQ(tally.written, 6);
    EXPECT_EQ(tally.failed, 0);
    // Equal rates still go through the resampler, so the 48 kHz runs are counted too.
    EXPECT_EQ(resampled, (std::vector<std::pair<double, double>>{
                             {48000, 48000}, {48000, 48000}, {48000, 44100}, {48000, 48000}}));
    // 5,000 samples at 48 kHz are 4,594 at 44.1 kHz: the 200 ms file holds them all.
    EXPECT_TRUE(testsupport::wavReads(dir / "44.1kHz/200ms/a.wav", {4594, 44100, 1}));
    EXPECT_TRUE(testsupport::wavReads(dir / "48kHz/4096/a.wav", {4096, 48000, 1}));
    // Sample 10 lies far before the closing fade, so it must equal the source sample of channel 1
    // without any gain.
    EXPECT_EQ(pcm24(dir / "48kHz/1024/b.wav")[10], pcmValue(irs[1][10], 24));
}

TEST(TakeExportFiles, WhatIsSkippedFailedOrAClash)
{
    const auto dir = testsupport::scratchFolder();
    std::filesystem::create_directories(dir / "48kHz" / "1024");
    // The link's target is relative to the folder that holds the link, so "same/1024" and
    // "48kHz/1024" are one folder under two names.
    std::filesystem::create_directory_symlink("48kHz", dir / "same");
    testsupport::run("printf theirs > " + testsupport::quoted(dir / "48kHz/1024/theirs.wav"));
    const std::vector<std::vector<float>> irs = {response(2000, 0), {}, response(5, 2)};
    const IrOf irOf = [&](int i) -> const std::vector<float>& { return irs.at(static_cast<std::size_t>(i)); };

    struct Case
    {
        Item item;
        const char* outcome; // "written", "skipped", "failed" or "clash"
    };
    // Order matters in this table: a clash needs the file it clashes with to be written by an
    // earlier row. An empty response is skipped and not counted as failed, while one of 5 samples
    // is a failure. The name of 300 letters exceeds the usual limit of 255 bytes for a file name.
    // No failure stops the rows after it.
    const Case cases[] = {
        {ir("48kHz/1024/Take-É.wav", 0, 48000, 1024), "written"},
        {ir("48kHz/1024/take-e\xcc\x81.wav", 0, 48000, 1024), "clash"}, // case and accent folded
        {ir("same/1024/other.wav", 0, 48000, 1024), "written"},
        {ir("48kHz/1024/other.wav", 0, 48000, 1024), "clash"},          // the same file by another path
        {ir("48kHz/1024/theirs.wav", 0, 48000, 1024), "failed"},        // never replaced
        {ir("48kHz/1024/empty.wav", 1, 48000, 1024), "skipped"},
        {ir("48kHz/1024/short.wav", 2, 48000, 1024), "failed"},         // 5 samples
        {ir("../outside.wav", 0, 48000, 1024), "failed"},
        {ir("/tmp/absolute.wav", 0, 48000, 1024), "failed"},
        {ir("48kHz/1024/" + std::string(300, 'n') + ".wav", 0, 48000, 1024), "failed"},
        {raw("raw/a-raw.wav", 0), "skipped"}, // no raw audio to write
    };
    std::vector<Item> items;
    std::vector<std::string> failed, clashes;
    std::int32_t written = 0;
    for (const auto& c : cases) {
        items.push_back(c.item);
        const std::string outcome = c.outcome;
        written += outcome == "written";
        // A clash is also a failure, so its path is expected in both lists, in the order of the
        // plan.
        if (outcome == "failed" || outcome == "clash")
            failed.push_back(c.item.path);
        if (outcome == "clash")
            clashes.push_back(c.item.path);
    }
    const DeliverableTally tally = writeFiles(fileOf(dir), items, 48000, irOf, {});
    EXPECT_EQ(tally.written, written);
    EXPECT_EQ(tally.failed, static_cast<std::int32_t>(failed.size()));
    EXPECT_EQ(tally.failedFiles, failed);
    EXPECT_EQ(tally.clashes, clashes);
    EXPECT_FALSE(tally.recordingsRefusal);
    EXPECT_EQ(testsupport::bytesOf(dir / "48kHz/1024/theirs.wav"), "theirs");
    // The exact listing also proves that failed files leave nothing behind in this folder. The
    // link appears as an entry of its own and is not descended into.
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"48kHz", "48kHz/1024", "48kHz/1024/Take-É.wav",
                                                      "48kHz/1024/other.wav", "48kHz/1024/theirs.wav", "same"}));
    // The first failed file, then the first that the system stopped, and why.
    EXPECT_EQ(tally.error, std::errc::file_exists);
    EXPECT_EQ(tally.errorFile, "48kHz/1024/theirs.wav");
    EXPECT_EQ(failureText(tally).toStdString(), "48kHz/1024/take-e\xcc\x81.wav could not be written. "
                                                "48kHz/1024/theirs.wav could not be written (a file of that name "
                                                "is already there).");
    // When the first failed file is also the one the system stopped, it is named once, with its
    // reason. The second failure, short.wav, is not mentioned.
    DeliverableTally first = tally;
    first.failedFiles = {"48kHz/1024/theirs.wav", "48kHz/1024/short.wav"};
    EXPECT_EQ(failureText(first).toStdString(),
              "48kHz/1024/theirs.wav could not be written (a file of that name is already there).");
    EXPECT_EQ(failureText(DeliverableTally{}).toStdString(), "");
}

// A system error that stopped a file, in the status line's words.
TEST(TakeExportFiles, TheReasonInWords)
{
    // An error code of 0 gives no words, and a refused permission reads the same from either error
    // category. EIO has no phrase of its own, so it falls back to the system's message with the
    // errno number.
    const struct
    {
        std::error_code error;
        const char* words;
    } cases[] = {
        {{}, ""},
        {{ENOSPC, std::generic_category()}, "the disk is full"},
        {{EDQUOT, std::generic_category()}, "the disk quota is used up"},
        {{EFBIG, std::generic_category()}, "a file size limit was reached"},
        {{EROFS, std::generic_category()}, "the folder is read-only"},
        {{EACCES, std::generic_category()}, "permission denied"},
        {{EPERM, std::system_category()}, "permission denied"},
        {{ENAMETOOLONG, std::generic_category()}, "the name is too long"},
        {{EIO, std::generic_category()}, "Input/output error (errno 5)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tarn::takeexport::reasonText(c.error).toStdString(), c.words) << c.error.value();
}

TEST(TakeExportFiles, RawRecordings)
{
    const auto dir = testsupport::scratchFolder();
    const std::vector<std::vector<float>> irs = {response(1000, 0)};
    const IrOf irOf = [&](int i) -> const std::vector<float>& { return irs.at(static_cast<std::size_t>(i)); };
    // Channels 0 and 1 exist in the audio loaded further down, channel 2 does not. The same plan
    // is written into two separate folders because an existing file is never replaced.
    const std::vector<Item> items = {ir("48kHz/1024/a.wav", 0, 48000, 1024), raw("raw/a-raw.wav", 0),
                                     raw("raw/b-raw.wav", 1), raw("raw/c-raw.wav", 2)};

    // The recordings cannot be loaded: tried once, every raw file counted, none listed.
    int loads = 0;
    // Three raw files ask for the recordings, but a refused load is not repeated. The response
    // file is still written, and the tally carries one refusal in place of three file names.
    const DeliverableTally refused = writeFiles(fileOf(dir / "refused"), items, 48000, irOf, [&] {
        ++loads;
        return lib::Result<lib::TakeAudio>(busyRefusal());
    });
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(refused.written, 1);
    EXPECT_EQ(refused.failed, 3);
    EXPECT_TRUE(refused.failedFiles.empty());
    ASSERT_TRUE(refused.recordingsRefusal);
    EXPECT_EQ(refused.recordingsRefusal->code, lib::detail::Refusal::busy);
    EXPECT_EQ(failureText(refused).toStdString(),
              "The take's recordings could not be read: " + lib::codeText(0).toStdString() + ".");

    // Loaded: 32-bit float at the recording's rate; a channel the audio lacks fails.
    lib::TakeAudio audio;
    audio.sampleRate = 44100;
    // The value 2.0 lies beyond full scale on purpose: a float file must keep it without clipping.
    audio.channels = {{Id<lib::ChannelTag>(1), 1, {0.25f, -0.5f, 2.0f}}, {Id<lib::ChannelTag>(2), 2, {0.125f}}};
    const DeliverableTally loaded =
        writeFiles(fileOf(dir / "loaded"), items, 48000, irOf, [&] { return lib::Result<lib::TakeAudio>(audio); });
    EXPECT_EQ(loaded.written, 3);
    EXPECT_EQ(loaded.failedFiles, (std::vector<std::string>{"raw/c-raw.wav"}));
    EXPECT_TRUE(testsupport::wavReads(dir / "loaded/raw/a-raw.wav", {3, 44100, 1}));
    // The samples start after a 44-byte header. In little-endian floats 0.25 is 00 00 80 3e, -0.5
    // is 00 00 00 bf and 2.0 is 00 00 00 40. The length 12 is needed because the literal contains
    // NUL bytes and would otherwise end at the first one.
    EXPECT_EQ(testsupport::bytesOf(dir / "loaded/raw/a-raw.wav").substr(44), std::string("\0\0\x80\x3e\0\0\0\xbf\0\0\0\x40", 12));
}

TEST(TakeExportFiles, CancelStopsBetweenFiles)
{
    const auto dir = testsupport::scratchFolder();
    const std::vector<std::vector<float>> irs = {response(1000, 0)};
    const IrOf irOf = [&](int i) -> const std::vector<float>& { return irs.at(static_cast<std::size_t>(i)); };
    const std::vector<Item> items = {ir("48kHz/1024/a.wav", 0, 48000, 1024), ir("48kHz/2048/a.wav", 0, 48000, 2048),
                                     ir("48kHz/4096/a.wav", 0, 48000, 4096)};
    std::atomic<bool> cancel{false};
    std::vector<std::uint64_t> progress;
    Control control;
    control.cancel = &cancel;
    // Progress arrives after a file is done, so the flag set at 1 of 3 is seen before the second
    // file begins. The control holds only a pointer to the flag, which must therefore outlive the
    // call.
    control.progress = [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_EQ(total, 3u);
        progress.push_back(done);
        cancel = done == 1;
    };
    const DeliverableTally tally = writeFiles(fileOf(dir), items, 48000, irOf, {}, control);
    EXPECT_TRUE(tally.cancelled);
    EXPECT_EQ(tally.written, 1);
    // Files left out by a cancel are not failures, and no folder is created for them.
    EXPECT_EQ(tally.failed, 0);
    EXPECT_EQ(progress, (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"48kHz", "48kHz/1024", "48kHz/1024/a.wav"}));
}

TEST(TakeExportFiles, TrimmedAndFaded)
{
    struct Case
    {
        std::size_t irLength;
        int length;
        std::size_t frames; // 0: not written
        std::size_t faded;
    };
    // A file holds the smaller of the response and the requested length, and fewer than 8 samples
    // or a negative length write nothing. The fade takes an eighth of the file, rounded down and
    // at most 64: 100 frames fade over 12, 200 over 25, and 1024 over 64 instead of 128.
    const Case cases[] = {
        {5, 1024, 0, 0}, {7, 7, 0, 0}, {8, 1024, 8, 1}, {100, 1024, 100, 12},
        {4096, 1024, 1024, 64}, {4096, 200, 200, 25}, {4096, -1, 0, 0},
    };
    const auto dir = testsupport::scratchFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.irLength) + " at " + std::to_string(c.length));
        std::vector<double> x(c.irLength);
        // The values stay between 0.1 and 0.9, so no input sample is zero and a final 0 can come
        // only from the fade.
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = 0.5 + 0.4 * std::sin(static_cast<double>(i));
        const auto file = dir / (std::to_string(c.irLength) + "-" + std::to_string(c.length) + ".wav");
        ASSERT_EQ(writeTrimmed(fileOf(file), x, 48000, c.length), c.frames > 0);
        if (c.frames == 0) {
            EXPECT_FALSE(std::filesystem::exists(file));
            continue;
        }
        ASSERT_TRUE(testsupport::wavReads(file, {static_cast<long long>(c.frames), 48000, 1}));
        const auto got = pcm24(file);
        for (std::size_t i = 0; i < c.frames; ++i) {
            const std::size_t into = i + c.faded - c.frames; // wraps below the fade
            // The gain is 1 up to the fade, then follows half a cosine that ends exactly at 0.
            // With 100 frames and a fade of 12, sample 88 has into = 0 and a gain of about 0.98,
            // and sample 99 has into = 11, where cos(pi) gives 0. The wrapped value of into is
            // never used, because the condition compares i + faded with the frame count.
            const double gain = i + c.faded < c.frames
                                    ? 1.0
                                    : 0.5 * (1.0 + std::cos(static_cast<double>(into + 1) * std::numbers::pi
                                                            / static_cast<double>(c.faded)));
            ASSERT_EQ(got[i], pcmValue(x[i] * gain, 24)) << i;
        }
        EXPECT_EQ(got.back(), 0) << "the last sample fades to 0";
    }
}

// ---- through the library ----------------------------------------------------

namespace {

// Inside this fixture lib() is the open library, while lib:: still names the namespace, because a
// name before :: is looked up only among namespaces and types.
struct TakeExport : ::testing::Test, librarytest::OpenStore
{
    // Responses are longer than the 1024 samples exported and recordings are longer still, so a
    // file's length tells which of the two it was made from.
    std::vector<std::vector<float>> irs = {response(3000, 0), response(3000, 1)};
    std::vector<std::vector<float>> raws = {response(9000, 5), response(9000, 6)};
    lib::Take take;
    Request request;

    void SetUp() override
    {
        auto session = lib().createSession("The session was not made", "S", "Blue Sky", "cm");
        ASSERT_TRUE(session.ok());
        librarytest::CaptureData d = librarytest::makeCapture(2);
        lib::Rig rig;
        rig.cabModel = Id<lib::CabModelTag>(1);
        rig.speakerSize = 12.0;
        d.capture.rig = rig;
        for (std::size_t i = 0; i < 2; ++i) {
            d.capture.channels[i].ir = irs[i];
            d.capture.channels[i].raw = raws[i];
        }
        ASSERT_TRUE(lib().commitCapture("The take was not saved", session.value(), d.capture).ok());
        // The take is read back from the store, so the tests work with the ids and values the
        // library gave it.
        auto takes = lib().listTakes("The takes could not be read", session.value());
        ASSERT_TRUE(takes.ok());
        take = takes.value().front();
        // One rate and one length are chosen, so the two channels give two microphone files, one
        // mix and two recordings: five files in all.
        request.selection.perMic = request.selection.blend = request.selection.raw = true;
        request.selection.khz48 = request.selection.samples1024 = true;
        request.author = "Blue Sky";
        // A second condition beside selection.raw: recordings are exported only when both are set.
        request.rawAllowed = true;
    }

    // A fresh folder beside the library (the test's scratch folder holds it).
    std::filesystem::path folder(const std::string& name) const
    {
        // Whatever an earlier call left under this name is removed first, so a test starts from an
        // empty folder and no file of its own can block a new one.
        const auto dir = path.parent_path() / name;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directory(dir);
        return dir;
    }

    // A mix that hears only one channel.
    Id<lib::MixTag> mixHearing(const std::string& name, std::size_t channel, lib::Id<lib::TakeTag> of)
    {
        // Strips are matched to channels by id, and the index counts in the order the library
        // lists them. The master gain of -6 dB marks the mix as a saved one: it shows in the
        // prepared settings, but not in the rendered file, which is normalised.
        auto channels = lib().channels("The take's channels could not be read", of);
        std::vector<lib::ChannelStrip> strips;
        for (std::size_t i = 0; i < channels.value().size(); ++i) {
            korvex::blend::Strip s;
            s.mute = i != channel;
            strips.push_back({channels.value()[i].id, s});
        }
        korvex::blend::Master master;
        master.gainDb = -6.0;
        auto saved = lib().saveMix("The mix was not saved", of, name, master, strips);
        EXPECT_TRUE(saved.ok());
        return saved.value();
    }
};

} // namespace

TEST_F(TakeExport, WritesEveryPlannedFileReadBack)
{
    const auto dir = folder("out");
    // No mix is saved at this point, so the mix file comes from neutral settings and still carries
    // the name "Main".
    auto exported = write(lib(), take, std::nullopt, request, fileOf(dir));
    ASSERT_TRUE(exported.ok()) << exported.refusal().message;
    const Exported& e = exported.value();
    std::vector<std::string> paths;
    for (const auto& f : e.files)
        paths.push_back(f.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"48kHz/1024/BS-OrangePPC212V-SM57-A-Cap.wav", "48kHz/1024/BS-OrangePPC212V-SM58-B-Cap.wav",
                                              "48kHz/1024/BS-OrangePPC212V-MIX-Main.wav", "raw/BS-OrangePPC212V-SM57-A-Cap-raw.wav",
                                              "raw/BS-OrangePPC212V-SM58-B-Cap-raw.wav"}))
        << "named as the take's file plan names them";
    EXPECT_EQ(e.ordinals, (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(e.tally.written, 5);
    EXPECT_EQ(e.tally.failed, 0);
    for (const auto& f : e.files)
        EXPECT_TRUE(testsupport::wavReads(dir / f.path, {f.raw ? 9000 : 1024, 48000, 1})) << f.path;
    // The second path is the second microphone, and sample 7 lies before the fade that begins at
    // sample 960.
    EXPECT_EQ(pcm24(dir / paths[1])[7], pcmValue(irs[1][7], 24));
}

TEST_F(TakeExport, TheChosenMixIsTheOneRendered)
{
    request.selection.raw = false;
    request.selection.perMic = false;
    // "Main" is saved after "A", so choosing it when no mix is asked for depends on its name and
    // not on the order of saving.
    const Id<lib::MixTag> a = mixHearing("A", 1, take.id);
    const Id<lib::MixTag> main = mixHearing("Main", 0, take.id);

    // The mix file is the heard channel normalised to a peak of 0.98.
    auto expected = [&](std::size_t channel) {
        // The peak is taken over the whole response of 3000 samples, not only the 1024 written,
        // and the fade follows the scaling. It starts at sample 960 and reaches 0 at sample 1023.
        std::vector<float> v = irs[channel];
        float peak = 0;
        for (float x : v)
            peak = std::max(peak, std::abs(x));
        std::vector<std::int32_t> out;
        for (std::size_t i = 0; i < 1024; ++i) {
            const double fade = i < 1024 - 64 ? 1.0
                                              : 0.5 * (1.0 + std::cos(static_cast<double>(i - (1024 - 64) + 1)
                                                                      * std::numbers::pi / 64.0));
            out.push_back(pcmValue(static_cast<double>(v[i] * (0.98f / peak)) * fade, 24));
        }
        return out;
    };
    struct Case
    {
        const char* name;
        std::optional<Id<lib::MixTag>> mix;
        const char* file;
        std::size_t heard;
    };
    const Case cases[] = {{"noIdTakesMain", std::nullopt, "BS-OrangePPC212V-MIX-Main.wav", 0},
                          {"theOneAskedFor", a, "BS-OrangePPC212V-MIX-A.wav", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = folder(c.name);
        auto exported = write(lib(), take, c.mix, request, fileOf(dir));
        ASSERT_TRUE(exported.ok());
        ASSERT_EQ(exported.value().tally.written, 1);
        const auto got = pcm24(dir / "48kHz/1024" / c.file);
        const auto want = expected(c.heard);
        ASSERT_EQ(got.size(), want.size());
        // One step of 24-bit rounding is allowed, since the mixing and this calculation need not
        // round alike.
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_NEAR(got[i], want[i], 1) << i;
    }

    // Without "Main" the first mix, without mixes the neutral one.
    ASSERT_TRUE(lib().removeMix("The mix was not removed", main).ok());
    auto prepared = prepare(lib(), take, std::nullopt, request);
    ASSERT_TRUE(prepared.ok());
    EXPECT_EQ(prepared.value().files.back().path, "48kHz/1024/BS-OrangePPC212V-MIX-A.wav");
    // Mix "A" hears channel 1, so a muted first strip proves that its settings were loaded along
    // with its name.
    EXPECT_TRUE(prepared.value().strips[0].mute);
    EXPECT_EQ(prepared.value().master.gainDb, -6.0);
    ASSERT_TRUE(lib().removeMix("The mix was not removed", a).ok());
    prepared = prepare(lib(), take, std::nullopt, request);
    ASSERT_TRUE(prepared.ok());
    EXPECT_EQ(prepared.value().files.back().path, "48kHz/1024/BS-OrangePPC212V-MIX-Main.wav");
    EXPECT_EQ(prepared.value().strips, std::vector<korvex::blend::Strip>(2));
    EXPECT_EQ(prepared.value().master, korvex::blend::Master{});
}

TEST_F(TakeExport, ARefusalWritesNothing)
{
    // A mix of another take.
    auto otherTake = lib().cloneTake("The take was not copied", take.id, "copy");
    ASSERT_TRUE(otherTake.ok());
    // This mix exists in the library but belongs to the copy, so a check that the id exists would
    // not be enough to refuse it.
    const Id<lib::MixTag> theirs = mixHearing("Theirs", 0, otherTake.value().id);
    const auto dir = folder("out");
    auto refused = write(lib(), take, theirs, request, fileOf(dir));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.refusal().code, lib::detail::Refusal::gone);
    EXPECT_EQ(refused.refusal().message, "The take was not exported");
    EXPECT_EQ(refused.refusal().detail, "the mix is not the take's");

    // A read the library refuses (here: from a thread not its own) is its own refusal, as it came.
    std::optional<lib::Result<Exported>> unreadable;
    // The result is set on the other thread and read only after join, so the two never touch it at
    // once.
    std::thread([&] { unreadable.emplace(write(lib(), take, std::nullopt, request, fileOf(dir))); }).join();
    ASSERT_FALSE(unreadable->ok());
    EXPECT_EQ(unreadable->refusal().code, lib::detail::Refusal::wrongThread);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The message must be that of the failed read, not the exporter's own.
    EXPECT_EQ(unreadable->refusal().message.rfind("The take's channels could not be read: ", 0), 0u);
    EXPECT_TRUE(listing(dir).empty());
}

TEST_F(TakeExport, PreparedOnTheLibrarysThreadWrittenOnAnother)
{
    auto prepared = prepare(lib(), take, std::nullopt, request);
    ASSERT_TRUE(prepared.ok());
    ASSERT_TRUE(prepared.value().raw) << "the recordings are loaded with the rest";
    // Closing the store before writing means that any late read from it would fail this test.
    // Preparing must therefore copy or load all that the files need.
    store.reset(); // the library is closed: the files need nothing of it

    const auto dir = folder("out");
    DeliverableTally tally;
    // The prepared data is moved into the writer and cannot be used again. The tally is read after
    // join.
    std::thread worker([&] { tally = writeFiles(fileOf(dir), std::move(prepared).value()); });
    worker.join();
    EXPECT_EQ(tally.written, 5);
    EXPECT_EQ(tally.failed, 0);
}

TEST_F(TakeExport, ASessionFromAPackWritesNoRecordings)
{
    // Recordings are still selected in the request, so this flag alone keeps them out. They are
    // not counted as failures, which leaves two microphone files and the mix.
    request.rawAllowed = false;
    auto prepared = prepare(lib(), take, std::nullopt, request);
    ASSERT_TRUE(prepared.ok());
    EXPECT_FALSE(prepared.value().raw);
    const auto dir = folder("out");
    const DeliverableTally tally = writeFiles(fileOf(dir), std::move(prepared).value());
    EXPECT_EQ(tally.written, 3);
    EXPECT_EQ(tally.failed, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "raw"));
}

TEST(StripSettings, TheMixsStripOfEachChannelElseNeutral)
{
    std::vector<lib::TakeChannel> channels(3);
    for (std::size_t i = 0; i < 3; ++i)
        channels[i].id = Id<lib::ChannelTag>(static_cast<std::int64_t>(10 + i));
    korvex::blend::Strip first, last;
    first.gainDb = -3;
    last.gainDb = 4;
    last.hpf = {true, 120.0, 12};
    lib::Mix mix;
    // The channels have ids 10, 11 and 12. Id 12 appears twice and its later strip wins, id 99
    // matches no channel and is ignored, and 10 and 11 get neutral strips. The result follows the
    // order of the channels, not that of the mix.
    mix.strips = {{Id<lib::ChannelTag>(12), first}, {Id<lib::ChannelTag>(99), first}, {Id<lib::ChannelTag>(12), last}};
    EXPECT_EQ(stripSettingsOf(channels, &mix), (std::vector<korvex::blend::Strip>{{}, {}, last}));
    EXPECT_EQ(stripSettingsOf(channels, nullptr), std::vector<korvex::blend::Strip>(3));
    // Neutral means that both filters are off, yet each still holds a frequency and a slope. These
    // count in comparisons, so changed defaults would fail here.
    const korvex::blend::Strip neutral;
    EXPECT_EQ(neutral.hpf, (korvex::blend::Filter{false, 80.0, 24}));
    EXPECT_EQ(neutral.lpf, (korvex::blend::Filter{false, 8000.0, 12}));
}
