// IR files read within bounds, as the C++ heap shows it: hostile headers and
// a 30-second IR at 384 kHz import with a small peak, and the long IR
// imports exactly as its first three seconds.

#include "tests/app/HubFixture.h"
#include "tests/app/ImportFixtures.h"
#include "tests/app/MadeWav.h"
#include "tests/HeapAccounting.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

namespace {

using test::hub::HubTest;
using test::import::floats;
using test::import::irWithOnset;

constexpr const char* kWhat = "fixture";

TEST_F(HubTest, HostileAndLongIrFilesImportWithinABoundedPeak)
{
    using test::wav::wav;
    auto& hub = makeHub();
    auto& lib = *hub.library();
    const auto session = lib.createSession(kWhat, "Cab day", "Me", "cm").value();
    hub.session = lib.findSession(kWhat, session).value();
    const auto folder = dir / "irs";
    std::filesystem::create_directories(folder);
    juce::Array<juce::File> files;
    const auto add = [&](const std::string& name) { files.add(juce::File((folder / name).string())); };

    // 30 s at 384 kHz: 46 MB of floats on disk, whose whole read (and its
    // copy as doubles) would take three times the bound below.
    constexpr double rate = 384000.0;
    {
        // 30 x 384000 = 11,520,000 samples of 4 bytes each. The block ends these vectors before
        // the heap's baseline is taken, so what is measured later is the import's own use.
        const auto longIr = floats(irWithOnset(static_cast<std::size_t>(30 * rate), 3000));
        ASSERT_TRUE(test::import::writeAudio(folder / "long.wav", longIr, rate));
        ASSERT_TRUE(test::import::writeAudio(folder / "first3.wav",
                                             std::vector<float>(longIr.begin(), longIr.begin() + 3 * 384000), rate));
    }
    add("long.wav");
    add("first3.wav");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> four { 0.5f, -0.5f, 0.25f, 0.0f };
    // 0xfffffff0 is just under 4 GiB and 2^41 is 2 TiB, while the two files hold 28 and 8 samples.
    // A read that allocated by such a number could not stay within the bound.
    const std::vector<std::pair<std::string, test::wav::MadeWav>> hostile {
        { "no-channel.wav", wav(0, 48000, true, four) },
        { "rate-0.wav", wav(1, 0, true, four) },
        { "rate-2e9.wav", wav(1, 2000000000u, true, four) },
        { "huge-chunk.wav", wav(1, 48000, false, std::vector<float>(28, 0.5f), 0xfffffff0u) },
        { "rf64.wav", wav(1, 48000, false, std::vector<float>(8, 0.5f), std::uint64_t(1) << 41, true) },
        { "nan.wav", wav(1, 48000, true, { 0.5f, nan, 0.0f }) },
    };
    for (const auto& [name, made] : hostile) {
        std::ofstream(folder / name, std::ios::binary) << made.bytes();
        add(name);
    }

    // The baseline comes first and the peak is then reset, so the large peak from making the
    // fixtures is forgotten and the difference is the import's growth.
    const auto before = testsupport::heap::liveBytes();
    testsupport::heap::resetPeak();
    hub.importIrFiles(files);
    const auto peak = testsupport::heap::peakBytes() - before;
    // 64 MiB is 67,108,864 bytes. The long IR held whole as doubles would take 11,520,000 x 8 =
    // 92,160,000 bytes and fail here.
    EXPECT_LT(peak, std::size_t(64) << 20) << peak;

    // A bad file is skipped without ending the import, and the skipped ones are named in the order
    // they were added.
    EXPECT_EQ(hub.reviewTab.statusLabel.getText(),
              "A new IR mix with 2 IRs, onset-aligned to its first.  Skipped: no-channel.wav, rate-0.wav, rate-2e9.wav "
              "(its sample rate is outside 8 to 384 kHz), huge-chunk.wav (its samples are damaged), rf64.wav (its "
              "samples are damaged), nan.wav (its samples are damaged).");
    ASSERT_TRUE(hub.hasTakeInView());
    const auto audio = lib.loadTakeAudio(kWhat, hub.takes[static_cast<std::size_t>(hub.selectedTake)].id,
                                         tarn::library::AudioRole::ir)
                           .value();
    EXPECT_EQ(audio.sampleRate, 384000);
    ASSERT_EQ(audio.channels.size(), 2u);
    // 768,000 samples are two seconds at 384 kHz. Equal channels show that nothing after the third
    // second of long.wav reached the result.
    EXPECT_EQ(audio.channels[0].samples.size(), 768000u);
    EXPECT_EQ(audio.channels[0].samples, audio.channels[1].samples);
}

} // namespace
