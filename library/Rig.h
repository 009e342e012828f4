#pragma once

#include "library/Ids.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarn::library {

// The gear a session captures with. An unset field is not stated yet (NULL in
// the library); codes travel as text and are stored as lookup row ids.
struct Rig
{
    std::optional<std::string> instrument;   // "guitar", "bass"
    std::optional<std::string> enclosure;    // "cabinet", "combo"
    std::optional<Id<CabModelTag>> cabModel;
    std::optional<Id<SpeakerModelTag>> speakerModel;
    std::optional<Id<AmpModelTag>> ampModel;
    std::optional<std::string> ampType;      // "tube", "solid_state", "hybrid"
    std::optional<std::string> back;         // "closed", "open"
    std::optional<std::string> room;         // a room_kind code
    std::optional<std::int32_t> speakerCount;
    std::optional<double> speakerSize;       // inches, one of the speaker_size rows
    std::optional<bool> tweeter;

    // Field by field; two unset fields are equal, a NaN size equals nothing.
    friend bool operator==(const Rig&, const Rig&) = default;
};

// A rig field in lists of fields (an order of its own, not the record's).
enum class RigField : std::int32_t
{
    instrument = 0,
    enclosure = 1,
    back = 2,
    speakerCount = 3,
    speakerSize = 4,
    tweeter = 5,
    cabModel = 6,
    speakerModel = 7,
    ampModel = 8,
    ampType = 9,
    room = 10,
};

// A session's current rig with its row id.
struct SessionRig
{
    Id<RigTag> id;
    Rig rig;
};

// One radius scan of a session on a grille slot (millimetres).
struct SessionScan
{
    std::string slot;              // a grille slot's mic_slot code
    double stepMm = 0.0;
    std::optional<double> endMm;   // unset: runs until it is stopped
    double startMm = 0.0;          // where the series started
    double currentMm = 0.0;        // where the microphone stands now
};

// What the take operations know of a take before they change it.
struct TakeHeader
{
    Id<SessionTag> session;
    std::int32_t number = 0;
    std::string source;            // "capture" or "file_import"
    std::optional<Id<RigTag>> rig; // unset: stored without a rig
};

// The fields that `stating` states and `other` leaves unstated or states
// otherwise, in RigField order.
std::vector<RigField> differingFields(const Rig& stating, const Rig& other);

// Those of instrument, enclosure, back, speaker count, speaker size, tweeter,
// cab model and amp type that the rig leaves unstated, in that order.
std::vector<RigField> unstatedFields(const Rig& rig);

// True when the rig states every field that unstatedFields looks at; the
// speaker model, the amp model and the room may stay unstated.
bool isRigComplete(const Rig& rig);

} // namespace tarn::library
