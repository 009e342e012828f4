#pragma once

// WAV files made byte by byte for the DI file reader's tests: headers that say
// what the test asks, true or not.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace test::wav {

inline void put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

inline void put64(std::string& out, std::uint64_t v)
{
    put32(out, static_cast<std::uint32_t>(v));
    put32(out, static_cast<std::uint32_t>(v >> 32));
}

inline void put16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

// A chunk of the id given whose size field says `claimed` bytes, followed by
// the payload (padded to an even count).
inline std::string chunk(const char* id, std::uint32_t claimed, std::string payload)
{
    std::string out(id, 4);
    put32(out, claimed);
    if (payload.size() % 2 != 0)
        payload.push_back('\0');
    return out + payload;
}

// A WAV file whose header says what it is asked to, 32-bit float (format 3)
// or 16-bit PCM, with the samples given; the data chunk's size may claim more
// than follows, and an RF64 file takes its data size from the ds64 chunk.
// `after` goes behind the data.
struct MadeWav {
    std::uint16_t channels = 1;
    std::uint32_t rate = 48000;
    bool floats = true;
    std::vector<float> samples;
    std::optional<std::uint64_t> claimedBytes;
    bool rf64 = false;
    std::string after;

    std::string bytes() const
    {
        const std::uint16_t bits = floats ? 32 : 16;
        std::string data;
        for (const float s : samples) {
            if (floats) {
                std::uint32_t raw = 0;
                std::memcpy(&raw, &s, 4);
                put32(data, raw);
            } else {
                put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(s * 32767.0f)));
            }
        }
        const std::uint64_t dataBytes = claimedBytes.value_or(data.size());
        std::string out = rf64 ? "RF64" : "RIFF";
        put32(out, rf64 ? 0xffffffffu : static_cast<std::uint32_t>(36 + data.size() + after.size()));
        out += "WAVE";
        if (rf64) {
            out += "ds64";
            put32(out, 28);
            put64(out, 36 + dataBytes);
            put64(out, dataBytes);
            put64(out, dataBytes / (bits / 8u * std::max<std::uint16_t>(channels, 1)));
            put32(out, 0);
        }
        out += "fmt ";
        put32(out, 16);
        put16(out, floats ? 3 : 1);
        put16(out, channels);
        put32(out, rate);
        put32(out, rate * channels * (bits / 8u));
        put16(out, static_cast<std::uint16_t>(channels * (bits / 8u)));
        put16(out, bits);
        out += "data";
        put32(out, rf64 ? 0xffffffffu : static_cast<std::uint32_t>(dataBytes));
        return out + data + after;
    }
};

inline MadeWav wav(std::uint16_t channels, std::uint32_t rate, bool floats, std::vector<float> samples,
            std::optional<std::uint64_t> claimedBytes = std::nullopt, bool rf64 = false)
{
    return { channels, rate, floats, std::move(samples), claimedBytes, rf64, {} };
}

// An AIFF file of 16-bit mono frames at 48 kHz, with `chunks` between its
// common chunk and its sound data.
inline std::string aiff(const std::vector<std::int16_t>& frames, const std::string& chunks)
{
    const auto big32 = [](std::string& out, std::uint32_t v) {
        for (int i = 3; i >= 0; --i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    std::string body = "AIFF";
    body += "COMM";
    big32(body, 18);
    body += std::string("\x00\x01", 2); // one channel
    big32(body, static_cast<std::uint32_t>(frames.size()));
    body += std::string("\x00\x10", 2); // 16 bits
    body += std::string("\x40\x0e\xbb\x80\x00\x00\x00\x00\x00\x00", 10); // 48000 as an 80-bit float
    body += chunks;
    body += "SSND";
    big32(body, static_cast<std::uint32_t>(8 + 2 * frames.size()));
    big32(body, 0);
    big32(body, 0);
    for (const auto f : frames) {
        body.push_back(static_cast<char>((static_cast<std::uint16_t>(f) >> 8) & 0xff));
        body.push_back(static_cast<char>(static_cast<std::uint16_t>(f) & 0xff));
    }
    std::string out = "FORM";
    big32(out, static_cast<std::uint32_t>(body.size()));
    return out + body;
}

} // namespace test::wav
