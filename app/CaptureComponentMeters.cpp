// The Capture page's share of the 20 Hz tick: the test noise, the device's
// inputs, the six input meters with their level zones, the blink of missing
// fields, and giving the library's free pages back while nothing is captured.

#include "app/CaptureComponent.h"

#include "app/widgets/Palette.h"
#include "kit/core/AppTexts.h"
#include "scene/Scene.h"

#include <cmath>

namespace {

// The engine's input peaks become a smoothed level and a held peak for each place, which
// updateMeters shows on the cards. listInputs follows the audio device and sets listedInputs, the
// bound for what readMeters takes from the engine. The level zones are judged only while the noise
// plays, and a change of zone or noise refreshes the scene and the readiness. Independently of the
// meters, reclaimStep hands back the library's free pages in small batches.
constexpr float silenceDb = -120.0f;
// Ticks a held peak stays before it falls, and how far it falls a tick.
constexpr int holdTicksLimit = 30;
// At 20 ticks a second a peak stays for 1.5 s and then falls by 16 dB a second.
constexpr float holdFallDb = 0.8f;
// The level the noise should give: from -26 to -12 dB.
constexpr float lowDb = -26.0f;
constexpr float hotDb = -12.0f;
// Ticks to wait after the library answered busy: 5 s.
constexpr int busyWaitTicks = 100;
constexpr std::int32_t reclaimPages = 16;

} // namespace

void CaptureComponent::stopHiddenNoise()
{
    // Once the button is out of sight the user could no longer stop the noise with it, so it stops
    // by itself.
    if (engine.noiseOn.load() && !captureTab.noiseButton.isShowing())
        stopNoise();
}

void CaptureComponent::refreshNoiseButton()
{
    auto& button = captureTab.noiseButton;
    // Follows the button's toggle state, not the engine, so the toggle has to be set before this
    // is called.
    if (button.getToggleState()) {
        button.setButtonText(juce::String::fromUTF8("\xe2\x96\xa0  ") + tarn::tr("Stop the noise"));
        button.fillOn = juce::Colour(0xff6f58c9);
    } else {
        button.setButtonText(juce::String::fromUTF8("\xe2\x96\xb6  ") + tarn::tr("Play noise"));
        button.fillOn = tarn::ui::palette::accent;
    }
    button.repaint();
}

void CaptureComponent::listInputs()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr) {
        // Without a device this is the usual case at each tick, so the page is refreshed only on
        // the first one.
        if (listedInputs == 0 && interfaceName.isEmpty() && inputCount == 0)
            return;
        // inputOf is left alone here: the places keep their inputs while no device is there.
        listedInputs = 0;
        interfaceName = {};
        deviceKey = {};
        inputNames.clear();
        inputCount = 0;
        refreshCaptureTab();
        return;
    }

    const juce::StringArray names = device->getInputChannelNames();
    // Only the unbroken run of active inputs from the first one counts. With channels 0, 1 and 3
    // active the first gap is at 2, so at most two inputs are listed and channel 3 is left out.
    const int firstInactive = device->getActiveInputChannels().findNextClearBit(0);
    const int k = std::min({ firstInactive, names.size(), tarn::AudioEngine::meteredInputs });
    const auto setup = deviceManager.getAudioDeviceSetup();
    // Tells apart devices with the same number of inputs. Unchanged count and key end the call
    // below, which keeps the lists and meters from being reset at each tick.
    const juce::String key
        = deviceManager.getCurrentAudioDeviceType() + "\n" + setup.inputDeviceName + "\n" + setup.outputDeviceName;
    if (k == listedInputs && key == deviceKey)
        return;

    listedInputs = k;
    interfaceName = device->getName();
    deviceKey = key;
    inputNames = names;
    inputNames.removeRange(k, inputNames.size() - k);
    inputCount = inputNames.size();
    // Done before the refresh, so the cards already show the inputs given to places that had none
    // set.
    tarn::capture::fillUnsetInputs(inputOf, noInputChosen, inputCount);
    resetMeters();
    refreshCaptureTab();

    // The Mix page's live input: one item per input, the choice kept while
    // the device still has it.
    auto& box = reviewTab.inputBox;
    // Read before the box is cleared, which drops the selection.
    const int before = box.getSelectedId();
    box.clear(juce::dontSendNotification);
    for (int i = 0; i < inputNames.size(); ++i)
        box.addItem(juce::String(i + 1) + ": " + inputNames[i], i + 1);
    if (before >= 1 && before <= k)
        box.setSelectedId(before, juce::dontSendNotification);
    else if (k > 0)
        box.setSelectedId(1, juce::dontSendNotification);
    const int selected = box.getSelectedId();
    // Item ids start at 1 and the engine's channels at 0. With nothing selected channel 0 is used.
    engine.liveInputChannel.exchange(selected > 0 ? selected - 1 : 0);
}

void CaptureComponent::resetMeters()
{
    meters.fill({});
    levelZones.fill(0);
}

void CaptureComponent::resetMeter(int place)
{
    if (place < 0 || place >= tarn::capture::placeCount)
        return;
    meters[static_cast<std::size_t>(place)] = {};
    levelZones[static_cast<std::size_t>(place)] = 0;
}

void CaptureComponent::readMeters()
{
    const int m = std::clamp(listedInputs, 0, tarn::AudioEngine::meteredInputs);
    std::array<float, tarn::AudioEngine::meteredInputs> peaks {};
    // Taking a peak sets it back to 0, so the engine gathers a new one for the next tick. Each
    // input is read once into the array, since a second read would find the peak gone.
    for (int i = 0; i < m; ++i)
        peaks[static_cast<std::size_t>(i)] = engine.inputPeaks[static_cast<std::size_t>(i)].exchange(0.0f);

    for (std::size_t place = 0; place < meters.size(); ++place) {
        const std::int32_t input = inputOf[place];
        const float peak = input >= 0 && input < m ? peaks[static_cast<std::size_t>(input)] : 0.0f;
        // A peak of 0.5 gives about -6 dB. Zero and values that are not finite become -120 dB, as
        // an infinite level would stay in the smoothing below.
        const float x = std::isfinite(peak) && peak > 0.0f ? 20.0f * std::log10(peak) : silenceDb;
        auto& meter = meters[place];
        // Rises fast and falls slowly: 60 % of the way up a tick, 18 % down. From -60 dB with an
        // input at -20 dB, the level goes to -36 and then to -26.4 dB.
        meter.levelDb += (x - meter.levelDb) * (x > meter.levelDb ? 0.6f : 0.18f);
        if (x >= meter.holdDb) {
            meter.holdDb = x;
            meter.holdTicks = 0;
        } else if (++meter.holdTicks > holdTicksLimit) {
            // The tick count is not reset here, so the peak goes on falling at each tick until the
            // level reaches it, and never below the level.
            meter.holdDb = std::max(x, meter.holdDb - holdFallDb);
        }
    }
    updateMeters();
}

void CaptureComponent::updateMeters()
{
    const bool noise = engine.noiseOn.load();
    bool changed = noise != noiseSeen;
    noiseSeen = noise;
    const bool openBack = hasOpenBack();

    for (std::size_t place = 0; place < meters.size(); ++place) {
        auto& card = captureTab.cards[place];
        const auto& meter = meters[place];
        const bool hasInput = inputOf[place] >= 0;

        // Changes under 0.05 dB are not painted, which spares repaints while the level is steady.
        if (std::abs(card.meter.level - meter.levelDb) >= 0.05f || card.meter.active != hasInput) {
            card.meter.level = meter.levelDb;
            card.meter.active = hasInput;
            card.meter.repaint();
        }

        // At -60 dB or less, or without an input, the card shows a dash instead of a number.
        const bool number = hasInput && meter.holdDb > -60.0f;
        card.levelLabel.setText(number ? juce::String(static_cast<int>(std::nearbyint(meter.holdDb))) + " dB"
                                       : juce::String::fromUTF8("\xe2\x80\x94"),
                                juce::dontSendNotification);
        card.levelLabel.setColour(juce::Label::textColourId,
                                  number && meter.holdDb >= lowDb && meter.holdDb <= hotDb
                                      ? tarn::ui::palette::green
                                      : tarn::ui::palette::greyText);

        // A measured response takes the place of the meter and its number, but gives way to them
        // while the noise plays.
        const bool showResponse = !noise && !responses[place].empty();
        card.response.setVisible(showResponse);
        card.snrLabel.setVisible(showResponse);
        card.meter.setVisible(!showResponse);
        card.levelLabel.setVisible(!showResponse);

        // Places not in use and silent moments without noise are not judged: the last zone found
        // stays until the meter is reset.
        if (noise && hasInput && tarn::capture::isActivePlace(places, openBack, static_cast<int>(place))) {
            const auto zone = meter.holdDb < lowDb ? tarn::placement::Level::low
                : meter.holdDb > hotDb             ? tarn::placement::Level::hot
                                                   : tarn::placement::Level::inRange;
            if (levelZones[place] != static_cast<int>(zone)) {
                levelZones[place] = static_cast<int>(zone);
                changed = true;
            }
        }
    }

    if (changed) {
        refreshScene();
        refreshReadiness();
    }
}

void CaptureComponent::pulseStep()
{
    if (!captureTab.isShowing())
        return;
    double t = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    if (!std::isfinite(t))
        t = 0.0;
    // Three steps only, 0, 0.5 and 1, along a cosine that repeats every two thirds of a second. At
    // t = 0 the value is 1, after a sixth of a second 0.5, after a third 0. The fields are touched
    // only when the step changes.
    const double v = std::round((std::cos(3.0 * juce::MathConstants<double>::pi * t) * 0.5 + 0.5) * 2.0) * 0.5;
    if (std::abs(v - pulseLevel) > 1e-9)
        pulseMissing(v);
}

void CaptureComponent::reclaimStep()
{
    auto* lib = library();
    // Waits for captures, updates and pack imports to be over, and for kept or questioned captures
    // to be settled.
    if (lib == nullptr || capturing || engine.capturing.load() || isUpdatePending() || keptCapture != nullptr
        || questionCapture != nullptr || !reclaimWanted || packImport != nullptr)
        return;
    if (reclaimWait > 0) {
        --reclaimWait;
        return;
    }
    const char* notReclaimed = "The library's free space was not given back";
    const auto reclaimed = lib->reclaimSpace(notReclaimed, reclaimPages);
    if (reclaimed.ok()) {
        // The answer says whether to go on, so the next tick takes another batch or the work ends
        // here.
        reclaimWanted = reclaimed.value();
    } else if (reclaimed.refusal().code == tarn::library::detail::Refusal::busy) {
        reclaimWait = busyWaitTicks;
    } else {
        // Asking stops after any other refusal, or the same failure would be reported at each
        // tick.
        reclaimWanted = false;
        libraryFailed(tarn::tr(notReclaimed), reclaimed.refusal());
    }
}
