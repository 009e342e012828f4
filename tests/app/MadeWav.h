#pragma once

// WAV files made byte by byte, whose headers say what a test asks them to:
// any channel count and rate, a data chunk that claims more than follows, an
// RF64 file whose ds64 chunk claims the size.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace test::wavfile {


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

// A WAV file whose header says what it is asked to, 32-bit float (format 3)
// or 16-bit PCM, with the samples given; the data chunk's size may claim more
// than follows, and an RF64 file takes its data size from the ds64 chunk.
struct MadeWav {
    std::uint16_t channels = 1;
    std::uint32_t rate = 48000;
    bool floats = true;
    std::vector<float> samples;
    std::optional<std::uint64_t> claimedBytes;
    bool rf64 = false;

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
        put32(out, rf64 ? 0xffffffffu : static_cast<std::uint32_t>(36 + data.size()));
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
        return out + data;
    }
};

inline MadeWav wav(std::uint16_t channels, std::uint32_t rate, bool floats, std::vector<float> samples,
            std::optional<std::uint64_t> claimedBytes = std::nullopt, bool rf64 = false)
{
    return { channels, rate, floats, std::move(samples), claimedBytes, rf64 };
}

} // namespace test::wavfile
