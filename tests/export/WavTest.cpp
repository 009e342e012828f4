/*
 * Checks the WAV images built in memory, the files written from them, and what happens when input
 * or the system refuses. Images are compared field by field and then read back from disk by
 * separate readers. Failures are produced by swapping single file calls, by a size limit in a
 * child process and by names that cannot be created. Through all of them one rule is tested: a
 * write either leaves a whole new file or leaves the folder as it was.
 */
#include "export/Wav.h"

#include "tests/FailingCalls.h"
#include "tests/Readers.h"
#include "tests/Scratch.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstring>
#include <limits>

using namespace tarn::takeexport;
using testsupport::bytesOf;
using testsupport::listing;
using testsupport::WavShape;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// WAV numbers are little-endian, so the loop starts at the highest byte and shifts down to the
// lowest: 80 bb 00 00 becomes 0x0000bb80 = 48000. The cast keeps bytes from 0x80 up from being
// sign-extended.
std::uint32_t u32At(const std::string& b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

std::uint16_t u16At(const std::string& b, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

std::string hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The unsigned loop variable keeps c >> 4 within 0 to 15. A negative char would index before
    // the digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A sine that stays within 0.9, so nothing is clipped. It starts at exactly 0, which is why the
// images made from it begin with zero bytes.
std::vector<double> ramp(std::size_t n)
{
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = std::sin(0.01 * static_cast<double>(i)) * 0.9;
    return v;
}

struct ImageCase
{
    const char* name;
    std::vector<std::vector<double>> channels;
    double rate;
    int bits;
    bool isFloat;
    // 44 header bytes, the samples, and one pad byte if the sample data has an odd length.
    std::size_t fileSize;
    // Kept apart from the rate passed in, since the header holds a whole number: 44100.5 is stored
    // as 44101.
    std::uint32_t sampleRate;
    std::string dataHead; // the first data bytes, in hex
    std::string tail;     // the last bytes of the file, in hex
};

} // namespace

TEST(Wav, pcmValues)
{
    struct Case
    {
        double x;
        int bits;
        int want;
    };
    // Scaling is by 32768 or 8388608, so 1.0 lands one above the range and is clipped to 32767 or
    // 8388607. Halves round upwards: -0.5 gives 0, 2.5 gives 3, -1.5 gives -1. NaN and both
    // infinities become 0, while a huge finite value such as 1e300 is clipped.
    const Case cases[] = {
        {1.0, 16, 32767},          {-1.0, 16, -32768},       {0.5, 16, 16384},  {0.5, 24, 4194304},
        {-0.5 / 32768, 16, 0},     {2.5 / 32768, 16, 3},     {-1.5 / 32768, 16, -1},
        {3.0, 24, 8388607},        {-3.0, 24, -8388608},     {1e300, 16, 32767}, {kNaN, 16, 0},
        {kInf, 24, 0},             {-kInf, 16, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pcmValue(c.x, c.bits), c.want) << c.x << " at " << c.bits;
}

// Every image is checked byte by byte where the format lives, then written
// and read back by both readers.
TEST(Wav, imagesAndWhatTheReadersMakeOfThem)
{
    // File sizes follow from 44 + frames x channels x bytes: 1024 x 3 gives 3116, and 3 x 3 = 9
    // plus a pad byte gives 54. In the float row, non-finite samples become 0, 1.5 passes
    // unclipped and 1e300 becomes the largest finite float.
    const ImageCase cases[] = {
        {"ir24", {ramp(1024)}, 48000.0, 24, false, 3116, 48000, "000000", ""},
        {"oddFramesPad", {{0.5, -1.0, 1.0}}, 48000.0, 24, false, 54, 48000, "000040000080ffff7f", "ffff7f00"},
        {"twoChannelsShortest", {ramp(100), std::vector<double>(80, 0.5)}, 44100.0, 16, false, 44 + 320, 44100,
         "00000040", ""},
        {"sixteenBitEnds", {{1.0, -1.0, 0.5, -0.5 / 32768, 2.5 / 32768}}, 96000.0, 16, false, 54, 96000,
         "ff7f0080004000000300", ""},
        {"floatNaNAndBeyond", {{kNaN, 1.5, -kInf, 1e300}}, 48000.0, 32, true, 60, 48000,
         "000000000000c03f00000000ffff7f7f", ""},
        {"halfHertzRoundsUp", {ramp(10)}, 44100.5, 24, false, 74, 44101, "000000", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = wavBytes(c.channels, c.rate, c.bits, c.isFloat);
        const std::string b(image.begin(), image.end());
        ASSERT_EQ(b.size(), c.fileSize);
        ASSERT_EQ(image.capacity(), c.fileSize) << "reserved at its final size";
        // The shortest channel sets the frame count: channels of 100 and 80 samples make 80
        // frames, 80 x 4 = 320 data bytes.
        std::size_t frames = c.channels[0].size();
        for (const auto& ch : c.channels)
            frames = std::min(frames, ch.size());
        // Bytes in one frame over all channels, for example 2 x 16 / 8 = 4. Multiplying before
        // dividing keeps the result whole.
        const std::uint32_t blockAlign = static_cast<std::uint32_t>(c.channels.size()) * c.bits / 8;
        const std::uint32_t dataSize = blockAlign * static_cast<std::uint32_t>(frames);
        EXPECT_EQ(b.substr(0, 4), "RIFF");
        // RIFF sizes leave out the first 8 bytes. For the padded image this gives 54 - 8 = 46,
        // while the data size below stays 9.
        EXPECT_EQ(u32At(b, 4), c.fileSize - 8) << "the pad byte counts in the RIFF size";
        EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(u32At(b, 16), 16u);
        // Format 1 is integer PCM and 3 is IEEE float.
        EXPECT_EQ(u16At(b, 20), c.isFloat ? 3 : 1);
        EXPECT_EQ(u16At(b, 22), c.channels.size());
        EXPECT_EQ(u32At(b, 24), c.sampleRate);
        EXPECT_EQ(u32At(b, 28), c.sampleRate * blockAlign);
        EXPECT_EQ(u16At(b, 32), blockAlign);
        EXPECT_EQ(u16At(b, 34), c.bits);
        EXPECT_EQ(b.substr(36, 4), "data");
        EXPECT_EQ(u32At(b, 40), dataSize) << "the pad byte does not count in the data size";
        // Two hex digits stand for one byte, so half the text length is the number of bytes to
        // compare.
        EXPECT_EQ(hex(b.substr(44, c.dataHead.size() / 2)), c.dataHead);
        if (!c.tail.empty()) {
            EXPECT_EQ(hex(b.substr(b.size() - c.tail.size() / 2)), c.tail);
        }

        const auto file = testsupport::scratchFolder() / "x.wav";
        // writeWav does not replace a file, so each round needs a folder that has no x.wav yet.
        ASSERT_TRUE(writeWav(file.string(), c.channels, c.rate, c.bits, c.isFloat));
        EXPECT_EQ(bytesOf(file), b);
        EXPECT_TRUE(testsupport::wavReads(file, {static_cast<long long>(frames), c.sampleRate,
                                                static_cast<long long>(c.channels.size())}));
    }

    // Interleaving, and exact 24-bit values as sox decodes them.
    const auto file = testsupport::scratchFolder() / "two.wav";
    // The samples must come out frame by frame, first channel first. sox gives 32-bit values, so
    // each 24-bit value appears times 256: 0.5 as 4194304 x 256, the smallest step 1 / 8388608 as
    // 256, and 7.0 clipped to 8388607 x 256.
    ASSERT_TRUE(writeWav(file.string(), {{0.5, -0.25, 1.0}, {-1.0, 0.0, 1.0 / 8388608, 7.0}}, 48000.0, 24, false));
    EXPECT_EQ(testsupport::soxSamples(file),
              (std::vector<std::int32_t>{4194304 * 256, -8388608 * 256, -2097152 * 256, 0, 8388607 * 256, 256}));
    const auto floats = testsupport::scratchFolder() / "float.wav";
    ASSERT_TRUE(writeWavFloat(floats.string(), {0.25, -0.5, kNaN}, 44100.0));
    // Everything after the 44-byte header: 0.25, -0.5 and a zero in place of NaN, four bytes each
    // with the low byte first.
    EXPECT_EQ(hex(bytesOf(floats).substr(44)), "0000803e000000bf00000000");
    EXPECT_TRUE(testsupport::wavReads(floats, {3, 44100, 1}));
}

TEST(Wav, refusedInputsMakeNoFile)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<double>> channels;
        double rate;
        int bits;
        bool isFloat;
    };
    // Each row breaks one rule and is otherwise valid. A rate must still be at least 1 after
    // rounding, so 0.4 is refused. 4294967296 does not fit into 32 bits. 4294967295 does, but its
    // byte rate at 2 bytes a frame is 8589934590 and does not.
    const Case cases[] = {
        {"float24", {{0.1}}, 48000.0, 24, true},
        {"pcm32", {{0.1}}, 48000.0, 32, false},
        {"eightBits", {{0.1}}, 48000.0, 8, false},
        {"rateZero", {{0.1}}, 0.0, 24, false},
        {"rateNegative", {{0.1}}, -48000.0, 24, false},
        {"rateNaN", {{0.1}}, kNaN, 24, false},
        {"rateInfinite", {{0.1}}, kInf, 24, false},
        {"rateRoundsToZero", {{0.1}}, 0.4, 24, false},
        {"rateBeyond32Bits", {{0.1}}, 4294967296.0, 16, false},
        {"byteRateBeyond32Bits", {{0.1}}, 4294967295.0, 16, false},
        {"emptyChannel", {{0.1, 0.2}, {}}, 48000.0, 24, false},
        {"noChannel", {}, 48000.0, 24, false},
    };
    // One folder for all refusals, so the single listing at the end shows that none of them left a
    // file, not even a temporary one.
    const auto dir = testsupport::scratchFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(wavBytes(c.channels, c.rate, c.bits, c.isFloat).empty());
        EXPECT_FALSE(writeWav((dir / c.name).string(), c.channels, c.rate, c.bits, c.isFloat));
    }
    EXPECT_FALSE(writeWav("", {{0.1}}, 48000.0, 24, false));
    EXPECT_FALSE(writeWav((dir / "bad\xff.wav").string(), {{0.1}}, 48000.0, 24, false)) << "not UTF-8";
    EXPECT_TRUE(listing(dir).empty());
}

// ---- failures: nothing counts as written that is not whole ------------------

namespace {

using testsupport::closeFails;
using testsupport::fsyncFails;
using testsupport::writeFails;

// Half the bytes, then a full disk.
ssize_t writeHalfThenFull(int fd, const void* bytes, std::size_t n)
{
    // Remembers across calls which half of the failure comes next. The failing call resets it, so
    // the next file again starts with a partial write.
    static bool wroteHalf = false;
    // With a single byte, half would be 0, which is the no-progress case tested separately. Such a
    // write fails at once.
    if (!wroteHalf && n > 1) {
        wroteHalf = true;
        return ::write(fd, bytes, n / 2);
    }
    wroteHalf = false;
    errno = ENOSPC;
    return -1;
}

// Zero bytes written is no error and sets no errno. A writer that simply tries again until all is
// written would never end.
ssize_t writeNothing(int, const void*, std::size_t) { return 0; }

// Short writes that go on are no failure.
ssize_t writeOneByte(int fd, const void* bytes, std::size_t) { return ::write(fd, bytes, 1); }

} // namespace

TEST(Wav, aFailedWriteLeavesNothingAndTouchesNothing)
{
    struct Case
    {
        const char* name;
        // The table's lambdas capture nothing, so they convert to this plain function pointer.
        // Each one replaces a single call and leaves the others real.
        void (*arrange)(korvex::platform::detail::FileCalls&);
        bool written;
    };
    const Case cases[] = {
        {"writeFails", [](auto& calls) { calls.write = writeFails; }, false},
        {"shortWriteThenFullDisk", [](auto& calls) { calls.write = writeHalfThenFull; }, false},
        {"writeMakesNoProgress", [](auto& calls) { calls.write = writeNothing; }, false},
        {"fsyncFails", [](auto& calls) { calls.fsync = fsyncFails; }, false},
        {"closeFails", [](auto& calls) { calls.close = closeFails; }, false},
        {"folderFlushFails", [](auto& calls) { calls.fsync = testsupport::folderFsyncFails; }, false},
        {"folderCannotBeOpened", [](auto& calls) { calls.open = testsupport::folderOpenFails; }, false},
        {"shortWritesThatGoOn", [](auto& calls) { calls.write = writeOneByte; }, true},
    };
    testsupport::FileCallsSwap swap;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = testsupport::scratchFolder();
        // Made by a shell command before the calls are swapped, so the old file does not depend on
        // the writer under test.
        testsupport::run("printf old > " + testsupport::quoted(dir / "old.wav"));
        c.arrange(swap.calls());
        const bool wroteNew = writeWav((dir / "new.wav").string(), {ramp(300)}, 48000.0, 24, false);
        const bool wroteOld = writeWav((dir / "old.wav").string(), {ramp(300)}, 48000.0, 24, false);
        // Put back before the checks, so that the failure touches only the two writes above and
        // the later retry runs on real calls.
        swap.restore();
        EXPECT_EQ(wroteNew, c.written);
        // This also holds in the row whose short writes succeed, so the refusal comes from the
        // existing file and not from the failing call.
        EXPECT_FALSE(wroteOld) << "an existing file is never replaced";
        EXPECT_EQ(bytesOf(dir / "old.wav"), "old");
        const std::vector<std::string> left =
            c.written ? std::vector<std::string>{"new.wav", "old.wav"} : std::vector<std::string>{"old.wav"};
        EXPECT_EQ(listing(dir), left);
        // The retry uses the same name. As existing files are refused, it can only succeed if the
        // failed attempt left nothing under that name.
        if (!c.written) {
            EXPECT_TRUE(writeWav((dir / "new.wav").string(), {ramp(300)}, 48000.0, 24, false)) << "the next write";
        }
        EXPECT_TRUE(testsupport::wavReads(dir / "new.wav", {300, 48000, 1}));
    }
}

TEST(Wav, aFullDiskOrANameTooLongFails)
{
    const auto dir = testsupport::scratchFolder();
    // The size limit applies to a whole process and a lowered hard limit may not be raised again,
    // so it is set in a child.
    const pid_t child = ::fork();
    if (child == 0) {
        // By default this signal ends the process when a file outgrows the limit. Ignored, it lets
        // write fail with an error that writeWav can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // The file would need 44 + 1000 x 3 = 3044 bytes, so the limit of 1000 is hit in the
        // middle of the data.
        const rlimit limit{1000, 1000};
        // Exit codes tell the outcomes apart: 90 if the limit could not be set, 91 if the write
        // claimed success, 0 if it failed as expected. _exit leaves without running the test
        // program's own cleanup in the child.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(90);
        ::_exit(writeWav((dir / "big.wav").string(), {ramp(1000)}, 48000.0, 24, false) ? 91 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // 300 letters and the ending are 304 bytes, above the usual limit of 255 for one name.
    const std::string tooLong(300, 'a');
    EXPECT_FALSE(writeWav((dir / (tooLong + ".wav")).string(), {ramp(100)}, 48000.0, 24, false));
    // The parent folder does not exist, and the write must not create it.
    EXPECT_FALSE(writeWav((dir / "no" / "folder.wav").string(), {ramp(100)}, 48000.0, 24, false));
    // The child wrote into the same folder, so this also shows that its partial file is gone.
    EXPECT_TRUE(listing(dir).empty());
}
