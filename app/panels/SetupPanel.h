#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace tarn::ui {

// A combo box of the device rows that shows its own popup menu: the chosen
// text goes to onChoose, and the box's selection waits for the next view.
// A menu that answers after the items were refilled answers nothing.
class DevicePicker : public juce::ComboBox {
public:
    explicit DevicePicker(const juce::String& name = {});

    std::function<void(const juce::String& text)> onChoose;
    juce::Component* popupParent = nullptr; // the menu opens inside it when set
    bool popupOpen = false;
    int editCount = 0; // raised by every refill

    // The items with ids 1..n and the one at index selected (none below 0),
    // without notification; an open popup closes.
    void refill(const juce::StringArray& items, int index);

    void showPopup() override;
    // What the menu shown now calls with its result: it holds a weak
    // reference to the picker, the items and the edit count of this moment.
    std::function<void(int)> popupAnswer();

    // Return and Space open the menu; the arrows are taken and do nothing.
    bool keyPressed(const juce::KeyPress& key) override;

private:
    juce::StringArray items_;
};

// The Setup page: the audio device (driver type, input and output device),
// the sweep outputs, the test tone, the device and rate note and the three
// feature switches. It shows the view the main component builds and reports
// what the user chooses through the callbacks below.
class SetupPanel : public juce::Component {
public:
    // What the panel shows.
    struct View {
        juce::StringArray types;    // the available device types
        juce::StringArray inputs;   // the current type's input devices
        juce::StringArray outputs;  // its output devices
        juce::StringArray channels; // the open device's output channels
        int typeIndex = -1;
        int inputIndex = -1;
        int outputIndex = -1;
        std::vector<int> activeOutputs;
        bool manyTypes = false;   // the Driver row shows
        bool separate = false;    // the type has separate inputs and outputs
        bool notChosen = false;   // "Use this device" shows
        bool canAskAgain = false; // "Ask again" shows
        bool hasPanel = false;    // "Driver settings..." shows
        juce::String note;
        bool attention = false; // the note in the warning colour
    };

    SetupPanel();
    ~SetupPanel() override;

    std::function<void(const juce::String& type, const juce::String& input, const juce::String& output,
                       const std::vector<int>& outputs)>
        onPick;
    std::function<void()> onUseCurrent;
    std::function<void()> onAskAgain;
    std::function<void()> onTest;
    std::function<void()> onDriverPanel;
    std::function<void()> onRemoved; // the panel had a parent and has none now

    juce::ToggleButton radiusScan;
    std::function<void(bool)> onRadiusScan;
    juce::ToggleButton irImport;
    std::function<void(bool)> onIrImport;
    juce::ToggleButton packs;
    std::function<void(bool)> onPacks;

    juce::Label title, driverLabel, deviceLabel, outputLabel, sweepLabel, noteLabel;
    DevicePicker typePicker { "type" }, inputPicker { "input" }, outputPicker { "output" };
    juce::Viewport togglesView;
    juce::Component togglesBox;
    std::vector<std::unique_ptr<juce::ToggleButton>> outputToggles;
    juce::TextButton test, useThis, askAgain, driverSettings, close;

    static constexpr int kWidth = 560;

    // Copies the view and updates every control and the layout.
    void show(const View& view);
    const View& view() const { return view_; }

    // The height the panel's layout takes.
    int measuredHeight();
    void resized() override;
    void parentHierarchyChanged() override;

private:
    // Places the controls when `apply` is set; returns the height taken.
    int layout(bool apply);
    juce::String currentType() const;
    void outputsClicked();

    bool hadParent_ = false;
    View view_;
};

} // namespace tarn::ui
