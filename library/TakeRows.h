#pragma once

// The row writers and readers that the take operations share. They run inside
// the calling operation's owner-thread wrapper and, where they write, inside
// its write transaction; they fail by throwing a Refusal or letting a store
// error pass. Every INSERT returns no row; the ids they give are the
// connection's last inserted row id right after the statement.

#include "kit/blend/BlendParams.h"
#include "library/Capture.h"
#include "library/Ids.h"
#include "library/Rig.h"
#include "library/Takes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::sql {
class Statement;
}

namespace tarn::library {

struct AppStore;

namespace detail {

// One above the highest number the session has used; refuses a missing
// session (code 1) and a session whose numbers are used up (code 3).
std::int32_t nextTakeNumber(AppStore& store, Id<SessionTag> session);

// The name trimmed of blanks and tabs; empty or blank means unnamed.
std::optional<std::string> takeName(const std::optional<std::string>& name);

Id<TakeTag> insertTake(AppStore& store, Id<SessionTag> session, std::int32_t number,
                       const std::optional<std::string>& name, std::string_view sourceCode, std::int64_t capturedAt,
                       std::string_view appVersion, const std::optional<std::string>& interfaceName,
                       std::optional<Id<RigTag>> rig);

// The take's rig: unset stays unset; the session's current rig when it equals
// the given one (which freezes it), else a new rig row of the session that
// the session does not point at.
std::optional<Id<RigTag>> rigForCapture(AppStore& store, Id<SessionTag> session, const std::optional<Rig>& rig);

// The capture's sweep, then each channel with ordinals 1, 2, 3 ... in capture
// order, each with its measurements, raw recording and IR; the new channel
// ids in capture order.
std::vector<Id<ChannelTag>> insertCaptureRows(AppStore& store, Id<TakeTag> take, const Capture& capture);

Id<ChannelTag> insertChannel(AppStore& store, Id<TakeTag> take, std::int32_t ordinal,
                             const std::optional<std::string>& slotCode, std::optional<std::int32_t> input,
                             const std::optional<std::string>& sourceFileName, const ChannelSetup& setup);

// Binds :mic_model_id, :radius_mm, :aim_deg, :angle_deg, :distance_mm and
// :distance_unit_id; refuses (code 2) a value that is not finite or an
// unknown unit.
void bindChannelSetup(AppStore& store, korvex::sql::Statement& statement, const ChannelSetup& setup);

void insertMeasurements(AppStore& store, Id<ChannelTag> channel, const ChannelMeasurements& measurements);

// One "f32le" audio row of the role and its bytes, bound straight from the
// caller's floats.
void insertAudio(AppStore& store, Id<ChannelTag> channel, std::string_view roleCode, std::int32_t sampleRate,
                 std::span<const float> samples);

// "Main": one neutral strip per channel in the order given and a neutral master.
void insertMainMix(AppStore& store, Id<TakeTag> take, const std::vector<Id<ChannelTag>>& channels);

Id<MixTag> insertMix(AppStore& store, Id<TakeTag> take, std::string_view name, bool fromPack);

void insertStrip(AppStore& store, Id<MixTag> mix, Id<TakeTag> take, Id<ChannelTag> channel,
                 const korvex::blend::Strip& strip);

void insertMaster(AppStore& store, Id<MixTag> mix, const korvex::blend::Master& master);

// Refuses (code 2) a slope that filter_slope does not hold, the high-pass first.
void requireSlopes(AppStore& store, const korvex::blend::Filter& hpf, const korvex::blend::Filter& lpf);

// Binds :hpf_on, :hpf_hz, :hpf_slope_db, :lpf_on, :lpf_hz, :lpf_slope_db.
void bindFilters(korvex::sql::Statement& statement, const korvex::blend::Filter& hpf,
                 const korvex::blend::Filter& lpf);

// Refuses (code 2) more than eight IRs in a take made from IR files.
void requireIrRoom(std::int64_t held, std::int64_t adding);

// Refuses (code 1) a take that is not there.
void requireTake(AppStore& store, Id<TakeTag> take);

// One filter from the current row's columns prefix + "_on", "_hz", "_slope_db".
korvex::blend::Filter filterColumns(korvex::sql::Statement& statement, std::string_view prefix);

// A strip of one of a take's mixes with its channel's ordinal.
struct StoredStrip
{
    Id<MixTag> mix;
    Id<ChannelTag> channel;
    std::int32_t ordinal = 0;
    korvex::blend::Strip strip;
};

// The strips of all the take's mixes, by mix id and then channel ordinal.
std::vector<StoredStrip> stripRows(AppStore& store, Id<TakeTag> take);

} // namespace detail

} // namespace tarn::library
