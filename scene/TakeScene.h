#pragma once

// The placement scene of a stored pack take, its labels and figure, and the
// pieces the pack report and the pack's pictures are made of.

#include "model/PackModel.h"
#include "scene/Scene.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarn::placement {

// The six slot colours in slot order, then accent, light accent and second accent.
using SceneColours = std::array<std::string, 9>;

// The kind, look and address of a microphone of that model name.
void setMicModel(MicEntry& mic, std::string_view model);

Scene sceneOfTake(const tarn::pack::TakeEntry& take, const SceneColours& colours);
Labels labelsOfTake(const tarn::pack::TakeEntry& take, const Titles& titles);
std::string takeFigure(const tarn::pack::TakeEntry& take, const SceneColours& colours, const Titles& titles);

// The view titles of a pack, with inches when its unit code is "in".
Titles figureTitles(const tarn::pack::Card& card);

// "place", "mic", "zone", "radius", "angle", "aim", "distance".
std::vector<std::string> columnTitles();

// Where one microphone stands: its slot key, its model's name, the radius,
// angle and aim where stated, and the distance.
struct PlaceRecord
{
    std::string_view slot;
    std::string_view model;
    std::optional<double> radiusMm;
    std::optional<double> angleDeg;
    std::optional<double> aimDeg;
    double distanceMm = 0.0;
};

// Seven texts of where a microphone stands, in the order of columnTitles:
// the place, the model, then zone, radius (always in mm), angle and aim of a
// grille slot (empty elsewhere or where not stated), and the distance.
std::vector<std::string> facts(const PlaceRecord& place, double speakerInches, bool inches);

// The same of a pack channel's microphone.
std::vector<std::string> facts(const tarn::pack::ChannelEntry& channel, double speakerInches, bool inches);

// The take's placement block of the pack report: the figure with one hover
// area per microphone and its card of facts.
std::string sceneHtml(const tarn::pack::TakeEntry& take, const std::string& figure, const SceneColours& colours,
                      bool inches);

// part x 100 / whole with up to three decimals, then "%"; 0 when the whole is
// not positive.
std::string percentText(double part, double whole);

// "take-" and the number with at least two digits, ".svg".
std::string figureFileName(int takeNumber);

// One picture per take: its path in the pack zip and its SVG text.
std::vector<std::pair<std::string, std::string>> packFigures(const tarn::pack::Contents& contents,
                                                             const SceneColours& colours);

} // namespace tarn::placement
