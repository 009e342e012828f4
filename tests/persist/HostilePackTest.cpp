// Packs a stranger may make that the opener takes: names at the length rule's
// edge in characters of one to four bytes, control and bidirectional
// characters, names that fold alike. Each is zipped, opened, imported into a
// fresh library and every take exported with every tick: every planned file
// is written, every name within the file system's limits and free of control
// characters, and the pack's report page is one the HTML parser has nothing
// to say of.

#include "PackStores.h"

#include "export/PackReport.h"
#include "export/TakeExport.h"
#include "kit/core/Text.h"
#include "kit/zip/ZipWriter.h"
#include "persist/PackOpen.h"
#include "platform/Folders.h"
#include "platform/Utf8.h"
#include "tests/export/ReportCheck.h"
#include "tests/library/OpenStore.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

namespace fs = std::filesystem;

std::string times(std::string_view text, std::size_t n)
{
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out.append(text);
    return out;
}

// A name that keeps the pack's length rule: `head`, then `unit` up to 200
// characters in all.
std::string longName(std::string_view head, std::string_view unit)
{
    // The length is counted in characters, not bytes: "Pack" leaves room for 196 units, and with a
    // unit of four bytes the name takes 4 + 784 = 788 bytes. `head` must be valid UTF-8 of at most
    // 200 characters, since the count is dereferenced and the subtraction is unsigned; `unit` must
    // be one character.
    return std::string(head) + times(unit, 200 - *korvex::platform::utf8CodePoints(head));
}

// Every name of the pack set by one rule.
void nameEverything(tarn::pack::Contents& c, const std::function<std::string(const std::string&)>& name)
{
    // The words differ from field to field but not from take to take, so the takes of one pack end
    // up with equal names and equal rigs.
    c.card.title = name("Pack");
    c.card.author = name("Author");
    for (auto& take : c.takes) {
        take.name = name("Take");
        take.interface = name("Interface");
        take.rig.cabModel = name("Cab");
        take.rig.speakerModel = name("Speaker");
        take.rig.ampModel = name("Amp");
        // The number stands before any padding, so "Mic0" and "Mic1" still differ when a long name
        // is cut at its end.
        for (std::size_t i = 0; i < take.channels.size(); ++i)
            take.channels[i].micModel = name("Mic" + std::to_string(i));
        for (std::size_t i = 0; i < take.mixes.size(); ++i)
            take.mixes[i].name = name("Mix" + std::to_string(i));
    }
}

} // namespace

TEST(HostilePack, OpensImportsAndExportsUnderSafeNames)
{
    struct Case
    {
        const char* what;
        std::function<void(tarn::pack::Contents&)> edit;
    };
    const Case cases[] = {
        {"200 one-byte characters", [](auto& c) { nameEverything(c, [](const std::string& w) { return longName(w, "M"); }); }},
        {"200 two-byte characters",
         [](auto& c) { nameEverything(c, [](const std::string& w) { return longName(w, "\xD0\x96"); }); }},
        {"200 three-byte characters",
         [](auto& c) { nameEverything(c, [](const std::string& w) { return longName(w, "\xE2\x82\xAC"); }); }},
        {"200 four-byte characters",
         [](auto& c) { nameEverything(c, [](const std::string& w) { return longName(w, "\xF0\x9F\x8E\xB8"); }); }},
        {"control and bidirectional characters",
         [](auto& c) {
             // One suffix serves two checks: its control characters must not reach a file's path,
             // and its script element must not upset the report page.
             nameEverything(c, [](const std::string& w) {
                 return w + "\xE2\x80\xAEgnp.exe\x1b[2J\xC2\x85\xE2\x80\xA8\x7f\xE2\x81\xA6<script>x</script>\x01z";
             });
         }},
        {"names that fold alike",
         [](auto& c) {
             // The literal is split because a hex escape takes in the hex digits that follow it,
             // and `e` is one. Folding turns the sharp s into ss, so the two names are equal once
             // case is ignored.
             c.takes[0].channels[0].micModel = "Maker Stra\xC3\x9F" "e";
             c.takes[0].channels[1].micModel = "Maker STRASSE";
             // The copy makes sure there is a second mix to name. The two names differ in case and
             // in form: one has a ready accented letter, the other a plain E with a combining
             // accent.
             c.takes[0].mixes.push_back(c.takes[0].mixes[0]);
             c.takes[0].mixes[0].name = "\xC3\x89lan";
             c.takes[0].mixes[1].name = "E\xCC\x81LAN";
         }},
    };
    const tarn::packreport::Look look{
        {"#e6194b", "#3cb44b", "#ffe119", "#4363d8", "#f58231", "#911eb4"}, "#7b61ff", "#c9b8ff", "#ff8a3d", {}};
    const auto root = librarytest::scratchDir();
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto dir = root / ("case-" + std::to_string(index++));
        fs::create_directories(dir);
        auto contents = packtest::contents();
        c.edit(contents);
        // An ASSERT leaves the whole test, so a refusal here ends the remaining cases too; the
        // steps below need this file.
        auto written = tarn::packexport::writePackFile(dir / "p.ferrowpack", contents, packtest::kLimit, {});
        ASSERT_TRUE(written) << written.refused().message << " [" << written.refused().detail << "]";
        const auto zip = dir / "p.zip";
        ASSERT_TRUE(korvex::zip::writeZip(zip, {korvex::zip::Entry::file("p/p.ferrowpack", dir / "p.ferrowpack")}, {}).ok());

        const auto opened = tarn::packopen::open(zip, dir / "tmp", {});
        ASSERT_TRUE(opened.contents) << opened.refused.message << " [" << opened.refused.detail << "]";
        // The page is made from what the opener gave back, not from the contents edited above.
        // Comparing with an empty list prints the complaints if there are some.
        EXPECT_EQ(reporttest::htmlComplaints(tarn::packreport::html(opened.contents->contents, look)),
                  std::vector<std::string>{});

        librarytest::OpenStore fresh(dir / "library.db");
        const auto imported = fresh.store->packs.importPack("The pack was not opened", opened.contents->contents,
                                                            opened.contents->seal, "p.zip");
        ASSERT_TRUE(imported.ok()) << imported.refusal().message << " [" << imported.refusal().detail << "]";
        const auto takes = fresh.lib().listTakes("x", imported.value().session).value();
        // Without this count, a take lost in the import would only shorten the loop below and go
        // unnoticed.
        ASSERT_EQ(takes.size(), contents.takes.size());
        for (const auto& take : takes) {
            const auto mixes = fresh.lib().listMixes("x", take.id).value();
            for (const auto& mix : mixes) {
                // Each pair of take and mix gets its own folder, so the files counted below come
                // from one export.
                const auto folder = dir / ("take-" + std::to_string(take.number) + "-" + std::to_string(mix.id.value));
                fs::create_directories(folder);
                tarn::takeexport::Request request;
                request.selection = {true, true, true, true, true, true, true, true, true, true, false}; // a pack has no recordings
                request.author = contents.card.author;
                const auto exported = tarn::takeexport::write(fresh.lib(), take, mix.id, request,
                                                              juce::File(folder.string()));
                ASSERT_TRUE(exported.ok()) << exported.refusal().message;
                const auto& tally = exported.value().tally;
                EXPECT_EQ(tally.failed, 0) << (tally.failedFiles.empty() ? "" : tally.failedFiles.front());
                EXPECT_EQ(tally.written, static_cast<std::int32_t>(exported.value().files.size()));
                std::size_t files = 0;
                for (const auto& entry : fs::recursive_directory_iterator(folder)) {
                    const std::string path = fs::relative(entry.path(), folder).string();
                    const std::string name = entry.path().filename().string();
                    // size() counts bytes. A name that merely kept to the pack's 200 characters
                    // could take some 800 of them, so the export has to shorten it.
                    EXPECT_LE(name.size(), 255u) << path;
                    // No count comes back for text that is not UTF-8, so this catches a name cut
                    // in the middle of a character.
                    EXPECT_TRUE(korvex::platform::utf8CodePoints(path)) << path;
                    // Every byte offset is tried, so a control character of several bytes is met
                    // at its first byte. The path is relative, which keeps the scratch folder's
                    // own name out of the check.
                    for (std::size_t i = 0; i < path.size(); ++i)
                        ASSERT_EQ(korvex::core::controlAt(path, i), 0u) << path;
                    files += entry.is_regular_file();
                }
                // Counted on the disk itself: two planned files written under one name would leave
                // fewer files here than the plan holds, even if each write succeeded.
                EXPECT_EQ(files, exported.value().files.size());
            }
        }
    }
}
