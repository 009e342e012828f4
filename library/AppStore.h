#pragma once

#include "library/CatalogRepository.h"
#include "library/DiSampleRepository.h"
#include "library/Library.h"
#include "library/Lookups.h"
#include "library/MixRepository.h"
#include "library/PackRepository.h"
#include "library/RigRepository.h"
#include "library/StoreState.h"

#include "kit/sql/Statement.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarn::library {

// One open library: its store state and the facades through which every
// operation is reached. Made on the heap by the opening and never moved, so
// the facades' pointers stay valid; deleting it closes the connection last.
struct AppStore;

// A statement that the store prepared once and hands out again and again:
// reset, with nothing bound, when it is handed out, and reset again when the
// holder lets it go, so that it never keeps a read open between operations.
// A statement of the same text still held elsewhere gives a fresh one.
class ReusedStatement
{
public:
    ReusedStatement(const ReusedStatement&) = delete;
    ReusedStatement& operator=(const ReusedStatement&) = delete;
    ~ReusedStatement();

    korvex::sql::Statement& operator*() const noexcept { return *statement; }
    korvex::sql::Statement* operator->() const noexcept { return statement; }

private:
    friend struct AppStore;
    ReusedStatement(korvex::sql::Statement* kept, bool* held, std::unique_ptr<korvex::sql::Statement> fresh);

    korvex::sql::Statement* statement;
    bool* held;
    std::unique_ptr<korvex::sql::Statement> own;
};

struct AppStore
{
    explicit AppStore(StoreState state);
    AppStore(const AppStore&) = delete;
    AppStore& operator=(const AppStore&) = delete;

    StoreState state;
    Library library;
    CatalogRepository catalog;
    RigRepository rigs;
    MixRepository mixes;
    DiSampleRepository diSamples;
    PackRepository packs;

    // Runs an operation's body on the owner thread (see OwnerThread.h).
    template <class Body>
    auto onOwnerThread(std::string_view what, Body&& body)
    {
        return state.onOwnerThread(what, std::forward<Body>(body));
    }

    // The statement of this SQL text, prepared on first use and kept until
    // the store closes (the writers of many rows: takes, microphones, mixes).
    ReusedStatement prepared(std::string_view sql) const;

    // The code of a lookup row; refuses (code 6) an id the cache does not know.
    std::string code(CodeTable table, std::int64_t id) const;
    // The row id of a code; refuses (code 2) a code the library does not have.
    std::int64_t codeId(CodeTable table, std::string_view code) const;
    // No code for no id, else code().
    std::optional<std::string> optionalCode(CodeTable table, std::optional<std::int64_t> id) const;
    // No id for no code, else codeId().
    std::optional<std::int64_t> optionalCodeId(CodeTable table, const std::optional<std::string>& code) const;

private:
    struct Kept
    {
        std::unique_ptr<korvex::sql::Statement> statement;
        bool held = false;
    };
    // Declared after the state: finalized before its connection closes.
    mutable std::map<std::string, Kept, std::less<>> kept;
};

} // namespace tarn::library
