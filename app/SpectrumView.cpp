/*
 * Paints a plain dark background and drops the stored curves when given an empty IR.
 */
#include "app/SpectrumView.h"

SpectrumView::SpectrumView()
{
    setMouseCursor(juce::MouseCursor::CrosshairCursor);
}

void SpectrumView::setIr(const std::vector<float>& ir, double)
{
    // A non-empty IR leaves the curves untouched.
    if (!ir.empty())
        return;
    curves.clear();
    summing.clear();
    repaint();
}

void SpectrumView::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff16181d));
}
