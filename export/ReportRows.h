#pragma once

// What the reports say of a rig and of a take: a rig in words, one take with
// a row per microphone, a take's title and a microphone's position text.

#include "export/Names.h"
#include "export/ReportHtml.h"
#include "library/Takes.h"
#include "model/PackModel.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarn {

// A rig in words, UTF-8; an empty text is not stated. `author` and `unit` are
// set for the session's words only.
struct SessionMeta
{
    std::string instrument;
    std::string enclosure;
    std::string cabinet;
    std::string speaker;
    std::string speakerCount; // "2"
    std::string speakerSize;  // inches: "12", "6.5"
    std::string tweeter;      // "tweeter", "no tweeter"
    std::string back;
    std::string amp;
    std::string ampType;
    std::string room;
    std::string author;
    std::string unit; // "in" or "cm"
};

// "Take 3", then " - " and the name, or " - IR mix" for an unnamed take made
// from IR files.
juce::String takeTitle(const tarn::library::Take& take);

} // namespace tarn

namespace tarn::report {

// One microphone of a take in a report.
struct ChannelRow
{
    std::string mic;         // the model's name, empty when unknown
    std::string location;    // "grille", "room", "rear"; empty for an imported IR
    std::string position;    // the zone word on the grille, else the location
    std::string axis;        // "On-axis" or "Off-axis"
    std::string distance;    // "12 cm"; a lone blank when none is stated
    std::int32_t input = 0;  // 0 when none is recorded
    double peakDbfs = 0.0;
    double snrDb = 0.0;      // 0 when not measurable
    std::int64_t delay = 0;  // samples, never below 0
    double radius = -1.0;    // mm; -1 off the grille, 0 on it when not stated
    std::string slot;        // the slot code, empty when none
    double angle = -1.0;     // degrees; -1 when not stated or off the grille
    double aim = -1.0;       // degrees; -1 off the grille, 0 on it when not stated
};

// One take of a report.
struct TakeRow
{
    juce::String title;
    std::string captured;  // local time "%Y%m%d-%H%M%S"; empty when it cannot be told
    std::string interface; // empty when none is recorded
    std::string name;      // empty for an unnamed take
    std::vector<ChannelRow> channels;
    std::optional<tarn::SessionMeta> rig; // absent for a take without rig words
};

// The row of a take and its channels in the library's order. The speaker
// size serves the zone words (12 when the rig states none); `inches` is the
// unit of a distance stored without one. A take that was not captured keeps
// no rig words.
TakeRow takeRow(juce::String title, const tarn::library::Take& take,
                const std::vector<tarn::library::TakeChannel>& channels,
                const tarn::exportplan::ModelNameOf& micName, double speakerSizeInches, bool inches,
                std::optional<tarn::SessionMeta> rig);

namespace detail {

// "%Y%m%d-%H%M%S" of a time in Unix milliseconds in the local time zone, the
// same in every locale; empty when the time has no local date.
std::string capturedText(std::int64_t unixMs);

// The word, a blank and the radius as "r35" ("Cap Edge r35"); the word alone
// for a negative radius, the radius alone for an empty word.
std::string prettyNumber(const std::string& word, double value);

} // namespace detail

} // namespace tarn::report

namespace tarn::packreport::detail {

// The words of a pack's rig, codes through the look's text callback when it
// has one.
tarn::SessionMeta rigWords(const tarn::pack::RigEntry& rig, const tarn::packreport::Look& look);

} // namespace tarn::packreport::detail
