#pragma once

#include "library/Ids.h"
#include "library/Rig.h"
#include "library/Takes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarn::library {

// One recorded microphone of a capture. The two views point into buffers the
// caller owns and keeps unchanged until the call that stores them returns.
struct CapturedChannel
{
    std::string slot;        // a mic_slot code: "grille_a" ... "grille_d", "room", "rear"
    std::int32_t input = 0;  // the audio input, from 1
    ChannelSetup setup;
    ChannelMeasurements measurements;
    std::span<const float> raw; // the recording of the whole sweep and tail
    std::span<const float> ir;  // the channel's impulse response
};

// The record of one capture: stored as a new take, or in place of a take's
// channels when the take is captured again.
struct Capture
{
    std::int64_t capturedAt = 0; // when the sweep was started, Unix ms
    std::string appVersion;
    std::string interface;            // the audio device's name
    std::optional<std::string> name;  // unset, empty or blank: unnamed
    std::optional<Rig> rig;           // unset: no rig described
    double f1Hz = 0.0;
    double f2Hz = 0.0;
    double sweepSeconds = 0.0;
    double tailSeconds = 0.0;
    std::int32_t sampleRate = 0; // Hz, the same for every channel
    std::vector<CapturedChannel> channels; // in capture order

    // Refuses (code 2) a capture without channels or with two in one slot;
    // runs before any statement.
    void check() const;
};

// A take just stored: its id and its number in the session.
struct NewTake
{
    Id<TakeTag> id;
    std::int32_t number = 0;

    friend bool operator==(const NewTake&, const NewTake&) = default;
};

// One IR file to store in a take made from IR files. The view points into a
// buffer the caller keeps unchanged until the call returns.
struct IrFile
{
    std::string fileName;
    ChannelSetup setup; // without a slot: no radius and no position angle
    std::span<const float> samples;
};

// A new take made from IR files.
struct Import
{
    std::int64_t capturedAt = 0; // Unix ms of the import
    std::string appVersion;
    std::optional<std::string> name; // unset, empty or blank: unnamed
    std::optional<Rig> rig;
    std::int32_t sampleRate = 0; // the files' rate, Hz
    std::vector<IrFile> files;   // in the order of their ordinals
};

} // namespace tarn::library
