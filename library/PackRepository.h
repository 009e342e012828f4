#pragma once

#include "library/Ids.h"
#include "library/Pack.h"
#include "library/Refusal.h"
#include "model/PackModel.h"

#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace tarn::library {

struct AppStore;
class PackImport;

// The records of packs: a session's pack origin and card, the contents of a pack, importing an opened pack.
// It holds only its AppStore, which never moves.
//
// Every operation takes its caller's failure phrase first, runs on the
// thread that opened the library and hands back its value or one refusal.
class PackRepository
{
public:
    explicit PackRepository(AppStore& store) noexcept : store(&store) {}

    PackRepository(const PackRepository&) = delete;
    PackRepository& operator=(const PackRepository&) = delete;

    // The author's card of the session; empty when it has none (or there is
    // no such session).
    Result<std::optional<PackCard>> card(std::string_view what, Id<SessionTag> session);
    // Stores an opened pack (its contents and seal, as the reader gave them)
    // as a new session of its own, all or nothing, after judging every value
    // by the pack's rules. A seal the library already holds writes nothing
    // but bringing that session back from the deleted sessions.
    Result<ImportedPack> importPack(std::string_view what, const pack::Contents& contents, const pack::Seal& seal,
                                    std::string_view fileName);
    // importPack in pieces (see PackImport.h): judges the contents, takes the
    // write lock and looks for the seal; the caller then steps the import to
    // its end. A pack opened before is finished already. The contents must
    // outlive the import.
    Result<std::unique_ptr<PackImport>> beginImport(std::string_view what, const pack::Contents& contents,
                                                    const pack::Seal& seal, std::string_view fileName);
    // Keeps the card's title, licence, credits and notes for the session and
    // gives the card the next pack goes out under: a fresh random uid and
    // revision 1 the first time, then the same uid and the next revision.
    // The given uid and revision are not read.
    Result<PackCard> keepCard(std::string_view what, Id<SessionTag> session, const PackCard& card);
    // Where the session came from; empty for a session not opened from a pack.
    Result<std::optional<PackOrigin>> origin(std::string_view what, Id<SessionTag> session);
    // The picked takes of an author's session as a pack's contents under the
    // given card (its unit becomes the session's), in take number order, with
    // every check a pack's take must pass. Writes nothing.
    Result<pack::Contents> contentsForPack(std::string_view what, Id<SessionTag> session, const pack::Card& card,
                                           std::span<const PackTakeIds> picked);
    // The contents of a session opened from a pack, rebuilt from the library
    // in the pack's spellings: its captured takes, all their microphones and
    // the author's mixes. Writes nothing.
    Result<pack::Contents> packOf(std::string_view what, Id<SessionTag> session);

private:
    AppStore* store;
};

namespace detail {

// The body of PackRepository::origin; refuses (code 1) a missing session.
std::optional<PackOrigin> readOrigin(const AppStore& store, Id<SessionTag> session);

// One picked take of the session as a pack's take, refused unless it is one a
// pack may carry.
pack::TakeEntry takeEntryOf(AppStore& store, Id<SessionTag> session, const PackTakeIds& picked);

} // namespace detail

} // namespace tarn::library
