// The channel editor in ui_snapshots: a grille channel with its fields, and a
// room channel after a wrong distance.

#include "app/panels/ChannelEditor.h"

#include "tests/ui/Snapshots.h"

#include <memory>

namespace {

// The panel on its dialog's background, filled as the main component fills it.
struct Shown : juce::Component {
    explicit Shown(bool grille)
    {
        auto& p = panel;
        p.modelLabel.setText("Model", juce::dontSendNotification);
        p.fromCentreLabel.setText("From centre, mm", juce::dontSendNotification);
        p.aimLabel.setText("Aim, degrees", juce::dontSendNotification);
        p.distanceLabel.setText("Distance, cm", juce::dontSendNotification);
        p.saveButton.setButtonText("Save");
        p.cancelButton.setButtonText("Cancel");
        p.modelBox.setEditableText(true);
        p.modelBox.setTextWhenNothingSelected("mic model");
        p.modelBox.setText(grille ? "Shure SM57" : "", juce::dontSendNotification);
        p.fromCentreEditor.setText(grille ? "42.25" : "");
        p.aimEditor.setText(grille ? "22.5" : "");
        p.distanceEditor.setText(grille ? "2.5" : "5..0");
        p.fromCentreEditor.setEnabled(grille);
        p.aimEditor.setEnabled(grille);
        if (!grille)
            p.markWrong(2);
        addAndMakeVisible(panel);
        setSize(panel.getWidth(), panel.getHeight());
    }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff23252b)); }

    ChannelEditorPanel panel;
};

} // namespace

// Not static: the linker keeps it, and its constructor adds the pictures.
extern const test::ui::AddSnapshots channelEditorSnapshots;
const test::ui::AddSnapshots channelEditorSnapshots {
    { "app/channel-editor-grille", 0, 0, [] { return std::make_unique<Shown>(true); } },
    { "app/channel-editor-room-wrong", 0, 0, [] { return std::make_unique<Shown>(false); } },
};
