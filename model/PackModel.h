#pragma once

// What a guitarist's pack holds, apart from its file: the card, the takes with
// their rigs, microphones and IRs, and the author's mixes. Plain movable values
// that own their texts and samples. Lookup values travel as their codes, catalog
// entries as their names.

#include "kit/blend/BlendParams.h"
#include "kit/core/Text.h"
#include "model/PackRefusal.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarn::pack {

// The bounds a pack keeps. Texts are bounded in characters, and in bytes at four
// bytes a character, so that a NUL or invalid bytes cannot slip past a count.
namespace PackModel {
inline constexpr std::size_t kNameMaxChars = korvex::core::kNameMaxChars; // names and short texts
inline constexpr std::size_t kNameMaxBytes = 4 * kNameMaxChars;
inline constexpr std::size_t kTextMaxChars = korvex::core::kTextMaxChars; // licence, credits, notes
inline constexpr std::size_t kTextMaxBytes = 4 * kTextMaxChars;
inline constexpr std::size_t kCodeMaxBytes = 800;                         // a lookup's code and label

inline constexpr std::size_t kMaxTakes = 500;
inline constexpr std::size_t kMaxChannels = 6;   // per take
inline constexpr std::size_t kMaxMixes = 32;     // per take
inline constexpr std::size_t kMaxStrips = 6;     // per mix
inline constexpr std::int32_t kMinRate = 8000;   // Hz
inline constexpr std::int32_t kMaxRate = 384000;
inline constexpr std::int32_t kMaxIrSeconds = 2;
inline constexpr float kMaxSample = 8.0f;        // largest IR sample magnitude
inline constexpr std::int32_t kMaxSpeakers = 9;

// The largest pack file and total of IR sample bytes that opening accepts.
inline constexpr std::uint64_t kOpenMaxBytes = 268435456; // 256 MiB
} // namespace PackModel

using Uid = std::array<std::uint8_t, 16>;
using Seal = std::array<std::uint8_t, 32>;

// The pack's card.
struct Card
{
    Uid uid{};                     // names the pack across its revisions
    std::int32_t revision = 1;
    std::string title;
    std::string author;
    std::string unit;              // the code of the distance unit the pack shows
    std::string licence;
    std::optional<std::string> credits;
    std::optional<std::string> notes;
    std::string madeWithVersion;   // the version of the app that made the pack
    std::int64_t madeAt = 0;       // Unix milliseconds

    friend bool operator==(const Card&, const Card&) = default;
};

// The rig a take was captured with.
struct RigEntry
{
    std::string instrument;                  // code
    std::string enclosure;                   // code
    std::string cabModel;                    // catalog name
    std::optional<std::string> speakerModel; // catalog name
    std::optional<std::string> ampModel;     // catalog name
    std::string ampType;                     // code
    std::string cabBack;                     // code
    std::optional<std::string> roomKind;     // code
    std::int32_t speakerCount = 0;
    double speakerSizeIn = 0.0;
    bool hasTweeter = false;

    friend bool operator==(const RigEntry&, const RigEntry&) = default;
};

// One microphone of a take: where it stood, what the gates measured, its IR.
struct ChannelEntry
{
    std::int32_t ordinal = 0;       // 1 upward within the take
    std::string slot;               // code of the microphone place
    std::string micModel;           // catalog name
    std::optional<double> radiusMm; // radius, angle and aim: only on the grille
    std::optional<double> angleDeg;
    std::optional<double> aimDeg;
    double distanceMm = 0.0;
    std::string unit;               // code of the unit the distance was typed in
    std::int32_t inputChannel = 0;  // interface input, 1 upward
    double gatePeakDbfs = 0.0;
    double gateSnr = 0.0;
    std::optional<double> snrDb;    // none: not measurable
    std::int64_t latencySamples = 0;
    std::int64_t delaySamples = 0;
    std::int64_t clipRun = 0;
    std::int64_t irLen = 0;
    std::vector<float> samples;     // the IR, mono, at the take's rate

    friend bool operator==(const ChannelEntry&, const ChannelEntry&) = default;
};

// One strip of a mix: the ordinal of the channel it plays and its settings.
struct StripEntry
{
    std::int32_t ordinal = 0;
    korvex::blend::Strip strip;

    friend bool operator==(const StripEntry&, const StripEntry&) = default;
};

// One of the author's mixes of a take.
struct MixEntry
{
    std::string name;
    korvex::blend::Master master;
    std::vector<StripEntry> strips; // ascending ordinal

    friend bool operator==(const MixEntry&, const MixEntry&) = default;
};

// One captured take with its sweep.
struct TakeEntry
{
    std::int32_t number = 0;
    std::optional<std::string> name;
    std::int64_t capturedAt = 0;  // Unix milliseconds
    std::string appVersion;       // the app that captured it
    std::string interface;        // the audio interface's name
    RigEntry rig;
    double f1Hz = 0.0;            // sweep start
    double f2Hz = 0.0;            // sweep end
    double sweepS = 0.0;          // sweep length
    double tailS = 0.0;           // recorded tail
    std::int32_t sampleRate = 0;  // of all its IRs; 0 until a channel sets it
    std::vector<ChannelEntry> channels; // ascending ordinal
    std::vector<MixEntry> mixes;

    friend bool operator==(const TakeEntry&, const TakeEntry&) = default;
};

// A pack's card and its takes, in ascending take number.
struct Contents
{
    Card card;
    std::vector<TakeEntry> takes;

    friend bool operator==(const Contents&, const Contents&) = default;
};

// The bounds of one read of a pack file.
struct ReadLimits
{
    std::uint64_t maxBytes = PackModel::kOpenMaxBytes; // file size and total IR bytes
    std::uint64_t checkSteps = 300000;       // progress budget after the layout check
    std::uint64_t openStepsPerObject = 16;   // per schema object while the copy opens
    std::uint64_t layoutStepsPerObject = 48; // per schema object for the layout checks
    std::uint64_t openTimeoutMs = 5000;
    const std::atomic<bool>* cancel = nullptr; // set means stop; may be null
    std::function<void(const std::string&)> log; // the private folder's clean-up lines
};

// What a successful read yields.
struct Opened
{
    Contents contents;
    Seal seal{};                  // the stored and verified content digest
    std::int32_t formatStep = 0;  // pack migrations the file recorded
    std::int64_t checkMicros = 0; // time from opening the copy to reading the contents
};

} // namespace tarn::pack
