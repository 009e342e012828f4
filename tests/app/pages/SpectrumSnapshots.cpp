// The spectrum view in ui_snapshots: three channels, the mix, the summing
// tint, the live curve, the legend and the filters of a selected strip.

#include "app/pages/SpectrumView.h"
#include "app/widgets/Palette.h"

#include "tests/ui/Snapshots.h"

#include <cmath>

namespace {

// A cab-like curve: a low roll-off, a presence bump and a steep top end,
// in dB below the top of the scale, 256 points from 20 Hz to 20 kHz.
std::vector<double> cabCurve(double shift, double bump)
{
    std::vector<double> points(256);
    for (std::size_t j = 0; j < points.size(); ++j) {
        const double octaves = std::log2(20.0 * std::pow(1000.0, static_cast<double>(j) / 255.0) / 20.0);
        const double low = -18.0 * std::exp(-octaves * 1.4);
        const double high = octaves > 8.0 ? -14.0 * (octaves - 8.0) * (octaves - 8.0) : 0.0;
        const double presence = bump * std::exp(-std::pow(octaves - 7.0 - shift, 2.0));
        points[j] = -14.0 + low + high + presence + 2.0 * std::sin(octaves * 3.1 + shift);
    }
    return points;
}

std::unique_ptr<juce::Component> spectrum(bool hovered)
{
    auto view = std::make_unique<SpectrumView>();
    const auto& colours = tarn::ui::channelColours;
    view->curves = {
        { cabCurve(0.4, 5.0), colours[1].withAlpha(0.5f), 1.0f, false, 1 },
        { cabCurve(-0.6, 2.0), colours[2].withAlpha(0.5f), 1.0f, false, 2 },
        { cabCurve(0.0, 4.0), juce::Colours::white.withAlpha(0.7f), 1.7f, true, 3 },
        { cabCurve(0.2, 6.0), colours[0], 2.6f, false, 0 },
    };
    view->summing.assign(256, 0.0);
    for (std::size_t j = 170; j < 200; ++j)
        view->summing[j] = -4.0 - 8.0 * std::sin(static_cast<double>(j - 170) / 30.0 * 3.14159);
    for (std::size_t j = 60; j < 90; ++j)
        view->summing[j] = 2.0;
    view->liveCurve = cabCurve(0.1, 3.0);
    for (auto& v : view->liveCurve)
        v -= 8.0;
    view->legend = {
        { "mic1 SM57 (in1)   Cap Edge 2.5cm", colours[0], false },
        { "mic2 MD421 (in2)   Cone 5cm", colours[1], false },
        { "mic3 ? (in3)", colours[2], true },
        { "MIX", juce::Colours::white, false },
    };
    view->selectedEntry = 0;
    view->overlay.show({ true, 90.0, 24 }, { true, 9000.0, 12 }, colours[0]);
    if (hovered) {
        view->hoverX = 330.0f;
        view->hoverY = 150.0f;
    }
    return view;
}

const test::ui::AddSnapshots added {
    { "app/spectrum", 760, 300, [] { return spectrum(true); } },
    { "app/spectrum-narrow", 360, 220, [] { return spectrum(false); } },
};

} // namespace
