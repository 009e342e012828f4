/*
 * Checks how start-up turns program arguments into files: which one is the pack, what a relative
 * name is resolved against, which files are left over, and how arguments travel to an instance
 * that runs already. The tests make no files, so the expected results rest on the text of the
 * names. An empty optional stands for "nothing usable" throughout.
 */
#include "app/start/Arguments.h"
#include "app/start/SingleInstance.h"

#include <gtest/gtest.h>

using namespace tarn;

// The extension is matched whatever its case, but something must stand before it in the file name:
// "dir/.ferrowpack" is no pack although its path is longer than the extension.
TEST(PackArgument, TheFirstNameEndingInThePackExtensionWins)
{
    const struct {
        std::vector<std::string> arguments;
        std::optional<std::string> pack;
    } rows[] = {
        { { "a.FERROWPACK" }, "a.FERROWPACK" },
        { { "dir\\x.ferrowpack" }, "dir\\x.ferrowpack" },
        { { ".ferrowpack" }, std::nullopt },
        { { "dir/.ferrowpack" }, std::nullopt },
        { { "x.ferrowpack.zip" }, std::nullopt },
        { { "notes.txt", "first.ferrowpack", "second.ferrowpack" }, "first.ferrowpack" },
        { {}, std::nullopt },
    };
    for (const auto& row : rows)
        EXPECT_EQ(packArgument(row.arguments), row.pack) << ::testing::PrintToString(row.arguments);
}

TEST(PackArgument, ARelativeNameIsTakenFromTheFolderOfTheStartThatNamedIt)
{
    const struct {
        std::string argument;
        std::string workingDirectory;
        // Empty when a relative name has no folder to start from, as in the last row. "~" is an
        // ordinary name here, so it lands below the working directory.
        std::optional<std::string> file;
    } rows[] = {
        { "p.ferrowpack", "/home/u/work", "/home/u/work/p.ferrowpack" },
        { "../p.ferrowpack", "/home/u/work", "/home/u/p.ferrowpack" },
        { "/packs/p.ferrowpack", "/home/u/work", "/packs/p.ferrowpack" },
        { "~/p.ferrowpack", "/w", "/w/~/p.ferrowpack" },
        { "p.ferrowpack", "", std::nullopt },
    };
    for (const auto& row : rows) {
        const auto file = resolveArgument(row.argument, row.workingDirectory);
        EXPECT_EQ(file ? std::optional(file->getFullPathName().toStdString()) : std::nullopt, row.file) << row.argument;
    }
}

TEST(StartFiles, ThePackOpensAndEveryOtherArgumentIsKeptToBeNamed)
{
    const auto paths = [](const std::vector<juce::File>& files) {
        std::vector<std::string> out;
        for (const auto& file : files)
            out.push_back(file.getFullPathName().toStdString());
        return out;
    };
    // The name lacks the pack extension, so the file goes to the others.
    const auto renamed = startFiles({ "cab.wav" }, "/w");
    EXPECT_FALSE(renamed.pack) << "a pack under another name is known only by its bytes, later";
    EXPECT_EQ(paths(renamed.others), (std::vector<std::string> { "/w/cab.wav" }));

    const auto mixed = startFiles({ "notes.txt", "p.ferrowpack", "q.ferrowpack", "p.ferrowpack" }, "/w");
    ASSERT_TRUE(mixed.pack);
    EXPECT_EQ(mixed.pack->getFullPathName(), "/w/p.ferrowpack");
    // Only the first occurrence of the pack is taken out. The second "p.ferrowpack" stays among
    // the others, and their order is kept.
    EXPECT_EQ(paths(mixed.others), (std::vector<std::string> { "/w/notes.txt", "/w/q.ferrowpack", "/w/p.ferrowpack" }));

    // Without a working directory the relative names drop out of both results, while the absolute
    // one is still kept.
    const auto unresolved = startFiles({ "p.ferrowpack", "x.txt", "/abs/y.txt" }, "");
    EXPECT_FALSE(unresolved.pack);
    EXPECT_EQ(paths(unresolved.others), (std::vector<std::string> { "/abs/y.txt" }));
}

TEST(StartArguments, LeaveOutTheProgramAndWhatIsNotUtf8)
{
    // C0 AF is not valid UTF-8, so the third entry is left out even though it ends in the pack
    // extension.
    const char* argv[] = { "ferrow", "a.ferrowpack", "\xC0\xAF.ferrowpack", "b" };
    EXPECT_EQ(startArguments(4, argv), (std::vector<std::string> { "a.ferrowpack", "b" }));
    // A zero count must be answered without reading argv, which is null here.
    EXPECT_TRUE(startArguments(0, nullptr).empty());
}

TEST(HandOffMessage, IsReadBackOnlyWhenWholeAndFromAnAbsoluteUtf8Folder)
{
    using namespace std::string_literals;
    // A message is the folder and then the arguments, each closed by a zero byte; "/w" alone with
    // its zero is whole, while "a" without one makes the message cut short. The s suffix keeps the
    // zeros inside the literals, which a plain C string would end at. A bad folder voids the
    // message, but a bad argument is merely dropped, so "b" survives in the last row.
    const struct {
        const char* name;
        std::string message;
        std::optional<HandOff> read;
    } rows[] = {
        { "sent", detail::encodeHandOff({ "/w", { "a b", "" } }), HandOff { "/w", { "a b", "" } } },
        { "noArguments", "/w\0"s, HandOff { "/w", {} } },
        { "cutShort", "/w\0a"s, std::nullopt },
        { "empty", "", std::nullopt },
        { "relativeFolder", "w\0a\0"s, std::nullopt },
        { "folderNotUtf8", "/\xC0\0a\0"s, std::nullopt },
        { "argumentNotUtf8", "/w\0\xC0\xAF\0b\0"s, HandOff { "/w", { "b" } } },
    };
    for (const auto& row : rows)
        EXPECT_EQ(detail::decodeHandOff(row.message), row.read) << row.name;
}
