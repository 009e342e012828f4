#pragma once

// A device type whose devices do what the test script says: offer chosen
// rates, take or refuse a rate, fail to open with a given error, close right
// after opening, disappear and come back (telling the manager, as a system
// that reports its devices does).

#include <juce_audio_devices/juce_audio_devices.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace test {

struct Script {
    std::vector<double> rates{44100.0, 48000.0, 96000.0};
    double rate = 48000.0;    // the device's rate now (the test may change it "outside")
    bool takesRates = true;   // opening at another offered rate changes the rate
    double failsAt = 0.0;     // opening at this rate fails
    juce::String openError;   // opening fails with this text ...
    int failingOpens = -1;    // ... this many times (-1: always)
    bool closesAfterOpen = false;
    int inputs = 8;
    int outputs = 4;
    bool present = true;
    int opens = 0;            // successful and failed opens
    int rateRequests = 0;     // opens at a rate other than the device's own
};

class ScriptedType;

class ScriptedDevice : public juce::AudioIODevice {
public:
    ScriptedDevice(const juce::String& name, const juce::String& type, Script& script)
        : juce::AudioIODevice(name, type), script_(script)
    {
    }
    ~ScriptedDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return names("out", script_.outputs); }
    juce::StringArray getInputChannelNames() override { return names("in", script_.inputs); }
    juce::Array<double> getAvailableSampleRates() override
    {
        juce::Array<double> r;
        for (double v : script_.rates)
            r.add(v);
        return r;
    }
    juce::Array<int> getAvailableBufferSizes() override { return {256, 512}; }
    int getDefaultBufferSize() override { return 256; }

    juce::String open(const juce::BigInteger& ins, const juce::BigInteger& outs, double rate, int) override
    {
        ++script_.opens;
        open_ = false;
        if (!script_.present)
            return "The device is not connected.";
        if (script_.openError.isNotEmpty() && script_.failingOpens != 0) {
            if (script_.failingOpens > 0)
                --script_.failingOpens;
            return script_.openError;
        }
        if (rate > 0.0 && std::abs(rate - script_.rate) >= 0.5) {
            ++script_.rateRequests;
            if (std::abs(rate - script_.failsAt) < 0.5)
                return "Cannot run at that rate.";
            const bool offered = std::find(script_.rates.begin(), script_.rates.end(), rate) != script_.rates.end();
            if (script_.takesRates && offered)
                script_.rate = rate;
        }
        activeIns_ = ins;
        activeIns_.setRange(script_.inputs, 256, false);
        activeOuts_ = outs;
        activeOuts_.setRange(script_.outputs, 256, false);
        open_ = !script_.closesAfterOpen;
        return {};
    }

    void close() override
    {
        stop();
        open_ = false;
    }
    bool isOpen() override { return open_; }
    void start(juce::AudioIODeviceCallback* callback) override
    {
        if (callback != nullptr && callback != callback_) {
            callback->audioDeviceAboutToStart(this);
            callback_ = callback;
        }
    }
    void stop() override
    {
        if (callback_ != nullptr) {
            auto* c = callback_;
            callback_ = nullptr;
            c->audioDeviceStopped();
        }
    }
    bool isPlaying() override { return callback_ != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return script_.rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOuts_; }
    juce::BigInteger getActiveInputChannels() const override { return activeIns_; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    static juce::StringArray names(const char* prefix, int n)
    {
        juce::StringArray a;
        for (int i = 0; i < n; ++i)
            a.add(juce::String(prefix) + " " + juce::String(i + 1));
        return a;
    }

    Script& script_;
    bool open_ = false;
    juce::AudioIODeviceCallback* callback_ = nullptr;
    juce::BigInteger activeIns_, activeOuts_;
};

class ScriptedType : public juce::AudioIODeviceType {
public:
    // The devices serve as inputs and outputs under the same names.
    ScriptedType(const juce::String& name, std::vector<std::string> devices, bool separate = true)
        : juce::AudioIODeviceType(name), order_(std::move(devices)), separate_(separate)
    {
        for (const auto& d : order_)
            scripts_[d] = std::make_unique<Script>();
    }

    Script& script(const std::string& device) { return *scripts_.at(device); }

    void scanForDevices() override
    {
        listed_.clear();
        for (const auto& d : order_)
            if (scripts_.at(d)->present)
                listed_.add(juce::String(d));
    }
    juce::StringArray getDeviceNames(bool) const override { return listed_; }
    int getDefaultDeviceIndex(bool forInput) const override { return forInput ? defaultInput : defaultOutput; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool) const override
    {
        return device != nullptr ? listed_.indexOf(device->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return separate_; }
    juce::AudioIODevice* createDevice(const juce::String& output, const juce::String& input) override
    {
        const auto name = output.isNotEmpty() ? output : input;
        const auto it = scripts_.find(name.toStdString());
        if (it == scripts_.end() || !listed_.contains(name))
            return nullptr;
        return new ScriptedDevice(name, getTypeName(), *it->second);
    }

    // The device leaves or comes back, and the type tells its listeners.
    void setPresent(const std::string& device, bool present)
    {
        script(device).present = present;
        scanForDevices();
        callDeviceChangeListeners();
    }

    int defaultInput = 0;
    int defaultOutput = 0;

private:
    std::vector<std::string> order_;
    std::map<std::string, std::unique_ptr<Script>> scripts_;
    juce::StringArray listed_;
    bool separate_;
};

} // namespace test
