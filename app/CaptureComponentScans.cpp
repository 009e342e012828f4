// After a stored take: each place's IR curve and SNR on its card, and the
// radius scans moved on to their next stops.

#include "app/CaptureComponent.h"

#include "audio/Spectrum.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "scene/Geometry.h"
#include "scene/Scene.h"
#include "scene/UnitText.h"

#include <algorithm>
#include <cmath>

// Channels, IRs and SNR values belong together by index, and the shortest list sets how many are
// used. Channels with a slot index out of range are skipped, and the curves of the take before are
// cleared first.
void CaptureComponent::noteResponses(const PendingCapture& pending)
{
    for (auto& curve : responses)
        curve.clear();
    const std::size_t count = std::min({ pending.channels.size(), pending.irs.size(), pending.snrValues.size() });
    for (std::size_t i = 0; i < count; ++i) {
        const int place = pending.channels[i].slotIndex;
        if (place < 0 || place >= tarn::capture::placeCount)
            continue;
        // 256 points from 20 Hz to 20 kHz, twelfth-octave bands, a transform
        // of at least 8192 points (the defaults), the peak at 0 dB.
        tq::SpectrumOptions options;
        options.peakAtZero = true;
        const auto at = static_cast<std::size_t>(place);
        responses[at] = tq::logSpectrum(pending.irs[i], static_cast<double>(pending.rate), options);
        auto& card = captureTab.cards[at];
        card.response.points = responses[at];
        card.response.repaint();
        card.snrLabel.setText(
            korvex::core::fill(tarn::tr("SNR {db} dB"), { { "db", juce::String(pending.snrValues[i], 1) } }),
            juce::dontSendNotification);
    }
    // Makes the button offer "Capture again" unless a place that is on is scanning.
    setupCaptured = true;
}

// Call it after noteResponses, which sets setupCaptured; this method clears the flag again when a
// mic has to move. Each line it returns starts with a line break, ready to follow another message,
// and the text is empty when no scan moved.
juce::String CaptureComponent::advanceScans(const PendingCapture& pending)
{
    juce::String text;
    bool moved = false;
    const double inches = tarn::capture::speakerInchesOf(sessionTab.form.rig());
    for (const auto& channel : pending.channels) {
        const int index = channel.slotIndex;
        // The negated >= also skips a radius that is NaN.
        if (index < 0 || index > 3 || !(channel.radiusMm >= 0.0))
            continue;
        auto& place = places[static_cast<std::size_t>(index)];
        if (!place.scanOn || !(place.scanStepMm >= 1.0))
            continue;
        // The take was shot where the place stands now.
        const double here = cleanMm(place.radiusMm);
        // If the take was made at 10 mm and the place now stands at 15 mm, the user has moved it
        // since, and the scan must not step on from there.
        if (std::abs(here - cleanMm(channel.radiusMm)) > 1e-6)
            continue;
        const auto next = tarn::placement::scanRadii(here, place.scanOn, place.scanStepMm, place.scanEndMm, inches);
        // No stops are left: the scan is done and the place stays at its last radius.
        if (next.empty())
            continue;
        // Set before saveScan and before the message, which prints the new radius.
        place.radiusMm = cleanMm(next.front());
        saveScan(index);
        moved = true;
        text << "\n"
             << korvex::core::fill(tarn::tr("Next: move {place} ({model}) to {radius} mm from the centre."),
                                   { { "place", juce::String(tarn::placement::slotName(index)) },
                                     { "model", juce::String::fromUTF8(place.model.c_str()) },
                                     { "radius", juce::String(numberText(place.radiusMm)) } });
    }
    if (moved)
        setupCaptured = false;
    // Comes after the flag, since the refresh picks the button's text from it.
    refreshCaptureTab();
    return text;
}
