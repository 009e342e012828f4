#pragma once

// Pack stores for the tests: a pristine one made from the pack migrations, a
// pack written from the model's fixture contents, and small readers.

#include "kit/sql/Migrations.h"
#include "kit/sql/Statement.h"
#include "kit/sql/Store.h"
#include "persist/PackFile.h"
#include "persist/PackFormat.h"
#include "tests/model/PackFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace packtest {

// A new store at `path` under the pack profile, migrated, foreign keys on.
inline korvex::sql::Db pristineStore(const std::filesystem::path& path)
{
    auto db = korvex::sql::openStore(path, tarn::pack::packProfile(), false, korvex::sql::OpenMode::Create);
    korvex::sql::migrate(db, tarn::pack::packProfile(), tarn::pack::migrations());
    return db;
}

inline std::int64_t integerOf(const korvex::sql::Db& db, const std::string& sql)
{
    korvex::sql::Statement st(db, sql);
    EXPECT_TRUE(st.step()) << sql;
    return st.integer("n");
}

inline std::string bytesOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline constexpr std::uint64_t kLimit = 268435456;

// The fixture's two takes share one rig; every catalog gets a name.
inline tarn::pack::Contents contents()
{
    auto c = packfixture::valid();
    for (auto& take : c.takes)
        take.rig.ampModel = "Plexi 50";
    return c;
}

// Writes the fixture contents at `target`; fails the test on a refusal.
inline tarn::pack::Seal writtenPack(const std::filesystem::path& target)
{
    auto written = tarn::packexport::writePackFile(target, contents(), kLimit, {});
    if (!written) {
        ADD_FAILURE() << written.refused().message << " [" << written.refused().detail << "]";
        return {};
    }
    return written.value();
}

} // namespace packtest
