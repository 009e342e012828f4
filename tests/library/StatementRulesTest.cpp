// Every statement of the library keeps three rules: no OR REPLACE and no
// REPLACE INTO, no id named in an INSERT, no write to sqlite_sequence. The
// schema cannot see the first two break its rows, and a lowered mark would let
// ids repeat, so the sources themselves are checked.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The text as upper-case words (letters, digits, "_" and ".") and single
// punctuation characters; blanks and double quotes separate, so a statement
// split over C++ string literals reads as one.
std::vector<std::string> tokens(const std::string& text)
{
    std::vector<std::string> out;
    std::string word;
    auto flush = [&] {
        if (!word.empty())
            out.push_back(word);
        word.clear();
    };
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '_' || c == '.') {
            word += static_cast<char>(std::toupper(u));
        } else {
            flush();
            if (!std::isspace(u) && c != '"')
                out.emplace_back(1, c);
        }
    }
    flush();
    return out;
}

std::vector<std::string> forbiddenForms(const std::string& text)
{
    const auto t = tokens(text);
    auto at = [&](std::size_t i) -> std::string { return i < t.size() ? t[i] : std::string(); };
    auto isSequence = [](std::string name) {
        if (name.rfind("MAIN.", 0) == 0)
            name = name.substr(5);
        return name == "SQLITE_SEQUENCE";
    };

    std::vector<std::string> found;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if ((t[i] == "OR" && at(i + 1) == "REPLACE") || (t[i] == "REPLACE" && at(i + 1) == "INTO"))
            found.push_back(t[i] + " " + at(i + 1));

        // The table a write names: INSERT [OR x] INTO t, UPDATE [OR x] t, DELETE FROM t, DROP TABLE t.
        std::size_t table = 0;
        if (t[i] == "INSERT")
            table = at(i + 1) == "OR" ? (at(i + 3) == "INTO" ? i + 4 : 0) : (at(i + 1) == "INTO" ? i + 2 : 0);
        else if (t[i] == "UPDATE")
            table = at(i + 1) == "OR" ? i + 3 : i + 1;
        else if ((t[i] == "DELETE" && at(i + 1) == "FROM") || (t[i] == "DROP" && at(i + 1) == "TABLE"))
            table = i + 2;
        if (table == 0)
            continue;
        if (isSequence(at(table)))
            found.push_back(t[i] + " " + at(table));
        if (t[i] == "INSERT" && at(table + 1) == "(")
            for (std::size_t c = table + 2; c < t.size() && t[c] != ")"; ++c)
                if (t[c] == "ID")
                    found.push_back("INSERT INTO " + at(table) + " (... id ...)");
    }
    return found;
}

} // namespace

TEST(StatementRules, TheCheckFindsEachForbiddenForm)
{
    const std::vector<std::pair<std::string, bool>> samples = {
        {"INSERT OR REPLACE INTO mix (take_id) VALUES (1)", true},
        {"insert or replace into mix (take_id) values (1)", true},
        {"REPLACE INTO mix (take_id) VALUES (1)", true},
        {"UPDATE OR REPLACE take_channel SET slot_id = 2", true},
        {"INSERT INTO session (id, name) VALUES (1, 'x')", true},
        {"INSERT INTO session (name,\n id) VALUES ('x', 1)", true},
        {"\"INSERT INTO take_channel (take_id, \"\n    \"id) VALUES (:t, :i)\"", true},
        {"UPDATE sqlite_sequence SET seq = 0", true},
        {"DELETE FROM main.sqlite_sequence WHERE name = 'take'", true},
        {"INSERT INTO sqlite_sequence (name, seq) VALUES ('take', 0)", true},
        {"INSERT INTO session (name, author) VALUES (:name, :author)", false},
        {"INSERT INTO audio (channel_id, role_id) SELECT id, 2 FROM take_channel", false},
        {"SELECT seq FROM sqlite_sequence WHERE name = 'take'", false},
        {"SELECT replace(name, ' ', '') AS n FROM mix", false},
        {"UPDATE take SET rig_id = :rig WHERE id = :id", false},
    };
    for (const auto& [text, forbidden] : samples)
        EXPECT_EQ(!forbiddenForms(text).empty(), forbidden) << text;
}

TEST(StatementRules, NoSqlTextOfTheLibraryBreaksThem)
{
    const std::filesystem::path root = FERROW_SOURCE_DIR;
    std::vector<std::filesystem::path> files = {root / "app" / "migrations" / "0001_library.sql"};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "library")) {
        const auto ext = entry.path().extension();
        if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h" || ext == ".sql"))
            files.push_back(entry.path());
    }
    ASSERT_GT(files.size(), 3u);
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << file;
        std::stringstream text;
        text << in.rdbuf();
        for (const auto& form : forbiddenForms(text.str()))
            ADD_FAILURE() << file << ": " << form;
    }
}
