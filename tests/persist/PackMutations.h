#pragma once

// One seeded generator of hostile packs, shared by the fuzz test and the
// fuzz benchmark: valid packs written by the pack writer (small ones, and one
// with every count at its maximum), then damaged byte by byte, edited through
// a trusted connection (each edit with and without a new seal), or put into
// zips that lie.

#include "model/PackModel.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace packfuzz {

// 500 takes of 6 microphones, each take with 32 mixes of 6 strips: every
// count a pack may hold at its maximum, with short IRs.
tarn::pack::Contents mostRows();

// 14 takes of 6 IRs of two seconds at 384 kHz: 258,048,000 sample bytes, the
// largest IRs in nearly the largest pack.
tarn::pack::Contents mostBytes();

// Writes `contents` as a pack file at `target`; throws std::runtime_error on
// a refusal.
void writePack(const std::filesystem::path& target, const tarn::pack::Contents& contents);

// Runs `sql` on the pack file through a connection that trusts it: no
// defensive mode, CHECK constraints, triggers and foreign keys off, so that
// what the schema would refuse gets in.
void editTrusted(const std::filesystem::path& file, const std::string& sql);

// Stores the seal of the file as it now stands, as if the writer had made it.
void reseal(const std::filesystem::path& file);

struct Case
{
    std::string label;          // the case's number and what was done, enough to make it again
    std::filesystem::path file; // the pack or zip to open
};

class Generator
{
public:
    // Writes the valid packs into `work`, which must exist.
    Generator(std::uint64_t seed, const std::filesystem::path& work);

    // Case `index` of this seed, written as a new file into `folder`.
    Case make(std::uint64_t index, const std::filesystem::path& folder) const;

    const std::filesystem::path& largestPack() const noexcept { return bases_.back(); }

private:
    std::uint64_t seed_;
    std::filesystem::path work_;
    std::vector<std::filesystem::path> bases_; // small ones first, the one with the most rows last
};

} // namespace packfuzz
