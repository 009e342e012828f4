#pragma once

#include "library/Ids.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvex::sql {
class Db;
}

namespace tarn::library {

// The sweep of a captured take.
struct TakeSweep
{
    double f1Hz = 0.0;
    double f2Hz = 0.0;
    double sweepSeconds = 0.0;
    double tailSeconds = 0.0;
};

// One take as read.
struct Take
{
    Id<TakeTag> id;
    Id<SessionTag> session;
    std::int32_t number = 0;
    std::optional<std::string> name;      // unset: unnamed
    std::string source;                   // "capture" or "file_import"
    std::int64_t capturedAt = 0;          // Unix ms
    std::string appVersion;
    std::optional<std::string> interface; // unset for a take made from IR files
    std::optional<Id<RigTag>> rig;
    std::optional<TakeSweep> sweep;       // unset for a take made from IR files
};

// A channel's microphone and its placement; every field optional.
struct ChannelSetup
{
    std::optional<Id<MicModelTag>> micModel;
    std::optional<double> radiusMm;
    std::optional<double> aimDeg;
    std::optional<double> distanceMm;
    std::optional<std::string> distanceUnit; // set exactly when distanceMm is
    std::optional<double> angleDeg;

    friend bool operator==(const ChannelSetup&, const ChannelSetup&) = default;
};

// What the capture gates measured on a captured channel.
struct ChannelMeasurements
{
    double gatePeakDbfs = 0.0;
    double gateSnr = 0.0;
    std::optional<double> snrDb; // unset: not measurable
    std::int64_t latencySamples = 0;
    std::int64_t delaySamples = 0;
    std::int64_t clipRun = 0;
    std::int64_t irLength = 0;

    friend bool operator==(const ChannelMeasurements&, const ChannelMeasurements&) = default;
};

// One channel of a take as read. An imported IR has a file name and no slot,
// input or measurements.
struct TakeChannel
{
    Id<ChannelTag> id;
    std::int32_t ordinal = 0;
    std::optional<std::string> slot; // a mic_slot code
    std::optional<int> input;
    std::optional<std::string> sourceFileName;
    ChannelSetup setup;
    std::optional<ChannelMeasurements> measurements;
};

// Which audio of each channel is read.
enum class AudioRole : std::int32_t
{
    raw = 0, // the recording of the sweep
    ir = 1,  // the impulse response
};

// One channel's samples, one mono float a frame.
struct ChannelAudio
{
    Id<ChannelTag> channel;
    std::int32_t ordinal = 0;
    std::vector<float> samples;
};

// The audio of one role of every channel of a take, in ordinal order.
struct TakeAudio
{
    std::int32_t sampleRate = 0; // 0 when the take has no channel
    std::vector<ChannelAudio> channels;
};

namespace detail {

// Whether the session was opened from a pack; false for a session that is not there.
bool isOpenedFromPack(const korvex::sql::Db& connection, Id<SessionTag> session);

} // namespace detail

} // namespace tarn::library
