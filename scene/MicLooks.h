#pragma once

// Microphone kinds, the table of known microphones with the geometry of their
// pictures, and the writers that turn a picture into a coloured, placed group.

#include "scene/Scene.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::placement {

struct IconPose;

// One row of the table of known microphones. Sizes in millimetres; the capsule
// point and the aim length in picture units (a picture is 36 x 96 units).
struct MicLook
{
    std::string_view id;
    std::string_view name;
    std::vector<std::string_view> aliases;
    Address address = Address::end; // end or side
    float lengthMm = 0;
    float headMm = 0;
    float bodyMm = 0;
    float capsuleToTipMm = 0;
    float mmPerUnit = 1;
    float capsuleX = 18;
    float capsuleY = 48;
    bool aimInPlane = true;
    float aimLength = 0; // to the right in the side picture; 0 for end-addressed models
    std::string_view sidePicture;
    std::string_view cardPicture;
};

// The 57 known models in search order, then the stock rows "generic-dynamic",
// "generic-condenser" and "generic-ribbon".
std::span<const MicLook> knownMics();

inline constexpr std::size_t kKnownModelCount = 57;

// The stock row of a kind; none for unknown.
const MicLook* stockLook(MicKind kind);

MicKind micKindOf(std::string_view modelName);

// The known model row that the name spells (blanks and case ignored), or none.
const MicLook* findMicLook(std::string_view modelName);

// None for a name of unknown kind; else the known row, else the kind's stock row.
const MicLook* micLookFor(std::string_view modelName);

// The model name without its maker: "Shure SM57" gives "SM57".
std::string shortModelName(std::string_view modelName);

// A picture's root attributes (without the namespace, size and data ones), ">",
// and its drawing without the reference elements, in the given colour. It
// continues an open "g" start tag; ">" alone when the picture is malformed.
std::string inlineIcon(std::string_view picture, std::string_view colour);

// The transform text of an icon pose.
std::string poseTransform(const IconPose& pose);

// One "g" element: the picture placed by the pose, in the colour.
std::string placedIcon(std::string_view picture, std::string_view colour, const IconPose& pose);

// The start tag of the generic microphone's group.
std::string genericGroup(std::string_view transform, std::string_view colour, double scale);

// The generic microphone: cable stub and body outline along the negative x axis.
std::string genericMicPath();

// The place card's icon as an SVG document with its final line feed.
std::string micIconSvg(const MicLook* look, std::string_view colour);

} // namespace tarn::placement
