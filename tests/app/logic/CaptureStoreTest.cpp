// A finished capture's texts, its new-take record, and whether it repeats the
// last take's set-up.

#include "app/logic/CaptureFinish.h"
#include "app/logic/CaptureStore.h"

#include "kit/core/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using tarn::library::Id;
using tarn::library::MicModelTag;
// NaN compares unequal to everything, itself included, so it serves here as the number that no
// range check and no equality may let through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Input 1 and slot grille_a are fixed, so rows differ only in the numbers handed in. The distance
// is a whole number of millimetres, while radius, angle and aim may have fractions.
tarn::ZoneWords grille(double radius, double angle, double aim, std::int32_t distance, const char* unit = "cm")
{
    tarn::ZoneWords w;
    w.place = "grille";
    w.slot = "grille_a";
    w.radiusMm = radius;
    w.angleDeg = angle;
    w.aimDeg = aim;
    w.distanceMm = distance;
    w.unit = unit;
    w.input = 1;
    return w;
}

// The wanted set-ups list aim before distance and put the angle last, whereas grille() takes the
// angle before the aim. A radius below 0 becomes 0 and an aim stays within 0 to 90 (95 gives 90,
// -5 gives 0). An angle of 360 or of -1 gives 0, so a negative one is not wrapped to 359. An empty
// unit becomes cm.
TEST(ChannelPlacement, GrillePlacesKeepTheirNumbersWithinRangeAndOthersOnlyADistance)
{
    struct Row {
        const char* what;
        tarn::ZoneWords setup;
        tarn::library::ChannelSetup want;
    };
    // Only the place word changes here: the slot still says grille_a. The row therefore shows that
    // the place decides whether radius, angle and aim are kept; 30, 45 and 10 must come out
    // absent, not as 0.
    auto room = grille(30, 45, 10, -5, "in");
    room.place = "room";
    const Row rows[] = {
        { "kept as they are", grille(25.5, 359.5, 30, 12), { {}, 25.5, 30.0, 12.0, "cm", 359.5 } },
        { "a full turn, a radius below 0, an aim past 90", grille(-3, 360, 95, 0, "in"),
          { {}, 0.0, 90.0, 0.0, "in", 0.0 } },
        { "a negative angle and aim", grille(0, -1, -5, 3, ""), { {}, 0.0, 0.0, 3.0, "cm", 0.0 } },
        { "numbers that are not numbers", grille(kNaN, kNaN, kNaN, 4), { {}, 0.0, 0.0, 4.0, "cm", 0.0 } },
        { "the room at -5 mm", room, { {}, {}, {}, 0.0, "in", {} } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(tarn::capture::channelPlacement(row.setup, std::nullopt), row.want);
    }
    // The model is passed beside the words, and the rows above hand in none, so this is the check
    // that it reaches the set-up.
    EXPECT_EQ(tarn::capture::channelPlacement(grille(1, 0, 0, 1), Id<MicModelTag>(7)).micModel, Id<MicModelTag>(7));
}

// The vectors run in parallel: index i of channels, models, measurements, recordings and irs is
// the same microphone. A change that adds a channel has to extend all five.
tarn::capture::PendingCapture twoChannels()
{
    tarn::capture::PendingCapture p;
    p.channels = { grille(25, 90, 15, 10), grille(0, 0, 0, 1500) };
    // As a room place, this channel keeps only its 1500 mm distance; its radius, angle and aim
    // come out absent. The comparison test below relies on that for its row with an angle where
    // none was.
    p.channels[1].place = "room";
    p.channels[1].slot = "room";
    p.channels[1].input = 3;
    p.channels[1].slotIndex = 4;
    // The flag beside each id tells whether the catalog has the model. Id 9 carries false, so the
    // take states no model for the second channel.
    p.models = { { Id<MicModelTag>(7), true }, { Id<MicModelTag>(9), false } };
    p.measurements.resize(2);
    p.measurements[1].delaySamples = 37;
    p.recordings = { { 0.1f, 0.2f, 0.3f }, { 0.4f } };
    p.irs = { { 1.0f, 0.5f }, { 0.25f, 0.125f } };
    p.f1Hz = 20;
    p.f2Hz = 20000;
    p.seconds = 10;
    p.tailSeconds = 1;
    p.capturedAt = 1234;
    p.rate = 48000;
    return p;
}

// The name is 250 characters of three bytes, 750 bytes in all. Cut to 200 characters it is 600
// bytes, and the check for valid UTF-8 would fail if the cut fell inside a character.
TEST(BuildTake, TheRecordPointsIntoThePendingCaptureAndCutsTheInterfaceNameOnACodePoint)
{
    auto pending = twoChannels();
    for (int i = 0; i < 250; ++i)
        pending.interfaceName += "\xE2\x82\xAC"; // three bytes each
    const auto take = tarn::capture::buildTake(pending);

    EXPECT_EQ(take.interface.size(), 600u);
    EXPECT_TRUE(korvex::core::utf8Ok(take.interface, 200));
    EXPECT_EQ(take.appVersion, "v0.4.0");
    EXPECT_FALSE(take.name) << "a captured take is unnamed";
    EXPECT_EQ(take.capturedAt, 1234);
    EXPECT_EQ(take.sweepSeconds, 10.0);
    EXPECT_EQ(take.sampleRate, 48000);
    // An assertion, because the lines below index both channels and must not run on a shorter
    // list.
    ASSERT_EQ(take.channels.size(), 2u);
    EXPECT_EQ(take.channels[0].slot, "grille_a");
    EXPECT_EQ(take.channels[0].setup.micModel, Id<MicModelTag>(7));
    EXPECT_FALSE(take.channels[1].setup.micModel) << "a model the catalog lacks stays absent";
    EXPECT_EQ(take.channels[1].input, 3);
    EXPECT_EQ(take.channels[1].measurements.delaySamples, 37);
    // Equal addresses show that recordings and IRs are not copied into the take. The pending
    // capture must therefore outlive it, and its vectors must not be resized meanwhile.
    EXPECT_EQ(take.channels[0].raw.data(), pending.recordings[0].data());
    EXPECT_EQ(take.channels[0].raw.size(), 3u);
    EXPECT_EQ(take.channels[1].ir.data(), pending.irs[1].data());

    pending.interfaceName.clear();
    EXPECT_EQ(tarn::capture::buildTake(pending).interface, "unknown") << "the library keeps no empty name";
}

// Each row compares the captured channels with a stored copy that differs in one respect. Slot,
// input, model, radius, angle, aim and distance count; the distance's unit and the measurements do
// not.
TEST(SameMicsInSamePlaces, OnlyTheSameSlotsInputsModelsAndNumbersCount)
{
    // Kept in a named variable because the channels taken from it on the next line still point at
    // its recordings and IRs.
    const auto pending = twoChannels();
    const auto captured = tarn::capture::buildTake(pending).channels;
    // Puts the captured channels into the form the library returns, lets the row alter that copy
    // and compares. The copy is made anew on every call, so no row sees another's change.
    const auto storedAs = [&](const std::function<void(std::vector<tarn::library::TakeChannel>&)>& change) {
        std::vector<tarn::library::TakeChannel> stored;
        for (const auto& c : captured) {
            tarn::library::TakeChannel t;
            t.slot = c.slot;
            t.input = c.input;
            t.setup = c.setup;
            t.measurements = c.measurements;
            stored.push_back(t);
        }
        change(stored);
        return tarn::capture::sameMicsInSamePlaces(captured, stored);
    };
    using Channels = std::vector<tarn::library::TakeChannel>;
    struct Row {
        const char* what;
        std::function<void(Channels&)> change;
        bool same;
    };
    // Numbers are compared without tolerance: 25.0 and 25.01 mm differ. Absent is not the same as
    // 0 either, so a stored angle of 0.0 differs from the room channel's missing one. Model 9
    // differs although the pending capture names it, since the captured channel was left without a
    // model.
    const Row rows[] = {
        { "unchanged", [](Channels&) {}, true },
        { "only the unit", [](Channels& s) { s[0].setup.distanceUnit = "in"; }, true },
        { "only the measurements", [](Channels& s) { s[1].measurements->gateSnr = 3; }, true },
        { "25.0 against 25.01 mm", [](Channels& s) { s[0].setup.radiusMm = 25.01; }, false },
        { "another input", [](Channels& s) { s[1].input = 4; }, false },
        { "no input", [](Channels& s) { s[1].input.reset(); }, false },
        { "no slot", [](Channels& s) { s[0].slot.reset(); }, false },
        { "another model", [](Channels& s) { s[0].setup.micModel = Id<MicModelTag>(8); }, false },
        { "a model where none was", [](Channels& s) { s[1].setup.micModel = Id<MicModelTag>(9); }, false },
        { "an angle where none was", [](Channels& s) { s[1].setup.angleDeg = 0.0; }, false },
        { "another aim", [](Channels& s) { s[0].setup.aimDeg = 16.0; }, false },
        { "another distance", [](Channels& s) { s[1].setup.distanceMm = 1501.0; }, false },
        { "one channel fewer", [](Channels& s) { s.pop_back(); }, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(storedAs(row.change), row.same);
    }

    // A number that is not a number equals nothing, not even itself.
    auto odd = captured;
    // Set on the finished channel directly, because channelPlacement turns such a number into 0.
    // The stored side receives the same NaN, yet the two must count as different.
    odd[0].setup.radiusMm = kNaN;
    std::vector<tarn::library::TakeChannel> stored(2);
    for (std::size_t i = 0; i < 2; ++i) {
        stored[i].slot = odd[i].slot;
        stored[i].input = odd[i].input;
        stored[i].setup = odd[i].setup;
    }
    EXPECT_FALSE(tarn::capture::sameMicsInSamePlaces(odd, stored));
    // Two empty lists differ in nothing, but they are no repeat of a set-up, so the answer is
    // false.
    EXPECT_FALSE(tarn::capture::sameMicsInSamePlaces({}, {})) << "no channels";
}

// A button's position, answer and result are the same number, so reordering the buttons would
// change what an answer means. Only the first is the default.
TEST(RecaptureButtons, KeepBothIsTheDefaultAndEachAnswerIsItsResult)
{
    const auto buttons = tarn::capture::recaptureButtons();
    EXPECT_STREQ(buttons[0].text, "Keep both");
    EXPECT_STREQ(buttons[1].text, "Replace");
    EXPECT_STREQ(buttons[2].text, "Discard");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(buttons[static_cast<std::size_t>(i)].answer, i);
        EXPECT_EQ(buttons[static_cast<std::size_t>(i)].result, i);
        EXPECT_EQ(buttons[static_cast<std::size_t>(i)].isDefault, i == 0);
    }
}

// A passing report: 60 dB lies well above the 45 dB limit for noisy, so a test states only what
// departs from that.
tq::GateReport report(double peak, bool clipped = false, double snr = 60.0)
{
    tq::GateReport r;
    r.ok = true;
    r.peakDbfs = peak;
    r.clipped = clipped;
    r.snrDb = snr;
    return r;
}

// The clipped flag wins over the number, as the row at -6.0 shows. Without it the clip level of
// about -0.0087 dB decides: -0.005 is clipped, while -0.009 is only hot, though it prints as -0.0.
// Hot starts strictly above -1.0, so -1.0 itself is plain.
TEST(CaptureTexts, APeakReadsClippedAtTheClipLevelHotAboveMinusOneElsePlain)
{
    using tarn::capture::PeakLook;
    struct Row {
        tq::GateReport report;
        const char* text;
        PeakLook look;
    };
    const Row rows[] = {
        { report(-0.005), "OVERLOAD - clipped", PeakLook::clipped },
        { report(-6.0, true), "OVERLOAD - clipped", PeakLook::clipped },
        { report(-0.009), "peak -0.0 dBFS hot", PeakLook::hot },
        { report(-0.5), "peak -0.5 dBFS hot", PeakLook::hot },
        { report(-1.0), "peak -1.0 dBFS", PeakLook::plain },
        { report(-12.34), "peak -12.3 dBFS", PeakLook::plain },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.report.peakDbfs);
        const auto peak = tarn::capture::cardPeak(row.report);
        EXPECT_EQ(peak.text, row.text);
        EXPECT_EQ(peak.look, row.look);
    }
    // About 0.999 of full scale: 20 * log10(0.999) is -0.0087 dB.
    EXPECT_NEAR(tarn::capture::clipLevelDb(), -0.0087, 1e-4);
    EXPECT_EQ(tarn::capture::clipWarningText(3, 4),
              "Input 3 (Room mic) clipped: this take is spoiled - turn the gain down and capture again.");
}

// Inputs are counted from 0 here and printed from 1, so 0 and 2 read in1 and in3. The second line
// appears only when the lowest SNR is strictly below 45 dB: 44.9 brings it, 45.0 does not.
TEST(CaptureTexts, TheResultLineNamesEveryChannelAndTheLowestSnrBelow45)
{
    const std::vector<std::int32_t> inputs { 0, 2 };
    EXPECT_EQ(tarn::capture::resultLine({ report(-14.04, false, 52.3), report(-20.0, false, 44.9) }, inputs, { 0, 41 }),
              "in1 peak -14.0 dB, SNR 52.3 dB, dly +0 | in3 peak -20.0 dB, SNR 44.9 dB, dly +41\n"
              "NOISY (SNR 44.9 dB) - capture louder for a cleaner IR tail.");
    EXPECT_EQ(tarn::capture::resultLine({ report(-14.0, false, 45.0), report(-20.0, false, kNaN) }, inputs, { 0, 0 }),
              "in1 peak -14.0 dB, SNR 45.0 dB, dly +0 | in3 peak -20.0 dB, SNR nan dB, dly +0")
        << "45 dB is clean, and a value that is not a number never counts as lowest";
}

// The mic number is the position in the whole set and the input is printed plus one, so the third
// report on input 5 reads mic3 (in6) even though the passing second one is left out. The snr shown
// is gateSnr, not snrDb, with six significant digits: 1234.5678 gives 1234.57.
TEST(CaptureTexts, ARejectedSetListsOnlyTheFailedChannels)
{
    auto bad = report(-0.01, true);
    bad.ok = false;
    bad.reason = "clipped";
    bad.gateSnr = 1234.5678;
    auto quiet = report(-70.0);
    quiet.ok = false;
    quiet.reason = "sweep not detected";
    quiet.gateSnr = 2.5;
    EXPECT_EQ(tarn::capture::rejectionText({ bad, report(-12.0), quiet }, { 0, 1, 5 }),
              "REJECTED - whole set (retake is cheap):\n"
              "  mic1 (in1): clipped (peak -0.0 dBFS, snr 1234.57)\n"
              "  mic3 (in6): sweep not detected (peak -70.0 dBFS, snr 2.5)");
}

} // namespace
