#pragma once

// An open library in the test's scratch folder, with small helpers to read
// what the operations wrote.

#include "OpenStore.h"

#include "kit/core/Sha256.h"
#include "kit/sql/Schema.h"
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

// The operation tests' fixture: an OpenStore made for each test, with helpers
// for the rows the tests build on.
struct LibraryFixture : ::testing::Test, OpenStore
{
    // Closes the library and opens the file again, as the program opens an existing one.
    void reopen()
    {
        store.reset();
        auto held = records;
        auto opened = tarn::library::StoreState::open(
            path, [held](const std::string& text) { held->push_back(text); }, true, -1);
        ASSERT_TRUE(opened.ok()) << opened.refusal().message;
        store = std::make_unique<tarn::library::AppStore>(std::move(opened).value());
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

    // A take made from IR files with `channels` IRs (ordinals 1..n), written
    // row by row; the channel ids in ordinal order.
    std::vector<tarn::library::Id<tarn::library::ChannelTag>> addIrTake(std::int64_t session, int channels,
                                                                         std::int64_t* takeOut = nullptr)
    {
        korvex::sql::Statement take(
            db(), "INSERT INTO take (session_id, number, source_id, captured_at, app_version) "
                  "VALUES (:s, (SELECT last_take_number + 1 FROM session WHERE id = :s2), "
                  "(SELECT id FROM take_source WHERE code = 'file_import'), 1700000000000, '1.0')");
        take.bind(":s", session).bind(":s2", session);
        take.run();
        const std::int64_t takeId = tarn::library::detail::lastRowId(db());
        if (takeOut != nullptr)
            *takeOut = takeId;
        std::vector<tarn::library::Id<tarn::library::ChannelTag>> out;
        for (int i = 1; i <= channels; ++i) {
            korvex::sql::Statement ch(db(), "INSERT INTO take_channel (take_id, ordinal, source_file_name) "
                                            "VALUES (:t, :o, :f)");
            ch.bind(":t", takeId).bind(":o", i).bind(":f", "ir" + std::to_string(i) + ".wav");
            ch.run();
            out.emplace_back(tarn::library::detail::lastRowId(db()));
        }
        return out;
    }

    // The digest of the tables' whole content, stamps included.
    std::string digestOf(std::initializer_list<const char*> tables) const { return contentDigest(*this, tables); }
};

// The refusal's code, and its message the phrase, ": " and the reason; the
// test stops when it is not so.
#define EXPECT_REFUSED(result, expectedCode, phrase, reason)                                                      \
    ASSERT_TRUE(::librarytest::refused((result), (expectedCode), (phrase), (reason)))

} // namespace librarytest
