/*
 * Stores short recordings with their description in one table and their raw float bytes in
 * another, then reads them back and compares them bit for bit. Adding returns an id, which loading
 * and removing take, and SQL counts on both tables show what was really written. Refusals are
 * checked by code, the caller's phrase and the reason. One parameterized suite covers input
 * refused as invalid, while the plain tests cover schema rules, naming, removal and damaged rows.
 */
#include "LibraryFixture.h"

#include <cstring>

using namespace tarn::library;
using detail::Refusal;
using librarytest::LibraryFixture;

namespace {

constexpr const char* kAdd = "The DI sample was not added";

// Values whose bits a conversion would change: a NaN payload, a denormal, -0.
std::vector<float> awkwardSamples(std::size_t count)
{
    // The count must be at least 4, because elements 1 to 3 are overwritten below.
    std::vector<float> out(count);
    // A steady ramp from -11 gives neighbouring samples different values, so swapped channels or
    // shifted frames would show up in the comparison.
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(i) * 0.37f - 11.0f;
    std::uint32_t quiet = 0x7fc01234u;
    // Copying the bytes sets the exact bit pattern; assigning the integer would convert its
    // numeric value instead.
    std::memcpy(&out[1], &quiet, 4);
    // Below the smallest normal float, about 1.18e-38, so code that flushes denormals would turn
    // it into zero.
    out[2] = 1e-42f;
    out[3] = -0.0f;
    return out;
}

struct DiSampleOperations : LibraryFixture
{
};

} // namespace

TEST_F(DiSampleOperations, StereoSampleReloadsBitForBit)
{
    const auto samples = awkwardSamples(2000);
    auto added = lib().addDiSample(kAdd, "\tClean ", std::string("clean.wav"), 2, samples, 48000);
    ASSERT_TRUE(added.ok()) << added.refusal().message;

    // 2000 interleaved samples over 2 channels make 1000 frames.
    EXPECT_EQ(integer("SELECT frames AS n FROM di_sample"), 1000);
    // 1000 frames of 2 channels at 4 bytes each, so the floats are stored at full width.
    EXPECT_EQ(integer("SELECT octet_length(samples) AS n FROM di_sample_data"), 8000);

    auto listed = lib().listDiSamples("The DI samples could not be read");
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed.value().size(), 1u);
    const DiSample& row = listed.value()[0];
    EXPECT_EQ(row.id, added.value());
    EXPECT_EQ(row.name, "Clean");
    EXPECT_EQ(row.sourceFileName, std::optional<std::string>("clean.wav"));
    EXPECT_EQ(row.channels, 2);
    EXPECT_EQ(row.sampleRate, 48000);
    EXPECT_EQ(row.frames, 1000);

    auto loaded = lib().loadDiSample("The DI sample could not be loaded", added.value());
    ASSERT_TRUE(loaded.ok()) << loaded.refusal().message;
    EXPECT_EQ(loaded.value().channels, 2);
    EXPECT_EQ(loaded.value().sampleRate, 48000);
    ASSERT_EQ(loaded.value().samples.size(), samples.size());
    // Compares bytes, because == on floats would not do: a NaN is unequal even to itself, and -0
    // equals 0, so a lost sign would pass.
    EXPECT_EQ(std::memcmp(loaded.value().samples.data(), samples.data(), samples.size() * 4), 0);
}

struct BadSample
{
    const char* label;
    const char* name;
    std::int32_t channels;
    std::size_t samples;
    std::int32_t code;
    const char* reason;

    // GoogleTest finds this through the argument's type and prints the label instead of a dump of
    // the struct's bytes.
    friend void PrintTo(const BadSample& c, std::ostream* os) { *os << c.label; }
};

struct DiSampleAdd : LibraryFixture, ::testing::WithParamInterface<BadSample>
{
};

TEST_P(DiSampleAdd, AreRefusedAndStoreNothing)
{
    const BadSample& c = GetParam();
    // The count covers all channels together and is not a number of frames.
    const std::vector<float> samples(c.samples, 0.25f);
    EXPECT_REFUSED(lib().addDiSample(kAdd, c.name, std::nullopt, c.channels, samples, 44100), c.code, kAdd,
                   c.reason);
    // Both tables are checked, so neither a description without audio nor audio without a
    // description may remain.
    EXPECT_EQ(integer("SELECT count(*) AS n FROM di_sample"), 0);
    EXPECT_EQ(integer("SELECT count(*) AS n FROM di_sample_data"), 0);
}

// The 3000 samples divide evenly by 3, so that row can fail only on its channel count. With 1001
// samples over 2 channels one is left over. Zero samples would divide evenly, yet they are refused
// with the same reason.
INSTANTIATE_TEST_SUITE_P(
    Refused, DiSampleAdd,
    ::testing::Values(BadSample{"ThreeChannels", "DI", 3, 3000, Refusal::invalid, "a DI sample is mono or stereo"},
                      BadSample{"NoChannel", "DI", 0, 10, Refusal::invalid, "a DI sample is mono or stereo"},
                      BadSample{"PartialFrame", "DI", 2, 1001, Refusal::invalid,
                                "the samples do not make whole frames"},
                      BadSample{"NoSamples", "DI", 1, 0, Refusal::invalid, "the samples do not make whole frames"},
                      BadSample{"BlankName", "   ", 1, 10, Refusal::invalid, "the name is empty"},
                      BadSample{"EmptyName", "", 1, 10, Refusal::invalid, "the name is empty"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DiSampleOperations, SchemaRulesRollTheWholeSampleBack)
{
    const std::vector<float> samples(10, 0.5f);
    const std::string longName(201, 'x');
    EXPECT_REFUSED(lib().addDiSample(kAdd, longName, std::nullopt, 1, samples, 44100), Refusal::rule, kAdd,
                   "a value is outside what the library accepts");
    // A source file name that is present but empty is refused, while std::nullopt, meaning none is
    // given, is accepted elsewhere in these tests.
    EXPECT_REFUSED(lib().addDiSample(kAdd, "DI", std::string(), 1, samples, 44100), Refusal::rule, kAdd,
                   "a value is outside what the library accepts");
    EXPECT_REFUSED(lib().addDiSample(kAdd, "DI", std::nullopt, 1, samples, 0), Refusal::rule, kAdd,
                   "a value is outside what the library accepts");
    EXPECT_EQ(integer("SELECT count(*) AS n FROM di_sample"), 0);
}

TEST_F(DiSampleOperations, NamesAreUniqueByteForByteAndListInByteOrder)
{
    const std::vector<float> samples(4, 0.5f);
    for (const char* name : {"bright", "Bass", "Clean"})
        ASSERT_TRUE(lib().addDiSample(kAdd, name, std::nullopt, 1, samples, 44100).ok());
    EXPECT_REFUSED(lib().addDiSample(kAdd, "Clean", std::nullopt, 1, samples, 44100), Refusal::nameTaken, kAdd,
                   "the name is taken");
    // Differs from "Clean" in one byte, so it counts as a new name, unlike in the gear catalogs,
    // where case is ignored.
    EXPECT_TRUE(lib().addDiSample(kAdd, "clean", std::nullopt, 1, samples, 44100).ok());

    auto listed = lib().listDiSamples("The DI samples could not be read");
    ASSERT_TRUE(listed.ok());
    std::vector<std::string> names;
    for (const auto& s : listed.value())
        names.push_back(s.name);
    // Capitals have lower byte values than small letters, so "Clean" comes before "bright".
    EXPECT_EQ(names, (std::vector<std::string>{"Bass", "Clean", "bright", "clean"}));
    // Three from the loop plus "clean"; the refused duplicate left no audio behind.
    EXPECT_EQ(integer("SELECT count(*) AS n FROM di_sample_data"), 4);
}

TEST_F(DiSampleOperations, RemoveTakesTheAudioAndASecondRemoveIsRefused)
{
    const std::vector<float> samples(4, 0.5f);
    auto added = lib().addDiSample(kAdd, "DI", std::nullopt, 1, samples, 44100);
    ASSERT_TRUE(added.ok());
    constexpr const char* kRemove = "The DI sample was not deleted";
    EXPECT_TRUE(lib().removeDiSample(kRemove, added.value()).ok());
    // Only the sample itself was removed by id; its audio row has to go along with it.
    EXPECT_EQ(integer("SELECT count(*) AS n FROM di_sample_data"), 0);
    EXPECT_REFUSED(lib().removeDiSample(kRemove, added.value()), Refusal::gone, kRemove,
                   "the DI sample is not in the library");
    EXPECT_REFUSED(lib().loadDiSample("The DI sample could not be loaded", added.value()), Refusal::gone,
                   "The DI sample could not be loaded", "the DI sample is not in the library");
}

TEST_F(DiSampleOperations, DamagedStoredSamplesAreRefusedOnLoad)
{
    // The second row claims 3 frames of 2 channels, which is 24 bytes, but receives 16, enough for
    // 2 frames. The trigger is dropped before that insert so that the mismatched length can be
    // stored.
    constexpr const char* kLoad = "The DI sample could not be loaded";
    // A description without its bytes, and one whose bytes are a frame short.
    db().exec("INSERT INTO di_sample (name, format_id, channels, sample_rate, frames) "
              "VALUES ('bare', (SELECT id FROM sample_format WHERE code = 'f32le'), 1, 44100, 10);"
              "INSERT INTO di_sample (name, format_id, channels, sample_rate, frames) "
              "VALUES ('short', (SELECT id FROM sample_format WHERE code = 'f32le'), 2, 44100, 3);"
              "DROP TRIGGER di_sample_data_length;"
              "INSERT INTO di_sample_data (di_sample_id, samples) "
              "SELECT id, zeroblob(16) FROM di_sample WHERE name = 'short';");
    const Id<DiSampleTag> bare(integer("SELECT id AS n FROM di_sample WHERE name = 'bare'"));
    const Id<DiSampleTag> shortOne(integer("SELECT id AS n FROM di_sample WHERE name = 'short'"));
    // The description alone is readable, so the missing audio is noticed only on loading, and it
    // is reported as damage and not as an unknown sample.
    EXPECT_REFUSED(lib().loadDiSample(kLoad, bare), Refusal::damaged, kLoad,
                   "the DI sample's audio is missing or in a format the app does not read");
    EXPECT_REFUSED(lib().loadDiSample(kLoad, shortOne), Refusal::damaged, kLoad,
                   "the DI sample: its samples do not match its length");
}
