#pragma once

// What storing a capture needs besides the library: the new-take record of a
// pending capture, whether a new capture repeats the last take's set-up, and
// the answers of the question asked then. No window code.

#include "app/logic/CaptureRecords.h"
#include "library/Capture.h"
#include "library/Takes.h"

#include <array>
#include <optional>
#include <vector>

namespace tarn::capture {

// One answer of "Replace {take}?": the dialog result it maps to (the answer
// itself), whether it is the default (Return), and its English text.
struct RecaptureButton
{
    int answer = 0;
    int result = 0;
    bool isDefault = false;
    const char* text = "";
};

// "Keep both" (0, the default), "Replace" (1), "Discard" (2), in that order.
std::array<RecaptureButton, 3> recaptureButtons();

// A channel's stored placement from its record: grille places keep a radius
// (0 when not above 0), a position angle (0 unless 0 <= angle < 360) and an
// aim (within 0..90); every place keeps its distance (0 when not above 0) and
// its unit ("in", else "cm"); the model as given.
library::ChannelSetup channelPlacement(const ZoneWords& setup,
                                       const std::optional<library::Id<library::MicModelTag>>& model);

// The interface a take records when the device's name was empty.
inline constexpr const char* unknownInterface = "unknown";

// The new-take record of a pending capture (an empty interface name becomes
// unknownInterface). Its channels' sample views point into the pending
// capture, which must outlive the record.
library::Capture buildTake(const PendingCapture& pending);

// The new channels stand where the stored take's did, one for one: the same
// slot, input, model and placement numbers (exactly; not a number equals
// nothing). The distance unit and the measurements do not count. False for
// no new channels or another count.
bool sameMicsInSamePlaces(const std::vector<library::CapturedChannel>& captured,
                          const std::vector<library::TakeChannel>& stored);

} // namespace tarn::capture
