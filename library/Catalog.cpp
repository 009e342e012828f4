// The gear catalogs and the read-only lists the rig form is filled from.

#include "library/AppStore.h"
#include "library/Rows.h"

#include "kit/sql/Statement.h"
#include "kit/sql/StoreError.h"

#include <string>

namespace tarn::library {

using detail::Refusal;
using korvex::sql::Statement;
using korvex::sql::sqlite::StoreError;

namespace {

// Makes a string because a string_view cannot be joined to SQL text with + in C++20. The table
// name has to be part of the text, since SQL parameters stand for values and not for identifiers;
// it comes from a compile-time constant, never from a caller.
template <class Tag>
std::string table()
{
    return std::string(CatalogKind<Tag>::table);
}

template <class Tag>
std::string notInList()
{
    return std::string(CatalogKind<Tag>::subject) + " is not in the list";
}

} // namespace

// Adds a user's entry: factory is fixed at 0, which models() reads back as false. No lookup of the
// name comes first; a clash shows up when the insert runs and is reported as nameTaken.
template <class Tag>
Result<Id<Tag>> Library::addModel(std::string_view what, std::string_view name)
{
    return store->onOwnerThread(what, [&] {
        const std::string clean = detail::cleanText(name, "the name");
        const auto& db = store->state.connection;
        Statement st(db, "INSERT INTO " + table<Tag>() + " (name, factory) VALUES (:name, 0)");
        st.bind(":name", clean);
        detail::execUnique(Refusal::nameTaken, "the name is taken", st);
        // Read straight after the insert, because a later insert on the same connection would
        // replace the value.
        return Id<Tag>(detail::lastRowId(db));
    });
}

template <class Tag>
Result<std::vector<CatalogEntry<Tag>>> Library::models(std::string_view what)
{
    return store->onOwnerThread(what, [&] {
        // The id settles the order of equal names, so the list comes out the same on each read.
        Statement st(store->state.connection,
                     "SELECT id, name, factory FROM " + table<Tag>() + " ORDER BY name, id");
        std::vector<CatalogEntry<Tag>> entries;
        while (st.step())
            entries.push_back({Id<Tag>(st.integer("id")), st.text("name"), st.integer("factory") != 0});
        return entries;
    });
}

template <EditableCatalog Tag>
Result<Done> Library::renameModel(std::string_view what, Id<Tag> entry, std::string_view name)
{
    return store->onOwnerThread(what, [&] {
        const std::string clean = detail::cleanText(name, "the name");
        const auto& db = store->state.connection;
        Statement st(db, "UPDATE " + table<Tag>() + " SET name = :name WHERE id = :id");
        st.bind(":name", clean);
        st.bind(":id", entry.value);
        detail::execUnique(Refusal::nameTaken, "the name is taken", st);
        // An unknown id makes the UPDATE succeed without touching a row, so the count is what
        // tells it apart. SQLite counts matched rows even when the value stays the same, so
        // renaming an entry to its present name is not mistaken for a missing one.
        if (detail::changes(db) == 0)
            detail::refuse(Refusal::gone, notInList<Tag>());
    });
}

// Leaves it to the database to find out whether the entry is still used: the DELETE is tried, and
// a constraint failure becomes an inUse refusal. There is thus no separate query that would have
// to know each table referring to a model.
template <EditableCatalog Tag>
Result<Done> Library::removeModel(std::string_view what, Id<Tag> entry)
{
    return store->onOwnerThread(what, [&] {
        const auto& db = store->state.connection;
        Statement st(db, "DELETE FROM " + table<Tag>() + " WHERE id = :id");
        st.bind(":id", entry.value);
        try {
            st.run();
        } catch (const StoreError& error) {
            // The low byte of an extended SQLite code is its primary code, and 19 is
            // SQLITE_CONSTRAINT. A foreign key failure, for example, is 787 = 3 * 256 + 19, and
            // 787 & 0xff gives 19. Other errors, such as a busy database, pass on unchanged.
            if ((error.sqliteCode & 0xff) != 19)
                throw;
            // Filled in by hand so that the SQLite text and the full extended code travel with the
            // refusal, beside the message meant for the user.
            Refusal refusal;
            refusal.code = Refusal::inUse;
            refusal.message = std::string(CatalogKind<Tag>::subject) + " is used by a take or a rig";
            refusal.detail = error.what();
            refusal.sqliteCode = error.sqliteCode;
            throw refusal;
        }
        if (detail::changes(db) == 0)
            detail::refuse(Refusal::gone, notInList<Tag>());
    });
}

// The template bodies live in this source file, so each tag that other sources use must be
// instantiated here; a new catalog without its lines compiles but fails to link.
template Result<Id<MicModelTag>> Library::addModel<MicModelTag>(std::string_view, std::string_view);
template Result<Id<SpeakerModelTag>> Library::addModel<SpeakerModelTag>(std::string_view, std::string_view);
template Result<Id<CabModelTag>> Library::addModel<CabModelTag>(std::string_view, std::string_view);
template Result<Id<AmpModelTag>> Library::addModel<AmpModelTag>(std::string_view, std::string_view);

template Result<std::vector<CatalogEntry<MicModelTag>>> Library::models<MicModelTag>(std::string_view);
template Result<std::vector<CatalogEntry<SpeakerModelTag>>> Library::models<SpeakerModelTag>(std::string_view);
template Result<std::vector<CatalogEntry<CabModelTag>>> Library::models<CabModelTag>(std::string_view);
template Result<std::vector<CatalogEntry<AmpModelTag>>> Library::models<AmpModelTag>(std::string_view);

// Microphone models do not appear from here on: their CatalogKind is not editable, so the
// EditableCatalog constraint would reject the instantiation.
template Result<Done> Library::renameModel<SpeakerModelTag>(std::string_view, Id<SpeakerModelTag>, std::string_view);
template Result<Done> Library::renameModel<CabModelTag>(std::string_view, Id<CabModelTag>, std::string_view);
template Result<Done> Library::renameModel<AmpModelTag>(std::string_view, Id<AmpModelTag>, std::string_view);

template Result<Done> Library::removeModel<SpeakerModelTag>(std::string_view, Id<SpeakerModelTag>);
template Result<Done> Library::removeModel<CabModelTag>(std::string_view, Id<CabModelTag>);
template Result<Done> Library::removeModel<AmpModelTag>(std::string_view, Id<AmpModelTag>);

Result<std::vector<CabSetup>> Library::cabSetups(std::string_view what)
{
    return store->onOwnerThread(what, [&] {
        // The LEFT JOINs keep cabinets whose instrument, enclosure or back is NULL; an inner join
        // would drop them from the list. The aliases are needed because three joined tables each
        // supply a column called code.
        Statement st(store->state.connection,
                     "SELECT m.id AS id, i.code AS instrument, e.code AS enclosure, m.speaker_count AS speaker_count, "
                     "m.speaker_size_in AS speaker_size_in, m.speaker_model_id AS speaker_model_id, "
                     "b.code AS cab_back, m.has_tweeter AS has_tweeter FROM cab_model AS m "
                     "LEFT JOIN instrument AS i ON i.id = m.instrument_id "
                     "LEFT JOIN enclosure AS e ON e.id = m.enclosure_id "
                     "LEFT JOIN cab_back AS b ON b.id = m.cab_back_id ORDER BY m.id");
        std::vector<CabSetup> setups;
        while (st.step()) {
            CabSetup s;
            s.id = Id<CabModelTag>(st.integer("id"));
            s.instrument = st.optionalText("instrument");
            s.enclosure = st.optionalText("enclosure");
            if (!st.isNull("speaker_count"))
                s.speakerCount = detail::int32Column(st, "speaker_count");
            s.speakerSize = st.optionalReal("speaker_size_in");
            s.speakerModel = idOf<SpeakerModelTag>(st.optionalInteger("speaker_model_id"));
            s.back = st.optionalText("cab_back");
            // Three outcomes: NULL leaves tweeter unset, 0 gives false and another number gives
            // true. Testing the value alone would turn "not stated" into "no tweeter".
            if (const auto tweeter = st.optionalInteger("has_tweeter"))
                s.tweeter = *tweeter != 0;
            setups.push_back(std::move(s));
        }
        return setups;
    });
}

Result<std::vector<LookupRow>> Library::lookup(std::string_view what, CodeTable table)
{
    return store->onOwnerThread(what, [&] {
        Statement st(store->state.connection,
                     std::string("SELECT code, label, sort FROM ") + tableName(table) + " ORDER BY sort, id");
        std::vector<LookupRow> rows;
        while (st.step())
            rows.push_back({st.text("code"), st.text("label"), detail::int32Column(st, "sort")});
        return rows;
    });
}

Result<std::vector<SpeakerSize>> Library::speakerSizes(std::string_view what)
{
    return store->onOwnerThread(what, [&] {
        Statement st(store->state.connection, "SELECT inches, label, sort FROM speaker_size ORDER BY sort, id");
        std::vector<SpeakerSize> sizes;
        while (st.step())
            sizes.push_back({st.real("inches"), st.text("label"), detail::int32Column(st, "sort")});
        return sizes;
    });
}

namespace {

// Goes through Library::models, so the read runs on the owner thread like other operations. On
// success failure is left as it was, which lets a caller pass one variable to several reads and
// look at it once at the end.
template <class Tag>
std::map<Id<Tag>, std::string> namesOf(Library& library, std::optional<Refusal>& failure)
{
    auto listed = library.models<Tag>("The list could not be read");
    std::map<Id<Tag>, std::string> names;
    if (!listed.ok()) {
        failure = std::move(listed).refusal();
        return names;
    }
    // The list is local and about to be dropped, so its names are moved into the map instead of
    // copied.
    for (auto& entry : listed.value())
        names.emplace(entry.id, std::move(entry.name));
    return names;
}

} // namespace

std::map<Id<CabModelTag>, std::string> cabModelNames(Library& library, std::optional<Refusal>& failure)
{
    return namesOf<CabModelTag>(library, failure);
}

std::map<Id<MicModelTag>, std::string> micModelNames(Library& library, std::optional<Refusal>& failure)
{
    return namesOf<MicModelTag>(library, failure);
}

} // namespace tarn::library
