#pragma once

// Scratch folders and fresh library files for the library tests.

#include "kit/sql/Db.h"
#include "kit/sql/Statement.h"
#include "library/StoreState.h"
#include "tests/Scratch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace librarytest {

// The running test's scratch folder.
inline std::filesystem::path scratchDir() { return testsupport::scratchFolder(); }

// The column "n" of the statement's one row.
inline std::int64_t integerOf(const korvex::sql::Db& db, const std::string& sql)
{
    korvex::sql::Statement st(db, sql);
    EXPECT_TRUE(st.step()) << sql;
    return st.integer("n");
}

// A new library file made and migrated as the program makes one.
inline tarn::library::StoreState newStore(const std::filesystem::path& path)
{
    auto opened = tarn::library::StoreState::open(path, {}, false, -1);
    if (!opened.ok())
        ADD_FAILURE() << opened.refusal().message << " [" << opened.refusal().detail << "]";
    return std::move(opened).value();
}

// The connection of a new library file in the test's folder.
inline korvex::sql::Db freshLibrary()
{
    return std::move(newStore(scratchDir() / "library.db").connection);
}

} // namespace librarytest
