#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvex::core {

using Digest = std::array<std::uint8_t, 32>;

// SHA-256 (FIPS 180-4), fed incrementally. Holds one 64-byte block and
// nothing on the heap; copied freely. finish() works on a copy, so the same
// hasher can be finished, fed further and finished again.
class Sha256 {
public:
    Sha256() noexcept;

    void put(std::uint8_t byte) noexcept;
    // The 8 bytes of the value, most significant first.
    void putBigEndian(std::uint64_t value) noexcept;
    Sha256& update(const void* data, std::size_t length) noexcept;
    Sha256& update(std::string_view bytes) noexcept { return update(bytes.data(), bytes.size()); }

    Digest finish() const noexcept;

private:
    void compress() noexcept;

    std::uint32_t state[8];
    std::uint8_t buffer[64];
    std::uint64_t bufferLength = 0;
    std::uint64_t totalLength = 0;
};

// The digest of exactly these bytes.
Digest sha256(const void* data, std::size_t length) noexcept;
inline Digest sha256(std::string_view bytes) noexcept { return sha256(bytes.data(), bytes.size()); }

// Lower-case hexadecimal of the digest cut to its first n characters (all 64
// for n of 64 or more).
std::string toHex(const Digest& digest, std::size_t n);

} // namespace korvex::core
