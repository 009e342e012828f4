#pragma once

// An open library for the operation tests: a fresh file, its AppStore with a
// fault sink that keeps the records, and small SQL helpers for fixtures.

#include "TestLibrary.h"

#include "kit/core/Sha256.h"
#include "kit/sql/Schema.h"
#include "kit/sql/Statement.h"
#include "library/AppStore.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace librarytest {

struct OpenStore
{
    explicit OpenStore(const std::filesystem::path& at = scratchDir() / "library.db") : path(at)
    {
        auto held = records;
        auto opened = tarn::library::StoreState::open(
            path, [held](const std::string& text) { held->push_back(text); }, false, -1);
        if (!opened.ok()) {
            ADD_FAILURE() << opened.refusal().message << " [" << opened.refusal().detail << "]";
            return;
        }
        store = std::make_unique<tarn::library::AppStore>(std::move(opened).value());
    }

    tarn::library::Library& lib() { return store->library; }
    const korvex::sql::Db& db() const { return store->state.connection; }

    void exec(const std::string& sql) const { db().exec(sql); }

    // The column "n" of the statement's one row.
    std::int64_t integer(const std::string& sql) const { return integerOf(db(), sql); }

    // Every row the connection has inserted, changed or deleted so far,
    // triggers' writes included.
    std::int64_t totalChanges() const { return integer("SELECT total_changes() AS n"); }

    // The column "n" of every row, as text ("NULL" for NULL).
    std::vector<std::string> texts(const std::string& sql) const
    {
        korvex::sql::Statement st(db(), sql);
        std::vector<std::string> out;
        while (st.step())
            out.push_back(st.isNull("n") ? "NULL" : st.text("n"));
        return out;
    }

    std::filesystem::path path;
    std::shared_ptr<std::vector<std::string>> records = std::make_shared<std::vector<std::string>>();
    std::unique_ptr<tarn::library::AppStore> store;
};

// The refusal's code and its message, the failure phrase + ": " + reason.
template <class T>
::testing::AssertionResult refused(const tarn::library::Result<T>& result, std::int32_t code,
                                   std::string_view what, std::string_view reason)
{
    if (result.ok())
        return ::testing::AssertionFailure() << "it succeeded; expected code " << code << " \"" << reason << "\"";
    const auto& r = result.refusal();
    const std::string message = std::string(what) + ": " + std::string(reason);
    if (r.code != code || r.message != message)
        return ::testing::AssertionFailure() << "got code " << r.code << " \"" << r.message << "\" [" << r.detail
                                             << "]; expected code " << code << " \"" << message << "\"";
    return ::testing::AssertionSuccess();
}

template <class T>
::testing::AssertionResult succeeded(const tarn::library::Result<T>& result)
{
    if (result.ok())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "refused with code " << result.refusal().code << " \""
                                         << result.refusal().message << "\" [" << result.refusal().detail << "]";
}

// The whole content of the tables, stamps included, as one digest: equal
// before and after a refused write when it changed nothing.
inline std::string contentDigest(const OpenStore& s, std::initializer_list<const char*> tables)
{
    korvex::core::Sha256 hasher;
    for (const char* table : tables)
        korvex::sql::hashTable(s.db(), table, hasher, true);
    return korvex::core::toHex(hasher.finish(), 64);
}

} // namespace librarytest
