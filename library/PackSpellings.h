#pragma once

// The catalog entries a pack names by text. Opening a pack finds or adds the
// entry each word names and keeps the pack's own spelling of it for the
// session, so that the session reads back the pack's word whatever the
// catalog calls the entry. These run inside a library operation's body and
// its transaction; failures are thrown (a Refusal or a store error).

#include "library/Ids.h"
#include "library/Rig.h"
#include "model/PackModel.h"

#include <string>
#include <string_view>

namespace korvex::sql {
class Db;
}

namespace tarn::library::detail {

// The entry of the kind's catalog whose name equals the word without regard
// to the case of A to Z, added under the word as it stands when there is
// none; records the word as the session's spelling of the entry. Refuses
// (code 2) a word that spells an entry otherwise than the session's spelling.
template <class Tag>
Id<Tag> ensureEntry(const korvex::sql::Db& connection, Id<SessionTag> session, std::string_view word);

// A pack take's rig with catalog ids: the cabinet, then the speaker and the
// amp when stated, each through ensureEntry.
Rig rigOfPack(const korvex::sql::Db& connection, Id<SessionTag> session, const pack::RigEntry& rig);

// The session's word for the entry: its pack spelling, else the entry's name.
// Refuses (code 6) an entry that is not in its catalog.
template <class Tag>
std::string shownName(const korvex::sql::Db& connection, Id<SessionTag> session, Id<Tag> entry);

} // namespace tarn::library::detail
