/*
 * Checks the entry list, streams each entry through one shared zlib state into a fixed buffer, and
 * gives the zip its final name as the last step. writeZip runs check first, then has a Writer add
 * the entries in order and finish with the central directory, built from the records that add
 * collected. Bytes pass through Sink, whose running position yields the offsets and packed sizes.
 * A local header goes out with zeros for crc and sizes and is patched once its data is through. A
 * failure is noted in Written and ends the write at once.
 */
#include "kit/zip/ZipWriter.h"

#include "platform/PartialFile.h"
#include "platform/Utf8.h"

#include <zlib.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace korvex::zip {

namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint16_t kVersionNeeded = 20;               // deflate
constexpr std::uint16_t kVersionMadeBy = (3 << 8) | 20;    // Unix, so that the mode below is read
constexpr std::uint16_t kUtf8Name = 1 << 11;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint32_t kFileMode = 0100644u << 16;        // a regular file, rw-r--r--
constexpr std::size_t kLocalHeaderBytes = 30;
constexpr std::size_t kSizesAt = 14;                       // crc, compressed and plain size in a local header
constexpr std::size_t kSinkBytes = 256 * 1024;
constexpr std::uint64_t kWritebackEvery = 8 * 1024 * 1024;

// Reads errno, so it has to be called straight after the failing call, before another one can
// change it.
std::error_code lastError() { return {errno, std::generic_category()}; }

// Zip fields are little-endian whatever the machine: 0x0314 is stored as 14 03.
void put16(unsigned char* at, std::uint16_t v)
{
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char* at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(v >> (8 * i));
}

// MS-DOS time and date of local time; before 1980 counts as 1980-01-01.
struct DosTime
{
    std::uint16_t time = 0;
    std::uint16_t date = (1 << 5) | 1;
};

// Packs the fields into two 16-bit words with seconds halved, so odd seconds round down.
// 2024-03-05 14:30:10 gives date (44 << 9) | (3 << 5) | 5 = 0x5865 and time (14 << 11) | (30 << 5)
// | 5 = 0x73C5.
DosTime dosTime(std::time_t when)
{
    if (when == 0)
        when = std::time(nullptr);
    std::tm t{};
    DosTime out;
    if (::localtime_r(&when, &t) == nullptr || t.tm_year < 80)
        return out;
    // The year has seven bits counted from 1980, so 127 (the year 2107) is the ceiling; a larger
    // value would not fit in the 16-bit date.
    const int year = std::min(t.tm_year - 80, 127);
    out.time = static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    out.date = static_cast<std::uint16_t>((year << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    return out;
}

// What the central directory repeats of an entry.
struct Record
{
    std::uint32_t crc = 0;
    std::uint32_t packed = 0;
    std::uint32_t plain = 0;
    std::uint32_t offset = 0;
};

// An open entry file, closed by its holder.
struct Source
{
    int fd = -1;
    ~Source()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The bytes of the zip on their way to the partial file. Deflate writes into
// the free room directly; headers are put in whole.
class Sink
{
public:
    explicit Sink(platform::PartialFile& file) : file_(file), buffer_(new unsigned char[kSinkBytes]) {}

    // The offset in the zip of the next byte, counting what is still in the buffer; it does not
    // ask the file.
    std::uint64_t position() const noexcept { return flushed_ + used_; }
    unsigned char* room() noexcept { return buffer_.get() + used_; }
    std::size_t roomBytes() const noexcept { return kSinkBytes - used_; }
    // Counts n bytes that were written straight into room(); n must not pass roomBytes().
    void grew(std::size_t n) noexcept { used_ += n; }

    // A piece that does not fit in the remaining room sends the buffer out first, so a piece of up
    // to kSinkBytes is never split between file and buffer. A larger one skips the buffer, which
    // is empty by then, so the order of bytes holds.
    std::error_code put(const void* bytes, std::size_t n)
    {
        if (n > roomBytes())
            if (auto error = flush())
                return error;
        if (n > kSinkBytes)
            return write(bytes, n);
        std::memcpy(room(), bytes, n);
        used_ += n;
        return {};
    }

    // Overwrites bytes already put, at an absolute offset.
    std::error_code patch(std::uint64_t at, const void* bytes, std::size_t n)
    {
        // Buffer index 0 stands for offset flushed_. With 262,144 bytes flushed, a patch at
        // 262,200 lands at index 56. The whole range lies in the buffer because put keeps a header
        // in one piece.
        if (at >= flushed_) {
            std::memcpy(buffer_.get() + (at - flushed_), bytes, n);
            return {};
        }
        // The bytes have already left the buffer, at least in part; flushing first makes sure the
        // whole range is in the file before it is overwritten there.
        if (auto error = flush())
            return error;
        return file_.writeAt(bytes, n, at);
    }

    // Empties the buffer before the write is tried. If the write fails, those bytes are lost and
    // position() falls back, so the caller has to give up the zip. Sink has no destructor that
    // flushes: finish must call this.
    std::error_code flush()
    {
        const std::size_t n = used_;
        used_ = 0;
        return write(buffer_.get(), n);
    }

private:
    std::error_code write(const void* bytes, std::size_t n)
    {
        if (n == 0)
            return {};
        if (auto error = file_.write(bytes, n))
            return error;
        flushed_ += n;
        // The device starts on what is written, so that the final flush
        // finds little left to do.
        if (flushed_ - writtenBack_ >= kWritebackEvery) {
            file_.startWriteback();
            writtenBack_ = flushed_;
        }
        return {};
    }

    platform::PartialFile& file_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t used_ = 0;
    std::uint64_t flushed_ = 0;
    std::uint64_t writtenBack_ = 0;
};

// Owns the zlib state. It cannot be copied, because zlib's internal state points back to its
// z_stream and two owners would both end it.
class Deflater
{
public:
    explicit Deflater(int level)
    {
        // Negative window bits ask for raw deflate without zlib's header and trailer, which is
        // what a zip entry holds. The level is clamped, so 12 becomes 9 and -1 becomes 0, not
        // zlib's default level.
        ok_ = deflateInit2(&z_, std::clamp(level, 0, 9), Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater()
    {
        if (ok_)
            deflateEnd(&z_);
    }

    bool ok() const noexcept { return ok_; }
    z_stream& stream() noexcept { return z_; }

private:
    z_stream z_{};
    bool ok_ = false;
};

// Writes one zip: add once per entry, then finish with the same list, where entry i belongs to
// records_[i]. After either returns false the object must not be used further. It keeps references
// to the file and the options, which must outlive it.
class Writer
{
public:
    Writer(platform::PartialFile& file, const Options& options, std::uint64_t total)
        : options_(options), sink_(file), deflater_(options.level), input_(new unsigned char[kBlockBytes]),
          total_(total), when_(dosTime(options.time))
    {
    }

    bool add(const Entry& entry, Written& out)
    {
        out.entry = entry.name;
        if (!deflater_.ok())
            return fail(out, Failure::write, std::make_error_code(std::errc::not_enough_memory));
        // Taken before the header is put, so this is where the entry starts. The limit is tested
        // here because the offset is later cut to 32 bits.
        const std::uint64_t offset = sink_.position();
        if (offset > kMaxBytes)
            return fail(out, Failure::tooLarge, {});

        Source source;
        const std::string* bytes = std::get_if<std::string>(&entry.source);
        if (bytes == nullptr) {
            const auto& path = std::get<std::filesystem::path>(entry.source);
            // A file that is not a regular one (a FIFO would hang here) is no source.
            source.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            struct stat st {};
            if (source.fd < 0)
                return fail(out, Failure::source, lastError());
            if (::fstat(source.fd, &st) != 0)
                return fail(out, Failure::source, lastError());
            if (!S_ISREG(st.st_mode))
                return fail(out, Failure::source, std::make_error_code(std::errc::invalid_argument));
        }

        unsigned char header[kLocalHeaderBytes];
        put32(header, kLocalSignature);
        put16(header + 4, kVersionNeeded);
        put16(header + 6, kUtf8Name);
        put16(header + 8, kDeflated);
        put16(header + 10, when_.time);
        put16(header + 12, when_.date);
        std::memset(header + kSizesAt, 0, 12); // filled in once the data is written
        // The cast loses nothing: check has already held names to 65,535 bytes through
        // entryNameOk.
        put16(header + 26, static_cast<std::uint16_t>(entry.name.size()));
        put16(header + 28, 0);
        if (auto error = sink_.put(header, sizeof header))
            return fail(out, Failure::write, error);
        if (auto error = sink_.put(entry.name.data(), entry.name.size()))
            return fail(out, Failure::write, error);

        z_stream& z = deflater_.stream();
        // Starts a new deflate stream but keeps the level and the allocated memory, so one state
        // serves all the entries.
        deflateReset(&z);
        uLong crc = crc32(0, nullptr, 0);
        std::uint64_t plain = 0;
        // Runs until a block of 0 bytes, which ends the stream. A 100,000-byte entry takes three
        // turns with n = 65,536, 34,464 and 0; an empty entry takes just the last one and still
        // gets a valid deflate stream.
        for (;;) {
            if (options_.cancel != nullptr && options_.cancel->load(std::memory_order_relaxed))
                return fail(out, Failure::cancelled, {});
            std::size_t n = 0;
            const unsigned char* block = nullptr;
            if (bytes != nullptr) {
                n = std::min<std::size_t>(kBlockBytes, bytes->size() - plain);
                block = reinterpret_cast<const unsigned char*>(bytes->data()) + plain;
            } else {
                const ssize_t got = ::read(source.fd, input_.get(), kBlockBytes);
                if (got < 0) {
                    // A signal interrupted the read before any data came; trying again goes past
                    // the cancel flag first.
                    if (errno == EINTR)
                        continue;
                    return fail(out, Failure::source, lastError());
                }
                n = static_cast<std::size_t>(got);
                block = input_.get();
            }
            plain += n;
            // Counted from the bytes really read, because a file may have grown since check took
            // its size.
            if (plain > kMaxBytes)
                return fail(out, Failure::tooLarge, {});
            crc = crc32(crc, block, static_cast<uInt>(n));
            if (auto error = deflateBlock(block, n, n == 0))
                return fail(out, Failure::write, error);
            // Packed data can be larger than the plain data when it does not compress, so the
            // output has its own limit. It also keeps the packed size below within 32 bits.
            if (sink_.position() > kMaxBytes)
                return fail(out, Failure::tooLarge, {});
            done_ += n;
            // The total comes from the sizes seen in check; the cap keeps done from passing it
            // when a file has grown.
            if (options_.progress)
                options_.progress(std::min(done_, total_), total_);
            if (n == 0)
                break;
        }

        Record record;
        record.crc = static_cast<std::uint32_t>(crc);
        // What is left after taking off the header and the name. An entry at offset 0 with a
        // 5-byte name that ends at position 135 has 135 - 0 - 30 - 5 = 100 packed bytes.
        record.packed = static_cast<std::uint32_t>(sink_.position() - offset - kLocalHeaderBytes - entry.name.size());
        record.plain = static_cast<std::uint32_t>(plain);
        record.offset = static_cast<std::uint32_t>(offset);
        unsigned char sizes[12];
        put32(sizes, record.crc);
        put32(sizes + 4, record.packed);
        put32(sizes + 8, record.plain);
        // Fills the 12 zeroed bytes at 14 to 25 of the local header: crc, packed size, plain size.
        if (auto error = sink_.patch(offset + kSizesAt, sizes, sizeof sizes))
            return fail(out, Failure::write, error);
        records_.push_back(record);
        return true;
    }

    // The central directory and the end record, after the last entry.
    bool finish(const std::vector<Entry>& entries, Written& out)
    {
        out.entry.clear();
        const std::uint64_t start = sink_.position();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const Record& r = records_[i];
            const std::string& name = entries[i].name;
            unsigned char header[46];
            put32(header, kCentralSignature);
            put16(header + 4, kVersionMadeBy);
            put16(header + 6, kVersionNeeded);
            put16(header + 8, kUtf8Name);
            put16(header + 10, kDeflated);
            // The same when_ went into the local headers, so both places show one time for the
            // entry.
            put16(header + 12, when_.time);
            put16(header + 14, when_.date);
            put32(header + 16, r.crc);
            put32(header + 20, r.packed);
            put32(header + 24, r.plain);
            put16(header + 28, static_cast<std::uint16_t>(name.size()));
            put16(header + 30, 0); // extra field
            put16(header + 32, 0); // comment
            put16(header + 34, 0); // disk
            put16(header + 36, 0); // internal attributes
            put32(header + 38, kFileMode);
            put32(header + 42, r.offset);
            if (auto error = sink_.put(header, sizeof header))
                return fail(out, Failure::write, error);
            if (auto error = sink_.put(name.data(), name.size()))
                return fail(out, Failure::write, error);
        }
        const std::uint64_t size = sink_.position() - start;
        unsigned char end[22];
        put32(end, kEndSignature);
        put16(end + 4, 0);
        put16(end + 6, 0);
        put16(end + 8, static_cast<std::uint16_t>(entries.size()));
        put16(end + 10, static_cast<std::uint16_t>(entries.size()));
        put32(end + 12, static_cast<std::uint32_t>(size));
        put32(end + 16, static_cast<std::uint32_t>(start));
        put16(end + 20, 0);
        // Tested before the end record is put. Since start and size are both below this sum,
        // passing it also shows that the two casts above cut nothing off.
        if (sink_.position() + sizeof end > kMaxBytes)
            return fail(out, Failure::tooLarge, {});
        if (auto error = sink_.put(end, sizeof end))
            return fail(out, Failure::write, error);
        // The tail of the zip is still in the buffer here; without this flush the file would lack
        // its end record.
        if (auto error = sink_.flush())
            return fail(out, Failure::write, error);
        out.bytes = sink_.position();
        out.entries = entries.size();
        return true;
    }

private:
    // Returns false so that callers can note the failure and leave in one statement. out.entry is
    // left as it is, so it still names the entry being added.
    static bool fail(Written& out, Failure failure, std::error_code error)
    {
        out.failure = failure;
        out.error = error;
        return false;
    }

    // Deflates one block into the sink; the last one (empty) ends the stream.
    std::error_code deflateBlock(const unsigned char* block, std::size_t n, bool last)
    {
        z_stream& z = deflater_.stream();
        z.next_in = const_cast<unsigned char*>(block);
        z.avail_in = static_cast<uInt>(n);
        for (;;) {
            if (sink_.roomBytes() == 0)
                if (auto error = sink_.flush())
                    return error;
            z.next_out = sink_.room();
            z.avail_out = static_cast<uInt>(sink_.roomBytes());
            const int rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            // room() and roomBytes() have not moved since deflate was given them, so the
            // difference is what it wrote.
            sink_.grew(sink_.roomBytes() - z.avail_out);
            if (rc == Z_STREAM_END)
                return {};
            // Z_BUF_ERROR means that no progress was possible, not that the stream is broken. It
            // comes up when the previous call took all the input and filled the room exactly,
            // leaving nothing for this one.
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                return std::make_error_code(std::errc::io_error);
            // More to come only while deflate filled all the room it had.
            if (!last && z.avail_in == 0 && z.avail_out != 0)
                return {};
        }
    }

    const Options& options_;
    Sink sink_;
    Deflater deflater_;
    std::unique_ptr<unsigned char[]> input_;
    std::vector<Record> records_;
    std::uint64_t done_ = 0;
    std::uint64_t total_ = 0;
    DosTime when_;
};

// The names and sizes of the entries, before anything is made; the entries'
// bytes in all.
std::optional<std::uint64_t> check(const std::vector<Entry>& entries, Written& out)
{
    if (entries.size() > kMaxEntries) {
        out.failure = Failure::tooManyEntries;
        return std::nullopt;
    }
    // The views point into the entries, which outlive the set, so no name is copied. Names are
    // compared byte for byte: "a.txt" and "A.txt" are two names.
    std::unordered_set<std::string_view> names;
    names.reserve(entries.size());
    std::uint64_t total = 0;
    for (const Entry& entry : entries) {
        out.entry = entry.name;
        if (!entryNameOk(entry.name)) {
            out.failure = Failure::badName;
            return std::nullopt;
        }
        if (!names.insert(entry.name).second) {
            out.failure = Failure::sameName;
            return std::nullopt;
        }
        std::uint64_t size = 0;
        if (const auto* bytes = std::get_if<std::string>(&entry.source)) {
            size = bytes->size();
        } else {
            struct stat st {};
            // Finds a missing file before the zip is begun. What kind of file it is gets tested in
            // add, once it is open.
            if (::stat(std::get<std::filesystem::path>(entry.source).c_str(), &st) != 0) {
                out.failure = Failure::source;
                out.error = lastError();
                return std::nullopt;
            }
            size = static_cast<std::uint64_t>(st.st_size);
        }
        if (size > kMaxBytes) {
            out.failure = Failure::tooLarge;
            return std::nullopt;
        }
        total += size;
    }
    out.entry.clear();
    return total;
}

} // namespace

bool entryNameOk(std::string_view name) noexcept
{
    if (name.empty() || name.size() > 0xFFFF || !platform::utf8CodePoints(name))
        return false;
    std::size_t start = 0;
    // Goes one step past the end so that the last segment is tested too. "a/b" yields "a" at i = 1
    // and "b" at i = 3. A leading, doubled or trailing separator yields an empty segment, so "/a",
    // "a//b" and "a/" are refused.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '/' && name[i] != '\\')
            continue;
        const std::string_view segment = name.substr(start, i - start);
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        start = i + 1;
    }
    return true;
}

Written writeZip(const std::filesystem::path& target, const std::vector<Entry>& entries, const Options& options)
{
    Written out;
    const auto total = check(entries, out);
    if (!total)
        return out;

    std::error_code error;
    platform::PartialFile file(target, error);
    if (error) {
        out.failure = Failure::create;
        out.error = error;
        return out;
    }
    {
        // The inner scope frees the buffers and the zlib state before the file is finished and the
        // caller's check runs. Writer's finish has flushed the sink by then.
        Writer writer(file, options, *total);
        for (const Entry& entry : entries)
            if (!writer.add(entry, out))
                return out;
        if (!writer.finish(entries, out))
            return out;
    }
    if (auto finished = file.finish()) {
        out.failure = Failure::write;
        out.error = finished;
        return out;
    }
    if (options.check && !options.check(file.path())) {
        out.failure = Failure::checked;
        return out;
    }
    if (options.cancel != nullptr && options.cancel->load(std::memory_order_relaxed)) {
        out.failure = Failure::cancelled;
        return out;
    }

    std::filesystem::path to = target;
    // Tries target first, then alternative(2), alternative(3) and so on while the name is taken.
    // Testing for existence by the move itself leaves no gap between looking and moving. Another
    // error, or an empty path, ends the loop with error still set.
    for (int n = 2;; ++n) {
        error = file.moveTo(to, options.replace);
        if (!error) {
            out.file = to;
            return out;
        }
        if (error.value() != EEXIST || options.replace || !options.alternative)
            break;
        to = options.alternative(n);
        if (to.empty())
            break;
    }
    // When the alternatives run out, error still holds EEXIST from the last attempt, which makes
    // it taken. The size and count set by finish are cleared, as no zip stands anywhere.
    out.failure = error.value() == EEXIST ? Failure::taken : Failure::move;
    out.error = error;
    out.bytes = 0;
    out.entries = 0;
    return out;
}

} // namespace korvex::zip
