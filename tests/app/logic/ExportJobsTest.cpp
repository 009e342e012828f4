// The worker's half of the Export page's jobs: the take's files into a
// folder, and the bundle (reports, then the files, then the zip), with
// progress, cancel in each phase and nothing left in the temporary base.

#include "app/logic/ExportJobs.h"

#include "platform/Folders.h"
#include "tests/Readers.h"
#include "tests/Scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using tarn::exportjob::BundleJob;
using testsupport::quoted;

juce::File fileOf(const fs::path& path) { return juce::File(path.string()); }

// Every test gets its own scratch folder, and TMPDIR points inside it so that leftovers of a job
// can be listed. The variable belongs to the whole process, which is why TearDown removes it.
struct ExportJobs : ::testing::Test {
    fs::path dir;

    void SetUp() override
    {
        dir = testsupport::scratchFolder();
        fs::create_directories(dir / "tmp");
        ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("TMPDIR"); }

    // Two channels at 48 kHz and their mix, 1024 samples each.
    static tarn::takeexport::Prepared take()
    {
        // irs, strips and ordinals run in parallel, one entry per channel. The IRs decay at
        // different speeds (200 and 300 samples), and their 3000 samples are longer than the 1024
        // each file asks for.
        tarn::takeexport::Prepared p;
        for (int c = 0; c < 2; ++c) {
            std::vector<float> ir(3000);
            for (std::size_t i = 0; i < ir.size(); ++i)
                ir[i] = 0.5f * std::exp(-static_cast<float>(i) / (200.0f + 100.0f * static_cast<float>(c)));
            p.irs.push_back(std::move(ir));
            p.strips.emplace_back();
        }
        p.irRate = 48000.0;
        p.ordinals = { 1, 2 };
        // The number after the path is the channel's index, with -1 for the mix. Paths are
        // relative to the target folder and bring their own subfolders.
        p.files = { { "48kHz/1024/S-A.wav", 0, false, {}, 48000.0, 1024 },
                    { "48kHz/1024/S-B.wav", 1, false, {}, 48000.0, 1024 },
                    { "48kHz/1024/S-MIX-Main.wav", -1, false, {}, 48000.0, 1024 } };
        return p;
    }

    fs::path out(const std::string& name)
    {
        fs::create_directories(dir / name);
        return dir / name;
    }

    // What the program's temporary base holds.
    static std::vector<std::string> leftInTemp()
    {
        // The base need not exist when no job has made it; that counts as nothing left.
        const auto base = korvex::platform::temporaryBase();
        return fs::exists(base) ? testsupport::listing(base) : std::vector<std::string> {};
    }

    // Without files the bundle holds the reports alone. The Markdown text has bare line feeds on
    // purpose, since the bundle test checks what becomes of them.
    static BundleJob bundle(std::optional<tarn::takeexport::Prepared> files, const fs::path& target)
    {
        return { "# S\n\nline two\n", "<html><body>S</body></html>", std::move(files), fileOf(target) };
    }
};

} // namespace

// The first run goes into an empty folder and must write the full plan. The second has one target
// file appear after the job was called, which a check made only beforehand would miss.
TEST_F(ExportJobs, TheTakesFilesFollowThePlanWithProgressAndAFileThatAppearsIsNeverReplaced)
{
    const auto folder = out("files");
    tarn::ui::JobRun run;
    const auto tally = tarn::exportjob::writeTakeFiles(fileOf(folder), take(), run);
    EXPECT_EQ(tally.written, 3);
    EXPECT_EQ(tally.failed, 0);
    EXPECT_EQ(run.progress.load(), 1.0);
    EXPECT_EQ(testsupport::listing(folder),
              (std::vector<std::string> { "48kHz", "48kHz/1024", "48kHz/1024/S-A.wav", "48kHz/1024/S-B.wav",
                                          "48kHz/1024/S-MIX-Main.wav" }));
    for (const auto& f : take().files)
        EXPECT_TRUE(testsupport::wavReads(folder / f.path, { 1024, 48000, 1 })) << f.path;

    // A file put there while the job waits in its files phase stays as it was.
    const auto second = out("second");
    // A new run object, because the first one's progress already stands at 1.0.
    tarn::ui::JobRun again;
    const auto theirs = second / "48kHz" / "1024" / "S-B.wav";
    // The hook runs when the files phase is reached and before anything is written. The clash
    // costs only its own file: two are written, one is counted as failed and named by its path in
    // the plan.
    const auto appeared = tarn::exportjob::writeTakeFiles(fileOf(second), take(), again, [&](const char* phase, auto&) {
        EXPECT_STREQ(phase, "files");
        fs::create_directories(theirs.parent_path());
        std::ofstream(theirs) << "theirs";
    });
    EXPECT_EQ(appeared.written, 2);
    EXPECT_EQ(appeared.failed, 1);
    EXPECT_EQ(appeared.failedFiles, std::vector<std::string> { "48kHz/1024/S-B.wav" });
    EXPECT_EQ(testsupport::contentOf(theirs), "theirs");
}

TEST_F(ExportJobs, ACancelBeforeTheFilesWritesNone)
{
    const auto folder = out("files");
    tarn::ui::JobRun run;
    // The cancel arrives at the last moment before writing. Even the subfolders must be missing
    // afterwards, as the empty listing shows.
    const auto tally = tarn::exportjob::writeTakeFiles(fileOf(folder), take(), run,
                                                       [](const char*, auto& r) { r.cancel = true; });
    EXPECT_TRUE(tally.cancelled);
    EXPECT_EQ(tally.written, 0);
    EXPECT_TRUE(testsupport::listing(folder).empty());
}

// Both forms of the bundle go through the same checks. Without a take the files phase is left out
// altogether, so the hook hears only of the zip.
TEST_F(ExportJobs, TheBundleHoldsTheReportsThenTheFilesAndLeavesNothingInTheTemporaryBase)
{
    const auto desktop = out("Desktop");
    for (const bool withTake : { true, false }) {
        SCOPED_TRACE(withTake ? "a take in view" : "no take in view");
        const auto target = desktop / (withTake ? "S_bundle.zip" : "T_bundle.zip");
        tarn::ui::JobRun run;
        std::vector<std::string> phases;
        const auto made = tarn::exportjob::makeBundle(
            bundle(withTake ? std::optional(take()) : std::nullopt, target), run,
            [&](const char* phase, auto&) { phases.emplace_back(phase); });
        ASSERT_TRUE(made.reportsWritten);
        ASSERT_TRUE(made.zip.ok);
        EXPECT_EQ(made.zip.file.getFullPathName().toStdString(), target.string());
        EXPECT_EQ(made.zip.deliverables, withTake ? 3 : 0);
        EXPECT_EQ(run.progress.load(), 1.0);
        const std::vector<std::string> wanted = withTake ? std::vector<std::string> { "files", "zip" }
                                                         : std::vector<std::string> { "zip" };
        EXPECT_EQ(phases, wanted);
        // This lists the entries in archive order, so the comparison also fixes that the reports
        // come before the deliverables.
        EXPECT_EQ(testsupport::run("unzip -Z1 " + quoted(target)).text,
                  withTake ? "report.html\nreport.md\ndeliverables/48kHz/1024/S-A.wav\ndeliverables/48kHz/1024/"
                             "S-B.wav\ndeliverables/48kHz/1024/S-MIX-Main.wav\n"
                           : "report.html\nreport.md\n");
        // The Markdown's line feeds arrive as carriage return plus line feed; the HTML below has
        // no line break and must be unchanged.
        EXPECT_EQ(testsupport::run("unzip -p " + quoted(target) + " report.md").text, "# S\r\n\r\nline two\r\n");
        EXPECT_EQ(testsupport::run("unzip -p " + quoted(target) + " report.html").text, "<html><body>S</body></html>");
        // Has unzip check every entry against its stored checksum; status 0 means no error.
        EXPECT_EQ(testsupport::run("unzip -t " + quoted(target)).status, 0);
        EXPECT_EQ(leftInTemp(), std::vector<std::string> {});
    }
}

// All cases use the same target, so a zip left behind by one would also show in the next.
TEST_F(ExportJobs, ACancelOrAFailureInAnyPhaseLeavesNoZipAndNoTemporaryFolder)
{
    const auto desktop = out("Desktop");
    const auto target = desktop / "S_bundle.zip";
    // A cancel at the zip phase comes after the files were written to the temporary folder, so it
    // also tests that finished work is removed.
    for (const std::string at : { "files", "zip" }) {
        SCOPED_TRACE("cancelled in " + at);
        tarn::ui::JobRun run;
        const auto made = tarn::exportjob::makeBundle(bundle(take(), target), run, [&](const char* phase, auto& r) {
            if (phase == at)
                r.cancel = true;
        });
        EXPECT_TRUE(made.zip.cancelled);
        EXPECT_FALSE(made.zip.ok);
        EXPECT_FALSE(fs::exists(target));
        EXPECT_TRUE(testsupport::listing(desktop).empty());
        EXPECT_EQ(leftInTemp(), std::vector<std::string> {});
    }
    {
        SCOPED_TRACE("a file that failed");
        tarn::ui::JobRun run;
        auto broken = take();
        // The path leads out of the folder it is written to, so this entry is refused and counted
        // as failed. One failure is enough to drop the bundle, although the other three files are
        // in order.
        broken.files.push_back({ "../outside.wav", 0, false, {}, 48000.0, 1024 });
        const auto made = tarn::exportjob::makeBundle(bundle(std::move(broken), target), run);
        EXPECT_EQ(made.zip.tally.failed, 1);
        EXPECT_FALSE(made.zip.ok);
        EXPECT_FALSE(fs::exists(target));
        EXPECT_EQ(leftInTemp(), std::vector<std::string> {});
    }
    {
        SCOPED_TRACE("no temporary base");
        // With a plain file as TMPDIR no folder can be made beneath it, so the job stops before
        // the reports. This block comes last because it moves the variable away from the folder
        // the earlier checks list.
        std::ofstream(dir / "tmpfile") << "x";
        ::setenv("TMPDIR", (dir / "tmpfile").c_str(), 1);
        tarn::ui::JobRun run;
        const auto made = tarn::exportjob::makeBundle(bundle(take(), target), run);
        EXPECT_FALSE(made.reportsWritten);
        EXPECT_FALSE(made.zip.ok);
        EXPECT_FALSE(fs::exists(target));
    }
}

// Only names are worked out here, so the desktop folder need not exist. Characters a file name may
// not hold are dropped, and so are leading dots, which would hide the file.
TEST(ExportJobNames, TheBundlesNameIsLegalVisibleAndFitsWithItsNumber)
{
    const juce::File desktop("/home/u/Desktop");
    const juce::String cjk = juce::String::repeatedString(juce::String::fromUTF8("\xe9\x9f\xb3"), 200);
    const juce::String accents = juce::String::repeatedString(juce::String::fromUTF8("\xc3\xa9"), 128);
    struct Row {
        juce::String session;
        std::string name; // without "_bundle.zip"
    };
    // The limit is 255 bytes, and "_bundle (9999).zip" takes 18, which leaves 237 for the session.
    // That is 79 characters of three bytes, or 118 of two bytes, as 118.5 is rounded down to keep
    // the last character whole. A name of dots alone leaves nothing before the suffix.
    const Row rows[] = {
        { "Blue Room", "Blue Room" },
        { "a/b", "ab" },
        { ".x", "x" },
        { "...", "" },
        { "a:b?c", "abc" },
        { cjk, juce::String::repeatedString(juce::String::fromUTF8("\xe9\x9f\xb3"), 79).toStdString() },
        { accents, juce::String::repeatedString(juce::String::fromUTF8("\xc3\xa9"), 118).toStdString() },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.session.substring(0, 12));
        const auto file = tarn::exportjob::bundleTarget(desktop, row.session);
        EXPECT_EQ(file.getParentDirectory(), desktop);
        EXPECT_EQ(file.getFileName().toStdString(), row.name + "_bundle.zip");
        // Measured with the longest number that could be added and in bytes, not characters, so a
        // numbered copy of the bundle still fits.
        EXPECT_LE(row.name.size() + std::string("_bundle (9999).zip").size(), 255u);
    }
}
