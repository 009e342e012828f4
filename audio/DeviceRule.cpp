/*
 * Holds one wanted device against whatever the audio manager has open and steers the manager back
 * to it. A choice enters through pick(), is tried by open(), and becomes wanted and stored only
 * after it opened; applyRateRule() then negotiates the rate and notes the outcome in rateLog.
 * Change messages, retryIfDue() and watch() compare current() with wanted and lead to reopen(),
 * which keeps the failure count and time stamp they share. These three do nothing until started is
 * set. rateState() reads the rate records to explain the running rate.
 */
#include "audio/DeviceRule.h"

#include "platform/Clock.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace tarn {
namespace {

const juce::String kTypeKey{"audio.type"};
const juce::String kInputKey{"audio.input"};
const juce::String kOutputKey{"audio.output"};
const juce::String kOutputsKey{"audio.outputs"};

std::string utf8(const juce::String& s)
{
    return s.toStdString();
}

// Counterpart of utf8(). Names are compared as UTF-8 strings but handed to JUCE as juce::String,
// so a name has to survive the round trip unchanged for current() == wanted to hold.
juce::String text(const std::string& s)
{
    return juce::String::fromUTF8(s.c_str(), static_cast<int>(s.size()));
}

juce::BigInteger bitsOf(const std::vector<int>& indices)
{
    juce::BigInteger bits;
    for (int i : indices)
        bits.setBit(i);
    return bits;
}

// The first sentence of a reason: up to its first line break, then up to the
// first ". " (keeping the period), without trailing blanks and returns.
juce::String firstSentence(const juce::String& error)
{
    std::string s = utf8(error);
    if (const auto cut = s.find('\n'); cut != std::string::npos)
        s.erase(cut);
    // A period inside a number does not end the sentence: "Rate 44.1 failed. Try again" becomes
    // "Rate 44.1 failed."
    if (const auto stop = s.find(". "); stop != std::string::npos)
        s.erase(stop + 1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r'))
        s.pop_back();
    return text(s);
}

bool near(double a, double b) noexcept
{
    // Rates are doubles that may carry rounding, so half a hertz of tolerance replaces equality:
    // 95999.8 counts as 96000, 88200 does not.
    return std::abs(a - b) < 0.5;
}

// The names under which JUCE's "ALSA" type lists the shared-mixer devices: its
// own names for "default" and "pulse" when it adds them itself, and the
// descriptions of the devices "default", "pulse", "pipewire" and "sysdefault"
// as ALSA describes them here.
std::set<std::string> sharedMixerNames()
{
    std::set<std::string> names = {"Default ALSA Output", "Default ALSA Input", "Pulseaudio output",
                                   "Pulseaudio input"};
    void** hints = nullptr;
    // Card -1 asks for the hints of all cards. If ALSA gives no list, the fixed names above still
    // serve.
    if (snd_device_name_hint(-1, "pcm", &hints) != 0 || hints == nullptr)
        return names;
    for (void** h = hints; *h != nullptr; ++h) {
        // ALSA allocates both strings for the caller, who frees them at the end of the pass;
        // either may be null when the hint has no such entry.
        char* id = snd_device_name_get_hint(*h, "NAME");
        char* description = snd_device_name_get_hint(*h, "DESC");
        const std::string name = id != nullptr ? id : "";
        if (name == "default" || name == "pulse" || name == "pipewire" || name == "sysdefault") {
            // A description may span several lines while a listed device name is a single line, so
            // breaks become "; ". Without a description the id itself is the name.
            juce::String shown = juce::String::fromUTF8(description != nullptr ? description : "").replace("\n", "; ");
            names.insert(shown.isEmpty() ? name : utf8(shown));
        }
        ::free(id);
        ::free(description);
    }
    snd_device_name_free_hint(hints);
    return names;
}

} // namespace

// ---------------------------------------------------------------- rate log

DeviceRule::RateRecord DeviceRule::RateLog::get(const Choice& choice) const
{
    for (const auto& r : records)
        if (r.choice == choice)
            return r;
    // An unknown choice reads as asked = 0, which is what lets applyRateRule() ask a new device.
    return {choice, 0.0, false, false};
}

void DeviceRule::RateLog::set(const Choice& choice, double askedRate, bool refused, bool accepted)
{
    // Replacing in place keeps one record per choice, so get() can stop at its first match.
    for (auto& r : records)
        if (r.choice == choice) {
            r = {choice, askedRate, refused, accepted};
            return;
        }
    records.push_back({choice, askedRate, refused, accepted});
}

// ---------------------------------------------------------------- rule

DeviceRule::DeviceRule(juce::AudioDeviceManager& manager, juce::PropertiesFile& settingsFile, Clock clock)
    : deviceManager(manager), settings(settingsFile),
      clock_(clock ? std::move(clock) : Clock(&korvex::platform::millisecondCounter))
{
    // Only the wish is loaded here; no device is opened. Manager and settings are held by
    // reference and must outlive this object.
    wanted = {utf8(settings.getValue(kTypeKey)), utf8(settings.getValue(kInputKey)),
              utf8(settings.getValue(kOutputKey))};
    outputsText = utf8(settings.getValue(kOutputsKey));
    deviceManager.addChangeListener(this);
}

DeviceRule::~DeviceRule()
{
    // The manager keeps a plain pointer to its listeners, so this one must be taken out before it
    // goes.
    deviceManager.removeChangeListener(this);
}

juce::AudioIODevice* DeviceRule::openDevice()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    // The manager can still hold a device that has closed itself; callers get null for it, as for
    // no device at all.
    return device != nullptr && device->isOpen() ? device : nullptr;
}

juce::AudioIODeviceType* DeviceRule::findType(const std::string& name)
{
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (utf8(type->getTypeName()) == name)
            return type;
    return nullptr;
}

// An open device's own type name takes precedence over the manager's selected type. The names come
// from the setup, so once watch() has cleared them the result differs from a wanted device that
// has a name.
DeviceRule::Choice DeviceRule::current()
{
    const auto setup = deviceManager.getAudioDeviceSetup();
    auto* device = deviceManager.getCurrentAudioDevice();
    const juce::String type = device != nullptr ? device->getTypeName() : deviceManager.getCurrentAudioDeviceType();
    return {utf8(type), utf8(setup.inputDeviceName), utf8(setup.outputDeviceName)};
}

bool DeviceRule::chosenIsOpen()
{
    return wanted.stored() && current() == wanted;
}

// An empty name is not looked up, so a choice with only an output needs just that output listed.
// The answer is as fresh as the type's last scan, which is why watch() rescans before asking
// again.
bool DeviceRule::available(const Choice& choice)
{
    auto* type = findType(choice.type);
    if (type == nullptr)
        return false;
    if (!choice.input.empty() && !type->getDeviceNames(true).contains(text(choice.input)))
        return false;
    if (!choice.output.empty() && !type->getDeviceNames(false).contains(text(choice.output)))
        return false;
    return true;
}

bool DeviceRule::systemMode()
{
    const auto c = current();
    if (c.type != "ALSA")
        return false;
    const auto names = sharedMixerNames();
    // The output decides when there is one; the input's name counts only for a device without
    // output.
    return names.count(c.output.empty() ? c.input : c.output) > 0;
}

std::vector<double> DeviceRule::offeredRates()
{
    std::vector<double> rates;
    if (auto* device = openDevice())
        for (double r : device->getAvailableSampleRates())
            rates.push_back(r);
    return rates;
}

std::string DeviceRule::activeOutputs()
{
    auto* device = openDevice();
    if (device == nullptr)
        return {};
    const int count = device->getOutputChannelNames().size();
    const auto active = device->getActiveOutputChannels();
    std::vector<int> outputs;
    // The result is in ascending order, the same form outputsToText(outputsFromText()) yields, so
    // open() can compare the two as strings.
    for (int i = 0; i < count; ++i)
        if (active[i])
            outputs.push_back(i);
    return outputsToText(outputs);
}

std::vector<int> DeviceRule::outputsFromText(const std::string& text, int limit)
{
    std::vector<int> kept;
    std::size_t from = 0;
    for (;;) {
        // With limit 8, "3,x,1,1" gives 1, 3: "x" is no number and the second 1 is a duplicate.
        // With limit 2, "6,7" leaves nothing and falls back to 0, 1.
        const auto comma = text.find(',', from);
        const std::string piece = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        // Checked before std::stoi, which throws on an empty or non-numeric piece and on a number
        // too large for int.
        const bool digits = !piece.empty() && piece.size() <= 3 &&
                            std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits) {
            const int value = std::stoi(piece);
            if (value < limit && std::find(kept.begin(), kept.end(), value) == kept.end())
                kept.push_back(value);
        }
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    std::sort(kept.begin(), kept.end());
    if (kept.empty())
        for (int i = 0; i < std::min(limit, 2); ++i)
            kept.push_back(i);
    return kept;
}

std::string DeviceRule::outputsToText(const std::vector<int>& outputs)
{
    std::string s;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (i > 0)
            s += ',';
        s += std::to_string(outputs[i]);
    }
    return s;
}

std::unique_ptr<juce::XmlElement> DeviceRule::setupXml(const Choice& choice, const juce::BigInteger& inputs,
                                                       const juce::BigInteger& outputs, double rate)
{
    auto xml = std::make_unique<juce::XmlElement>("DEVICESETUP");
    xml->setAttribute("deviceType", text(choice.type));
    xml->setAttribute("audioInputDeviceName", text(choice.input));
    xml->setAttribute("audioOutputDeviceName", text(choice.output));
    // Without this attribute no particular rate is requested; open() relies on that and leaves the
    // rate to applyRateRule().
    if (rate > 0.0)
        xml->setAttribute("audioDeviceRate", rate);
    // Channel sets are written in base 2 with channel 0 rightmost: channels 0 and 2 become "101",
    // and an empty set still yields one digit, "0".
    xml->setAttribute("audioDeviceInChans", inputs.toString(2, 1));
    xml->setAttribute("audioDeviceOutChans", outputs.toString(2, 1));
    return xml;
}

// 96 kHz wins even over higher rates: 44100, 96000, 192000 gives 96000, while 44100, 48000 gives
// 48000. An empty list or one without a positive finite rate gives 0, which callers take as
// nothing to ask for.
double DeviceRule::chooseBestRate(const std::vector<double>& rates)
{
    double best = 0.0;
    for (double r : rates) {
        if (near(r, 96000.0))
            return 96000.0;
        if (std::isfinite(r) && r > 0.0 && r > best)
            best = r;
    }
    return best;
}

// ---------------------------------------------------------------- opening

void DeviceRule::pick(const juce::String& type, const juce::String& input, const juce::String& output,
                      const std::vector<int>& outputs)
{
    juce::String in = input, out = output;
    if (auto* t = findType(utf8(type)); t != nullptr && in.isEmpty() && out.isEmpty()) {
        // A default index below 0 is raised to 0, and JUCE's string list returns an empty string
        // for an index it does not have, so an empty list leaves the name empty.
        const auto ins = t->getDeviceNames(true);
        const auto outs = t->getDeviceNames(false);
        in = ins[std::max(t->getDefaultDeviceIndex(true), 0)];
        out = outs[std::max(t->getDefaultDeviceIndex(false), 0)];
        if (!t->hasSeparateInputsAndOutputs())
            in = out;
    }
    const Choice c{utf8(type), utf8(in), utf8(out)};
    if (open(c, outputsToText(outputs))) {
        // Set before applyRateRule(), which returns at once unless the open device equals wanted.
        wanted = c;
        // What the device really switched on is stored, not the request: asking for 6, 7 on a
        // two-channel device stores "0,1".
        outputsText = activeOutputs();
        settings.setValue(kTypeKey, text(c.type));
        settings.setValue(kInputKey, text(c.input));
        settings.setValue(kOutputKey, text(c.output));
        settings.setValue(kOutputsKey, text(outputsText));
        settings.saveIfNeeded();
        failures = 0;
        applyRateRule();
    }
    if (onChange)
        onChange();
}

void DeviceRule::useCurrent()
{
    const auto c = current();
    pick(text(c.type), text(c.input), text(c.output), outputsFromText(activeOutputs(), 1024));
}

bool DeviceRule::open(const Choice& c, const std::string& outputs)
{
    // Noted before anything can fail, so after a failed attempt it still names the device that
    // lastError is about.
    asked = c;
    const Choice former = current();
    const auto formerSetup = deviceManager.getAudioDeviceSetup();
    const bool hadDevice = openDevice() != nullptr;

    // hadDevice was read before this close, so a failure further down still restores the former
    // device.
    if (hadDevice && former.type != c.type)
        deviceManager.closeAudioDevice();

    juce::BigInteger inputs;
    inputs.setRange(0, 64, true);
    // The channel count is unknown until the device is open, so the outputs pass with a limit
    // above any three-digit index and are narrowed to the real count below.
    const auto xml = setupXml(c, inputs, bitsOf(outputsFromText(outputs, 1024)), 0.0);
    juce::String error = deviceManager.initialise(2, 2, xml.get(), false, {}, nullptr);

    // An empty error is not enough: the manager may have ended on a device other than the one
    // requested, and that must count as failure.
    if (error.isEmpty() && openDevice() != nullptr && current() != c)
        error = "Another device opened.";
    if (error.isEmpty() && openDevice() == nullptr)
        error = "The device closed."; // nothing open after a seemingly successful initialise

    if (error.isEmpty() && openDevice() != nullptr) {
        auto* device = openDevice();
        // Read again with the real channel count, which can change the set or bring in the 0, 1
        // fallback. The setup is applied a second time only if the active outputs differ.
        const auto wantedOuts = outputsFromText(outputs, device->getOutputChannelNames().size());
        if (outputsToText(wantedOuts) != activeOutputs()) {
            auto setup = deviceManager.getAudioDeviceSetup();
            // In JUCE's setup a buffer size of 0 stands for the device's default size.
            setup.bufferSize = 0;
            setup.useDefaultOutputChannels = false;
            setup.outputChannels = bitsOf(wantedOuts);
            deviceManager.setAudioDeviceSetup(setup, true);
        }
        // An accepted rate is forgotten so that it is negotiated anew on this opening; a refused
        // one keeps its asked value, which stops applyRateRule() from asking on every reopen.
        const auto r = rateLog.get(c);
        if (r.accepted)
            rateLog.set(c, 0.0, false, false); // the rule may ask this device again
        else
            rateLog.set(c, r.asked, r.refused, false);
        lastError = {};
        // Applying the outputs may itself have closed the device, so success is decided only here.
        if (openDevice() != nullptr)
            return true;
        error = "The device closed.";
    }

    lastError = firstSentence(error);
    if (hadDevice) {
        deviceManager.closeAudioDevice();
        // Here the manager may fall back to a default device if the former one no longer opens.
        // lastError keeps the reason of the requested choice whatever the restore brings.
        const auto restore = setupXml(former, formerSetup.inputChannels, formerSetup.outputChannels,
                                      formerSetup.sampleRate);
        deviceManager.initialise(2, 2, restore.get(), true, {}, nullptr);
    }
    return false;
}

bool DeviceRule::reopen()
{
    if (open(wanted, outputsText)) {
        failures = 0;
        // open() requests no rate, so the rate has to be negotiated after each successful reopen.
        applyRateRule();
        return true;
    }
    ++failures;
    lastFailure = clock_();
    return false;
}

// ---------------------------------------------------------------- rates

void DeviceRule::applyRateRule()
{
    auto* device = openDevice();
    if (device == nullptr)
        return;
    const Choice c = current();
    const double best = chooseBestRate(offeredRates());
    double now = device->getCurrentSampleRate();
    const auto r = rateLog.get(c);
    // Any asked value other than 0 ends the negotiation for this device until open() clears an
    // accepted record.
    if (!chosenIsOpen() || r.asked != 0.0 || best <= 0.0)
        return;
    if (near(now, best)) {
        rateLog.set(c, best, false, true);
        return;
    }
    auto setup = deviceManager.getAudioDeviceSetup();
    auto former = setup;
    setup.bufferSize = 0;
    former.bufferSize = 0;
    setup.sampleRate = best;
    const auto error = deviceManager.setAudioDeviceSetup(setup, true);
    const bool stillThere = available(c);
    // Fetched again because applying a setup can close or replace the device the old pointer
    // referred to.
    device = openDevice();
    now = device != nullptr ? device->getCurrentSampleRate() : 0.0;
    if (error.isEmpty() && device != nullptr) {
        // No error does not mean the rate was taken: asked for 96000 and running at 48000 is
        // recorded as refused, and the device stays open as it is.
        rateLog.set(c, best, !near(now, best), near(now, best));
    } else {
        // A device that vanished during the attempt did not refuse, so it is recorded as never
        // asked and gets its chance when it returns.
        rateLog.set(c, stillThere ? best : 0.0, stillThere, false);
        deviceManager.setAudioDeviceSetup(former, true);
    }
}

int DeviceRule::rateState()
{
    auto* device = openDevice();
    const double rate = device != nullptr ? device->getCurrentSampleRate() : 0.0;
    if (rate <= 0.0)
        return 0;
    if (!chosenIsOpen())
        return 1;
    const double best = chooseBestRate(offeredRates());
    const bool atBest = near(rate, best);
    const auto r = rateLog.get(current());
    // The order of the tests sets the priority. A refusal comes before the shared mixer, and the
    // mixer before state 3, so a mixer at 48 kHz that offers at most 48 kHz reports 2 rather than
    // 3.
    if (!atBest && r.refused)
        return 4;
    if (systemMode() && !near(rate, 96000.0))
        return 2;
    if (atBest)
        return near(best, 96000.0) ? 0 : 3;
    // Reached when a better rate is on offer and was not refused: with an accepted 96000 and the
    // device now at 48000 the result is 5; without an accepted record it is 0.
    return r.accepted ? 5 : 0;
}

const char* DeviceRule::rateNote(int state) noexcept
{
    switch (state) {
    case 2:
        return "The system's shared mixer runs at {rate} kHz: choose a hardware ALSA device or a JACK server at 96 kHz in Setup.";
    case 3:
        return "This device offers no 96 kHz: the app gets the audio at {rate} kHz.";
    case 4:
        return "The device refused {asked} kHz: the app gets the audio at {rate} kHz.";
    case 5:
        return "The device was set to {rate} kHz outside the app (another program): Ask again in Setup.";
    default:
        return "";
    }
}

// ---------------------------------------------------------------- inputs and changes

void DeviceRule::openInputs()
{
    const Choice c = current();
    if (c != inputsFor) {
        inputsFor = c;
        inputsDone = false;
    }
    auto* device = openDevice();
    if (device == nullptr || inputsDone)
        return;
    const int n = std::clamp(device->getInputChannelNames().size(), 0, 64);
    juce::BigInteger want;
    if (n > 0)
        want.setRange(0, n, true);
    auto setup = deviceManager.getAudioDeviceSetup();
    // Nothing to change, so the running device is spared a new setup.
    if (!setup.useDefaultInputChannels && setup.inputChannels == want)
        return;
    // Set before the attempt, so a device that rejects the setup is not asked again at each change
    // message; a different choice clears it above.
    inputsDone = true;
    auto former = setup;
    setup.bufferSize = 0;
    former.bufferSize = 0;
    // Keeps the running rate, so that switching inputs on does not undo what applyRateRule()
    // reached.
    setup.sampleRate = device->getCurrentSampleRate();
    setup.useDefaultInputChannels = false;
    setup.inputChannels = want;
    const auto error = deviceManager.setAudioDeviceSetup(setup, true);
    if (error.isNotEmpty() || openDevice() == nullptr)
        deviceManager.setAudioDeviceSetup(former, true);
}

void DeviceRule::changeListenerCallback(juce::ChangeBroadcaster*)
{
    if (!started)
        return;
    // A missing device resets the count, so its return leads to an immediate reopen. Once an
    // attempt has failed, retryIfDue() takes over; otherwise the manager's changes caused by the
    // attempts could trigger further ones without pause.
    if (wanted.stored() && current() != wanted) {
        if (!available(wanted))
            failures = 0;
        else if (failures == 0)
            reopen();
    }
    openInputs();
    if (onChange)
        onChange();
}

// ---------------------------------------------------------------- retries

std::uint32_t DeviceRule::retryDelay(int failures) noexcept
{
    // Limiting the shift to 15 keeps 1000 << 15 within 32 bits. Five failures give 16000 ms; six
    // give 32000, cut to 30000.
    const int doublings = std::clamp(failures - 1, 0, 15);
    return std::min<std::uint32_t>(1000u << doublings, 30000u);
}

void DeviceRule::retryIfDue()
{
    if (!started || failures < 1 || !wanted.stored() || current() == wanted)
        return;
    // Unsigned subtraction stays right when the counter wraps: a failure at 4294967000 and a clock
    // of 704 make 1000 ms. The device lists are consulted only once the delay is over.
    if (clock_() - lastFailure < retryDelay(failures) || !available(wanted))
        return;
    reopen();
    if (onChange)
        onChange();
}

void DeviceRule::rescan(const std::string& type)
{
    if (auto* t = findType(type))
        t->scanForDevices();
}

void DeviceRule::watch()
{
    if (!started)
        return;
    const std::uint32_t now = clock_();
    // A device that closed itself (a JACK server that stopped) or stopped on an
    // error: the list of its type is read again and the manager lets the
    // device go, which sends the change message that a vanished device gives
    // where the system reports it.
    if (auto* device = deviceManager.getCurrentAudioDevice();
        device != nullptr && (!device->isOpen() || !device->isPlaying())) {
        // The type name is taken from the device before the setup below makes the manager let go
        // of it.
        rescan(utf8(device->getTypeName()));
        lastScan_ = now;
        auto setup = deviceManager.getAudioDeviceSetup();
        setup.inputDeviceName = {};
        setup.outputDeviceName = {};
        // With false the manager does not take the empty setup for an explicit choice; wanted is
        // untouched, so the device is still looked for.
        deviceManager.setAudioDeviceSetup(setup, false);
        return;
    }
    // While the wanted device is missing, its type's list is read again once a
    // second; its return is handled as a change of the manager.
    if (wanted.stored() && current() != wanted && now - lastScan_ >= 1000u && !available(wanted)) {
        lastScan_ = now;
        rescan(wanted.type);
        if (available(wanted))
            changeListenerCallback(nullptr);
    }
}

} // namespace tarn
