#include "kit/zip/ZipWriter.h"

#include "tests/FailingCalls.h"
#include "tests/Readers.h"
#include "tests/Scratch.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <random>

using namespace korvex::zip;
using testsupport::bytesOf;
using testsupport::listing;
using testsupport::quoted;

namespace {

std::string noise(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(random());
    return s;
}

std::string words(std::size_t n)
{
    std::string s;
    while (s.size() < n)
        s += "the cabinet speaks through the microphone; ";
    s.resize(n);
    return s;
}

void put(const std::filesystem::path& file, const std::string& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// What JUCE's reader finds: each entry's name and content, in order.
std::vector<std::pair<std::string, std::string>> juceReads(const std::filesystem::path& zip)
{
    juce::ZipFile reader{juce::File(zip.string())};
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; i < reader.getNumEntries(); ++i) {
        std::unique_ptr<juce::InputStream> in(reader.createStreamForEntry(i));
        juce::MemoryBlock block;
        if (in != nullptr)
            in->readIntoMemoryBlock(block);
        out.emplace_back(reader.getEntry(i)->filename.toStdString(),
                         std::string(static_cast<const char*>(block.getData()), block.getSize()));
    }
    return out;
}

Options replacing()
{
    Options options;
    options.replace = true;
    return options;
}

} // namespace

TEST(ZipWriter, WhatItWritesReadsBackEverywhere)
{
    const auto dir = testsupport::scratchFolder();
    const std::string text = words(300 * 1024);
    const std::string random = noise(200 * 1024 + 17, 1);
    put(dir / "in" / "text.txt", text);
    put(dir / "in" / "random.bin", random);
    put(dir / "in" / "empty", "");
    const std::vector<Entry> entries = {
        Entry::bytes("report.md", "# Report\r\n"),
        Entry::file("deliverables/48kHz/1024/text.txt", dir / "in" / "text.txt"),
        Entry::file("deliverables/raw/random.bin", dir / "in" / "random.bin"),
        Entry::file("empty", dir / "in" / "empty"),
        Entry::bytes("Ärger/ö ß.txt", "utf-8"),
    };
    std::vector<std::uint64_t> seen;
    Options options;
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_EQ(total, text.size() + random.size() + 15);
        EXPECT_TRUE(seen.empty() || done >= seen.back());
        seen.push_back(done);
    };
    const auto zip = dir / "out.zip";
    const Written written = writeZip(zip, entries, options);
    ASSERT_TRUE(written.ok()) << written.error.message();
    EXPECT_EQ(written.file, zip);
    EXPECT_EQ(written.entries, entries.size());
    EXPECT_EQ(written.bytes, std::filesystem::file_size(zip));
    EXPECT_EQ(seen.back(), text.size() + random.size() + 15);
    EXPECT_GE(seen.size(), (text.size() + random.size()) / kBlockBytes) << "progress comes block by block";
    EXPECT_LT(written.bytes, random.size() + text.size() / 10) << "deflated";

    const auto tested = testsupport::run("unzip -t " + quoted(zip));
    EXPECT_EQ(tested.status, 0) << tested.text;
    EXPECT_NE(tested.text.find("No errors detected"), std::string::npos) << tested.text;
    const auto names = testsupport::run("unzip -Z1 " + quoted(zip));
    EXPECT_EQ(names.text, "report.md\ndeliverables/48kHz/1024/text.txt\ndeliverables/raw/random.bin\nempty\n"
                          "Ärger/ö ß.txt\n");
    EXPECT_TRUE(testsupport::run("unzip -p " + quoted(zip) + " deliverables/raw/random.bin").text == random);

    const auto read = juceReads(zip);
    ASSERT_EQ(read.size(), entries.size());
    EXPECT_EQ(read[0], (std::pair<std::string, std::string>{"report.md", "# Report\r\n"}));
    EXPECT_TRUE(read[1].second == text);
    EXPECT_TRUE(read[2].second == random);
    EXPECT_EQ(read[3].second, "");
    EXPECT_EQ(read[4].first, "Ärger/ö ß.txt") << "the UTF-8 flag is set";

    EXPECT_EQ(listing(dir), (std::vector<std::string>{"in", "in/empty", "in/random.bin", "in/text.txt", "out.zip"}))
        << "no partial file is left";
}

TEST(ZipWriter, RefusesBeforeMakingAnything)
{
    const auto dir = testsupport::scratchFolder();
    put(dir / "old.zip", "old");
    put(dir / "huge", "");
    ASSERT_EQ(::truncate((dir / "huge").c_str(), static_cast<off_t>(kMaxBytes) + 1), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

    struct Case
    {
        const char* name;
        std::vector<Entry> entries;
        Failure failure;
    };
    std::vector<Case> cases = {
        {"dotDot", {Entry::bytes("ok", "x"), Entry::bytes("a/../../b", "x")}, Failure::badName},
        {"notUtf8", {Entry::bytes("a\xc0\xaf", "x")}, Failure::badName},
        {"nul", {Entry::bytes(std::string("a\0b", 3), "x")}, Failure::badName},
        {"tooLongName", {Entry::bytes(std::string(65536, 'n'), "x")}, Failure::badName},
        {"sameName", {Entry::bytes("a", "x"), Entry::bytes("b", "x"), Entry::bytes("a", "y")}, Failure::sameName},
        {"missingFile", {Entry::file("a", dir / "absent")}, Failure::source},
        {"over4GiB", {Entry::file("huge", dir / "huge")}, Failure::tooLarge},
        {"tooManyEntries", {}, Failure::tooManyEntries},
    };
    for (std::size_t i = 0; i <= kMaxEntries; ++i)
        cases.back().entries.push_back(Entry::bytes(std::string("e").append(std::to_string(i)), ""));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Written written = writeZip(dir / "old.zip", c.entries, replacing());
        EXPECT_EQ(written.failure, c.failure);
        EXPECT_EQ(bytesOf(dir / "old.zip"), "old");
        EXPECT_EQ(listing(dir), (std::vector<std::string>{"fifo", "huge", "old.zip"}));
    }
    // A FIFO is no source, and never hangs the writer; the zip made for it goes.
    const Written fifo = writeZip(dir / "old.zip", {Entry::file("f", dir / "fifo")}, replacing());
    EXPECT_EQ(fifo.failure, Failure::source);
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"fifo", "huge", "old.zip"}));

    // As many entries as a zip holds without a count that readers take for the
    // marker of its 64-bit extension.
    EXPECT_EQ(kMaxEntries, 0xFFFEu);
    cases.back().entries.pop_back();
    const Written most = writeZip(dir / "most.zip", cases.back().entries, {});
    ASSERT_TRUE(most.ok());
    EXPECT_EQ(juce::ZipFile(juce::File((dir / "most.zip").string())).getNumEntries(), 65534);
}

namespace {

std::size_t budget = 0;

// Writes until the budget is spent, then the disk is full.
ssize_t writeWithin(int fd, const void* bytes, std::size_t n)
{
    if (budget == 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t wrote = ::write(fd, bytes, std::min(n, budget));
    if (wrote > 0)
        budget -= static_cast<std::size_t>(wrote);
    return wrote;
}

} // namespace

TEST(ZipWriter, AFailureOrCancelLeavesTheTargetAsItWas)
{
    const auto dir = testsupport::scratchFolder();
    put(dir / "in" / "big", noise(3 * 1024 * 1024, 2));
    put(dir / "old.zip", "old");
    const std::vector<Entry> entries = {Entry::bytes("a", "small"), Entry::file("big", dir / "in" / "big")};
    testsupport::FileCallsSwap swap;

    budget = 1024 * 1024; // in the middle of the big entry
    swap.calls().write = writeWithin;
    const Written full = writeZip(dir / "old.zip", entries, replacing());
    swap.restore();
    EXPECT_EQ(full.failure, Failure::write);
    EXPECT_EQ(full.error.value(), ENOSPC);
    EXPECT_EQ(full.entry, "big");

    swap.calls().close = testsupport::closeFails;
    const Written closed = writeZip(dir / "old.zip", entries, replacing());
    swap.restore();
    EXPECT_EQ(closed.failure, Failure::write);
    EXPECT_EQ(closed.error.value(), EIO);

    // Cancelled after the big entry's first block: no other block is read.
    std::atomic<bool> cancel{false};
    std::vector<std::uint64_t> calls;
    Options options = replacing();
    options.cancel = &cancel;
    options.progress = [&](std::uint64_t done, std::uint64_t) {
        calls.push_back(done);
        if (done > 5)
            cancel = true;
    };
    const Written cancelled = writeZip(dir / "old.zip", entries, options);
    EXPECT_EQ(cancelled.failure, Failure::cancelled);
    EXPECT_EQ(calls, (std::vector<std::uint64_t>{5, 5, 5 + kBlockBytes}));

    // The caller's check sees the finished zip under its hidden name; refusing it removes it.
    Options checking = replacing();
    std::string seen;
    checking.check = [&](const std::filesystem::path& written) {
        EXPECT_EQ(written.parent_path(), dir);
        EXPECT_TRUE(written.filename().string().starts_with(".ferrow-"));
        seen = testsupport::run("unzip -p " + quoted(written) + " a").text;
        return false;
    };
    EXPECT_EQ(writeZip(dir / "old.zip", entries, checking).failure, Failure::checked);
    EXPECT_EQ(seen, "small");

    EXPECT_EQ(writeZip(dir / "no-folder" / "new.zip", entries, {}).failure, Failure::create);

    EXPECT_EQ(bytesOf(dir / "old.zip"), "old");
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"in", "in/big", "old.zip"}));
}

TEST(ZipWriter, ATakenNameIsReplacedOnlyWhenAskedOrStepsAside)
{
    const auto dir = testsupport::scratchFolder();
    put(dir / "b.zip", "old");
    put(dir / "b (2).zip", "older");
    const std::vector<Entry> entries = {Entry::bytes("x", "new")};

    const Written refused = writeZip(dir / "b.zip", entries, {});
    EXPECT_EQ(refused.failure, Failure::taken);
    EXPECT_EQ(refused.error.value(), EEXIST);

    Options stepping;
    std::vector<int> asked;
    stepping.alternative = [&](int n) {
        asked.push_back(n);
        return dir / ("b (" + std::to_string(n) + ").zip");
    };
    const Written stepped = writeZip(dir / "b.zip", entries, stepping);
    ASSERT_TRUE(stepped.ok());
    EXPECT_EQ(stepped.file, dir / "b (3).zip");
    EXPECT_EQ(asked, (std::vector<int>{2, 3}));
    EXPECT_EQ(bytesOf(dir / "b.zip"), "old");
    EXPECT_EQ(bytesOf(dir / "b (2).zip"), "older");

    stepping.alternative = [](int) { return std::filesystem::path(); };
    EXPECT_EQ(writeZip(dir / "b.zip", entries, stepping).failure, Failure::taken);

    const Written replaced = writeZip(dir / "b.zip", entries, replacing());
    ASSERT_TRUE(replaced.ok());
    EXPECT_EQ(testsupport::run("unzip -p " + quoted(dir / "b.zip") + " x").text, "new");
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"b (2).zip", "b (3).zip", "b.zip"}));
}

TEST(ZipWriter, EntryNames)
{
    for (const char* ok : {"a", "a/b.wav", "IRs/48kHz/1024/BS-OR412-MIX-Main.wav", ".hidden", "a.b/..c", "AC\\DC"})
        EXPECT_TRUE(entryNameOk(ok)) << ok;
    for (const char* bad : {"", "/", "/a", "a/", "a//b", ".", "..", "a/./b", "a/..", "..\\a", "a\\..\\b", "\\a"})
        EXPECT_FALSE(entryNameOk(bad)) << bad;
}
