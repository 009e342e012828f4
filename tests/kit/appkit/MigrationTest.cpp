/*
 * Exercises the one-time carry-over of former data folders into the current one against real trees
 * on disk. Table rows each build a tree, run `carryIn`, and have `check` compare the outcome text,
 * the current folder, leftover staging items and the untouched formers. `check` answers with text,
 * empty when all matches, so a row can run directly or through a helper that hands back a string.
 * The separate tests cover failed writes, two carries at once, a target appearing midway, inner
 * folders and free names. Trees are compared as sorted lines from `listing`, so directory order
 * never matters.
 */
#include "kit/appkit/Migration.h"

#include "tests/ChildProcess.h"
#include "tests/Scratch.h"
#include "tests/kit/sql/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace korvex::appkit::migration;

// The order counts: the carry takes the first former that has something to carry, so
// "HalyardCapture" has its turn only when "Ferrow Capture" is missing or passed over.
constexpr std::string_view kFormers[] = { "Ferrow Capture", "HalyardCapture" };
const korvex::appkit::Product kProduct { "Vorlane", "Ferrow", "ferrow", "", "ferrow", "HalyardCapture", kFormers, 0 };

// Takes the path as UTF-8. The row with the lone byte 0xE9 in a file name keeps it below the data
// folder, so that name never passes through here.
juce::File fileOf(const fs::path& p) { return juce::File(juce::String::fromUTF8(p.c_str())); }

// The carry-over of the product with its data folders in `data`, settings
// in "settings.xml".
Carried carryIn(const fs::path& data)
{
    // The callback is asked with a folder name, current or former, and each answer is a sibling
    // below `data`; "Ferrow" is thus `data/Ferrow`, the folder the rows inspect.
    return carryFormer(kProduct, [data](const juce::String& name) {
        return Places { fileOf(data / name.toStdString()), "settings.xml", {}, {} };
    });
}

// The temporary stream closes at the end of its statement, so the bytes are on file before the
// carry reads them. Content may hold NUL bytes, as the string's own length counts.
void put(const fs::path& p, const std::string& content)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

// The target is stored as given and need not exist. A relative one resolves from the link's own
// folder: "../elsewhere/big.db" in `data/Ferrow Capture` means `data/elsewhere/big.db`.
void link(const std::string& target, const fs::path& p)
{
    fs::create_directories(p.parent_path());
    fs::create_symlink(target, p);
}

// Sets access and modification time back, on a link itself rather than its target. Call it after
// filling a folder, because a new entry makes the folder's modification time current again.
void age(const fs::path& p, int seconds)
{
    const timespec when[2] = { { std::time(nullptr) - seconds, 0 }, { std::time(nullptr) - seconds, 0 } };
    ::utimensat(AT_FDCWD, p.c_str(), when, AT_SYMLINK_NOFOLLOW);
}

// A tree as sorted lines, links not followed: "dir/", "file=bytes", "link->target".
std::vector<std::string> listing(const fs::path& root)
{
    std::vector<std::string> lines;
    std::error_code error;
    // The link's own status is asked, not its target's. A missing root gives no lines, the same as
    // an empty folder.
    if (!fs::exists(fs::symlink_status(root, error)))
        return lines;
    // A root that is a file gives one line with no name before the "=", as in "=a file".
    if (fs::is_regular_file(fs::symlink_status(root, error))) {
        std::ifstream in(root, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return { "=" + bytes.str() };
    }
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator(); ++it) {
        const auto relative = it->path().lexically_relative(root).native();
        // Links must be tested first, since `is_directory` and `is_regular_file` follow them: a
        // link to /etc would otherwise be listed as "sub/system/".
        if (it->is_symlink()) {
            lines.push_back(relative + "->" + fs::read_symlink(it->path()).native());
        } else if (it->is_directory()) {
            lines.push_back(relative + "/");
        } else if (it->is_regular_file()) {
            std::ifstream in(it->path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            lines.push_back(relative + "=" + bytes.str());
        } else {
            // Named but never opened; opening a FIFO for reading would block until a writer came.
            lines.push_back(relative + " (special)");
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Staging items in the folder that holds the data folders and in the current one.
std::vector<std::string> stagingIn(const fs::path& data)
{
    std::vector<std::string> names;
    // Looks at direct entries only. When "Ferrow" is missing or a file, the error code leaves the
    // iterator at its end and the folder adds nothing.
    for (const auto& folder : { data, data / "Ferrow" }) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error))
            if (entry.path().filename().native().rfind(".vl-carry-", 0) == 0)
                names.push_back(entry.path().lexically_relative(data).native());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

// Puts the result on one line for comparison, with `main` as its number. In the rows, 0 goes with
// nothing to carry, 1 with a current place left as it is, 2 with a finished carry and 3 with a
// failed one. The links are made/failed.
std::string outcomeOf(const Carried& c)
{
    return "main " + std::to_string(c.main) + " from '" + c.from.toStdString() + "' links " + std::to_string(c.linksMade)
        + "/" + std::to_string(c.linksFailed);
}

struct Row
{
    const char* name;
    std::function<void(const fs::path& data)> build;
    std::string outcome; // as outcomeOf writes it
    std::vector<std::string> current; // the current data folder afterwards; empty: not there
    // Names expected to remain, relative to `data` and in byte order; none by default.
    std::vector<std::string> staging = {};
    // Set when `build` mounts something, so that the whole check runs inside a mount namespace.
    bool bindsMounts = false;
};

// Builds the row's tree, carries, and says what differs from the row.
std::string check(const Row& row, const fs::path& data)
{
    row.build(data);
    // Taken after the build and before the carry; a former that does not exist is recorded as
    // empty and must stay so.
    std::vector<std::pair<fs::path, std::vector<std::string>>> formers;
    for (const auto name : kFormers)
        formers.emplace_back(data / std::string(name), listing(data / std::string(name)));

    const Carried carried = carryIn(data);

    std::string wrong;
    if (outcomeOf(carried) != row.outcome)
        wrong += "outcome: " + outcomeOf(carried) + "\n";
    if (listing(data / "Ferrow") != row.current)
        wrong += "current folder:\n" + join(listing(data / "Ferrow"));
    if (stagingIn(data) != row.staging)
        wrong += "staging:\n" + join(stagingIn(data));
    for (const auto& [folder, before] : formers)
        if (listing(folder) != before)
            wrong += "former changed: " + folder.native() + "\n";
    return wrong;
}

const Row kRows[] = {
    { "NoFormerFolder", [](const fs::path&) {}, "main 0 from '' links 0/0", {} },
    { "CurrentSettingsFileStopsTheCarry",
      [](const fs::path& d) {
          put(d / "Ferrow" / "settings.xml", "mine");
          put(d / "Ferrow Capture" / "library.db", "old");
          put(d / "Ferrow Capture" / "settings.xml", "old");
      },
      "main 1 from '' links 0/0", { "settings.xml=mine" } },
    { "AnEmptyCurrentFolderTakesTheWholeFormer",
      [](const fs::path& d) {
          // An existing but empty current folder does not count as present, and hidden files and
          // subfolders come along.
          fs::create_directories(d / "Ferrow");
          put(d / "Ferrow Capture" / "library.db", "LIB");
          put(d / "Ferrow Capture" / "settings.xml", "S1");
          put(d / "Ferrow Capture" / "notes" / "a.txt", "A");
          put(d / "Ferrow Capture" / ".hidden", "H");
      },
      "main 2 from 'Ferrow Capture' links 0/0",
      { ".hidden=H", "library.db=LIB", "notes/", "notes/a.txt=A", "settings.xml=S1" } },
    { "OnlyTheFirstOfTwoFormers",
      [](const fs::path& d) {
          // Formers are not merged: the second one's library.db stays out although the first has
          // none.
          put(d / "Ferrow Capture" / "settings.xml", "first");
          put(d / "HalyardCapture" / "settings.xml", "second");
          put(d / "HalyardCapture" / "library.db", "second");
      },
      "main 2 from 'Ferrow Capture' links 0/0", { "settings.xml=first" } },
    { "OtherContentTakesOnlyTheSettingsFile",
      [](const fs::path& d) {
          // With other content already there, the former's library.db is not brought over the
          // current one, and only the missing settings file is added.
          put(d / "Ferrow" / "library.db", "mine");
          put(d / "Ferrow Capture" / "library.db", "old");
          put(d / "Ferrow Capture" / "settings.xml", "S1");
      },
      "main 2 from 'Ferrow Capture' links 0/0", { "library.db=mine", "settings.xml=S1" } },
    { "AFormerWithHiddenEntriesOnlyIsPassedOver",
      [](const fs::path& d) {
          put(d / "Ferrow Capture" / ".cache" / "x", "1");
          put(d / "HalyardCapture" / "settings.xml", "HS");
      },
      "main 2 from 'HalyardCapture' links 0/0", { "settings.xml=HS" } },
    { "AFormerLinkThatCannotBeListedIsPassedOver",
      [](const fs::path& d) {
          link("nowhere", d / "Ferrow Capture");
          put(d / "HalyardCapture" / "settings.xml", "HS");
      },
      "main 2 from 'HalyardCapture' links 0/0", { "settings.xml=HS" } },
    { "LinksAreRemadeNeverFollowed",
      [](const fs::path& d) {
          // Both links arrive with their target text unchanged, even the relative one, and count
          // as 2 made.
          put(d / "elsewhere" / "big.db", "not to be copied");
          link("../elsewhere/big.db", d / "Ferrow Capture" / "library.db");
          link("/etc", d / "Ferrow Capture" / "sub" / "system");
          put(d / "Ferrow Capture" / "settings.xml", "S");
      },
      "main 2 from 'Ferrow Capture' links 2/0",
      { "library.db->../elsewhere/big.db", "settings.xml=S", "sub/", "sub/system->/etc" } },
    { "ALinkedSettingsFileArrivesAsAFile",
      [](const fs::path& d) {
          // The settings file is the exception to remaking links: its bytes arrive as a regular
          // file, yet it still counts as 1 link made.
          put(d / "shared" / "settings.xml", "SS");
          put(d / "Ferrow Capture" / "library.db", "L");
          link("../shared/settings.xml", d / "Ferrow Capture" / "settings.xml");
      },
      "main 2 from 'Ferrow Capture' links 1/0", { "library.db=L", "settings.xml=SS" } },
    { "MarkersStayBehindOddNamesAndBytesCopyAsTheyAre",
      [](const fs::path& d) {
          // The marker and the FIFO are left out without failing the carry or counting as failed
          // links.
          put(d / "Ferrow Capture" / kCarriedMarker, "");
          put(d / "Ferrow Capture" / "caf\xE9.txt", std::string("a\0b", 3));
          put(d / "Ferrow Capture" / "settings.xml", "S");
          ::mkfifo((d / "Ferrow Capture" / "pipe").c_str(), 0600);
      },
      "main 2 from 'Ferrow Capture' links 0/0", { std::string("caf\xE9.txt=a\0b", 12), "settings.xml=S" } },
    { "StaleStagingItemsGoYoungAndForeignOnesStay",
      [](const fs::path& d) {
          // Stale items go even though the present settings file stops the carry. An item goes
          // here when its name ends in eight lowercase hex digits and it is two days old; one hour
          // is too young, and capitals or seven digits do not match.
          put(d / "Ferrow" / "settings.xml", "mine");
          put(d / ".vl-carry-0123abcd" / "library.db", "half");
          age(d / ".vl-carry-0123abcd", 2 * 86400);
          put(d / "Ferrow" / ".vl-carry-deadbeef", "half");
          age(d / "Ferrow" / ".vl-carry-deadbeef", 2 * 86400);
          fs::create_directories(d / ".vl-carry-89abcdef");
          age(d / ".vl-carry-89abcdef", 3600);
          fs::create_directories(d / ".vl-carry-0123ABCD");
          age(d / ".vl-carry-0123ABCD", 2 * 86400);
          fs::create_directories(d / ".vl-carry-0123abc");
          age(d / ".vl-carry-0123abc", 2 * 86400);
      },
      "main 1 from '' links 0/0", { "settings.xml=mine" },
      { ".vl-carry-0123ABCD", ".vl-carry-0123abc", ".vl-carry-89abcdef" } },
    { "ACurrentPathThatIsAFileIsLeftAlone",
      [](const fs::path& d) {
          put(d / "Ferrow", "a file");
          put(d / "Ferrow Capture" / "settings.xml", "S");
      },
      "main 1 from '' links 0/0", { "=a file" } },
    { "NestingDeeperThan128FailsAndLeavesNothing",
      [](const fs::path& d) {
          // 130 nested folders pass the limit of 128. The failure covers the whole carry, so the
          // shallow settings file does not arrive either.
          fs::path deep = d / "Ferrow Capture";
          for (int i = 0; i < 130; ++i)
              deep /= "d";
          put(deep / "f", "x");
          put(d / "Ferrow Capture" / "settings.xml", "S");
      },
      "main 3 from 'Ferrow Capture' links 0/0", {} },
    { "AMountedFolderInsideIsNotCopiedInto",
      [](const fs::path& d) {
          // The mounted folder is left out entirely, not even made empty, and counts as 1 failed
          // link while the rest is carried.
          put(d / "outside" / "big.db", "another file system's");
          fs::create_directories(d / "Ferrow Capture" / "mounted");
          put(d / "Ferrow Capture" / "settings.xml", "S");
          if (!test::bindMount(d / "outside", d / "Ferrow Capture" / "mounted"))
              throw std::runtime_error("bind failed");
      },
      "main 2 from 'Ferrow Capture' links 0/1", { "settings.xml=S" }, {}, true },
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of `Row`.
// Failures then show the row's name instead of its raw bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class CarryTable : public ::testing::TestWithParam<Row> {};

} // namespace

TEST_P(CarryTable, CarriesOnceAndNeverTouchesTheFormer)
{
    const Row& row = GetParam();
    const fs::path data = testsupport::scratchFolder() / "data";
    fs::create_directories(data);
    if (!row.bindsMounts) {
        EXPECT_EQ(check(row, data), "");
        return;
    }
    // The build has to run in there too, since the bind mount is part of it.
    const std::string wrong = test::inMountNamespace([&] { return check(row, data); });
    if (wrong == test::kNoMountNamespace)
        GTEST_SKIP() << "this system gives the test no mount namespace";
    EXPECT_EQ(wrong, "");
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Trees, CarryTable, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Carry, AnUnwritableParentOrAFullDiskLeavesNothingStaged)
{
    const fs::path data = storetest::scratchDir() / "data";
    put(data / "Ferrow Capture" / "library.db", std::string(256 * 1024, 'L'));
    put(data / "Ferrow Capture" / "settings.xml", "S");
    ::chmod(data.c_str(), 0755); // the test's own: not writable by the child below

    // Mode 0755 lets the child read the former but not create anything in `data`, so neither
    // staging nor target can be made.
    EXPECT_EQ(storetest::runAsNobody([&] { return outcomeOf(carryIn(data)); }),
              "main 3 from 'Ferrow Capture' links 0/0");
    EXPECT_EQ(listing(data / "Ferrow"), std::vector<std::string>());
    EXPECT_EQ(stagingIn(data), std::vector<std::string>());

    const std::string full = test::runInChild([&] {
        // Ignored, the signal no longer kills the process at the size limit, and the write fails
        // with an error that the carry can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // 64 KiB per file: the 256 KiB library.db cannot be written whole, while settings.xml
        // would fit. The limit is set in the child, so the test's own process keeps its limits.
        const rlimit limit { 64 * 1024, 64 * 1024 };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return std::string("no limit");
        return outcomeOf(carryIn(data));
    });
    EXPECT_EQ(full, "main 3 from 'Ferrow Capture' links 0/0");
    EXPECT_EQ(listing(data / "Ferrow"), std::vector<std::string>());
    EXPECT_EQ(stagingIn(data), std::vector<std::string>());
}

TEST(Carry, TwoCarriesAtOnceEndCarriedAndPresent)
{
    const fs::path data = testsupport::scratchFolder() / "data";
    // 8 MiB give the two copies time to overlap.
    put(data / "Ferrow Capture" / "library.db", std::string(8 << 20, 'L'));
    put(data / "Ferrow Capture" / "settings.xml", "S");

    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<std::unique_ptr<std::string>> outcomes;
    std::vector<std::thread> waiting;
    for (int i = 0; i < 2; ++i) {
        // Each string has its own allocation, so the pointer a running thread holds stays good
        // when the vector grows.
        outcomes.push_back(std::make_unique<std::string>());
        waiting.emplace_back([&, out = outcomes.back().get()] {
            *out = test::runInChild([&] {
                // Each child waits for one byte, and the two bytes written below release both. A
                // child that comes late still finds its byte in the pipe.
                char c;
                (void)::read(go[0], &c, 1);
                return std::to_string(carryIn(data).main);
            });
        });
    }
    (void)::write(go[1], "xx", 2);
    for (auto& t : waiting)
        t.join();
    ::close(go[0]);
    ::close(go[1]);

    std::vector<std::string> ends { *outcomes[0], *outcomes[1] };
    // Either carry may win, so the outcomes are sorted: one carried (2), the other found the
    // folder present (1).
    std::sort(ends.begin(), ends.end());
    EXPECT_EQ(ends, (std::vector<std::string> { "1", "2" }));
    EXPECT_EQ(listing(data / "Ferrow"), listing(data / "Ferrow Capture"));
    EXPECT_EQ(stagingIn(data), std::vector<std::string>());
}

namespace {

// Fills the staging file, and meanwhile "another carry" puts the target there.
struct RacedByAnother
{
    // Tells `carry` that the staging item is a file, not a folder.
    static constexpr bool stagesFolder = false;
    juce::File target;
    bool operator()(const juce::File& staging) const
    {
        // Success is reported with both files in place, so `carry` meets the existing target only
        // after its staging is complete.
        put(staging.getFullPathName().toStdString(), "ours");
        put(target.getFullPathName().toStdString(), "theirs");
        return true;
    }
};

} // namespace

TEST(Carry, ATargetThatAppearsMeanwhileWinsAndTheStagingGoes)
{
    const fs::path data = testsupport::scratchFolder();
    const juce::File target = fileOf(data / "made" / "settings.xml");
    RacedByAnother policy { target };
    EXPECT_EQ(carry(target, policy), kAlreadyPresent);
    EXPECT_EQ(target.loadFileAsString(), "theirs");
    // Listing all of `data` also shows that no staging file is left in it.
    EXPECT_EQ(listing(data), (std::vector<std::string> { "made/", "made/settings.xml=theirs" }));
}

TEST(Carry, InnerFoldersGoIntoTheirSubfoldersOnce)
{
    const fs::path data = testsupport::scratchFolder();
    put(data / "fc-library" / "a.wav", "A");
    put(data / "hc-library" / "b.wav", "B");
    // Only inner folders are given, so the main carry has nothing to do. The former without a
    // subfolder lands directly in `library`, the other in `library/halyard`.
    const auto places = [data](const juce::String& name) {
        Places p;
        if (name == "Ferrow") {
            p.inner = fileOf(data / "library");
        } else if (name == "Ferrow Capture") {
            p.inner = fileOf(data / "fc-library");
        } else {
            p.inner = fileOf(data / "hc-library");
            p.subfolder = "halyard";
        }
        return p;
    };

    const Carried first = carryFormer(kProduct, places);
    EXPECT_EQ(first.main, kNothingToCarry);
    EXPECT_EQ(first.inner, kCarried);
    using Landed = std::vector<std::pair<juce::String, juce::String>>;
    // Unlike the main folder, the inner ones are taken from both formers, in the order of
    // `kFormers`.
    EXPECT_EQ(first.innerFolders, (Landed { { "Ferrow Capture", "" }, { "HalyardCapture", "halyard" } }));
    EXPECT_EQ(listing(data / "library"),
              (std::vector<std::string> { ".vl-carried=", "a.wav=A", "halyard/", "halyard/b.wav=B" }));

    // The formers' inner folders are still offered, but nothing is carried a second time.
    const Carried again = carryFormer(kProduct, places);
    EXPECT_EQ(again.inner, kAlreadyPresent);
    EXPECT_TRUE(again.innerFolders.empty());
}

TEST(Carry, FreePathCountsUpBeforeTheExtension)
{
    const fs::path data = testsupport::scratchFolder();
    EXPECT_EQ(freePath(fileOf(data / "notes.txt")), fileOf(data / "notes.txt"));
    put(data / "notes.txt", "");
    EXPECT_EQ(freePath(fileOf(data / "notes.txt")), fileOf(data / "notes (2).txt"));
    // A check that followed the link would find nothing there and hand out "notes (2).txt", a name
    // already taken.
    link("nowhere", data / "notes (2).txt");
    EXPECT_EQ(freePath(fileOf(data / "notes.txt")), fileOf(data / "notes (3).txt")) << "a dangling link counts";
}

TEST(Carry, NoPlacesCarryNothing)
{
    const Carried none = carryFormer(kProduct, {});
    EXPECT_EQ(outcomeOf(none), "main 0 from '' links 0/0");
    EXPECT_EQ(none.inner, kNothingToCarry);
}
