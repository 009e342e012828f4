// The author's card of a session between pack builds: read, and kept before
// each build under a uid that never changes and a revision that only rises.

#include "library/AppStore.h"
#include "library/PackRows.h"
#include "library/Rows.h"
#include "library/Takes.h"
#include "library/Writes.h"

#include "kit/sql/Statement.h"

#include <cstdint>
#include <limits>
#include <random>

namespace tarn::library {

using detail::Refusal;
using korvex::sql::Statement;

namespace {

// 16 bytes from the system's random source: four 32-bit draws, each written
// little-endian.
pack::Uid freshUid()
{
    // Nothing here checks the uid against the uids already stored; that two cards differ rests on
    // the width of 128 random bits.
    std::random_device source;
    pack::Uid uid{};
    for (std::size_t word = 0; word < 4; ++word) {
        const std::uint32_t value = source();
        // Word 2, byte 1 lands in uid[9] and takes bits 8 to 15 of the third draw: the shift
        // brings them down and the cast drops what lies above. A draw of 0x11223344 is stored as
        // 44 33 22 11.
        for (std::size_t byte = 0; byte < 4; ++byte)
            uid[word * 4 + byte] = static_cast<std::uint8_t>(value >> (8 * byte));
    }
    return uid;
}

// Serves both the UPDATE and the INSERT in keepCard, so both must name these four parameters. The
// uid, revision and session id are bound by the caller, because the two statements differ in them.
void bindTexts(Statement& st, const PackCard& card)
{
    st.bind(":title", card.title);
    st.bind(":licence", card.licence);
    st.bind(":credits", card.credits);
    st.bind(":notes", card.notes);
}

} // namespace

// An empty optional inside a successful result means that no card was kept yet. The query looks at
// pack_card alone, so an unknown session id gives the same answer.
Result<std::optional<PackCard>> PackRepository::card(std::string_view what, Id<SessionTag> session)
{
    return store->onOwnerThread(what, [&]() -> std::optional<PackCard> {
        Statement st(store->state.connection,
                     "SELECT pack_uid, title, licence, credits, notes, last_revision FROM pack_card "
                     "WHERE session_id = :id");
        st.bind(":id", session.value);
        if (!st.step())
            return std::nullopt;
        PackCard card;
        card.uid = detail::digestColumn<16>(st, "pack_uid");
        card.title = st.text("title");
        card.licence = st.text("licence");
        card.credits = st.optionalText("credits");
        card.notes = st.optionalText("notes");
        card.lastRevision = detail::int32Column(st, "last_revision");
        return card;
    });
}

// The uid and lastRevision of the given card are ignored: both branches overwrite them. Callers
// must build with the returned card, which holds the values that were stored.
Result<PackCard> PackRepository::keepCard(std::string_view what, Id<SessionTag> session, const PackCard& card)
{
    return store->onOwnerThread(what, [&] {
        const korvex::sql::Db& db = store->state.connection;
        if (detail::isOpenedFromPack(db, session))
            detail::refuse(Refusal::rule, "a session opened from a pack is not packed again");
        detail::WriteTransaction transaction(db);

        std::optional<pack::Uid> storedUid;
        std::int32_t storedRevision = 0;
        {
            // Read inside the transaction that writes the new revision, so the increment and the
            // value it starts from belong together. The block ends this statement before the row
            // is written.
            Statement st(db, "SELECT pack_uid, last_revision FROM pack_card WHERE session_id = :id");
            st.bind(":id", session.value);
            if (st.step()) {
                storedUid = detail::digestColumn<16>(st, "pack_uid");
                storedRevision = detail::int32Column(st, "last_revision");
            }
        }

        // From here on the copy is both what gets bound and what gets returned, so the row and the
        // result cannot drift apart.
        PackCard kept = card;
        if (storedUid) {
            // A card keeps the uid of its first build; every build goes out
            // under a revision above the last.
            if (storedRevision == std::numeric_limits<std::int32_t>::max())
                detail::refuse(Refusal::rule, "the pack has used every revision number");
            // With a stored revision of 4 this build goes out as 5. At 2147483647 the check above
            // refuses first, since adding one would overflow a signed 32-bit integer.
            kept.uid = *storedUid;
            kept.lastRevision = storedRevision + 1;
            // pack_uid is left out of the SET list on purpose of the rule above: a later build
            // cannot change it.
            Statement st(db, "UPDATE pack_card SET title = :title, licence = :licence, credits = :credits, "
                             "notes = :notes, last_revision = :rev WHERE session_id = :id");
            bindTexts(st, kept);
            st.bind(":rev", kept.lastRevision);
            st.bind(":id", session.value);
            st.run();
        } else {
            // The first build of a session: the uid is drawn once here and the revision starts at
            // 1, so the next call finds the row and goes on to 2.
            kept.uid = freshUid();
            kept.lastRevision = 1;
            Statement st(db, "INSERT INTO pack_card (session_id, pack_uid, title, licence, credits, notes, "
                             "last_revision) VALUES (:id, :uid, :title, :licence, :credits, :notes, :rev)");
            st.bind(":id", session.value);
            st.bind(":uid", std::span<const unsigned char>(kept.uid));
            bindTexts(st, kept);
            st.bind(":rev", kept.lastRevision);
            st.run();
        }
        // A refusal further up leaves before this line, and the row then keeps its old revision.
        transaction.commit();
        return kept;
    });
}

} // namespace tarn::library
