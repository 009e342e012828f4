#pragma once

// The placement figure: one SVG document with the speaker seen from the front
// beside the speaker and the cabinet's front board seen from the side, every
// microphone that is on drawn in both, with leader lines, aim handles, labels
// and the marks of the selected and the pointed microphone. The same bytes go
// on screen, into reports and into packs.

#include "scene/Scene.h"

#include <array>
#include <string>
#include <string_view>

namespace tarn::placement {

// The opening of the document up to and including its definitions; the label
// is escaped here.
std::string figureRoot(double x, double y, double width, double height, std::string_view label,
                       std::string_view definitions);

// The shared gradients, hatch and arrow head of the figure.
std::string figureDefinitions();

// The order of the per-slot layers: room, rear, A to D, the selected slot last.
std::array<int, 6> layerOrder(int selected);

// The speaker from the front, in front-view units, without a group of its own.
std::string frontViewSvg(const Scene& scene);

// The section through the speaker and the front board, in side units.
std::string sideViewSvg(std::string_view accentLight, std::string_view secondAccent);

std::string figureSvg(const Scene& scene, const Labels& labels, const Focus& focus,
                      const FigureLayout& layout);

} // namespace tarn::placement
