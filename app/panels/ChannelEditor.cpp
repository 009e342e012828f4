/*
 * Turns the texts of a small dialog into a corrected channel setup, and lays out that dialog.
 * shownTexts gives the texts to fill the fields with, and parseChannelEdits later needs those same
 * texts beside the typed ones to tell which fields were edited. An error code from it is one more
 * than the field number that markWrong takes, so badAim (2) belongs to field 1.
 */
#include "app/panels/ChannelEditor.h"

#include "kit/core/Text.h"
#include "scene/UnitText.h"

#include <cstdio>

namespace tarn::channeledit {

namespace {

std::string trimmed(const std::string& text)
{
    return std::string(korvex::core::trimBlanks(text));
}

} // namespace

Parsed parseChannelEdits(const tarn::library::ChannelSetup& current, const Texts& shown, const Texts& typed,
                         bool grille, bool inches)
{
    Parsed result { current, taken };
    // Returns the untouched setup, dropping edits already accepted from earlier fields, so a
    // caller never gets half of them.
    const auto wrong = [&current](int code) { return Parsed { current, code }; };
    // Comparing texts rather than numbers protects stored precision: a radius shown rounded to two
    // decimals is not read back from its rounded text unless the user changes it.
    const auto counts = [&](std::size_t field) { return korvex::core::fieldChanged(typed[field], shown[field]); };

    if (grille && counts(0)) {
        const auto value = korvex::core::parseDecimal(trimmed(typed[0]), false);
        // The sign is tested on the cleaned value, the one that is stored.
        if (!value || cleanMm(*value) < 0.0)
            return wrong(badFromCentre);
        result.setup.radiusMm = cleanMm(*value);
    }
    if (grille && counts(1)) {
        const auto text = trimmed(typed[1]);
        // A blanked aim becomes 0 degrees and not a missing value, unlike the distance below. 90
        // itself is accepted.
        if (text.empty()) {
            result.setup.aimDeg = 0.0;
        } else {
            const auto value = korvex::core::parseDecimal(text, false);
            if (!value || *value > 90.0)
                return wrong(badAim);
            result.setup.aimDeg = *value;
        }
    }
    if (counts(2)) {
        const auto text = trimmed(typed[2]);
        if (text.empty()) {
            // Value and unit are set and removed together, so a unit is not left behind without
            // its distance.
            result.setup.distanceMm.reset();
            result.setup.distanceUnit.reset();
        } else {
            const auto value = korvex::core::parseDecimal(text, false);
            if (!value)
                return wrong(badDistance);
            // Stored in mm whatever the unit typed: 2 in becomes 50.8, 5 cm becomes 50. The unit
            // is kept beside it.
            result.setup.distanceMm = *value * (inches ? 25.4 : 10.0);
            result.setup.distanceUnit = inches ? "in" : "cm";
        }
    }
    return result;
}

Texts shownTexts(const tarn::library::ChannelSetup& setup, bool inches)
{
    Texts texts;
    if (setup.radiusMm) {
        auto text = korvex::core::numberText2(*setup.radiusMm);
        // A leading r is dropped so that the field holds only the number.
        if (!text.empty() && text.front() == 'r')
            text.erase(0, 1);
        texts[0] = text;
    }
    // This asks whether an aim exists, not whether it is nonzero: an aim of 0 shows as "0".
    if (setup.aimDeg) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.6g", *setup.aimDeg);
        texts[1] = buffer;
    }
    if (setup.distanceMm)
        texts[2] = distanceText(*setup.distanceMm, inches);
    return texts;
}

} // namespace tarn::channeledit

ChannelEditorPanel::ChannelEditorPanel()
{
    // This already calls resized, which can place the controls because they are members and exist
    // before they are added.
    setSize(340, 210);
    for (auto* child : std::initializer_list<juce::Component*> { &modelLabel, &fromCentreLabel, &aimLabel,
                                                                 &distanceLabel, &modelBox, &fromCentreEditor,
                                                                 &aimEditor, &distanceEditor, &saveButton,
                                                                 &cancelButton })
        addAndMakeVisible(child);
}

juce::TextEditor& ChannelEditorPanel::editor(int field)
{
    // Any number other than 0 or 1 gives the distance editor; there is no range check.
    return field == 0 ? fromCentreEditor : field == 1 ? aimEditor : distanceEditor;
}

void ChannelEditorPanel::markWrong(int field)
{
    auto& wrong = editor(field);
    wrong.setColour(juce::TextEditor::outlineColourId, juce::Colour(0xffff0000));
    // Both outlines are set because the focus grabbed below switches the editor to the focused
    // one. Nothing here restores the colours.
    wrong.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xffff0000));
    wrong.repaint();
    wrong.grabKeyboardFocus();
}

void ChannelEditorPanel::resized()
{
    auto area = getLocalBounds().reduced(12);
    const std::pair<juce::Label*, juce::Component*> rows[] = {
        { &modelLabel, &modelBox },
        { &fromCentreLabel, &fromCentreEditor },
        { &aimLabel, &aimEditor },
        { &distanceLabel, &distanceEditor },
    };
    for (const auto& [label, field] : rows) {
        auto row = area.removeFromTop(26);
        label->setBounds(row.removeFromLeft(110));
        field->setBounds(row);
        area.removeFromTop(7);
    }
    // The four rows take 4 * 33 = 132 px of the 186 inside the margins, so the buttons end 20 px
    // above the lower margin.
    area.removeFromTop(6);
    auto buttons = area.removeFromTop(28);
    saveButton.setBounds(buttons.removeFromRight(84));
    buttons.removeFromRight(8);
    cancelButton.setBounds(buttons.removeFromRight(84));
}

ChannelEditorPanel* ChannelEditorWindow::panel() const
{
    auto* window = window_.getComponent();
    // The safe pointer turns null when the window is deleted elsewhere, and the cast gives null
    // for any other content.
    return window != nullptr ? dynamic_cast<ChannelEditorPanel*>(window->getContentComponent()) : nullptr;
}
