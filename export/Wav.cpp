/*
 * Turns channels of double samples into a complete RIFF/WAVE image in memory and stores it as a
 * new file. Both public writers go through build, which checks its limits before it lays out a
 * byte and answers a broken one with an empty vector. write takes an empty image as a refusal and
 * touches no file; otherwise writeImage fills a PartialFile, finishes it and moves it to the path.
 * Header fields and samples go out byte by byte, so the layout does not depend on the machine's
 * byte order.
 */
#include "export/Wav.h"

#include "platform/PartialFile.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace tarn::takeexport {

namespace {

void putU16(std::vector<std::uint8_t>& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void putText(std::vector<std::uint8_t>& bytes, const char (&text)[5]) { bytes.insert(bytes.end(), text, text + 4); }

// A float sample: non-finite values as 0, and values beyond the float range
// held at its ends so that no file holds an infinity.
float floatSample(double x)
{
    if (!std::isfinite(x))
        return 0.0f;
    // The clamp has to come before the cast: converting a double outside the float range is
    // undefined in C++.
    return static_cast<float>(std::clamp(x, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

} // namespace

int pcmValue(double x, int bits)
{
    if (!std::isfinite(x))
        return 0;
    const double s = std::ldexp(1.0, bits - 1);
    // At 16 bits s is 32768: 1.0 gives 32768.5, held to 32767, and -1.0 gives -32767.5, floored to
    // -32768. Both clamp ends are whole numbers, so the floor cannot leave the range.
    const double v = std::floor(std::clamp(x * s + 0.5, -s, s - 1.0));
    return static_cast<int>(v);
}

void putU32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

namespace {

std::vector<std::uint8_t> build(const std::vector<const std::vector<double>*>& channels, double rate, int bits,
                                bool isFloat)
{
    if (channels.empty())
        return {};
    if (isFloat ? bits != 32 : bits != 16 && bits != 24)
        return {};
    std::uint64_t frames = channels.front()->size();
    for (const auto* channel : channels)
        frames = std::min<std::uint64_t>(frames, channel->size());
    if (frames == 0)
        return {};
    if (!std::isfinite(rate) || rate <= 0.0 || rate > 4294967295.0)
        return {};
    if (channels.size() > 65535)
        return {};
    const std::uint64_t blockAlign = channels.size() * static_cast<std::uint64_t>(bits / 8);
    if (blockAlign > 65535)
        return {};
    // Against overflow, in two steps: frames alone may pass 64 bits' worth of bytes.
    if (frames > 4294967251u / blockAlign)
        return {};
    // The test above leaves at most 4294967251 data bytes, 44 below the 32-bit limit, so the RIFF
    // size of 36 + dataSize + pad still fits its field.
    const std::uint64_t dataSize = blockAlign * frames;
    const auto sampleRate = static_cast<std::uint64_t>(std::round(rate)); // halves away from zero
    // A rate such as 0.4 passes the earlier test but rounds to 0. The product is the header's byte
    // rate, also a 32-bit field.
    if (sampleRate == 0 || sampleRate * blockAlign > 4294967295u)
        return {};
    const std::uint64_t pad = dataSize % 2;

    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(44 + dataSize + pad));
    putText(bytes, "RIFF");
    // Counts what follows this field, pad byte included, while the data chunk's own size leaves
    // the pad out: nine data bytes give 46 here and 9 there.
    putU32(bytes, static_cast<std::uint32_t>(36 + dataSize + pad));
    putText(bytes, "WAVE");
    putText(bytes, "fmt ");
    putU32(bytes, 16);
    putU16(bytes, isFloat ? 3 : 1);
    putU16(bytes, static_cast<std::uint16_t>(channels.size()));
    putU32(bytes, static_cast<std::uint32_t>(sampleRate));
    putU32(bytes, static_cast<std::uint32_t>(sampleRate * blockAlign));
    putU16(bytes, static_cast<std::uint16_t>(blockAlign));
    putU16(bytes, static_cast<std::uint16_t>(bits));
    putText(bytes, "data");
    putU32(bytes, static_cast<std::uint32_t>(dataSize));
    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        for (const auto* channel : channels) {
            const double x = (*channel)[frame];
            if (isFloat) {
                const float f = floatSample(x);
                std::uint32_t word = 0;
                std::memcpy(&word, &f, sizeof word);
                putU32(bytes, word);
            } else {
                // The conversion to unsigned keeps the two's complement bits: -2 at 24 bits goes
                // out as FE FF FF.
                const auto v = static_cast<std::uint32_t>(pcmValue(x, bits));
                for (int i = 0; i < bits / 8; ++i)
                    bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
            }
        }
    }
    if (pad != 0)
        bytes.push_back(0);
    return bytes;
}

std::error_code writeImage(const std::string& path, const std::vector<std::uint8_t>& image)
{
    if (!korvex::platform::utf8CodePoints(path))
        return std::make_error_code(std::errc::illegal_byte_sequence);
    const std::filesystem::path target(path);
    std::error_code error;
    korvex::platform::PartialFile file(target, error);
    if (error)
        return error;
    // finish runs only after a complete write and moveTo only after both, so a partial image does
    // not reach the path.
    if ((error = file.write(image.data(), image.size())) || (error = file.finish()))
        return error;
    return file.moveTo(target, false);
}

bool write(const std::string& path, const std::vector<std::uint8_t>& image, std::error_code* why)
{
    std::error_code error;
    // An empty image or path stops the chain before writeImage, giving false with no error in why.
    const bool written = !image.empty() && !path.empty() && !(error = writeImage(path, image));
    if (why != nullptr)
        *why = error;
    return written;
}

} // namespace

std::vector<std::uint8_t> wavBytes(const std::vector<std::vector<double>>& channels, double rate, int bits,
                                   bool isFloat)
{
    std::vector<const std::vector<double>*> views;
    views.reserve(channels.size());
    for (const auto& channel : channels)
        views.push_back(&channel);
    return build(views, rate, bits, isFloat);
}

bool writeWav(const std::string& path, const std::vector<std::vector<double>>& channels, double rate, int bits,
              bool isFloat, std::error_code* why)
{
    return write(path, wavBytes(channels, rate, bits, isFloat), why);
}

bool writeWavFloat(const std::string& path, const std::vector<double>& samples, double rate, std::error_code* why)
{
    return write(path, build({&samples}, rate, 32, true), why);
}

} // namespace tarn::takeexport
