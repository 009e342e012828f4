/*
 * Turns the words a pack uses for its microphones, cabinets, speakers and amps into catalog ids,
 * and turns ids back into words. The way in looks the word up in the catalog, adds an entry if
 * needed, then keeps one spelling per session and entry in a separate table. The way out prefers
 * that spelling over the catalog's name. The SQL is put together from table names chosen at
 * compile time by the tag, so the same code serves each of the four catalogs. The spelling rows
 * tie the two directions together.
 */
#include "library/PackSpellings.h"

#include "kit/sql/Statement.h"
#include "library/Catalog.h"
#include "library/Refusal.h"
#include "library/Rows.h"

#include <string>

namespace tarn::library::detail {

using korvex::sql::Statement;

namespace {

// Each catalog's table of pack spellings; its entry column is the catalog
// table's name + "_id".
template <class Tag>
struct SpellingTable;

// The primary template has no definition, so a tag without a specialization here fails to compile
// instead of reaching SQL with a wrong table name.
template <>
struct SpellingTable<MicModelTag>
{
    static constexpr std::string_view name = "pack_mic_spelling";
};

template <>
struct SpellingTable<CabModelTag>
{
    static constexpr std::string_view name = "pack_cab_spelling";
};

template <>
struct SpellingTable<SpeakerModelTag>
{
    static constexpr std::string_view name = "pack_speaker_spelling";
};

template <>
struct SpellingTable<AmpModelTag>
{
    static constexpr std::string_view name = "pack_amp_spelling";
};

// SQL cannot bind a table name as a parameter, so these helpers supply it as text. They return
// compile-time constants only; a pack's words go in through bind.
template <class Tag>
std::string catalogTable()
{
    return std::string(CatalogKind<Tag>::table);
}

template <class Tag>
std::string spellingTable()
{
    return std::string(SpellingTable<Tag>::name);
}

template <class Tag>
std::string entryColumn()
{
    return catalogTable<Tag>() + "_id";
}

} // namespace

// For example, "Ribbon A" is added on first use and recorded as the session's spelling. A later
// "ribbon a" in the same session finds that entry, differs from the recorded text and is refused.
// In another session it is accepted and recorded as that session's spelling.
template <class Tag>
Id<Tag> ensureEntry(const korvex::sql::Db& connection, Id<SessionTag> session, std::string_view word)
{
    Id<Tag> entry;
    {
        // The name column's NOCASE collation decides: A to Z without regard
        // to case, every other byte as it stands.
        Statement find(connection, "SELECT id FROM " + catalogTable<Tag>() + " WHERE name = :word");
        find.bind(":word", word);
        if (find.step()) {
            entry = Id<Tag>(find.integer("id"));
        } else {
            Statement add(connection, "INSERT INTO " + catalogTable<Tag>() + " (name, factory) VALUES (:name, 0)");
            add.bind(":name", word);
            add.run();
            // Read before the spelling is inserted below, since a further insert on this
            // connection could replace the last row id.
            entry = Id<Tag>(lastRowId(connection));
        }
    }

    Statement spelled(connection, "SELECT name FROM " + spellingTable<Tag>() + " WHERE session_id = :session AND "
                                      + entryColumn<Tag>() + " = :entry");
    spelled.bind(":session", session.value);
    spelled.bind(":entry", entry.value);
    if (spelled.step()) {
        // This comparison is byte for byte, unlike the catalog lookup, which is why two words can
        // share an entry and still clash here.
        if (spelled.text("name") != word)
            refuse(Refusal::invalid, "the pack spells '" + std::string(word) + "' in two ways");
        // The word was already recorded, so a repeated use writes nothing and the session keeps
        // one row for the entry.
        return entry;
    }

    Statement record(connection, "INSERT INTO " + spellingTable<Tag>() + " (session_id, " + entryColumn<Tag>()
                                     + ", name) VALUES (:session, :entry, :name)");
    record.bind(":session", session.value);
    record.bind(":entry", entry.value);
    record.bind(":name", word);
    record.run();
    return entry;
}

Rig rigOfPack(const korvex::sql::Db& connection, Id<SessionTag> session, const pack::RigEntry& description)
{
    Rig rig;
    rig.instrument = description.instrument;
    rig.enclosure = description.enclosure;
    // New entries get their ids in this order: cabinet, speaker, amp.
    rig.cabModel = ensureEntry<CabModelTag>(connection, session, description.cabModel);
    // A speaker or amp the pack leaves out touches no catalog and leaves the rig's field as it was
    // default-made.
    if (description.speakerModel)
        rig.speakerModel = ensureEntry<SpeakerModelTag>(connection, session, *description.speakerModel);
    if (description.ampModel)
        rig.ampModel = ensureEntry<AmpModelTag>(connection, session, *description.ampModel);
    rig.ampType = description.ampType;
    rig.back = description.cabBack;
    rig.room = description.roomKind;
    rig.speakerCount = description.speakerCount;
    rig.speakerSize = description.speakerSizeIn;
    rig.tweeter = description.hasTweeter;
    return rig;
}

template <class Tag>
std::string shownName(const korvex::sql::Db& connection, Id<SessionTag> session, Id<Tag> entry)
{
    // The session test belongs in the join condition: in the WHERE clause it would drop entries
    // this session has no spelling for, and COALESCE could no longer fall back to the catalog's
    // name.
    Statement st(connection, "SELECT COALESCE(p.name, m.name) AS name FROM " + catalogTable<Tag>() + " AS m LEFT JOIN "
                                 + spellingTable<Tag>() + " AS p ON p.session_id = :session AND p."
                                 + entryColumn<Tag>() + " = m.id WHERE m.id = :id");
    st.bind(":session", session.value);
    st.bind(":id", entry.value);
    // The left join yields a row whenever the catalog entry exists, so no row means the id itself
    // is dangling.
    if (!st.step())
        refuse(Refusal::damaged, "a row names a catalog entry that is not there");
    return st.text("name");
}

// The template bodies live in this file, so callers elsewhere link against these instantiations. A
// further catalog kind needs a SpellingTable specialization and its own lines here.
template Id<MicModelTag> ensureEntry<MicModelTag>(const korvex::sql::Db&, Id<SessionTag>, std::string_view);
template Id<CabModelTag> ensureEntry<CabModelTag>(const korvex::sql::Db&, Id<SessionTag>, std::string_view);
template Id<SpeakerModelTag> ensureEntry<SpeakerModelTag>(const korvex::sql::Db&, Id<SessionTag>, std::string_view);
template Id<AmpModelTag> ensureEntry<AmpModelTag>(const korvex::sql::Db&, Id<SessionTag>, std::string_view);

template std::string shownName<MicModelTag>(const korvex::sql::Db&, Id<SessionTag>, Id<MicModelTag>);
template std::string shownName<CabModelTag>(const korvex::sql::Db&, Id<SessionTag>, Id<CabModelTag>);
template std::string shownName<SpeakerModelTag>(const korvex::sql::Db&, Id<SessionTag>, Id<SpeakerModelTag>);
template std::string shownName<AmpModelTag>(const korvex::sql::Db&, Id<SessionTag>, Id<AmpModelTag>);

} // namespace tarn::library::detail
