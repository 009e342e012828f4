#pragma once

// An open library in the test's scratch folder, with small helpers to read
// what the operations wrote.

#include "TestLibrary.h"

#include "kit/sql/Statement.h"
#include "library/AppStore.h"
#include "library/Rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace librarytest {

struct LibraryFixture : ::testing::Test
{
    std::filesystem::path path;
    std::unique_ptr<tarn::library::AppStore> store;
    std::shared_ptr<std::vector<std::string>> records = std::make_shared<std::vector<std::string>>();

    void SetUp() override
    {
        path = scratchDir() / "library.db";
        store = std::make_unique<tarn::library::AppStore>(newStore(path));
        auto held = records;
        store->state.faultSink = [held](const std::string& text) { held->push_back(text); };
    }

    tarn::library::Library& lib() { return store->library; }
    const korvex::sql::Db& db() { return store->state.connection; }

    // The integer column "n" of the statement's first row.
    std::int64_t count(const std::string& sql)
    {
        korvex::sql::Statement st(db(), sql);
        EXPECT_TRUE(st.step()) << sql;
        return st.integer("n");
    }

    // A session of its own, in centimetres.
    std::int64_t addSession(const std::string& name = "Session")
    {
        korvex::sql::Statement st(db(), "INSERT INTO session (name, author, distance_unit_id) "
                                        "VALUES (:name, 'Author', (SELECT id FROM length_unit WHERE code = 'cm'))");
        st.bind(":name", name);
        st.run();
        return tarn::library::detail::lastRowId(db());
    }
};

// The refusal's message must be the phrase, ": " and the reason.
#define EXPECT_REFUSED(result, expectedCode, phrase, reason)                                                      \
    do {                                                                                                          \
        const auto& refused_ = (result);                                                                          \
        ASSERT_FALSE(refused_.ok());                                                                              \
        EXPECT_EQ(refused_.refusal().code, (expectedCode));                                                       \
        EXPECT_EQ(refused_.refusal().message, std::string(phrase) + ": " + (reason));                            \
    } while (false)

} // namespace librarytest
