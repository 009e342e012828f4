/*
 * Checks how the data folder is settled from FERROW_DATA_DIR and XDG_DATA_HOME, and how a folder
 * under a former name is carried over. A table of variable values drives one parameterised test,
 * which reads the kind, settles the folder and then asks for it. The other tests cover symbolic
 * links and the carrying over. What the tests share is the process environment, so those that set
 * FERROW_DATA_DIR unset it again at their end.
 */
#include "app/start/AppData.h"

#include "tests/Scratch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace tarn::appdata;

// "{dir}" in a text becomes the test's scratch folder.
std::string withDir(std::string text, const fs::path& dir)
{
    // Only the first placeholder is replaced, and 5 is its length: with dir /tmp/s, "{dir}/file"
    // becomes "/tmp/s/file".
    const auto at = text.find("{dir}");
    return at == std::string::npos ? text : text.replace(at, 5, dir.native());
}

// The table is built before any scratch folder is known, so value and refusal may hold the
// placeholder and the test fills it in through withDir().
struct EnvRow
{
    const char* name;
    std::optional<std::string> value;
    int kind;
    // Empty when settling must succeed.
    std::optional<Start> reason;
    std::string refusal; // the standard-error text, when refused
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in EnvRow's namespace;
// without it a failing row prints as raw bytes.
void PrintTo(const EnvRow& row, std::ostream* out) { *out << row.name; }

// Each refusal ends in a blank line, after which the rows add the refused text exactly as it was
// set.
const std::string kRelative = "The data folder could not be used: FERROW_DATA_DIR gives a relative path; it needs "
                              "the folder's full path.\n\n";
const std::string kNotUtf8 = "The data folder could not be used: FERROW_DATA_DIR is not UTF-8 text.\n\n";
const std::string kCannot = "The data folder could not be used: the folder cannot be made there.\n\n";

// An empty value counts as unset, and "~" is not expanded, so "~/ir" is relative. C0 AF is an
// overlong "/", and ED A0 80 encodes the surrogate U+D800; neither is valid UTF-8. This table must
// stay below the three texts, since objects in one source file are initialised in order.
const EnvRow kEnvRows[] = {
    { "Unset", std::nullopt, EnvFolder::unset, std::nullopt, "" },
    { "Empty", "", EnvFolder::unset, std::nullopt, "" },
    { "Absolute", "{dir}/made/ir", EnvFolder::absolute, std::nullopt, "" },
    { "Relative", "ir", EnvFolder::relative, Start::relativePath, kRelative + "ir" },
    { "DotRelative", "./ir", EnvFolder::relative, Start::relativePath, kRelative + "./ir" },
    { "TildeIsRelative", "~/ir", EnvFolder::relative, Start::relativePath, kRelative + "~/ir" },
    { "OverlongSlash", "/data/\xC0\xAF", EnvFolder::notUtf8, Start::notUtf8, kNotUtf8 + "/data/\xC0\xAF" },
    { "LoneContinuation", "\x80", EnvFolder::notUtf8, Start::notUtf8, kNotUtf8 + "\x80" },
    { "EncodedSurrogate", "/ir/\xED\xA0\x80", EnvFolder::notUtf8, Start::notUtf8, kNotUtf8 + "/ir/\xED\xA0\x80" },
    { "ExistingFile", "{dir}/file", EnvFolder::absolute, Start::cannotMake, kCannot + "{dir}/file" },
};

class EnvTable : public ::testing::TestWithParam<EnvRow> {};

// Uses lstat, so a link is not followed. The mask drops the file type, and a failed call leaves
// the zeroed struct, giving 0, which no 0700 check accepts.
mode_t modeOf(const fs::path& p)
{
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST_P(EnvTable, KindReasonRefusalAndInstanceRule)
{
    const EnvRow& row = GetParam();
    // Canonical, because the folder code resolves links and the results are compared as text.
    const fs::path dir = fs::canonical(testsupport::scratchFolder());
    std::ofstream(dir / "file") << "x";
    ::setenv("XDG_DATA_HOME", (dir / "share").c_str(), 1);
    if (row.value)
        ::setenv("FERROW_DATA_DIR", withDir(*row.value, dir).c_str(), 1);
    else
        ::unsetenv("FERROW_DATA_DIR");

    EXPECT_EQ(readEnvFolder().kind, row.kind);
    // ExistingFile reads as absolute above and is refused only here, because a plain file stands
    // where the folder would go.
    EXPECT_EQ(settleEnvFolder(), row.reason);
    // A refused value counts as set too, so the relative and non-UTF-8 rows also expect true.
    EXPECT_EQ(severalInstancesAllowed(), row.kind != EnvFolder::unset) << "set to anything lets others run";
    if (row.reason) {
        EXPECT_EQ(refusalMessage(*row.reason, envText()), withDir(row.refusal, dir));
    }

    // ExistingFile matches no branch: it is absolute but has a reason, so its dataFolder() is not
    // checked.
    if (row.kind == EnvFolder::unset) {
        EXPECT_EQ(dataFolder(), juce::File((dir / "share" / "Ferrow").native()));
        EXPECT_FALSE(fs::exists(dir / "share")) << "start-up does not make the default folder";
    } else if (row.kind == EnvFolder::absolute && !row.reason) {
        EXPECT_EQ(dataFolder(), juce::File((dir / "made" / "ir").native()));
        // The parent made on the way is as private as the folder itself.
        EXPECT_EQ(modeOf(dir / "made"), 0700u);
        EXPECT_EQ(modeOf(dir / "made" / "ir"), 0700u);
    } else if (row.kind != EnvFolder::absolute) {
        // A refused value gives an empty File, not the default folder.
        EXPECT_EQ(dataFolder(), juce::File());
    }
    ::unsetenv("FERROW_DATA_DIR");
}

// GoogleTest allows only unique names of letters, digits and underscores here, which limits what
// EnvRow::name may hold.
INSTANTIATE_TEST_SUITE_P(FerrowDataDir, EnvTable, ::testing::ValuesIn(kEnvRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DataFolder, TheSameTextReusesItsFolderAndAChangedOneResolvesAnew)
{
    const fs::path dir = fs::canonical(testsupport::scratchFolder());
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    // The link's target is relative, so it is resolved from the link's own folder.
    fs::create_directory_symlink("a", dir / "current");

    ::setenv("FERROW_DATA_DIR", (dir / "current").c_str(), 1);
    EXPECT_EQ(envFolder().path, dir / "a");

    fs::remove(dir / "current");
    fs::create_directory_symlink("b", dir / "current");
    EXPECT_EQ(envFolder().path, dir / "a") << "the same text keeps the folder it first named";
    EXPECT_EQ(dataFolder(), juce::File((dir / "a").native()));

    ::setenv("FERROW_DATA_DIR", (dir / "current" / "").c_str(), 1);
    // The trailing slash changes the text but not the folder named, which is enough to have the
    // link followed again, now to b.
    EXPECT_EQ(envFolder().path, dir / "b");

    ::setenv("FERROW_DATA_DIR", (dir / "gone" / ".." / "missing").c_str(), 1);
    EXPECT_EQ(envFolder().path, dir / "missing") << "a folder that is not there is used in its nearest form";
    ::unsetenv("FERROW_DATA_DIR");
}

TEST(DataFolder, AFormerProductFolderIsCarriedIntoTheDefaultOne)
{
    const fs::path share = testsupport::scratchFolder();
    fs::create_directories(share / "HalyardCapture");
    std::ofstream(share / "HalyardCapture" / "library.db") << "takes";
    std::ofstream(share / "HalyardCapture" / "settings.xml") << "<settings/>";

    const auto carried = carryFormerName(juce::File(share.native()));
    EXPECT_EQ(carried.main, korvex::appkit::migration::kCarried);
    EXPECT_EQ(carried.from, "HalyardCapture");
    EXPECT_EQ(juce::File((share / "Ferrow" / "library.db").native()).loadFileAsString(), "takes");
    // The first call made the Ferrow folder, so a repeat finds it and carries nothing.
    EXPECT_EQ(carryFormerName(juce::File(share.native())).main, korvex::appkit::migration::kAlreadyPresent);
}
