// The microphone places: those of a take's channels, the set-up a session
// opens with, switching places on and off, and the grille places' radius
// scans.

#include "app/CaptureComponent.h"

#include "app/logic/CaptureReadiness.h"
#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "kit/core/Text.h"
#include "scene/Scene.h"
#include "scene/UnitText.h"

#include <cmath>
#include <cstddef>
#include <string_view>

namespace {

using tarn::capture::placeCount;

// A scan step typed into a scan row: on the 0.01 mm grid and 1 to 50 mm.
std::optional<double> typedStep(const juce::String& text)
{
    // The number is put on the grid before its range is tested, so the test sees the value that
    // would be stored.
    const auto number = korvex::core::parseDecimal(text.trim().toStdString(), false);
    if (!number)
        return std::nullopt;
    const double step = cleanMm(*number);
    if (!isValidScanStep(step))
        return std::nullopt;
    return step;
}

} // namespace

// Turns a take's channels into places. Every place starts with its defaults and switched off, and
// each channel with a known slot switches its own on. Without one such channel the result is
// empty, so the caller keeps the places it has instead of getting a set with none on.
std::optional<std::array<CaptureComponent::MicPlace, placeCount>>
CaptureComponent::placesOfChannels(const std::vector<tarn::library::TakeChannel>& channels,
                                   const std::map<tarn::library::Id<tarn::library::MicModelTag>, std::string>& modelNames)
{
    auto result = defaultPlaces();
    for (auto& place : result)
        place.on = false;
    bool named = false;
    for (const auto& channel : channels) {
        if (!channel.slot)
            continue;
        const int index = tarn::placement::slotIndexOf(std::string_view(*channel.slot));
        if (index < 0)
            continue;
        named = true;
        auto& place = result[static_cast<std::size_t>(index)];
        const auto& setup = channel.setup;
        place.on = true;
        // The default model must not stay: a channel without a model, or with one missing from the
        // names, leaves the place without any.
        place.model.clear();
        if (setup.micModel)
            if (const auto found = modelNames.find(*setup.micModel); found != modelNames.end())
                place.model = found->second;
        // Radius, aim and angle are taken over for grille places only, the distance for every
        // place. A value the channel lacks keeps its default.
        if (tarn::placement::isGrilleSlot(index)) {
            place.radiusMm = setup.radiusMm.value_or(place.radiusMm);
            place.aimDeg = setup.aimDeg.value_or(place.aimDeg);
            place.angleDeg = setup.angleDeg.value_or(place.angleDeg);
        }
        place.distanceMm = setup.distanceMm.value_or(place.distanceMm);
    }
    if (!named)
        return std::nullopt;
    return result;
}

// Everything is read from the library before the places are touched, so a refused read leaves the
// set-up as it was. The last captured take gives the places, and the stored scans are laid over
// them.
void CaptureComponent::restoreCaptureSetup()
{
    auto* lib = library();
    if (lib == nullptr || !session)
        return;
    const auto failed = [this](const tarn::library::detail::Refusal& why) {
        libraryFailed(tarn::tr("The session's setup could not be read"), why);
    };
    auto listed = lib->listTakes("The takes could not be read", session->id);
    if (!listed.ok())
        return failed(listed.refusal());

    // The places of the last captured take.
    std::optional<std::vector<tarn::library::TakeChannel>> channels;
    const auto& list = listed.value();
    // The list is walked from its end, and takes from other sources are passed over. With no
    // captured take, channels stays empty and the present places are the starting point.
    for (auto take = list.rbegin(); take != list.rend(); ++take) {
        if (take->source != "capture")
            continue;
        auto read = lib->channels("The take's channels could not be read", take->id);
        if (!read.ok())
            return failed(read.refusal());
        channels = std::move(read).value();
        break;
    }
    auto scans = lib->scans("The session's scans could not be read", session->id);
    if (!scans.ok())
        return failed(scans.refusal());

    std::map<tarn::library::Id<tarn::library::MicModelTag>, std::string> names;
    for (const auto& entry : micModels)
        names.emplace(entry.id, entry.name);
    // The changes are made on a copy, which replaces the places in one go further down.
    auto next = places;
    if (channels)
        if (auto taken = placesOfChannels(*channels, names))
            next = *taken;

    // The scans follow the session's stored ones.
    for (int place = 0; place < tarn::placement::kRoomSlot; ++place)
        next[static_cast<std::size_t>(place)].scanOn = false;
    // Scanning was switched off for the grille places above, so only those with a stored scan get
    // it back.
    for (const auto& scan : scans.value()) {
        const int slot = tarn::placement::slotIndexOf(scan.slot);
        if (!tarn::placement::isGrilleSlot(slot))
            continue;
        auto& place = next[static_cast<std::size_t>(slot)];
        place.scanOn = true;
        place.scanStepMm = scan.stepMm;
        // A scan without a stored end is kept as -1 in the place.
        place.scanEndMm = scan.endMm.value_or(-1.0);
        place.scanStartMm = scan.startMm;
        // The scan's current radius wins over that of the take. If the take was made at 30 mm and
        // the stored scan stands at 35 mm, the mic comes back at 35 mm.
        place.radiusMm = scan.currentMm;
    }

    places = next;
    // The first place is switched on when no place would be active, so that the session does not
    // open without a microphone.
    if (tarn::capture::activePlaceCount(places, hasOpenBack()) == 0)
        places[0].on = true;
    // The speaker size comes from the Session page's form, so the form has to hold this session's
    // rig before this runs.
    tarn::capture::fitPlacesToSpeaker(places, tarn::capture::speakerInchesOf(sessionTab.form.rig()));
    // The selection belonged to the earlier places and does not carry over.
    selectedPlace = -1;
    refreshModelCombos();
    refreshCaptureTab();
}

// The last active place cannot be switched off: with two active either may go, with one neither.
// Whether a place counts as active also depends on the open back, not just on its own switch.
bool CaptureComponent::canSwitchOff(int place) const
{
    const bool openBack = hasOpenBack();
    return tarn::capture::isActivePlace(places, openBack, place)
           && tarn::capture::activePlaceCount(places, openBack) > 1;
}

void CaptureComponent::switchPlaceOff(int place)
{
    if (!canSwitchOff(place))
        return;
    places[static_cast<std::size_t>(place)].on = false;
    // A place that is off must not stay selected or hovered.
    if (selectedPlace == place)
        selectedPlace = -1;
    if (hoveredPlace == place)
        hoveredPlace = -1;
    setupChanged();
}

void CaptureComponent::switchPlaceOn(int place)
{
    if (place < 0 || place >= placeCount)
        return;
    places[static_cast<std::size_t>(place)].on = true;
    levelZones[static_cast<std::size_t>(place)] = 0; // no level yet
    setupChanged();
}

void CaptureComponent::scanToggled(int place)
{
    if (!tarn::placement::isGrilleSlot(place))
        return;
    const auto at = static_cast<std::size_t>(place);
    auto& row = captureTab.legends[at];
    auto& p = places[at];
    if (row.scan.getToggleState()) {
        // Text that gives no valid step leaves the step the place already has, so a scan can start
        // with a half-typed field.
        const double step = typedStep(row.stepEditor.getText()).value_or(p.scanStepMm);
        const double end = scanEdgeFromText(row.edgeEditor.getText(), p.scanEndMm);
        const double radius = cleanMm(p.radiusMm);
        // The radius is cleaned and kept from going below 0, because the scan starts from it.
        p.radiusMm = radius < 0.0 ? 0.0 : radius;
        p.scanOn = true;
        p.scanStepMm = step;
        p.scanEndMm = end;
        // The scan begins where the mic stands now: switched on at 25 mm, it has 25 mm as its
        // start.
        p.scanStartMm = p.radiusMm;
    } else {
        p.scanOn = false;
    }
    setupChanged();
    // Saved in both cases, so that switching a scan off reaches the library too.
    saveScan(place);
}

void CaptureComponent::scanStepEdited(int place)
{
    if (!tarn::placement::isGrilleSlot(place))
        return;
    const auto at = static_cast<std::size_t>(place);
    const auto step = typedStep(captureTab.legends[at].stepEditor.getText());
    // A half-typed step changes and saves nothing, so typing is not interrupted.
    if (!step)
        return; // the editor keeps the text until it loses the focus
    places[at].scanStepMm = *step;
    setupChanged();
    saveScan(place);
}

void CaptureComponent::scanEndEdited(int place)
{
    if (!tarn::placement::isGrilleSlot(place))
        return;
    const auto at = static_cast<std::size_t>(place);
    // The fallback -2 means that the text held no usable number. It has to differ from -1, which a
    // place holds for a scan without an end; the limit of -1.5 separates the two without comparing
    // doubles for equality.
    const double end = scanEdgeFromText(captureTab.legends[at].edgeEditor.getText(), -2.0);
    if (end < -1.5)
        return; // no number: nothing changes
    places[at].scanEndMm = end;
    setupChanged();
    saveScan(place);
}

// Connects the controls of the Capture page to the methods above. The callbacks hold the place and
// row numbers by value and the row by reference, so the cards must stay where they are for as long
// as the callbacks can run.
void CaptureComponent::wirePlaceControls()
{
    auto& page = captureTab;
    for (int i = 0; i < placeCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        auto& card = page.cards[at];
        card.onClick = [this, i] { selectPlace(i); };
        card.switchOff.setTooltip(tarn::tr("Switch this mic place off"));
        card.switchOff.onClick = [this, i] { switchPlaceOff(i); };
        page.placeButtons[at].setTooltip(tarn::tr("Switch this mic place on"));
        page.placeButtons[at].onClick = [this, i] { switchPlaceOn(i); };
        card.modelBox.setTextWhenNothingSelected(tarn::tr("Choose a model"));
        card.modelBox.onChange = [this, i] { chooseModel(i); };
        card.inputBox.setTextWhenNothingSelected(tarn::tr("No input"));
        card.inputBox.setTooltip(tarn::tr("The input this mic is plugged into"));
        for (int r = 0; r < 3; ++r) {
            auto& row = card.rows[static_cast<std::size_t>(r)];
            row.slider.onValueChange = [this, i, r, &row] { setPlaceValue(i, r, row.slider.getValue()); };
            // Taking hold of a slider also selects its place.
            row.slider.onDragStart = [this, i, r, &row] {
                selectPlace(i);
                row.setValueText(valueText(i, r));
            };
            row.slider.onDragEnd = [this, i, r] {
                // Only the first row touches a running scan. Saving at the end of the drag stores
                // it once, not at every step of the slider.
                if (r == 0 && places[static_cast<std::size_t>(i)].scanOn)
                    saveScan(i);
            };
            // Escape puts the stored value back in place of the typed text before the focus goes.
            row.editor.onEscapeKey = [this, i, r, &row] {
                row.setValueText(valueText(i, r));
                row.editor.giveAwayKeyboardFocus();
            };
        }
    }
    // Only the places before the room slot have scan controls.
    for (int k = 0; k < tarn::placement::kRoomSlot; ++k) {
        auto& legend = page.legends[static_cast<std::size_t>(k)];
        legend.scan.setTooltip(tarn::tr("Scan: after each saved take the mic moves one step along its radius"));
        legend.scan.onClick = [this, k] { scanToggled(k); };
        legend.stepEditor.onTextChange = [this, k] { scanStepEdited(k); };
        legend.edgeEditor.onTextChange = [this, k] { scanEndEdited(k); };
        // Leaving an editor shows the stored value again.
        legend.stepEditor.onFocusLost = [this] { refreshCaptureTab(); };
        legend.edgeEditor.onFocusLost = [this] { refreshCaptureTab(); };
    }

    // The level-setting noise: its button toggles it.
    page.noiseButton.setClickingTogglesState(true);
    page.noiseButton.onClick = [this] {
        // JUCE flips the toggle before it calls onClick, so this is already the new state. The
        // exchange is atomic, so the flag can be read from another thread.
        engine.noiseOn.exchange(captureTab.noiseButton.getToggleState(), std::memory_order_acq_rel);
        refreshNoiseButton();
        statusText = {};
        updateMeters();
        refreshReadiness();
    };

    // The sweep lengths, each with the tail that follows it.
    page.sweepBox.clear(juce::dontSendNotification);
    for (const int seconds : { 5, 10, 15, 20 }) {
        // The tail is 1 s plus a ninth of the seconds beyond 5, rounded up to a tenth: 5, 10, 15
        // and 20 s give 1.0, 1.6, 2.2 and 2.7 s. The small subtraction keeps a value that is
        // already a full tenth from being pushed to the next one by floating-point error.
        const double tail = std::ceil(((seconds - 5) / 9.0 + 1.0) * 10.0 - 1e-9) / 10.0;
        page.sweepBox.addItem(korvex::core::fill(tarn::tr("Sweep {seconds} s, tail {tail} s"),
                                                 { { "seconds", juce::String(seconds) },
                                                   { "tail", juce::String(tail, 1) } }),
                              seconds);
    }
    // The item ids are the lengths in seconds, so this selects the 5 s sweep, and the selected id
    // can be read directly as the length.
    page.sweepBox.setSelectedId(5, juce::dontSendNotification);
    page.sweepBox.setTooltip(tarn::tr("Sweep length. Longer = cleaner IR (+3 dB SNR per doubling) and more room "
                                      "for the amp's harmonics; keep one length per session."));
}
