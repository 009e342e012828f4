#pragma once

// The WAV files that leave the program: a plain RIFF/WAVE image built in
// memory (16- or 24-bit PCM, or 32-bit float) and written as a new file.

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace tarn::takeexport {

// The PCM value of a sample at 16 or 24 bits: floor(x * 2^(bits-1) + 0.5)
// held to the format's range; 0 for NaN and infinity.
int pcmValue(double x, int bits);

// Appends the value, lowest byte first.
void putU32(std::vector<std::uint8_t>& bytes, std::uint32_t value);

// The whole file: as many frames as the shortest channel, the channels
// interleaved in list order, the plain 16-byte format chunk and a pad byte
// after odd data. Empty when the input breaks a limit: no channel or frame, a
// format other than 16- or 24-bit PCM or 32-bit float, a rate that is not a
// finite positive number of at most 32 bits, sizes that overflow the header.
std::vector<std::uint8_t> wavBytes(const std::vector<std::vector<double>>& channels, double rate, int bits,
                                   bool isFloat);

// Writes the image to a new file at the UTF-8 path: under a hidden name beside
// it, every write, the flush and the close checked, then moved to the path,
// which must not exist. True only when the whole file stands at the path;
// otherwise nothing is left there (an existing file stays as it was), and
// `why` (when given) gets the system's error that stopped it: none for an
// image that broke a limit, EILSEQ for a path that is not UTF-8.
bool writeWav(const std::string& path, const std::vector<std::vector<double>>& channels, double rate, int bits,
              bool isFloat, std::error_code* why = nullptr);

// One channel of 32-bit float samples.
bool writeWavFloat(const std::string& path, const std::vector<double>& samples, double rate,
                   std::error_code* why = nullptr);

} // namespace tarn::takeexport
