/*
 * Wires the facades to one store, lends out prepared SQL statements and translates between lookup
 * codes and row ids. prepared() keeps one statement per SQL text and lends it through a
 * ReusedStatement, whose constructor sets the entry's held flag and whose destructor clears it.
 * The code functions read the maps in state.codes and run no SQL themselves.
 */
#include "library/AppStore.h"

namespace tarn::library {

AppStore::AppStore(StoreState state_)
    : state(std::move(state_))
    , library(*this)
    , catalog(*this)
    , rigs(*this)
    , mixes(*this)
    , diSamples(*this)
    , packs(*this)
{
}

// The member order matters: statement is declared before own, so fresh.get() is read before fresh
// is moved from. A fresh statement comes with a null held, which leaves the kept entry's flag
// alone.
ReusedStatement::ReusedStatement(korvex::sql::Statement* kept, bool* held_,
                                 std::unique_ptr<korvex::sql::Statement> fresh)
    : statement(kept != nullptr ? kept : fresh.get())
    , held(held_)
    , own(std::move(fresh))
{
    if (held != nullptr)
        *held = true;
}

ReusedStatement::~ReusedStatement()
{
    statement->reset();
    if (held != nullptr)
        *held = false;
}

// Map nodes stay put when other texts are added, so the pointers lent out here remain valid. If
// one text is asked for twice while the first holder lives, the second gets a statement of its
// own, and the first one's cursor and bindings are not disturbed.
ReusedStatement AppStore::prepared(std::string_view sql) const
{
    auto found = kept.find(sql);
    if (found == kept.end())
        found = kept.emplace(std::string(sql), Kept{ std::make_unique<korvex::sql::Statement>(state.connection, sql) })
                    .first;
    else if (found->second.held)
        return ReusedStatement(nullptr, nullptr, std::make_unique<korvex::sql::Statement>(state.connection, sql));
    else
        found->second.statement->reset();
    return ReusedStatement(found->second.statement.get(), &found->second.held, nullptr);
}

std::string AppStore::code(CodeTable table, std::int64_t id) const
{
    const CodeMaps& maps = state.codes.at(static_cast<std::size_t>(table));
    const auto found = maps.byId.find(id);
    if (found == maps.byId.end())
        detail::refuse(detail::Refusal::damaged, std::string("a row names an unknown ") + tableName(table));
    return found->second;
}

std::int64_t AppStore::codeId(CodeTable table, std::string_view code) const
{
    const CodeMaps& maps = state.codes.at(static_cast<std::size_t>(table));
    const auto found = maps.byCode.find(std::string(code));
    if (found == maps.byCode.end())
        detail::refuse(detail::Refusal::invalid,
                       std::string("unknown ") + tableName(table) + " '" + std::string(code) + "'");
    return found->second;
}

std::optional<std::string> AppStore::optionalCode(CodeTable table, std::optional<std::int64_t> id) const
{
    if (!id)
        return std::nullopt;
    return code(table, *id);
}

std::optional<std::int64_t> AppStore::optionalCodeId(CodeTable table, const std::optional<std::string>& code) const
{
    if (!code)
        return std::nullopt;
    return codeId(table, *code);
}

} // namespace tarn::library
