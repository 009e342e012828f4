#pragma once

// The placement scene: where up to six microphones stand around one speaker.
// Plain values only; the geometry and the figure are free functions over them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {
struct ZoneWords;
}

namespace tarn::placement {

struct MicLook;

// The six microphone places, in the one order used everywhere.
inline constexpr std::array<std::string_view, 6> slotKeys{
    "grille_a", "grille_b", "grille_c", "grille_d", "room", "rear"};
inline constexpr std::array<std::string_view, 6> slotLetters{"A", "B", "C", "D", "E", "F"};
inline constexpr int kRoomSlot = 4;
inline constexpr int kRearSlot = 5;

// Room, rear, then A to D: the order of hit tests and report hover areas.
inline constexpr std::array<int, 6> hitOrder{4, 5, 0, 1, 2, 3};

inline constexpr bool isGrilleSlot(int slot) { return slot >= 0 && slot <= 3; }

enum class MicKind : std::int32_t { dynamic = 0, condenser = 1, ribbon = 2, unknown = 3 };

// fromLook takes the address from the microphone's look.
enum class Address : std::int32_t { fromLook = 0, end = 1, side = 2 };

// Level while the level-setting noise plays: below -26 dB, -26..-12 dB, above -12 dB.
enum class Level : std::int32_t { none = 0, low = 1, inRange = 2, hot = 3 };

struct Point
{
    double x = 0.0;
    double y = 0.0;
};

// One slot of a scene. The look is a row of the static table of known
// microphones and is never owned.
struct MicEntry
{
    bool on = false;
    std::string colour;
    MicKind kind = MicKind::unknown;
    const MicLook* look = nullptr;
    Address address = Address::fromLook;
    double radiusMm = 0.0;
    double angleDeg = 0.0;
    double aimDeg = 0.0;
    double distanceMm = 0.0;
    Level level = Level::none;
    bool scanOn = false;
    double scanStepMm = 0.0;
    double scanEndMm = -1.0;
    bool problem = false;
};

struct Scene
{
    double speakerInches = 12.0;
    std::int32_t closedBack = 0;
    std::array<MicEntry, 6> mics{};
    std::string accent;
    std::string accentLight;
    std::string secondAccent;
    double pulse = 0.0;
};

struct MicLabel
{
    std::string name;
    std::string distance;
    std::string angle;
};

struct Labels
{
    std::string frontTitle;
    std::string sideTitle;
    std::array<MicLabel, 6> mics{};
};

struct Titles
{
    std::string frontTitle;
    std::string sideTitle;
    bool inches = false;
};

// The figure's view box in its own units, with the room microphone's side point.
struct FigureLayout
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    double frontX = 0.0;
    bool valid = false;
    Point roomPoint{};
};

// How a point of the Capture page's figure component maps to the figure.
struct View
{
    double zoom = 0.0;
    double x = 0.0;
    double y = 0.0;
    double frontX = 0.0;
    bool valid = false;
    Point roomPoint{};
};

enum class HitPart : std::int32_t { front = 0, body = 1, handle = 2 };

struct Hit
{
    std::int32_t slot = -1;
    HitPart part = HitPart::front;

    friend bool operator==(const Hit&, const Hit&) = default;
};

struct Focus
{
    std::int32_t selected = -1;
    std::int32_t pointed = -1;
};

// Display name of a slot: "Mic A" to "Mic D", "Room mic", and "Rear mic" for
// every other index.
std::string slotName(int slot);
// The six display names in slot order.
std::array<std::string, 6> slotNames();

// Slot index of a key, exact and case-sensitive; -1 for anything else.
int slotIndexOf(std::string_view key);
int slotIndexOf(const std::string& key);

// Short token of a channel's place for file names and tables: "A".."D",
// "Room", "Rear", or empty.
std::string slotToken(const tarn::ZoneWords& words);

} // namespace tarn::placement
