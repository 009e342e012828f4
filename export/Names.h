#pragma once

// The pieces of exported file names: the stem that names who captured and
// which cabinet ("BS-OR412"), the token of each microphone and its place
// ("SM57-A-CapEdge"), and the rule that makes a take's tokens unique.

#include "library/Ids.h"
#include "library/Takes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::exportplan {

// What can tell two equal tokens apart.
struct NamePart
{
    double aimDeg = -1.0;   // -1: not stated
    double angleDeg = -1.0; // -1: not stated
    std::int32_t takeNumber = 0;
};

// The tokens of a take's channels and their parts, in channel order.
struct Names
{
    std::vector<std::string> tokens;
    std::vector<NamePart> parts;
};

struct NameParts
{
    std::string author;
    std::string cabModel; // the rig's cab model's name, empty when none
    Names names;
    std::optional<std::string> exportCode; // the stored export code, when there is one
    std::string cabName;                   // the session's cab name for files, as typed
};

// The first letter or digit of each word of the author's name, upper-cased,
// at most 8; a word that begins with anything else gives nothing.
std::string initials(std::string_view author);

// The letters and digits of a code, at most 8.
std::string codeOf(std::string_view text);

// The cab word of the parts' typed cab name and cab model.
std::string cabWord(const NameParts& parts);

// Code + "-" + cab word, or the cab word alone when the code is empty.
std::string stem(const NameParts& parts);
// stem + "-" + the channel's token ("mic" and index + 1 when it has none).
std::string channelStem(const NameParts& parts, std::size_t index);
// stem + "-MIX".
std::string mixStem(const NameParts& parts);
std::string mixToken(const NameParts& parts);

// The most bytes of a file-name token made from a free text (a model's name, an
// imported file's name, a mix's name), so that a stem with its tokens, the words
// that make it unique and its ending stays far within a file name's 255 bytes.
inline constexpr std::size_t kTokenBytes = 64;

// A free text as a file-name token: korvex::core::sanitizeToken, cut to
// kTokenBytes on a character boundary.
std::string freeToken(std::string_view text);

// The model's name without its maker's word, as a file-name token.
std::string modelToken(std::string_view modelName);
// A zone's words joined in capitals, "Center " dropped: "Cap", "CapEdge".
std::string zoneToken(std::string_view zoneWord);

// The token of one channel: model, slot and zone for a captured channel; the
// model, else the source file's name, for an imported IR; "mic" and index + 1
// when nothing else is left.
std::string channelToken(const tarn::library::TakeChannel& channel, std::string_view modelName,
                         double speakerSizeInches, bool inchesByDefault, std::size_t index);

// A microphone model's name from its id; empty for none or an unknown one.
using ModelNameOf =
    std::function<std::string(const std::optional<tarn::library::Id<tarn::library::MicModelTag>>&)>;

// The tokens and name parts of a take's channels. Without `modelNameOf` no
// channel has a model name.
Names channelTokens(const std::vector<tarn::library::TakeChannel>& channels, const ModelNameOf& modelNameOf,
                    double speakerSizeInches, bool inchesByDefault, std::int32_t takeNumber);

// "off" and the aim in tenths; empty on-axis or when not stated.
std::string aimPart(const NamePart& part);
// "@" and the angle in tenths; empty when not stated.
std::string anglePart(const NamePart& part);
// "t05", "t12"; empty without a take number.
std::string takePart(const NamePart& part);

// The tokens made unique under their folded keys, and apart from the taken
// names, which are not changed and not returned: clashing tokens first get
// their aim, angle and take number, then a count ("-2", "-3", ...). `parts`
// match `names` by position; a name without one has nothing to tell it apart.
std::vector<std::string> uniqueNames(const std::vector<std::string>& names, const std::vector<NamePart>& parts,
                                     const std::vector<std::string>& taken);

} // namespace tarn::exportplan
