// Opening the audio device, and the notes on the device and its rate.

#include "app/CaptureComponent.h"

#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "scene/UnitText.h"

#include <cmath>

namespace {

juce::String kHz(double rate)
{
    return juce::String(kHzText(rate));
}

} // namespace

// Tries the stored device first and falls back to the system's default. It may return early
// without opening anything: while startWaits is set, or when there is no library, in which case
// the library fault is shown.
void CaptureComponent::openAudioDevice()
{
    if (startWaits)
        return;
    if (library() == nullptr) {
        showLibraryFault();
        return;
    }
    update.checker.checkIfDue({});
    // Set before a device is tried, because deviceView leaves out the device lists until this is
    // true.
    deviceRule.started = true;
    // With nothing stored, reopen is not called at all. A successful reopen ends the work here.
    if (deviceRule.wanted.stored() && deviceRule.reopen())
        return;
    // Nothing stored, or the wanted device failed (its reason stays in the
    // rule): the system's default device.
    deviceManager.initialise(2, 2, nullptr, true);
}

// Gives null both when there is no device and when there is one that is not open, so callers need
// a single test. They then use a rate of 0.0.
juce::AudioIODevice* CaptureComponent::openDevice() const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen() ? device : nullptr;
}

juce::String CaptureComponent::captureRateNote()
{
    auto* device = openDevice();
    const double rate = device != nullptr ? device->getCurrentSampleRate() : 0.0;
    // An empty text means that the present rate state has nothing to tell, and the caller gets an
    // empty string.
    const char* note = tarn::DeviceRule::rateNote(deviceRule.rateState());
    if (*note == '\0')
        return {};
    // The rate asked for comes from the log entry of the current device, while the other figure is
    // the rate the device reports now.
    const double asked = deviceRule.rateLog.get(deviceRule.current()).asked;
    return korvex::core::fill(tarn::tr(note), { { "rate", kHz(rate) }, { "asked", kHz(asked) } });
}

// Gathers what the setup panel shows from the device manager and the device rule. Before the start
// it holds the note and the attention flag and is otherwise left at its defaults.
tarn::ui::SetupPanel::View CaptureComponent::deviceView(const juce::String& note, bool attention)
{
    tarn::ui::SetupPanel::View view;
    view.note = note;
    view.attention = attention;
    if (!deviceRule.started)
        return view;

    for (auto* type : deviceManager.getAvailableDeviceTypes())
        view.types.add(type->getTypeName());
    // indexOf gives -1 for a name that is not in the list, so -1 stands for no selection; the same
    // holds for the input and the output below.
    view.typeIndex = view.types.indexOf(deviceManager.getCurrentAudioDeviceType());
    auto* type = deviceManager.getCurrentDeviceTypeObject();
    // Without a type object, inputs and outputs count as separate.
    view.separate = type == nullptr || type->hasSeparateInputsAndOutputs();
    if (type != nullptr) {
        view.inputs = type->getDeviceNames(true);
        view.outputs = type->getDeviceNames(false);
    }
    const auto setup = deviceManager.getAudioDeviceSetup();
    view.inputIndex = view.inputs.indexOf(setup.inputDeviceName);
    view.outputIndex = view.outputs.indexOf(setup.outputDeviceName);

    auto* device = openDevice();
    if (device != nullptr) {
        view.channels = device->getOutputChannelNames();
        // A set of bits, one per output channel: with bits 0 and 1 set, activeOutputs becomes 0,
        // 1.
        const auto active = device->getActiveOutputChannels();
        for (int i = 0; i < view.channels.size(); ++i)
            if (active[i])
                view.activeOutputs.push_back(i);
    }
    view.manyTypes = view.types.size() > 1;
    // True when a device is open but it is not the one the user chose, such as the system's
    // default after a fallback.
    view.notChosen = device != nullptr && !deviceRule.chosenIsOpen();
    const int state = deviceRule.rateState();
    view.canAskAgain = state == 4 || state == 5;
    view.hasPanel = device != nullptr && device->hasControlPanel();
    return view;
}

// Picks one text in order of urgency: no device, the default device in use, a note on the rate,
// then the plain rate. The system's conversion is added after it and an opening error is put
// before it. The panel, the readiness and the header are then refreshed.
void CaptureComponent::refreshNotes()
{
    auto* device = openDevice();
    const double rate = device != nullptr ? device->getCurrentSampleRate() : 0.0;
    const auto note = captureRateNote();

    juce::String text;
    bool attention = true;
    // A rate above zero also means that the device pointer is not null, which the next branch
    // relies on when it asks for the name.
    if (rate <= 0.0) {
        text = tarn::tr("No audio device is open: choose one above.");
    } else if (deviceRule.rateState() == 1) {
        // The device that is open, at the rate it runs; a better rate only
        // when this device offers one.
        const double best = tarn::DeviceRule::chooseBestRate(deviceRule.offeredRates());
        // Rates are doubles, so less than 0.5 Hz apart counts as equal. A best rate of 96000
        // against a running 48000 gives the first text; 48000 against 48000.2 gives the second, as
        // does a best rate of zero.
        const char* pickText = best > 0.0 && std::abs(best - rate) >= 0.5
            ? "The system's default device, \"{device}\", is open at {rate} kHz: pick your interface above, or use "
              "this one, to capture at {best} kHz."
            : "The system's default device, \"{device}\", is open at {rate} kHz: pick your interface above, or use "
              "this one to capture.";
        text = korvex::core::fill(tarn::tr(pickText),
                                  { { "device", device->getName() }, { "rate", kHz(rate) }, { "best", kHz(best) } });
    } else if (note.isNotEmpty()) {
        text = note;
    } else {
        text = korvex::core::fill(tarn::tr("The app gets the audio at {rate} kHz."), { { "rate", kHz(rate) } });
        attention = false;
    }
    if (rate > 0.0 && deviceRule.systemMode())
        text << " " << tarn::tr("The system converts it: the hardware may run at another rate.");
    if (deviceRule.lastError.isNotEmpty()) {
        const auto& asked = deviceRule.asked;
        // The output's name is preferred; the input's name stands in when no output was asked for.
        const auto& name = asked.output.empty() ? asked.input : asked.output;
        text = korvex::core::fill(tarn::tr("{device} could not be opened: {error}"),
                                  { { "device", juce::String::fromUTF8(name.c_str(), static_cast<int>(name.size())) },
                                    { "error", deviceRule.lastError } })
            + "\n" + text;
        // Needed again because the plain rate branch above may have cleared it: a working fallback
        // device does not hide the failed one.
        attention = true;
    }
    setupPanel.show(deviceView(text, attention));
    refreshReadiness();
    // The header follows every change of the device.
    refreshDevice();
}

void CaptureComponent::refreshDevice()
{
    // The input names come from the open device itself here: the Capture
    // page's timer does not keep them yet.
    auto* device = openDevice();
    // An open device without inputs cannot capture, and a default device the user did not choose
    // does not count, so both leave the header asking for a device.
    if (device != nullptr && !device->getInputChannelNames().isEmpty() && deviceRule.chosenIsOpen()) {
        // Up to 26 characters are shown whole. A name of 40 keeps its first 25, less any spaces at
        // the cut, followed by the dots.
        auto name = device->getName();
        // Counted in characters, so that a cut never splits one.
        if (name.length() > 26)
            name = name.substring(0, 25).trimEnd() + "...";
        header.setDevice(korvex::core::fill(tarn::tr("{device} \xc2\xb7 {rate} kHz"),
                                            { { "device", name }, { "rate", kHz(device->getCurrentSampleRate()) } }),
                         false);
        return;
    }
    header.setDevice(tarn::tr("Choose audio device"), true);
}
