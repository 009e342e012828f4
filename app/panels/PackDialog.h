#pragma once

#include "app/widgets/ExportGateList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace tarn::ui {

// The content of the "Make pack" window: the pack's card (title, author,
// licence, credits, notes), the takes, microphones and mixes that go in, what
// holds the pack back, and one button that starts or cancels the build. It
// holds no library data and does no pack work: the pack maker fills it, reads
// its fields and take rows back, and runs the build.
class PackDialog : public juce::Component, private juce::Timer {
public:
    struct MicEntry {
        juce::String text; // the toggle's text: "<number>: <name>"
        juce::String name; // the microphone's name alone, kept as given
        bool on = true;
    };
    struct MixEntry {
        juce::String name;
        bool on = true;
    };
    // One take as the dialog shows it.
    struct TakeRow {
        juce::String title;
        bool on = true;
        std::vector<MicEntry> mics;
        std::vector<MixEntry> mixes;
    };

    // One row a take: its toggle, then a line of mic toggles and a line of
    // mix toggles. A take switched off dims its lines; they stay clickable.
    class TakeList : public juce::Component {
    public:
        // One row's controls.
        struct Item {
            TakeRow given;
            juce::ToggleButton take;
            juce::Label micsLabel;
            juce::Label mixesLabel;
            std::vector<std::unique_ptr<juce::ToggleButton>> mics;
            std::vector<std::unique_ptr<juce::ToggleButton>> mixes;
        };

        // Replaces the rows; every click of a toggle dims its row again and
        // then calls `changed`.
        void set(const std::vector<TakeRow>& rows, std::function<void()> changed);
        // The same in parts: the rows gone, then one row added at a time.
        void clear(std::function<void()> changed);
        void add(const TakeRow& row);
        // The rows as the user left them.
        std::vector<TakeRow> rows() const;

        void resized() override;

        static constexpr int rowHeight = 80;
        static constexpr float dimmed = 0.45f;

        std::vector<std::unique_ptr<Item>> items;

    private:
        static void dim(Item& item);
        std::function<void()> changed_;
    };

    PackDialog();
    ~PackDialog() override;

    // Any field, the licence choice or a toggle changed.
    std::function<void()> onChanged;
    // The button while idle, and while a build runs.
    std::function<void()> onSave;
    std::function<void()> onCancel;
    // The dialog was taken out of its window: the window closed.
    std::function<void()> onClosed;

    void setTakes(const std::vector<TakeRow>& rows);
    // The same a slice at a time: the rows from `next` on are added until
    // the budget has passed (one at least); true once the last is in.
    void clearTakes();
    bool addTakes(const std::vector<TakeRow>& rows, std::size_t& next, std::chrono::steady_clock::duration budget);
    // The plan's problem rows; the button is enabled only without any (or
    // while a build runs).
    void setProblems(std::vector<ExportGateList::Row> rows);
    // Enters or leaves the building state; while busy the bar follows the
    // build's progress (0 to 1; below 0 while it cannot say), polled every
    // 50 ms.
    void setBusy(bool busy, std::function<double()> progress);
    bool busy() const noexcept { return busy_; }
    // While the session is read: every field, the take list and the save
    // button off, so that nothing is typed or ticked over a half-read list.
    void setReading(bool reading);
    bool reading() const noexcept { return reading_; }

    // The licence choice's ids, and the translated preset texts of 1 and 2
    // (empty for any other id).
    enum Licence : int { noLicence = 0, ccBy = 1, freeForMusic = 2, ownWords = 3 };
    static juce::String presetText(int id);

    void resized() override;
    void parentHierarchyChanged() override;

    juce::Label titleLabel;
    juce::TextEditor titleField;
    juce::Label authorLabel;
    juce::TextEditor authorField;
    juce::Label licenceLabel;
    juce::ComboBox licenceChoice;
    juce::TextEditor licenceField;
    juce::Label creditsLabel;
    juce::TextEditor creditsField;
    juce::Label notesLabel;
    juce::TextEditor notesField;
    juce::Label listLabel;
    juce::Label hintLine;
    juce::Viewport takeViewport;
    TakeList takeList;
    juce::Viewport problemsViewport;
    ExportGateList gateList;
    double progressValue = 0.0; // what the bar shows
    juce::ProgressBar progressBar { progressValue };
    juce::TextButton saveButton;
    juce::Label resultLine;
    juce::TooltipWindow tooltips { this };

    static constexpr int defaultWidth = 720;
    static constexpr int defaultHeight = 700;
    static constexpr int problemsMaxHeight = 182;

private:
    void timerCallback() override;
    void buttonPressed();
    void licenceChosen();
    void licenceEdited();
    void changed();

    bool busy_ = false;
    bool reading_ = false;
    bool inWindow_ = false;
    std::function<double()> progress_;
};

// The colours of the dialog's status line: light green for good news, a
// bright red for a failure.
juce::Colour goodColour();
juce::Colour failureColour();

} // namespace tarn::ui
