#pragma once

// The file plan of a pack's takes: every problem that stands in the way of
// building the pack, and the IR files it will hold. Computed on every edit in
// the pack maker, so it reads nothing but its input and never fails.

#include "export/TakePlan.h"
#include "export/Verdict.h"
#include "kit/blend/BlendParams.h"
#include "library/Rig.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarn::exportplan {

struct PlanMix
{
    std::string name;
    std::vector<korvex::blend::Strip> strips; // in channel order; solo and mute are read
    bool ticked = false;
};

struct PlanTake
{
    std::int32_t number = 0;
    bool ticked = false;
    TakeFacts facts;
    std::vector<bool> micTicked; // one a channel
    std::vector<PlanMix> mixes;
    NameParts parts; // one token and one name part a channel
};

struct Input
{
    std::string title;
    std::string author;
    std::string licence;
    Selection selection; // only the lengths and rates are read
    std::vector<PlanTake> takes;
    std::optional<tarn::library::Rig> rig; // the session's current rig
    bool captureRunning = false;
    bool fromPack = false;
};

// Problem codes, in the order they are raised but 3, which follows the takes.
namespace codes {
inline constexpr std::int32_t badTitle = 0;
inline constexpr std::int32_t badAuthor = 1;
inline constexpr std::int32_t badLicence = 2;
inline constexpr std::int32_t noTakeTicked = 3;
inline constexpr std::int32_t noRate = 4;
inline constexpr std::int32_t noLength = 5;
inline constexpr std::int32_t captureRunning = 6;
inline constexpr std::int32_t fromPack = 7;
inline constexpr std::int32_t unreadable = 8;
inline constexpr std::int32_t irMix = 9;
inline constexpr std::int32_t rigHeldBack = 10;
inline constexpr std::int32_t noModel = 11;
inline constexpr std::int32_t noDistance = 12;
inline constexpr std::int32_t noMicTicked = 13;
inline constexpr std::int32_t noMixTicked = 14;
inline constexpr std::int32_t leftOutHeard = 15;
inline constexpr std::int32_t sameName = 16;
// The zip would pass what a zip without its 64-bit extension holds.
inline constexpr std::int32_t tooBig = 17;
} // namespace codes

struct Problem
{
    std::int32_t code = 0;
    std::int32_t take = 0; // the take's number, 0 when not a take's
    std::vector<std::int32_t> mics; // channel ordinals
    std::string mix;
    std::string path;
    Verdict verdict;
};

struct PlannedFile
{
    std::int32_t take = 0;
    std::string mix; // empty for a microphone's file
    std::string path;
    std::int32_t channel = -1;
    bool raw = false;
    std::string source;
    double rate = 0.0;
    std::int32_t frames = 0;
};

// Buildable when it has no problem.
struct Plan
{
    std::vector<Problem> problems;
    std::vector<PlannedFile> files;
};

Plan plan(const Input& input);

// What one zip holds at most (its writer's count: 0xFFFF is the marker of the
// 64-bit extension, which readers take as one), and the planned IR bytes a
// pack may hold, so that no offset or size of the zip passes 32 bits.
inline constexpr std::uint64_t kMaxZipEntries = 65534;
inline constexpr std::uint64_t kMaxPackWavBytes = std::uint64_t{3} << 30;
// The zip entries of a pack beside its IRs: the pack file, the report page and
// the licence, and one placement picture a ticked take.
inline constexpr std::uint64_t kPackOwnEntries = 3;

// The size of a planned IR file: the 44-byte header, 3 bytes a frame and the
// pad byte of an odd data size.
std::uint64_t wavFileBytes(std::int32_t frames);

} // namespace tarn::exportplan
