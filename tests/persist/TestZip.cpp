/*
 * Builds a zip as one string in memory, well-formed or deliberately wrong. One pass over the
 * entries appends local headers and data to the output while collecting the matching central
 * directory in a second string, which is appended after the loop, once the offsets are known.
 * Optional overrides win over the derived values at the point where those are written. The numbers
 * go out through two little-endian helpers.
 */
#include "TestZip.h"

#include <zlib.h>

#include <stdexcept>

namespace testzip {

namespace {

void put16(std::string& out, std::uint32_t value)
{
    // Low byte first, and bits above the sixteenth are dropped: 70000 is written as 4464.
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

void put32(std::string& out, std::uint32_t value)
{
    // The low half goes first, so 0x06054b50 comes out as the bytes 50 4b 05 06.
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

std::uint32_t crcOf(std::string_view bytes)
{
    return static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

} // namespace

Entry file(std::string name, std::string data, std::uint16_t method)
{
    Entry entry;
    entry.name = std::move(name);
    entry.data = std::move(data);
    entry.method = method;
    return entry;
}

std::string deflate(std::string_view bytes)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound needs the initialised stream and gives room for the worst case, which lets one
    // Z_FINISH call take the whole input.
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int rc = ::deflate(&stream, Z_FINISH);
    // total_out is read before the stream is ended, and ending it before the check below frees
    // zlib's state on failure too.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate");
    return out;
}

// Writes just the fixed 22 bytes: commentLength is a claim, and the caller appends any comment
// itself.
std::string endRecord(std::uint16_t entries, std::uint32_t directorySize, std::uint32_t directoryOffset,
                      std::uint16_t commentLength)
{
    std::string out;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, entries);
    put16(out, entries);
    put32(out, directorySize);
    put32(out, directoryOffset);
    put16(out, commentLength);
    return out;
}

std::string zip(const std::vector<Entry>& entries, const Layout& layout)
{
    std::string out = layout.leading;
    std::string directory;
    for (const Entry& entry : entries) {
        // Stored bytes win over the method. The compressed size below is taken from whichever
        // bytes were chosen, while the CRC and the default uncompressed size still come from
        // entry.data.
        const std::string data = entry.stored ? *entry.stored : entry.method == 8 ? deflate(entry.data) : entry.data;
        const std::uint32_t size = entry.declaredSize.value_or(static_cast<std::uint32_t>(entry.data.size()));
        const std::uint32_t crc = crcOf(entry.data);
        // Taken before the local header is appended, and counts the leading bytes: after 10 of
        // them the first entry sits at 10.
        const auto offset = static_cast<std::uint32_t>(out.size());

        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, entry.flags);
        put16(out, entry.method);
        put16(out, 0);
        put16(out, 0x21); // 1980-01-01
        put32(out, crc);
        put32(out, static_cast<std::uint32_t>(data.size()));
        put32(out, size);
        put16(out, static_cast<std::uint32_t>(entry.name.size()));
        put16(out, 0);
        out += entry.name;
        out += data;

        put32(directory, 0x02014b50);
        put16(directory, (3u << 8) | 20); // made on Unix
        put16(directory, 20);
        put16(directory, entry.flags);
        put16(directory, entry.method);
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, crc);
        put32(directory, static_cast<std::uint32_t>(data.size()));
        put32(directory, size);
        put16(directory, static_cast<std::uint32_t>(entry.name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, entry.externalAttributes);
        put32(directory, offset);
        directory += entry.name;
    }
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    out += directory;
    if (layout.zip64Locator) {
        put32(out, 0x07064b50);
        put32(out, 0);
        put32(out, static_cast<std::uint32_t>(out.size()));
        put32(out, 0);
        put32(out, 1);
    }
    if (!layout.endRecord)
        return out + layout.comment;
    const auto count = static_cast<std::uint16_t>(entries.size());
    put32(out, 0x06054b50);
    put16(out, layout.disk);
    put16(out, layout.disk);
    // This count can be overridden, while the total after it stays the number of entries.
    put16(out, layout.entriesOnDisk.value_or(count));
    put16(out, count);
    put32(out, layout.directorySize.value_or(static_cast<std::uint32_t>(directory.size())));
    put32(out, layout.directoryOffset.value_or(directoryOffset));
    put16(out, static_cast<std::uint32_t>(layout.comment.size()));
    return out + layout.comment;
}

} // namespace testzip
