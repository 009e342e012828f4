/*
 * Checks countItems against real scratch folders: a table of contents with their expected counts,
 * then a dangling link and a missing folder.
 */
#include "export/ExportFolder.h"

#include "tests/Scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

TEST(ExportFolder, OnlyWhatTheUserPutThereCountsAgainstEmptiness)
{
    struct Row {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::string> folders;
        int count;
    };
    // The name ends in a carriage return, as macOS names the file of a folder's custom icon. Plain
    // "Icon" below is an ordinary file and counts.
    const std::string icon("Icon\r", 5);
    const Row rows[] = {
        { "nothing", {}, {}, 0 },
        { "the desktop's litter", { ".DS_Store", "THUMBS.DB", "ehthumbs.db", "Desktop.INI", icon }, {}, 0 },
        { "a hidden folder", {}, { ".git" }, 0 },
        { "an empty subfolder", {}, { "old" }, 1 },
        { "files and folders, not recursing", { "a.wav", "Icon", "Icon\r2", "thumbs.db.bak", "xthumbs.db" },
          { "48k" }, 6 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto dir = testsupport::scratchFolder() / "out";
        std::filesystem::create_directories(dir);
        for (const auto& name : row.files)
            std::ofstream(dir / name) << "x";
        for (const auto& name : row.folders) {
            std::filesystem::create_directory(dir / name);
            // This file must not add to the row's count: five files and the folder 48k make 6.
            if (name == "48k")
                std::ofstream(dir / name / "inside.wav") << "x";
        }
        EXPECT_EQ(tarn::exportplan::countItems(juce::File(dir.string())), row.count);
    }
    // A link counts as the entry it is; a folder that is not there counts nothing.
    const auto dir = testsupport::scratchFolder() / "links";
    std::filesystem::create_directories(dir);
    // The link's target does not exist, so a count that followed links would miss it.
    std::filesystem::create_symlink("/nowhere", dir / "dangling");
    EXPECT_EQ(tarn::exportplan::countItems(juce::File(dir.string())), 1);
    EXPECT_EQ(tarn::exportplan::countItems(juce::File((dir / "missing").string())), 0);
}
