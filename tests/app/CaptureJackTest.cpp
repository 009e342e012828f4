// A capture prepared as the Capture page's start prepares it, recorded on a
// JACK server with the dummy backend while our client plays a known cabinet
// (see tests/audio/JackCabinet.h).

#include "app/logic/CaptureRecords.h"

#include "export/TakeExport.h"
#include "export/Wav.h"
#include "tests/Readers.h"
#include "tests/Scratch.h"
#include "tests/audio/JackCabinet.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Places A, B and C on inputs 0, 2 and 5.
const std::vector<test::CabinetMicrophone> kMicrophones = {{0, 0, 1.0f}, {2, 41, 0.6f}, {5, 150, 0.8f}};

using CaptureOnJack = test::JackCabinetTest;

TEST_F(CaptureOnJack, APreparedCaptureRecordsTheCabinetOnItsPlaces)
{
    openDevice();
    startCabinet(kMicrophones);
    tarn::capture::CaptureRequest request;
    for (int place = 0; place < 3; ++place) {
        request.places[static_cast<std::size_t>(place)].on = true;
        request.inputs[static_cast<std::size_t>(place)] = kMicrophones[static_cast<std::size_t>(place)].input;
    }
    request.places[4].on = true; // room, without an input
    request.sweepSeconds = 1.0;  // short, to keep the run brief
    std::optional<tarn::capture::PreparedCapture> prepared;
    ASSERT_TRUE(captureCleanly([&] {
        prepared = tarn::capture::prepareCapture(*engine, request);
        engine->capturing.store(true, std::memory_order_release); // the start's last write
    })) << "the server skipped cycles during every attempt";
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->places, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(engine->interrupted.load());

    std::vector<std::vector<double>> recordings;
    for (int m = 0; m < engine->microphoneCount; ++m)
        recordings.emplace_back(engine->recordings[static_cast<std::size_t>(m)].begin(),
                                engine->recordings[static_cast<std::size_t>(m)].end());
    EXPECT_EQ(tq::recordingProblem(prepared->sweep, engine->sampleRate, recordings), "");
    const auto result = tq::run(recordings, prepared->sweep, engine->sampleRate, 0.5);
    ASSERT_TRUE(result.ok);
    expectCabinet(result, kMicrophones, offlineCabinet(prepared->sweep, engine->sampleRate));

    const auto pending =
        tarn::capture::makePendingCapture(*prepared, recordings, result, engine->sampleRate, "system", "");
    EXPECT_EQ(pending->rate, 48000) << "the server's rate";
    ASSERT_EQ(pending->channels.size(), 3u);
    EXPECT_EQ(pending->channels[2].input, 6);
    EXPECT_EQ(pending->channels[2].slot, "grille_c");

    // Its first IR leaves as a 48 kHz file of 4096 samples holding what was
    // captured, cut with its short fade and no more.
    const auto folder = testsupport::scratchFolder() / "export";
    std::filesystem::create_directories(folder);
    const std::vector<tarn::exportplan::Item> items { { "48kHz/4096/A.wav", 0, false, {}, 48000.0, 4096 } };
    const auto tally = tarn::takeexport::writeFiles(
        juce::File(folder.string()), items, pending->rate,
        [&](int channel) -> const std::vector<float>& { return pending->irs[static_cast<std::size_t>(channel)]; }, {});
    EXPECT_EQ(tally.written, 1);
    const auto file = folder / items[0].path;
    ASSERT_TRUE(testsupport::wavReads(file, { 4096, 48000, 1 }));
    const auto samples = testsupport::soxSamples(file);
    ASSERT_EQ(samples.size(), 4096u);
    int differing = 0;
    for (std::size_t i = 0; i + 64 < samples.size(); ++i)
        differing += samples[i] != tarn::takeexport::pcmValue(pending->irs[0][i], 24) * 256 ? 1 : 0;
    EXPECT_EQ(differing, 0) << "the file holds the cabinet as the capture measured it";
}

} // namespace
