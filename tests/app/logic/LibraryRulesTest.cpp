/*
 * Checks the rules for naming a copied take, for the list of recently used libraries, and for the
 * file names and messages of a library export. The naming and message tests feed tables of inputs
 * to functions that return text. The recent-list tests share a fixture that gives them a scratch
 * folder with real files and a settings file in it, because the list is kept in numbered settings
 * keys and its entries are checked against the disk. There, each step builds on the keys the step
 * before left, so the order of calls within a test matters.
 */
#include "app/logic/CloneName.h"
#include "app/logic/LibraryExportTexts.h"
#include "app/logic/RecentLibraries.h"

#include "tests/Scratch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

std::string repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// A cut through the middle of a two-byte character leaves a lone lead byte, which fails here.
bool isUtf8(const std::string& text) { return juce::CharPointer_UTF8::isValidString(text.c_str(), (int)text.size()); }

} // namespace

TEST(CloneName, NamesTheCopyAfterTheTakeWithinTwoHundredCodePoints)
{
    const std::string e = "\xc3\xa9"; // two bytes, one code point
    struct Row
    {
        std::optional<std::string> name;
        bool irImport;
        std::int64_t number;
        std::string expected;
    };
    // A missing name and a blank one are treated alike, and an import without a name gets the IR
    // label instead. Placeholders inside a take's own name stay as typed, so the name must not be
    // run through the substitution again.
    const Row rows[] = {
        {" \tRoom \t", false, 3, "Room (copy of 3)"},
        {std::nullopt, false, 7, "Copy of 7"},
        {"  ", false, 7, "Copy of 7"},
        {std::nullopt, true, 2, "IR mix (copy of 2)"},
        {"Take {n} of {name}", false, 4, "Take {n} of {name} (copy of 4)"},
        {std::nullopt, false, -1, "Copy of -1"},
        // 262 code points: the name loses 62, and with them the blanks the cut ends on.
        {repeat(e, 187) + "   " + repeat("x", 60), false, 3, repeat(e, 187) + " (copy of 3)"},
        {repeat(e, 188) + repeat("x", 62), false, 3, repeat(e, 188) + " (copy of 3)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        const auto name =
            tarn::cloneName(row.name, row.irImport, row.number, "{name} (copy of {n})", "Copy of {n}", "IR mix");
        EXPECT_EQ(name, row.expected);
        EXPECT_TRUE(isUtf8(name));
        // The length counts code points, not bytes: the last row's result is 188 + 12 = 200
        // characters but 388 bytes. The row before ends at 199, since the one blank left at the
        // cut is trimmed too.
        EXPECT_LE(juce::String::fromUTF8(name.c_str()).length(), 200);
    }
}

namespace {

class RecentLibraries : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testsupport::scratchFolder();
        // The file does not exist yet, so the settings start empty.
        settings = std::make_unique<juce::PropertiesFile>(juce::File((dir / "settings.xml").string()),
                                                           juce::PropertiesFile::Options {});
        defaultLibrary = dir / "library.db";
        touch(defaultLibrary);
    }

    // The stream is a temporary, so the file is written and closed when the statement ends.
    static void touch(const std::filesystem::path& path) { std::ofstream(path) << "x"; }

    // Creates the file as well as naming it, and a second call with the same number writes it
    // again. A test that removes a library must therefore keep the path and not ask for it anew.
    std::filesystem::path library(int n)
    {
        auto path = dir / ("lib" + std::to_string(n) + ".ferrowlibrary");
        touch(path);
        return path;
    }

    // Reads one key more than the list may hold, so a sixth entry left behind would show. A
    // missing key reads as "-", which tells it from a key that holds an empty string.
    Strings keys()
    {
        Strings values;
        for (int n = 1; n <= 6; ++n)
            values.push_back(settings->getValue("library.recent." + juce::String(n), "-").toStdString());
        return values;
    }

    std::filesystem::path dir;
    std::filesystem::path defaultLibrary;
    std::unique_ptr<juce::PropertiesFile> settings;
};

} // namespace

TEST_F(RecentLibraries, KeepTheFiveNewestWithoutGapsOrDuplicates)
{
    // The loop leaves 6 in front and pushes 1, the oldest, off the end.
    for (int n = 1; n <= 6; ++n)
        tarn::recents::remember(*settings, library(n), defaultLibrary);
    const auto text = [&](int n) { return library(n).string(); };
    EXPECT_EQ(keys(), (Strings {text(6), text(5), text(4), text(3), text(2), "-"}));
    EXPECT_EQ(settings->getValue("library.path").toStdString(), text(6));

    // A library already in the list moves to the front: 3 leaves the fourth position, and 6, 5 and
    // 4 each step down by one while 2 stays.
    tarn::recents::remember(*settings, library(3), defaultLibrary);
    EXPECT_EQ(keys(), (Strings {text(3), text(6), text(5), text(4), text(2), "-"}));

    // An empty key in the middle is skipped, and the next record closes the gap.
    settings->setValue("library.recent.2", "");
    // The keys now hold 3, empty, 5, missing, 2. Reading must go on past both kinds of hole to
    // reach 2.
    settings->removeValue("library.recent.4");
    EXPECT_EQ(tarn::recents::read(*settings), (Strings {text(3), text(5), text(2)}));
    tarn::recents::remember(*settings, library(4), defaultLibrary);
    // Four entries remain, so the fifth key, which held 2 before, has to be removed or 2 would be
    // listed twice.
    EXPECT_EQ(keys(), (Strings {text(4), text(3), text(5), text(2), "-", "-"}));

    // The default library, by another spelling of its path, is not remembered
    // as "library.path".
    tarn::recents::remember(*settings, dir / "." / "library.db", defaultLibrary);
    EXPECT_FALSE(settings->containsKey("library.path"));
    // The default library still enters the recent list, with its path as it was spelled. Only
    // "library.path" is cleared.
    EXPECT_EQ(keys()[0], (dir / "." / "library.db").string());
    // Nothing in the test asks for a save, so the file is there because recording a library writes
    // the settings out.
    EXPECT_TRUE(juce::File((dir / "settings.xml").string()).existsAsFile()) << "saved";
}

// The menu offers every entry until a check has seen the list as it is; then
// only those the check found.
TEST_F(RecentLibraries, AGoneFileIsOfferedUntilTheCheckThatFollows)
{
    const auto kept = library(1).string();
    const auto gone = library(2).string();
    std::filesystem::create_directory(dir / "folder");
    // The link's target is never created, so a check that follows links would call this entry
    // gone.
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
    const Strings list {kept, gone, (dir / "folder").string(), (dir / "dangling").string()};

    std::filesystem::remove(gone);
    Strings lastChecked, present;
    // The last checked list is empty and differs from this one, so the check's result is not
    // applied and the removed file is still offered.
    EXPECT_EQ(tarn::recents::offered(list, lastChecked, present), list) << "before any check";

    lastChecked = list;
    present = tarn::recents::present(list);
    EXPECT_EQ(present, (Strings {kept, list[2], list[3]})) << "a folder and a dangling link count as there";
    EXPECT_EQ(tarn::recents::offered(list, lastChecked, present), present);

    // The comparison takes in the whole list. Both paths were part of the last check, yet its
    // result no longer applies, and the gone file is offered again until the next one.
    const Strings changed {gone, kept};
    EXPECT_EQ(tarn::recents::offered(changed, lastChecked, present), changed) << "the list changed since";
}

TEST(LibraryExportTexts, NameTheCopyAndTellWhatBecameOfIt)
{
    // JUCE counts months from 0, so 11 is December.
    EXPECT_EQ(tarn::libraryexport::defaultName(juce::Time(2026, 11, 26, 23, 59)), "Ferrow 2026-12-26.ferrowlibrary");

    const auto dir = testsupport::scratchFolder();
    const juce::File folder(dir.string());
    folder.getChildFile("old.db").create();
    folder.getChildFile("Old.FerrowLibrary").create();
    struct TargetRow
    {
        const char* chosen;
        const char* target;
        bool replace;
    };
    // The library extension is added unless the name already ends in a known one, compared without
    // case. It is appended and never swapped in, so "backup.old" keeps its ending. The replace
    // flag is set for the two names created above and stays false for "new.DB", which has a known
    // ending but no file.
    const TargetRow targets[] = {
        {"backup", "backup.ferrowlibrary", false},
        {"backup.old", "backup.old.ferrowlibrary", false},
        {"old.db", "old.db", true},
        {"Old.FerrowLibrary", "Old.FerrowLibrary", true},
        {"new.DB", "new.DB", false},
    };
    for (const auto& row : targets) {
        SCOPED_TRACE(row.chosen);
        const auto target = tarn::libraryexport::targetFor(folder.getChildFile(row.chosen));
        EXPECT_EQ(target.file, folder.getChildFile(row.target));
        EXPECT_EQ(target.replace, row.replace);
    }

    using tarn::library::ExportOutcome;
    const juce::File target("/media/usb/Ferrow.ferrowlibrary");
    // Carries one leftover of each kind, so both sentences about partial copies must appear. The
    // same object is used again below for the failure text.
    ExportOutcome left;
    left.state = ExportOutcome::unconfirmed;
    left.leftBehind = {"/media/usb/Ferrow.ferrowlibrary.partial"};
    left.leftAlone = {"/media/usb/Ferrow.ferrowlibrary.partial-2"};
    EXPECT_EQ(tarn::libraryexport::exportedText(target, ExportOutcome {ExportOutcome::confirmed, {}, {}}),
              "The library was exported to /media/usb/Ferrow.ferrowlibrary.");
    EXPECT_EQ(tarn::libraryexport::exportedText(target, left),
              "The library was exported to /media/usb/Ferrow.ferrowlibrary, but the drive did not confirm it was "
              "written: check the copy before you rely on it."
              " A partial copy is left at /media/usb/Ferrow.ferrowlibrary.partial: it may be deleted."
              " Another file now stands at /media/usb/Ferrow.ferrowlibrary.partial-2, where a partial copy was: it "
              "was left alone.");

    using tarn::library::detail::Refusal;
    struct RefusalRow
    {
        Refusal refusal;
        const char* why;
    };
    const RefusalRow refusals[] = {
        {{4, "", "", 0, 0, 0, 0}, "a file with that name is already there - choose another name"},
        {{5, "", "", 0, 0, 0, 0}, "it is the library in use - choose another name"},
        {{0, "", "", 0, 0, 0, 1},
         "a journal lies beside that file (a write there is under way, or was cut short) - choose another name"},
        {{9, "", "", 0, 0, 0, 0}, "it is open in another Ferrow window, or in another program"},
    };
    for (const auto& row : refusals) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(tarn::libraryexport::notExportedText(target, row.refusal, {}),
                  juce::String("The library was not exported: ") + row.why + ".\n\n/media/usb/Ferrow.ferrowlibrary");
    }
    // The leftovers are now reported after a failed export, where each forms a paragraph of its
    // own; the success text runs them on in one line.
    left.state = ExportOutcome::notInPlace;
    EXPECT_TRUE(tarn::libraryexport::notExportedText(target, refusals[0].refusal, left)
                    .endsWith("Ferrow.ferrowlibrary\n\nA partial copy is left at "
                              "/media/usb/Ferrow.ferrowlibrary.partial: it may be deleted.\n\nAnother file now stands "
                              "at /media/usb/Ferrow.ferrowlibrary.partial-2, where a partial copy was: it was left "
                              "alone."));
}
