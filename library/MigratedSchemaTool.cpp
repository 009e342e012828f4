// A step of the build: the schema the library's migrations make, compiled
// into the program. SQLite parses every schema object as it makes it, so
// building that schema at run time would cost the first opening of every run
// more than the rest of the opening; the build makes it once, with the same
// SQLite and the same scripts, and writes what it holds.
//
//   library_schema_tool <output .cpp> <migration file>...
//
// writes a source that defines, in tarn::library::embedded, the objects in
// the order korvex::sql::comparedSchema gives them, each type, name, table
// and SQL text (null for none) written as hexadecimal escapes, valid for any
// byte:
//   extern const SchemaObjectText kMigratedSchema[];
//   extern const std::size_t kMigratedSchemaCount;
//   extern const std::size_t kMigratedSchemaMigrations;  (the migrations that made it)

#include "kit/sql/Migrations.h"
#include "kit/sql/Schema.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string literal(const std::string& bytes)
{
    std::string text = "\"";
    for (const char c : bytes) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(c));
        text += escape;
    }
    return text + "\"";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <output .cpp> <migration file>...\n", argv[0]);
        return 2;
    }
    try {
        std::vector<korvex::sql::MigrationFile> files;
        for (int i = 2; i < argc; ++i) {
            std::ifstream in(argv[i], std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "library_schema_tool: cannot read %s\n", argv[i]);
                return 1;
            }
            files.push_back({std::filesystem::path(argv[i]).filename().string(),
                             std::string(std::istreambuf_iterator<char>(in), {})});
        }
        const auto chain = korvex::sql::loadMigrations(std::move(files));
        const auto objects = korvex::sql::migratedSchema(chain, static_cast<std::int32_t>(chain.size()));

        std::string source = "// Made by library_schema_tool from the library's migrations.\n"
                             "#include \"library/Migrations.h\"\n\n"
                             "namespace tarn::library::embedded {\n"
                             "const SchemaObjectText kMigratedSchema[] = {\n";
        for (const auto& object : objects)
            source += "    {" + literal(object.type) + ", " + literal(object.name) + ", " + literal(object.tblName)
                + ", " + (object.sql ? literal(*object.sql) : std::string("nullptr")) + "},\n";
        source += "};\nconst std::size_t kMigratedSchemaCount = " + std::to_string(objects.size())
            + ";\nconst std::size_t kMigratedSchemaMigrations = " + std::to_string(chain.size())
            + ";\n} // namespace tarn::library::embedded\n";

        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out << source;
        out.close();
        if (!out) {
            std::fprintf(stderr, "library_schema_tool: cannot write %s\n", argv[1]);
            return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "library_schema_tool: %s\n", e.what());
        return 1;
    }
}
