/*
 * Runs writeBundleZip and makeBundleFolder against real folders and reads the zips back with the
 * unzip tool. The fixture points TMPDIR at a new folder, has the report folder made there, puts
 * two tiny reports in it and adds an empty desktop. A test then hands over the report folder, a
 * target path and, where it wants deliverables, a callback that fills a given folder and returns
 * its tally. What counts afterwards is the returned BundleZip together with what is left on the
 * desktop and under the temporary base.
 */
#include "export/Bundle.h"

#include "platform/Folders.h"
#include "tests/FailingCalls.h"
#include "tests/Readers.h"
#include "tests/Scratch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

using tarn::BundleZip;
using tarn::DeliverableTally;
using tarn::writeBundleZip;
using testsupport::listing;
using testsupport::quoted;

namespace {

juce::File fileOf(const std::filesystem::path& path) { return juce::File(path.string()); }

// Each test's temporary base is a folder of its own, so that what a bundle
// leaves there is seen.
struct Bundle : ::testing::Test
{
    std::filesystem::path dir;
    std::filesystem::path reports;
    std::filesystem::path desktop;
    std::vector<float> ir = std::vector<float>(2000, 0.25f);

    void SetUp() override
    {
        dir = testsupport::scratchFolder();
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        // Setting the variable creates nothing, so the folder has to be there before
        // makeBundleFolder is called.
        std::filesystem::create_directory(dir / "tmp");
        auto made = tarn::makeBundleFolder();
        // A fatal failure here makes gtest skip the test body, and it keeps the next line from
        // using an empty result.
        ASSERT_TRUE(made);
        reports = made->getFullPathName().toStdString();
        testsupport::run("printf md > " + quoted(reports / "report.md") + " && printf html > "
                         + quoted(reports / "report.html"));
        desktop = dir / "Desktop";
        std::filesystem::create_directory(desktop);
    }

    // The variable belongs to the whole process. gtest calls TearDown even when SetUp stopped at
    // its ASSERT, so it is cleared then too.
    void TearDown() override { ::unsetenv("TMPDIR"); }

    // Writes the files as the take export does.
    DeliverableTally deliver(const juce::File& folder, const std::vector<std::string>& paths)
    {
        std::vector<tarn::exportplan::Item> items;
        for (const auto& p : paths)
            items.push_back({p, 0, false, "", 48000.0, 1024});
        // Without the written return type the lambda would return a copy of the vector, not a
        // reference to the fixture's own.
        const tarn::takeexport::IrOf irOf = [&](int) -> const std::vector<float>& { return ir; };
        return tarn::takeexport::writeFiles(folder, items, 48000.0, irOf, {});
    }

    // What is left in the temporary base: the report folder alone.
    std::vector<std::string> leftInTmp() const { return listing(korvex::platform::temporaryBase()); }
};

} // namespace

TEST_F(Bundle, ReportsFirstThenTheDeliverablesInByteOrder)
{
    const auto target = desktop / "My session_bundle.zip";
    const BundleZip zip = writeBundleZip(fileOf(reports), fileOf(target), [&](const juce::File& folder) {
        return deliver(folder, {"48kHz/1024/b.wav", "48kHz/1024/B.wav", "44.1kHz/1024/a.wav", "raw/a-raw.wav"});
    });
    // "B.wav" clashes with "b.wav" (names are compared folded): the bundle fails.
    EXPECT_FALSE(zip.ok);
    // One of the four files fails, and that is enough to give up the whole zip.
    EXPECT_EQ(zip.tally.failed, 1);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(leftInTmp(), (std::vector<std::string>{"ferrow-bundle", "ferrow-bundle/report.html",
                                                     "ferrow-bundle/report.md"}));

    // The same report folder is used again, which needs the failed run to have left it whole.
    // A.wav and a.wav do not clash here because they lie in different folders.
    const BundleZip good = writeBundleZip(fileOf(reports), fileOf(target), [&](const juce::File& folder) {
        return deliver(folder, {"48kHz/1024/b.wav", "48kHz/1024/A.wav", "44.1kHz/1024/a.wav"});
    });
    ASSERT_TRUE(good.ok);
    EXPECT_EQ(good.deliverables, 3);
    EXPECT_EQ(good.file.getFullPathName().toStdString(), target.string());
    const auto tested = testsupport::run("unzip -t " + quoted(target));
    EXPECT_EQ(tested.status, 0) << tested.text;
    // -Z1 prints the names in archive order. b.wav was delivered first but comes last: "44.1kHz"
    // sorts before "48kHz", and 'A' (0x41) before 'b' (0x62).
    EXPECT_EQ(testsupport::run("unzip -Z1 " + quoted(target)).text,
              "report.html\nreport.md\ndeliverables/44.1kHz/1024/a.wav\ndeliverables/48kHz/1024/A.wav\n"
              "deliverables/48kHz/1024/b.wav\n");
    EXPECT_EQ(testsupport::run("unzip -p " + quoted(target) + " report.md").text, "md");
    EXPECT_EQ(leftInTmp(), (std::vector<std::string>{"ferrow-bundle", "ferrow-bundle/report.html",
                                                     "ferrow-bundle/report.md"}))
        << "the deliverables folder is gone";
}

TEST_F(Bundle, ATakenNameIsNeverReplaced)
{
    const auto target = desktop / "S_bundle.zip";
    testsupport::run("printf old > " + quoted(target));
    // The first pass finds S_bundle.zip taken and gets (2); the zip it leaves makes the second
    // pass get (3). No callback is given, so the count of deliverables is 0.
    for (const char* expected : {"S_bundle (2).zip", "S_bundle (3).zip"}) {
        const BundleZip zip = writeBundleZip(fileOf(reports), fileOf(target), {});
        ASSERT_TRUE(zip.ok);
        EXPECT_EQ(zip.deliverables, 0);
        EXPECT_EQ(zip.file.getFullPathName().toStdString(), (desktop / expected).string());
    }
    EXPECT_EQ(testsupport::bytesOf(target), "old");
    EXPECT_EQ(testsupport::run("unzip -Z1 " + quoted(desktop / "S_bundle (3).zip")).text, "report.html\nreport.md\n");
    EXPECT_EQ(listing(desktop), (std::vector<std::string>{"S_bundle (2).zip", "S_bundle (3).zip", "S_bundle.zip"}));
}

TEST_F(Bundle, CancelledOrUnwritableLeavesNothing)
{
    // Set before the call, so the request is already there when the work starts.
    std::atomic<bool> cancel{true};
    tarn::takeexport::Control control;
    control.cancel = &cancel;
    const BundleZip cancelled = writeBundleZip(fileOf(reports), fileOf(desktop / "c_bundle.zip"), {}, control);
    EXPECT_FALSE(cancelled.ok);
    EXPECT_TRUE(cancelled.cancelled);

    // The folder "no" was never created. The deliverable is still counted, so the error arrives
    // with the tally of what was written before it.
    const BundleZip nowhere = writeBundleZip(fileOf(reports), fileOf(dir / "no" / "x_bundle.zip"),
                                             [&](const juce::File& folder) { return deliver(folder, {"a.wav"}); });
    EXPECT_FALSE(nowhere.ok);
    EXPECT_EQ(nowhere.error, std::errc::no_such_file_or_directory) << "the status line's reason";
    EXPECT_EQ(nowhere.deliverables, 1);
    EXPECT_TRUE(listing(desktop).empty());
    EXPECT_EQ(leftInTmp().size(), 3u);
}

// A zip renamed onto the desktop whose folder then cannot be opened or
// flushed is taken back: no bundle is told and none is there; the next one is
// made.
TEST_F(Bundle, AZipWhoseMoveCannotBeConfirmedIsTakenBack)
{
    using korvex::platform::detail::FileCalls;
    const struct
    {
        const char* name;
        void (*arrange)(FileCalls&);
    } cases[] = {
        {"the desktop's flush fails", [](FileCalls& c) { c.fsync = testsupport::folderFsyncFails; }},
        {"the desktop cannot be opened", [](FileCalls& c) { c.open = testsupport::folderOpenFails; }},
    };
    const auto target = desktop / "S_bundle.zip";
    const auto deliverables = [&](const juce::File& folder) { return deliver(folder, {"a.wav"}); };
    testsupport::FileCallsSwap swap;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::onlyFolder = desktop;
        c.arrange(swap.calls());
        const BundleZip refused = writeBundleZip(fileOf(reports), fileOf(target), deliverables);
        // The regular calls have to be back before the second write, which must succeed on the
        // same desktop.
        swap.restore();
        testsupport::onlyFolder.clear();
        EXPECT_FALSE(refused.ok);
        EXPECT_TRUE(listing(desktop).empty());

        // Reading this zip at the plain target shows that the refused one did not hold on to the
        // name; otherwise this one would be "S_bundle (2).zip".
        const BundleZip made = writeBundleZip(fileOf(reports), fileOf(target), deliverables);
        ASSERT_TRUE(made.ok);
        EXPECT_EQ(testsupport::run("unzip -Z1 " + quoted(target)).text, "report.html\nreport.md\ndeliverables/a.wav\n");
        // The next case expects an empty desktop after its refusal, so this zip must go.
        std::filesystem::remove(target);
    }
}

TEST_F(Bundle, ReportFoldersAreNumberedWhenTaken)
{
    // SetUp already took the plain name, so numbering starts at 2 here.
    auto second = tarn::makeBundleFolder();
    auto third = tarn::makeBundleFolder();
    ASSERT_TRUE(second && third);
    EXPECT_EQ(second->getFullPathName().toStdString(), (korvex::platform::temporaryBase() / "ferrow-bundle-2").string());
    EXPECT_EQ(third->getFileName().toStdString(), "ferrow-bundle-3");
    EXPECT_EQ(reports, korvex::platform::temporaryBase() / "ferrow-bundle");
}
