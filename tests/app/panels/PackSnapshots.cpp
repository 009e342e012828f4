// The "Make pack" dialog in ui_snapshots, in each of its states.

#include "app/panels/PackDialog.h"

#include "tests/ui/Snapshots.h"

#include <memory>

namespace {

using tarn::ui::PackDialog;

enum class State { problems, ready, building, cancelling };

// The dialog on its window's background.
struct Shown : juce::Component {
    // The order matters: the takes and problems go in first, then the busy state, and the
    // cancelling click comes on top of that.
    explicit Shown(State state)
    {
        auto& d = dialog;
        // Passing false, like dontSendNotification below, sets the text without a change message,
        // so no handler reacts while the fields are filled.
        d.titleField.setText("Blue Room Cab", false);
        d.authorField.setText("Ada Quill", false);
        d.licenceChoice.setSelectedId(PackDialog::ccBy, juce::dontSendNotification);
        // The choice above was set silently, so the preset's text is put in by hand.
        d.licenceField.setText(PackDialog::presetText(PackDialog::ccBy), false);
        d.creditsField.setText("Bea Stone on guitar, her 1973 amp", false);
        d.hintLine.setText("Rates: 48 kHz, 96 kHz. Lengths: 1024, 500 ms. As ticked on the Export page.",
                           juce::dontSendNotification);
        std::vector<PackDialog::TakeRow> rows;
        for (int t = 1; t <= 3; ++t) {
            PackDialog::TakeRow row { "Take " + juce::String(t) + (t == 2 ? " - Bright" : ""), t != 3, {}, {} };
            const char* mics[] = { "SM57", "R121", "MD421", "Beyer M160" };
            // Take 1 gets four mics and the others two. The flag is false just for t = 1, m = 1,
            // the second mic of take 1, which is the one the first problem below names.
            for (int m = 0; m < (t == 1 ? 4 : 2); ++m)
                row.mics.push_back({ juce::String(m + 1) + ": " + mics[m], mics[m], m != 1 || t != 1 });
            row.mixes.push_back({ "Main", true });
            if (t == 1)
                row.mixes.push_back({ "Tight & dark", false });
            rows.push_back(row);
        }
        d.setTakes(rows);
        if (state == State::problems)
            d.setProblems({ { "Take 1: mic 2 is left out but heard in the mix \"Main\": mute it there, or tick it.",
                              false, {} },
                            { "Take 2: it states no cab model", true, {} },
                            { "Tick at least one rate on the Export page.", false, {} } });
        else
            d.setProblems({});
        if (state == State::building || state == State::cancelling) {
            d.setBusy(true, [] { return 0.4; });
            // Set directly too, so the picture shows 0.4 without depending on when the callback is
            // first asked.
            d.progressValue = 0.4;
        }
        // Calling the handler runs it at once. triggerClick() would post a message, and the
        // picture could be taken before it was handled.
        if (state == State::cancelling)
            d.saveButton.onClick();
        if (state == State::ready) {
            d.resultLine.setText("Pack saved: /home/ada/Desktop/Blue Room Cab.zip (41 files, 5 MiB).",
                                 juce::dontSendNotification);
            d.resultLine.setColour(juce::Label::textColourId, tarn::ui::goodColour());
        }
        addAndMakeVisible(dialog);
        // Read last, after the calls that can change the dialog's size.
        setSize(dialog.getWidth(), dialog.getHeight());
    }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff23252b)); }

    PackDialog dialog;
};

} // namespace

// Not static: the linker keeps it, and its constructor adds the pictures.
extern const test::ui::AddSnapshots packSnapshots;
// The functions build nothing yet. This object is constructed before main(), too early for JUCE
// components, so each dialog is made when its picture is asked for.
const test::ui::AddSnapshots packSnapshots {
    { "app/pack-dialog-problems", 0, 0, [] { return std::make_unique<Shown>(State::problems); } },
    { "app/pack-dialog-ready", 0, 0, [] { return std::make_unique<Shown>(State::ready); } },
    { "app/pack-dialog-building", 0, 0, [] { return std::make_unique<Shown>(State::building); } },
    { "app/pack-dialog-cancelling", 0, 0, [] { return std::make_unique<Shown>(State::cancelling); } },
};
