/*
 * Makes the packs and zips that the reader's tests open, from a seed and a case number. The
 * Generator's constructor writes valid base packs once; make() then draws a base and a family and
 * writes one new file: bytes damaged, an SQL edit with or without a new seal, a zip, or a plain
 * copy. One Rng goes by reference through the helpers, so the order of the draws is part of what a
 * seed means, and a draw added or moved changes the cases. The helpers that do the damage also add
 * to the label what they did. An edit has to come before reseal(), which takes the seal from the
 * content as it then stands.
 */
#include "PackMutations.h"

#include "TestZip.h"

#include "kit/sql/Db.h"
#include "kit/sql/SqliteApi.h"
#include "kit/sql/Statement.h"
#include "persist/PackFile.h"
#include "persist/PackSeal.h"
#include "tests/model/PackFixture.h"

#include <array>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

namespace packfuzz {

namespace {

using korvex::sql::Db;

// Serves twice: writePack() hands it to the writer as the size limit, and zip shape 7 declares one
// byte more than it.
constexpr std::uint64_t kLimit = tarn::pack::PackModel::kOpenMaxBytes;

// splitmix64: small, fast and the same everywhere, so that a seed and a case
// number make the same case on any machine.
class Rng
{
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    // The state moves by an odd constant, so it passes through all 2^64 values before one returns,
    // and a seed of 0 works like the others. Unsigned overflow wraps by the language's rules,
    // which the additions and multiplications here rely on.
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1: a draw of 23 with n = 20 gives 3. For n == 0 it returns 0 without a draw,
    // which avoids a division by zero but is no valid index into an empty buffer.
    std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : next() % n; }
    bool coin() { return (next() & 1) != 0; }

private:
    // The whole state of the generator. A helper that took the Rng by value would leave the caller
    // to repeat the same draws.
    std::uint64_t state_;
};

// A file that cannot be opened comes back as an empty string, not as an error. Binary mode keeps
// the bytes as they are on disk.
std::string bytesOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // write() may only fill the stream's buffer, so a full disk can first show at the flush; the
    // destructor would swallow that error. A failed open is caught here too, because it leaves the
    // stream in a failed state.
    if (!out.flush())
        throw std::runtime_error("could not write " + path.string());
}

// Copies one of two template channels and changes only its place, so whatever is not set here
// stays as the fixture made it.
tarn::pack::ChannelEntry microphone(const tarn::pack::ChannelEntry& grille, const tarn::pack::ChannelEntry& room,
                                    int ordinal, const char* slot)
{
    const bool onGrille = std::string_view(slot).starts_with("grille");
    auto channel = onGrille ? grille : room;
    channel.ordinal = ordinal;
    channel.slot = slot;
    channel.inputChannel = ordinal;
    // Ordinals 1 to 4 are the grille slots in fullTake(), so their angles are 60, 120, 180 and 240
    // degrees and no two share a place. The room and rear microphones keep the template's angle.
    if (onGrille)
        channel.angleDeg = 60.0 * ordinal;
    return channel;
}

// A take with all six microphones and `mixes` mixes of six strips.
tarn::pack::TakeEntry fullTake(std::int32_t number, std::int32_t rate, std::size_t irSamples, std::size_t mixes)
{
    // The fixture's take must have at least two channels, the first one on the grille and the
    // second one off it, as they become the templates for all six.
    auto take = packfixture::take(number, irSamples);
    take.sampleRate = rate;
    // Both templates are copies, not references: the clear() below destroys the channels they come
    // from.
    const auto grille = take.channels[0];
    const auto room = take.channels[1];
    static constexpr std::array<const char*, 6> kSlots{"grille_a", "grille_b", "grille_c",
                                                       "grille_d", "room",     "rear"};
    take.channels.clear();
    // The array counts from 0 and the ordinals from 1, so i = 4 gives ordinal 5 in slot "room".
    for (int i = 0; i < 6; ++i)
        take.channels.push_back(microphone(grille, room, i + 1, kSlots[static_cast<std::size_t>(i)]));
    take.mixes.clear();
    for (std::size_t m = 0; m < mixes; ++m) {
        tarn::pack::MixEntry mix;
        mix.name = "Mix " + std::to_string(m + 1);
        // The strip numbers match the ordinals 1 to 6. The first setting runs from -0.5 down to
        // -3.0 and one flag is true for strip 6 alone, so strips that came back in the wrong order
        // would not compare equal.
        for (int s = 1; s <= 6; ++s)
            mix.strips.push_back(
                {s, {-0.5 * s, 0.0, 0.0, false, s == 6, {true, 90.0, 12}, korvex::blend::kNeutralLpf}});
        take.mixes.push_back(std::move(mix));
    }
    return take;
}

// Edits made through a connection that trusts the file: no defensive mode,
// checks and triggers off, so that what the schema would refuse gets in.
struct Edit
{
    const char* name;
    // Not owned: the text has to live as long as the list, so it is a literal or a static string.
    const char* sql;
};

// Picks a take that has a mix, which the strips of the "7 strips" edit need, and adds five
// channels to it: two become seven, six become eleven. Ordinals and slot ids run from 101 to 105,
// clear of the ordinals 1 to 6 that fullTake() gives.
constexpr const char* kMoreChannels =
    "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 5) INSERT INTO channel (take_id, "
    "ordinal, slot_id, mic_model_id, distance_mm, distance_unit_id, input_channel, gate_peak_dbfs, gate_snr, "
    "latency_samples, delay_samples, clip_run, ir_len) SELECT (SELECT min(take_id) FROM mix), 100 + i, 100 + i, "
    "(SELECT min(id) FROM mic_model), 1.0, 2, 1, -6.0, 30.0, 0, 0, 0, 0 FROM k";

// make() draws an entry by its position, so adding, removing or reordering entries changes which
// edit an existing seed and case number give.
const std::vector<Edit>& edits()
{
    // Static because the list keeps its c_str(); a local string would leave that pointer dangling
    // after the first call. The added channels come first, then a strip for each channel of the
    // first mix's take, where OR IGNORE passes over rows that a uniqueness rule refuses.
    static const std::string moreStrips =
        std::string(kMoreChannels)
        + "; INSERT OR IGNORE INTO mix_strip (mix_id, channel_id, take_id, gain_db, phase_deg, shift_ms, solo, mute, "
          "hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db) SELECT m.id, c.id, c.take_id, 0.0, 0.0, 0.0, "
          "0, 0, 0, 80.0, 24, 0, 8000.0, 12 FROM mix m JOIN channel c ON c.take_id = m.take_id WHERE m.id = "
          "(SELECT min(id) FROM mix)";
    // Several values sit just past a limit. 1048577 frames of 4 bytes are 4194308 bytes, 4 over 4
    // MiB. 4294967297 is 2^32 + 1, which a careless cut to 32 bits would turn into a believable 1.
    // Samples are little-endian floats, so the bytes 00 00 C0 7F are 0x7FC00000, a NaN, and
    // substr(samples, 5) keeps all after the first sample. The 501 takes count what is there: with
    // 2 takes k yields 499 rows, with 500 it yields one.
    static const std::vector<Edit> list = {
        {"an added trigger", "CREATE TRIGGER extra_t AFTER INSERT ON take BEGIN SELECT 1; END"},
        {"an added view", "CREATE VIEW extra_v AS SELECT 1 AS one"},
        {"an added index", "CREATE INDEX extra_i ON take (name)"},
        {"an added table", "CREATE TABLE extra_x (x INTEGER) STRICT"},
        {"an edited CHECK",
         "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, 'speaker_count BETWEEN 1 AND 9', "
         "'speaker_count BETWEEN 1 AND 99') WHERE name = 'rig'; PRAGMA writable_schema = OFF"},
        {"a changed lookup row", "UPDATE cab_back SET label = 'Open' WHERE code = 'open'"},
        {"an extra lookup row", "INSERT INTO mic_slot (code, label, sort, on_grille) VALUES ('side', 'Side', 7, 0)"},
        {"a spare catalog row", "INSERT INTO amp_model (name) VALUES ('Spare Amp')"},
        {"a spare rig",
         "INSERT INTO rig (instrument_id, enclosure_id, cab_model_id, speaker_model_id, amp_model_id, amp_type_id, "
         "cab_back_id, room_kind_id, speaker_count, speaker_size_in, has_tweeter) SELECT instrument_id, enclosure_id, "
         "cab_model_id, speaker_model_id, amp_model_id, amp_type_id, cab_back_id, room_kind_id, speaker_count, "
         "speaker_size_in, 1 - has_tweeter FROM rig LIMIT 1"},
        {"a blob over 4 MiB",
         "UPDATE ir SET samples = zeroblob(4194308), frames = 1048577 WHERE channel_id = (SELECT min(channel_id) "
         "FROM ir)"},
        {"a blob whose length lies",
         "UPDATE ir SET frames = frames + 1 WHERE channel_id = (SELECT max(channel_id) FROM ir)"},
        {"501 takes",
         "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 501 - (SELECT count(*) FROM take)) "
         "INSERT INTO take (number, captured_at, app_version, interface, rig_id, f1_hz, f2_hz, sweep_s, tail_s) "
         "SELECT 100000 + i, 1, 'v', 'i', (SELECT min(id) FROM rig), 20.0, 20000.0, 10.0, 2.0 FROM k"},
        {"7 channels", kMoreChannels},
        {"33 mixes",
         "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 33) INSERT INTO mix (take_id, "
         "name) SELECT (SELECT min(id) FROM take), 'Extra ' || i FROM k; INSERT INTO mix_master (mix_id, gain_db, "
         "hpf_on, hpf_hz, hpf_slope_db, lpf_on, lpf_hz, lpf_slope_db) SELECT id, 0.0, 0, 80.0, 24, 0, 8000.0, 12 "
         "FROM mix WHERE name LIKE 'Extra %'"},
        {"7 strips", moreStrips.c_str()},
        {"a NaN sample",
         "UPDATE ir SET samples = CAST(X'0000C07F' || substr(samples, 5) AS BLOB) WHERE channel_id = "
         "(SELECT min(channel_id) FROM ir)"},
        {"a subnormal sample",
         "UPDATE ir SET samples = CAST(X'01000000' || substr(samples, 5) AS BLOB) WHERE channel_id = "
         "(SELECT max(channel_id) FROM ir)"},
        {"a 64-bit take number", "UPDATE take SET number = 4294967296 WHERE id = (SELECT max(id) FROM take)"},
        {"a 64-bit input channel",
         "UPDATE channel SET input_channel = 2147483648 WHERE id = (SELECT min(id) FROM channel)"},
        {"a 64-bit speaker count", "UPDATE rig SET speaker_count = 4294967297"},
        {"a rear mic on a closed back",
         "UPDATE rig SET cab_back_id = (SELECT id FROM cab_back WHERE code = 'closed'); UPDATE OR IGNORE channel SET "
         "slot_id = (SELECT id FROM mic_slot WHERE code = 'rear') WHERE slot_id = (SELECT id FROM mic_slot WHERE "
         "code = 'room')"},
        {"a card in mm", "UPDATE pack SET distance_unit_id = (SELECT id FROM length_unit WHERE code = 'mm')"},
        {"a grille mic without an aim", "UPDATE channel SET aim_deg = NULL WHERE aim_deg IS NOT NULL"},
        {"two rates in a take",
         "UPDATE ir SET sample_rate = 44100 WHERE channel_id = (SELECT max(channel_id) FROM ir)"},
        {"VACUUM at page size 4096", "PRAGMA page_size = 4096; VACUUM"},
        {"user_version 0", "PRAGMA user_version = 0"},
        {"user_version 2", "PRAGMA user_version = 2"},
        {"a renamed migration record", "UPDATE schema_migrations SET name = 'other'"},
        {"an edited migration record", "UPDATE schema_migrations SET sha256 = zeroblob(32)"},
        {"no seal", "DELETE FROM pack_seal"},
        {"no card", "DELETE FROM pack"},
        {"no takes",
         "DELETE FROM mix_strip; DELETE FROM mix_master; DELETE FROM mix; DELETE FROM ir; DELETE FROM channel; "
         "DELETE FROM take; DELETE FROM rig; DELETE FROM mic_model; DELETE FROM cab_model; DELETE FROM "
         "speaker_model; DELETE FROM amp_model"},
        {"a changed stamp", "UPDATE take SET created_at = created_at + 1"},
        {"a changed title", "UPDATE pack SET title = 'Another Title'"},
    };
    return list;
}

} // namespace

void reseal(const std::filesystem::path& file)
{
    const Db db = korvex::sql::openConnection(file, korvex::sql::OpenMode::Existing);
    // Skips the waits for the disk. A power cut could then ruin the file, which matters little for
    // a test file.
    db.exec("PRAGMA synchronous = OFF");
    const auto sealed = tarn::pack::seal(db);
    // An UPDATE, not an INSERT: after the "no seal" edit there is no row to match, so the pack
    // stays without a seal even when resealed.
    korvex::sql::Statement st(db, "UPDATE pack_seal SET content_sha256 = :seal WHERE id = 1");
    st.bind(":seal", std::span<const std::uint8_t>(sealed));
    st.run();
}

namespace {

// These settings belong to the connection and not to the file, so they end when the returned Db
// closes and a later opener sees just the edited content.
Db trusted(const std::filesystem::path& file)
{
    Db db = korvex::sql::openConnection(file, korvex::sql::OpenMode::Existing);
    // The 0 turns triggers off; the null pointer says that the resulting state is not wanted back.
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, static_cast<int*>(nullptr));
    // SQLite ignores a change of foreign_keys inside a transaction, so this has to run before the
    // edit's own SQL.
    db.exec("PRAGMA ignore_check_constraints = ON; PRAGMA foreign_keys = OFF; PRAGMA synchronous = OFF");
    return db;
}


struct Field
{
    std::size_t offset;
    // In bytes. The value is stored with its highest byte first, as SQLite's header has it.
    std::size_t size;
};

// The header's fields, as SQLite lays them out.
constexpr std::array<Field, 19> kHeaderFields{{{16, 2}, {18, 1}, {19, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1},
                                               {24, 4}, {28, 4}, {32, 4}, {36, 4}, {40, 4}, {44, 4}, {48, 4},
                                               {52, 4}, {56, 4}, {60, 4}, {64, 4}, {68, 4}}};

// Returns an offset from 0 to size - 1. For a file of 65536 bytes or less both sides of the coin
// give the same span. The coin is drawn either way, so the number of draws does not depend on the
// size.
std::size_t somewhere(Rng& rng, std::size_t size)
{
    // Half the damage lands in the first pages, where the header and the
    // schema are.
    const std::size_t span = rng.coin() ? std::min<std::size_t>(size, 65536) : size;
    return static_cast<std::size_t>(rng.below(span));
}

// Works on its own copy of the bytes and adds to the label. The input must hold at least 72 bytes,
// since the last header field ends there and is written without a bounds check.
std::string damageBytes(Rng& rng, std::string bytes, std::string& label)
{
    switch (rng.below(4)) {
    case 0: {
        // The new size is below the old one, so at least one byte goes; a draw of 0 leaves an
        // empty file.
        const std::size_t size = somewhere(rng, bytes.size());
        label += "truncated to " + std::to_string(size) + " bytes";
        bytes.resize(size);
        break;
    }
    case 1: {
        const std::uint64_t flips = 1 + rng.below(8);
        label += std::to_string(flips) + " bit flips";
        // Two flips can hit the same bit and cancel out, so the label counts flips and not changed
        // bits. The right side of ^= is evaluated first since C++17, so the bit is drawn before
        // the offset on any conforming compiler.
        for (std::uint64_t i = 0; i < flips; ++i)
            bytes[somewhere(rng, bytes.size())] ^= static_cast<char>(1u << rng.below(8));
        break;
    }
    case 2: {
        const std::size_t at = somewhere(rng, bytes.size());
        // Cut at the end of the file: 10 bytes before the end, a drawn length of 3000 becomes 10.
        // As the offset is below the size, at least one byte is left to overwrite.
        const std::size_t length = std::min<std::size_t>(1 + rng.below(4096), bytes.size() - at);
        const std::uint64_t fill = rng.below(3);
        label += "a run of " + std::to_string(length) + " bytes overwritten at " + std::to_string(at);
        for (std::size_t i = 0; i < length; ++i)
            bytes[at + i] = static_cast<char>(fill == 0 ? 0x00 : fill == 1 ? 0xff : rng.next());
        break;
    }
    default: {
        const Field field = kHeaderFields[rng.below(kHeaderFields.size())];
        // One time in three the value is 0, 1 or 2, near what small header fields really hold;
        // otherwise it is any 64-bit number.
        const std::uint64_t value = rng.below(3) == 0 ? rng.below(3) : rng.next();
        label += "header field at " + std::to_string(field.offset) + " set to " + std::to_string(value);
        // Writes the low field.size bytes, highest first: 0x1234 in a field of 2 becomes 12 34.
        // Higher bytes are dropped, though the label shows the whole value.
        for (std::size_t i = 0; i < field.size; ++i)
            bytes[field.offset + i] = static_cast<char>(value >> (8 * (field.size - 1 - i)));
        break;
    }
    }
    return bytes;
}

// Zip numbers have their lowest byte first: 10 02 00 00 reads as 0x210, or 528. The step through
// unsigned char matters, because a negative char would spread its sign over the upper bytes. Four
// bytes must exist from `at` on.
std::uint32_t little32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// Each byte gets a draw of its own and the length stays the same.
std::string scrambled(Rng& rng, std::string bytes)
{
    for (auto& byte : bytes)
        byte = static_cast<char>(byte ^ static_cast<char>(rng.next()));
    return bytes;
}

std::string hostileZip(Rng& rng, const std::string& pack, std::string& label)
{
    using testzip::Entry;
    using testzip::Layout;
    const auto size = static_cast<std::uint32_t>(pack.size());
    const Entry good = testzip::file("Pack/Pack.ferrowpack", pack);
    // The last number, 19, falls to the default branch, so a new shape needs both a case and a
    // higher bound here.
    const std::uint64_t shape = rng.below(20);
    label += "zip shape " + std::to_string(shape) + ": ";
    switch (shape) {
    case 0: label += "one pack"; return testzip::zip({good});
    case 1: label += "a \"../\" name"; return testzip::zip({testzip::file("../../Pack.ferrowpack", pack)});
    case 2: label += "an absolute name"; return testzip::zip({testzip::file("/tmp/Pack.ferrowpack", pack)});
    case 3:
        label += "two packs";
        return testzip::zip({testzip::file("A/A.ferrowpack", pack), testzip::file("B/B.ferrowpack", pack)});
    case 4:
        label += "a __MACOSX twin";
        return testzip::zip({good, testzip::file("__MACOSX/Pack/._Pack.ferrowpack", "\x05\x16\x07 resource fork")});
    case 5: {
        label += "a declared size too small";
        Entry e = good;
        e.declaredSize = size / 2;
        return testzip::zip({e});
    }
    case 6: {
        label += "a declared size too large";
        Entry e = good;
        // Between size + 1 and twice the size: for 1000 bytes, 1001 to 2000.
        e.declaredSize = size + 1 + static_cast<std::uint32_t>(rng.below(size));
        return testzip::zip({e});
    }
    case 7: {
        label += "256 MiB + 1 declared";
        Entry e = good;
        // The entry still holds the small pack; just the declared number is over the limit.
        e.declaredSize = static_cast<std::uint32_t>(kLimit + 1);
        return testzip::zip({e});
    }
    case 8: {
        label += "the directory at offset 0";
        const std::string plain = testzip::zip({good});
        // An end record without a comment is 22 bytes long, so this is where it starts. The plain
        // zip is built first to learn that offset.
        const auto record = static_cast<std::uint32_t>(plain.size() - 22);
        Layout layout;
        layout.directoryOffset = 0;
        // Offset 0 plus this size ends exactly at the end record, so the two numbers agree with
        // each other, yet at 0 stands a file entry and no directory.
        layout.directorySize = record;
        return testzip::zip({good}, layout);
    }
    case 9: {
        label += "no end record";
        Layout layout;
        layout.endRecord = false;
        return testzip::zip({good}, layout);
    }
    case 10: {
        // A second record in the comment, consistent with itself: it is the
        // last one, so it is the one a reader finds.
        const std::string plain = testzip::zip({good});
        const auto record = static_cast<std::uint32_t>(plain.size() - 22);
        // The comment starts straight after the real record's 22 bytes: with that record at 1000,
        // the fake one is at 1022.
        const std::uint32_t fakeAt = record + 22;
        Layout layout;
        if (rng.coin()) {
            label += "a fake end record in the comment, its directory at 0";
            layout.comment = testzip::endRecord(1, fakeAt, 0, 0);
        } else {
            label += "a fake end record in the comment, its directory over the real one";
            // The directory's offset is kept 16 bytes into the end record. With the directory at
            // 900 and the fake record at 1022, the fake claims 122 bytes, which cover the real
            // directory and the real end record.
            const std::uint32_t directory = little32(plain, record + 16);
            layout.comment = testzip::endRecord(1, fakeAt - directory, directory, 0);
        }
        return testzip::zip({good}, layout);
    }
    case 11: {
        Layout layout;
        if (rng.coin()) {
            label += "a ZIP64 count";
            // 0xFFFF in a count field is ZIP64's sign that the true count stands in another
            // record.
            layout.entriesOnDisk = 0xFFFF;
        } else {
            label += "a ZIP64 locator";
            layout.zip64Locator = true;
        }
        return testzip::zip({good}, layout);
    }
    case 12:
    case 13: {
        // Bytes of a method the zip reader does not know: bzip2's header on
        // the plain bytes, or AES-like scrambled deflate.
        Entry e = good;
        // The shape number and the zip method number are separate things here, although both are
        // 12 in the first case.
        e.method = shape == 12 ? 12 : 99;
        e.stored = shape == 12 ? "BZh9" + pack : scrambled(rng, testzip::deflate(pack));
        label += "method " + std::to_string(e.method);
        return testzip::zip({e});
    }
    case 14: {
        label += "encryption";
        Entry e = good;
        // Bit 0 of the flags marks an entry as encrypted.
        e.flags = 1;
        e.stored = scrambled(rng, testzip::deflate(pack));
        return testzip::zip({e});
    }
    case 15: {
        label += "a symlink entry";
        // A zip keeps a symlink's target as the entry's data, so the path is the content and the
        // attributes make it a link.
        Entry link = testzip::file("Pack/Pack.ferrowpack", "/etc/passwd", 0);
        link.externalAttributes = testzip::kLinkAttributes;
        return testzip::zip({link});
    }
    case 16: {
        label += "a second disk";
        Layout layout;
        layout.disk = 1;
        return testzip::zip({good}, layout);
    }
    case 17: label += "one stored pack"; return testzip::zip({testzip::file("Pack.FERROWPACK", pack, 0)});
    case 18: {
        label += "bytes after the comment";
        Layout layout;
        layout.comment = "made for a test";
        // The comment's declared length now stops 8 bytes short of the end of the file.
        return testzip::zip({good}, layout) + "trailing";
    }
    // The second entry is a folder whose name ends like a pack's apart from the slash.
    default: {
        label += "no pack among the entries";
        return testzip::zip(
            {testzip::file("Pack/report.html", "<html></html>"), testzip::file("Pack/Pack.ferrowpack/", "", 0)});
    }
    }
}

} // namespace

// In rows: 3,000 channels, 16,000 mixes and 96,000 strips, with 16 samples in each IR so that the
// size comes from the rows.
tarn::pack::Contents mostRows()
{
    auto contents = packfixture::valid(16);
    contents.takes.clear();
    for (std::int32_t number = 1; number <= static_cast<std::int32_t>(tarn::pack::PackModel::kMaxTakes); ++number)
        contents.takes.push_back(fullTake(number, 48000, 16, tarn::pack::PackModel::kMaxMixes));
    return contents;
}

tarn::pack::Contents mostBytes()
{
    auto contents = packfixture::valid(16);
    contents.takes.clear();
    constexpr std::int32_t kRate = tarn::pack::PackModel::kMaxRate;
    // Each IR takes 768,000 samples of 4 bytes, or 3,072,000 bytes, which stays under 4 MiB. A
    // fifteenth take would bring the samples to 276,480,000 bytes, past the 256 MiB limit.
    for (std::int32_t number = 1; number <= 14; ++number)
        contents.takes.push_back(fullTake(number, kRate, 2 * kRate, 1));
    return contents;
}

void writePack(const std::filesystem::path& target, const tarn::pack::Contents& contents)
{
    const auto written = tarn::packexport::writePackFile(target, contents, kLimit, {});
    if (!written)
        throw std::runtime_error(written.refused().message + " [" + written.refused().detail + "]");
}

void editTrusted(const std::filesystem::path& file, const std::string& sql)
{
    // The connection is a temporary that closes at the end of this statement, so the file can be
    // resealed or read as bytes straight afterwards.
    trusted(file).exec(sql);
}

Generator::Generator(std::uint64_t seed, const std::filesystem::path& work)
    : seed_(seed)
    , work_(work)
{
    bases_.push_back(work / "small-two-takes.ferrowpack");
    writePack(bases_.back(), packfixture::valid(64));

    auto six = packfixture::valid(32);
    six.takes = {fullTake(2, 96000, 96, 2)};
    bases_.push_back(work / "small-six-mics.ferrowpack");
    writePack(bases_.back(), six);

    // Has to stay the last base: make() and largestPack() take it with back(), and the draw among
    // the small ones leaves out the last.
    bases_.push_back(work / "most-rows.ferrowpack");
    writePack(bases_.back(), mostRows());
}

// Depends on nothing but the seed, the index and the folder, and changes no member, so cases can
// be made in any order or one alone.
Case Generator::make(std::uint64_t index, const std::filesystem::path& folder) const
{
    // Multiplying by an odd constant maps different indexes to different states, so no two cases
    // of a seed start from the same one.
    Rng rng(seed_ ^ (index * 0xD1B54A32D192ED03ull));
    // One case in 40 starts from the pack with the most rows, the others from
    // a small one.
    const bool largest = index % 40 == 39;
    // With three bases the draw is 0 or 1. The largest pack is taken without a draw.
    const auto& base = largest ? bases_.back() : bases_[rng.below(bases_.size() - 1)];
    Case made;
    made.label = "case " + std::to_string(index) + " (seed " + std::to_string(seed_) + ", " +
                 base.filename().string() + "): ";

    // Out of 100 cases about 35 get damaged bytes, 35 an SQL edit, 25 a zip, and 5 stay valid,
    // which shows that good packs still open.
    const std::uint64_t family = rng.below(100);
    const auto packFile = folder / ("case-" + std::to_string(index) + ".ferrowpack");
    if (family < 35) {
        made.file = packFile;
        writeBytes(made.file, damageBytes(rng, bytesOf(base), made.label));
    } else if (family < 70) {
        const Edit& edit = edits()[rng.below(edits().size())];
        const bool resealed = rng.coin();
        made.label += std::string(edit.name) + (resealed ? ", resealed" : ", not resealed");
        made.file = packFile;
        // copy_file throws when the target exists, so a folder cannot take the same edited case
        // twice.
        std::filesystem::copy_file(base, made.file);
        editTrusted(made.file, edit.sql);
        if (resealed)
            reseal(made.file);
    } else if (family < 95) {
        made.file = folder / ("case-" + std::to_string(index) + ".zip");
        // Zips hold the first small base whatever base was drawn, which keeps them quick to build.
        writeBytes(made.file, hostileZip(rng, bytesOf(bases_[0]), made.label));
    } else {
        made.label += "the valid pack";
        made.file = packFile;
        std::filesystem::copy_file(base, made.file);
    }
    return made;
}

} // namespace packfuzz
