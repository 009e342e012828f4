#pragma once

// Rig and take-header routines for the library's own take operations. They
// run inside their caller's owner-thread body and, where they write, inside
// its write transaction; failures are thrown (a Refusal or a store error).

#include "library/Ids.h"
#include "library/Rig.h"

#include <optional>

namespace korvex::sql {
class Statement;
}

namespace tarn::library {

struct AppStore;

namespace detail {

// The take's session, number, source and rig; refuses (code 1) a take that
// is not there.
TakeHeader readTakeHeader(const AppStore& store, Id<TakeTag> take);

// The session's current rig id; refuses (code 1) a session that is not there.
std::optional<Id<RigTag>> sessionRigId(const AppStore& store, Id<SessionTag> session);

// The rig row, of any session; empty when there is no such row.
std::optional<Rig> readRig(const AppStore& store, Id<RigTag> rig);

// Binds :instrument_id, :enclosure_id, :cab_model_id, :speaker_model_id,
// :amp_model_id, :amp_type_id, :cab_back_id, :room_kind_id, :speaker_count,
// :speaker_size_in and :has_tweeter. Refuses (code 2) an unknown code and a
// speaker size that is not finite or not one the library offers.
void bindRig(const AppStore& store, korvex::sql::Statement& statement, const Rig& rig);

// A new rig row of the session.
Id<RigTag> insertRig(const AppStore& store, Id<SessionTag> session, const Rig& rig);

// Whether a take of the session references the rig.
bool rigUsedByTake(const AppStore& store, Id<SessionTag> session, Id<RigTag> rig);

// Deletes the session's rig row when neither a take nor the session names it.
void dropRigIfUnused(const AppStore& store, Id<SessionTag> session, std::optional<Id<RigTag>> rig);

} // namespace detail

} // namespace tarn::library
