// The distance unit of the Capture page and the values of the places, shown
// in that unit and stored in millimetres and degrees.

#include "app/CaptureComponent.h"

#include "kit/core/AppTexts.h"
#include "kit/core/Text.h"
#include "scene/Geometry.h"
#include "scene/UnitText.h"

#include <cmath>

namespace {

// Upper limits of the distance row: 300 mm for the places that isGrille accepts, 5 m for the
// others. The first also goes into the text that valueText builds, so typed and shown distances
// obey the same bound.
constexpr double grilleDistanceLimitMm = 300.0;
constexpr double farDistanceLimitMm = 5000.0;

// The test for a negative index matters too: saveScan has no other check before it indexes the
// places.
bool isGrille(int place) { return place >= 0 && place < tarn::placement::kRoomSlot; }

juce::String textOf(const std::string& text) { return juce::String::fromUTF8(text.c_str()); }

} // namespace

juce::String CaptureComponent::distanceUnitCode() const
{
    return usesInches() ? "in" : "cm";
}

void CaptureComponent::onDistanceUnitChanged()
{
    // The page is refreshed first, so this happens even when there is no library or session to
    // store the unit in.
    refreshCaptureTab();
    auto* lib = library();
    if (lib == nullptr || !session)
        return;
    const char* notSaved = "The distance unit was not saved";
    const std::string code = distanceUnitCode().toStdString();
    if (const auto stored = lib->setDistanceUnit(notSaved, session->id, code); !stored.ok())
        libraryFailed(tarn::tr(notSaved), stored.refusal());
    else if (session->distanceUnit != code)
        session->distanceUnit = code;
}

double CaptureComponent::coneLimitMm() const
{
    // Read from the rig form on each call, so the limit follows a change of speaker at once.
    return tarn::placement::coneRadius(tarn::capture::speakerInchesOf(sessionTab.form.rig()));
}

juce::String CaptureComponent::valueText(int place, int row) const
{
    if (place < 0 || place >= tarn::capture::placeCount)
        return {};
    const auto& p = places[static_cast<std::size_t>(place)];
    const bool inches = usesInches();
    switch (row) {
    case 0:
        return textOf(distanceLimitText(p.radiusMm, inches, coneLimitMm()));
    case 1: {
        if (isGrille(place))
            return textOf(distanceLimitText(p.distanceMm, inches, grilleDistanceLimitMm));
        const double shown = distanceInUnit(p.distanceMm, inches);
        return juce::String(shown, inches ? 1 : 0);
    }
    default:
        // A non-finite angle shows as 0, since converting it to an integer would be undefined.
        return juce::String(static_cast<long long>(std::isfinite(p.aimDeg) ? std::round(p.aimDeg) : 0.0));
    }
}

// Takes the value in the shown unit for rows 0 and 1, in degrees for row 2. Each branch only
// prepares a target and its new number; the comparison and the write stand once, at the end.
void CaptureComponent::setPlaceValue(int place, int row, double value)
{
    if (place < 0 || place >= tarn::capture::placeCount || row < 0 || row > 2)
        return;
    auto& p = places[static_cast<std::size_t>(place)];
    double* stored = nullptr;
    double next = 0.0;
    if (row == 2) {
        // std::clamp would let a NaN through, hence the check first. 72.4 becomes 72 and then 60.
        if (!std::isfinite(value) || !isGrille(place))
            return;
        stored = &p.aimDeg;
        next = std::clamp(std::round(value), 0.0, 60.0);
    } else if (row == 1) {
        const auto mm = toMillimetres(value, usesInches(), isGrille(place) ? grilleDistanceLimitMm : farDistanceLimitMm);
        if (!mm)
            return;
        stored = &p.distanceMm;
        next = *mm;
    } else {
        // Only grille places take a radius; for the others the empty optional leads straight to
        // the return.
        const auto mm = isGrille(place) ? toMillimetres(value, usesInches(), coneLimitMm()) : std::nullopt;
        if (!mm)
            return;
        stored = &p.radiusMm;
        next = std::max(0.0, cleanMm(*mm));
    }
    if (std::abs(next - *stored) < 1e-6)
        return;
    *stored = next;
    // A running scan starts at the place's radius, so its start moves along.
    if (row == 0 && p.scanOn)
        p.scanStartMm = next;
    setupChanged();
}

void CaptureComponent::commitValueRow(int place, int row)
{
    if (place < 0 || place >= tarn::capture::placeCount || row < 0 || row > 2)
        return;
    auto& card = captureTab.cards[static_cast<std::size_t>(place)];
    ValueRow& valueRow = card.rows[static_cast<std::size_t>(row)];
    const juce::String typed = valueRow.editor.getText();
    // Text that counts as unchanged is not parsed, so leaving an untouched field can't replace a
    // stored value with its rounded text.
    if (korvex::core::fieldChanged(typed.toStdString(), valueRow.shownText.toStdString())) {
        if (const auto number = korvex::core::parseDecimal(typed.trim().toStdString(), false)) {
            const auto& p = places[static_cast<std::size_t>(place)];
            const double radiusBefore = p.radiusMm;
            setPlaceValue(place, row, *number);
            // setPlaceValue returns nothing, so comparing the radius before and after tells
            // whether the scan needs storing.
            if (row == 0 && p.scanOn && std::abs(p.radiusMm - radiusBefore) >= 1e-6)
                saveScan(place);
        }
    }
    // Runs whether or not the text was accepted, so refused text gives way to the stored value.
    valueRow.setValueText(valueText(place, row));
}

double CaptureComponent::scanEdgeFromText(const juce::String& text, double current) const
{
    const juce::String trimmed = text.trim();
    // -1 stands for no edge, and saveScan leaves the end out for a negative one. A typed negative
    // can't produce it: -5 becomes 0.
    if (trimmed.isEmpty())
        return -1.0;
    const auto number = korvex::core::parseDecimal(trimmed.toStdString(), false);
    if (!number)
        return current;
    return std::max(0.0, std::min(*number, coneLimitMm()));
}

void CaptureComponent::saveScan(int place)
{
    auto* lib = library();
    if (lib == nullptr || !session || !isGrille(place))
        return;
    const auto& p = places[static_cast<std::size_t>(place)];
    const std::string slot(tarn::placement::slotKeys[static_cast<std::size_t>(place)]);
    const char* notSaved = "The scan was not saved";
    if (p.scanOn) {
        tarn::library::SessionScan scan;
        scan.slot = slot;
        scan.stepMm = p.scanStepMm;
        if (p.scanEndMm >= 0.0)
            scan.endMm = p.scanEndMm;
        scan.startMm = p.scanStartMm;
        const double current = cleanMm(p.radiusMm);
        scan.currentMm = current > 0.0 ? current : 0.0;
        if (const auto stored = lib->setScan(notSaved, session->id, scan); !stored.ok())
            libraryFailed(tarn::tr(notSaved), stored.refusal());
    } else if (const auto cleared = lib->clearScan("The scan was not stopped", session->id, slot); !cleared.ok()) {
        libraryFailed(tarn::tr(notSaved), cleared.refusal());
    }
}
