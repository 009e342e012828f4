#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarn {

// Decides which audio interface the application uses and keeps it open: it
// remembers the device the user picked (stored in the settings), opens it
// with every input and exactly the chosen sweep outputs on, asks it once for
// the best sample rate (96 kHz when offered), records per device whether that
// worked, reopens the wanted device when it comes back, and restores the
// former device whenever an attempt fails. Message thread only.
//
// Device types here are JUCE's "ALSA" and "JACK". Neither reports a vanished
// device: watch() (the main component's 20 Hz timer, with retryIfDue) notices
// a device that closed itself (a JACK server that stopped) and looks for the
// wanted device's return once a second.
class DeviceRule : public juce::ChangeListener {
public:
    struct Choice {
        std::string type;
        std::string input;
        std::string output;

        bool operator==(const Choice&) const = default;
        // At least one of the three is not empty.
        bool stored() const noexcept { return !type.empty() || !input.empty() || !output.empty(); }
    };

    struct RateRecord {
        Choice choice;
        double asked = 0.0; // Hz; 0 = never asked
        bool refused = false;
        bool accepted = false;
    };

    // At most one record per choice, in memory only.
    struct RateLog {
        std::vector<RateRecord> records;
        // The record of that choice, or {0, false, false}.
        RateRecord get(const Choice& choice) const;
        // Overwrites the record of an equal choice or appends one.
        void set(const Choice& choice, double asked, bool refused, bool accepted);
    };

    using Clock = std::function<std::uint32_t()>;

    // Reads "audio.type", "audio.input", "audio.output" and "audio.outputs"
    // (missing keys read as empty) and listens to the manager. The clock is
    // the wrapping millisecond counter of the retry schedule.
    DeviceRule(juce::AudioDeviceManager& deviceManager, juce::PropertiesFile& settings, Clock clock = {});
    ~DeviceRule() override;
    DeviceRule(const DeviceRule&) = delete;
    DeviceRule& operator=(const DeviceRule&) = delete;

    // The Setup panel's choice: opens it and, on success, makes it the wanted
    // device and stores it. With both names empty the type's default devices
    // are taken. Calls onChange either way.
    void pick(const juce::String& type, const juce::String& input, const juce::String& output,
              const std::vector<int>& outputs);
    // Picks the open device with its active outputs.
    void useCurrent();

    // Opens the choice with all inputs and the outputs of the text; false (with
    // lastError set to the first sentence of the reason) restores the former
    // device with its former channels and rate.
    bool open(const Choice& choice, const std::string& outputs);
    // open(wanted, outputsText); counts failures and stamps the last one.
    bool reopen();

    // Asks the open wanted device once for chooseBestRate(offeredRates()).
    void applyRateRule();
    // 0 nothing to say; 1 not the wanted device; 2 the shared system mixer does
    // not run at 96 kHz; 3 the device offers no 96 kHz; 4 it refused the asked
    // rate; 5 the rate was changed outside the application after it accepted.
    int rateState();
    // The note template of a rate state ("{rate}", and "{asked}" for state 4,
    // to be filled with kHz texts); empty for states without a note.
    static const char* rateNote(int state) noexcept;

    static double chooseBestRate(const std::vector<double>& rates);
    std::vector<double> offeredRates();

    Choice current();
    bool chosenIsOpen();
    bool available(const Choice& choice);
    // The open device is the system's shared mixer: an ALSA device that goes
    // through "default", "pulse", "pipewire" or "sysdefault".
    bool systemMode();
    // The outputs text of the open device's active output channels.
    std::string activeOutputs();

    // Channel indices from a comma list: pieces of at most three digits below
    // limit, each once, ascending; 0, 1 (as far as limit allows) when none.
    static std::vector<int> outputsFromText(const std::string& text, int limit);
    static std::string outputsToText(const std::vector<int>& outputs);

    // Switches every input of the open device on, once per device.
    void openInputs();
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    // The manager's saved state for a choice: "DEVICESETUP" with the type,
    // the two names, the rate (only when above 0) and the channel bits.
    static std::unique_ptr<juce::XmlElement> setupXml(const Choice& choice, const juce::BigInteger& inputs,
                                                      const juce::BigInteger& outputs, double rate);

    // Retry delay after `failures` failed reopens in a row: 1, 2, 4, 8, 16 s, then 30 s.
    static std::uint32_t retryDelay(int failures) noexcept;
    // The retry schedule: reopens the wanted device when it is due and available.
    void retryIfDue();
    // Notices a device that closed itself or stopped on an error, and the
    // wanted device's return (its type's list read again once a second while
    // it is missing).
    void watch();

    std::function<void()> onChange;
    juce::AudioDeviceManager& deviceManager;
    juce::PropertiesFile& settings;
    Choice wanted;
    Choice inputsFor;
    Choice asked;
    std::string outputsText;
    RateLog rateLog;
    juce::String lastError;
    std::int32_t failures = 0;
    std::uint32_t lastFailure = 0;
    bool started = false;
    bool inputsDone = false;

private:
    juce::AudioIODevice* openDevice();
    juce::AudioIODeviceType* findType(const std::string& name);
    void rescan(const std::string& type);

    Clock clock_;
    std::uint32_t lastScan_ = 0;
};

} // namespace tarn
