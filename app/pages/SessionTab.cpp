/*
 * Builds the session page, passes edits of the title and notes to the owner's callbacks, and
 * computes the layout. A change in the notes restarts a one-shot timer, and its expiry, a loss of
 * focus or flushNotes() sends the whole text to onNotesChanged. The title reports through
 * onRename. The layout skips hidden buttons, so resized() must run again after their visibility
 * changes.
 */
#include "app/pages/SessionTab.h"

#include "app/widgets/Palette.h"
#include "app/widgets/Widgets.h"
#include "kit/core/AppTexts.h"

#include <algorithm>

namespace {

namespace palette = tarn::ui::palette;

const juce::Colour kNotesBackground { 0xff2a2e35 };
const juce::Colour kNotesOutline { 0xff3a3f47 };
const juce::Colour kStatus { 0xffffb27a };

void styleCaption(juce::Label& label, const char* text)
{
    // The text is translated before it is put in capitals, because the lookup needs the key in its
    // original spelling.
    label.setText(tarn::tr(text).toUpperCase(), juce::dontSendNotification);
    styleLabel(label, 12.0f, palette::greyText, juce::Font::bold);
}

} // namespace

SessionTab::SessionTab()
{
    styleCaption(caption, "Session");
    addAndMakeVisible(caption);

    title.setFont(juce::Font(22.0f, juce::Font::bold));
    title.setColour(juce::Label::textColourId, palette::nearWhite);
    title.setColour(juce::Label::outlineWhenEditingColourId, palette::accent);
    title.setMinimumHorizontalScale(0.7f);
    // One click starts editing, and the last argument makes a loss of focus keep the typed text.
    title.setEditable(true, true, false);
    title.setTooltip(tarn::tr("Click to rename the session"));
    // Label::setText also triggers this unless told not to notify, so code that merely shows
    // another session's name should pass dontSendNotification.
    title.onTextChange = [this] {
        if (onRename)
            onRename(title.getText());
    };
    addAndMakeVisible(title);

    addAndMakeVisible(form);

    // A further button needs an entry here, one in the notes' table below and one in the table in
    // resized().
    const std::pair<juce::TextButton*, const char*> buttons[] = {
        { &newSessionButton, "New session..." },
        { &cloneButton, "Clone session..." },
        { &openPackButton, "Open pack..." },
        { &importButton, "Import IRs..." },
    };
    for (const auto& [button, text] : buttons) {
        button->setButtonText(tarn::tr(text));
        addAndMakeVisible(button);
    }
    const std::pair<juce::Label*, const char*> notesOfButtons[] = {
        { &newSessionNote, "a session: one cabinet, its takes and mixes" },
        { &cloneNote, "a new session with this one's cabinet, speaker & amp" },
        { &openPackNote, "a guitarist's pack: its takes and mixes become a session of its own" },
        { &importNote, "IR files you already have, to mix them" },
    };
    for (const auto& [label, text] : notesOfButtons) {
        label->setText(tarn::tr(text), juce::dontSendNotification);
        styleLabel(*label, 13.0f, palette::greyText);
        addAndMakeVisible(label);
    }

    styleLabel(statusLabel, 13.0f, kStatus);
    statusLabel.setJustificationType(juce::Justification::topLeft);
    addAndMakeVisible(statusLabel);

    styleCaption(notesCaption, "Notes");
    addAndMakeVisible(notesCaption);

    notes.setMultiLine(true, true);
    notes.setReturnKeyStartsNewLine(true);
    notes.setInputRestrictions(20000);
    // This hint is only painted: getText() still returns an empty string while it shows.
    notes.setTextToShowWhenEmpty(tarn::tr("Anything about this session: the room, the settings, what to try next"),
                                 palette::greyText);
    notes.setColour(juce::TextEditor::backgroundColourId, kNotesBackground);
    notes.setColour(juce::TextEditor::outlineColourId, kNotesOutline);
    notes.addListener(this);
    addAndMakeVisible(notes);
    notesSave.callback = [this] { saveNotesNow(); };

    styleCaption(listCaption, "Sessions in this library");
    addAndMakeVisible(listCaption);
    addAndMakeVisible(sessions);

    deletedButton.setColour(juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    deletedButton.setColour(juce::TextButton::textColourOffId, palette::greyText);
    deletedButton.setTooltip(tarn::tr("The deleted sessions: restore them, or delete them forever"));
    // Added without being shown. It takes up space in the sessions' column only once someone makes
    // it visible and lays the page out again.
    addChildComponent(deletedButton);
    addAndMakeVisible(foot);

    unitsLabel.setText(tarn::tr("Distance units (cm / in)"), juce::dontSendNotification);
    styleLabel(unitsLabel, 13.0f, palette::nearWhite);
    addAndMakeVisible(unitsLabel);
}

SessionTab::~SessionTab()
{
    // `notes` is destroyed after this body, and must not call back into the page by then. No save
    // is made here, so a pending one needs flushNotes() beforehand.
    notes.removeListener(this);
}

// The page keeps a plain pointer and does not own the box. Pass nullptr before the box is
// destroyed, or resized() would use a dead pointer.
void SessionTab::setUnitBox(juce::ComboBox* box)
{
    if (unitBox != nullptr)
        removeChildComponent(unitBox);
    unitBox = box;
    if (unitBox != nullptr)
        addAndMakeVisible(unitBox);
    resized();
}

void SessionTab::saveNotesNow()
{
    if (onNotesChanged)
        onNotesChanged(notes.getText());
}

void SessionTab::flushNotes()
{
    // timerCallback() stops the timer before it saves, so the pending save is made once and not
    // again when the delay runs out.
    if (notesSave.isTimerRunning())
        notesSave.timerCallback();
}

void SessionTab::commitTitle()
{
    if (title.isBeingEdited())
        title.hideEditor(false);
}

void SessionTab::showNotes(const juce::String& text)
{
    // This must come before setText, because the save reads the editor. The callback carries only
    // the text, so call showNotes() while the receiver still links it to the session shown before.
    flushNotes();
    // Setting an equal text is skipped, which leaves the caret alone; `false` suppresses the
    // change message that would start a save.
    if (notes.getText() != text)
        notes.setText(text, false);
}

void SessionTab::textEditorTextChanged(juce::TextEditor&)
{
    // Starting a running timer restarts it: changes at 0, 500 and 900 ms lead to one save, at 1700
    // ms.
    notesSave.startTimer(notesDelayMs);
}

void SessionTab::textEditorFocusLost(juce::TextEditor&)
{
    // Without this stop the same text would be saved a second time when the delay ends. The save
    // itself is made even if nothing was edited.
    notesSave.stopTimer();
    saveNotesNow();
}

void SessionTab::paint(juce::Graphics& g)
{
    g.fillAll(palette::nearBlack);
}

void SessionTab::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    const int contentWidth = std::max(0, width - 56);

    caption.setBounds(28, 8, contentWidth, 16);
    title.setBounds(28, 28, contentWidth, 32);
    foot.setBounds(28, height - 56, contentWidth, 40);

    const int contentTop = title.getBottom() + 18;
    // The content ends 8 px above the step bar. At a width of 1100, contentWidth is 1044, the
    // sessions' column gets 1044 - 640 = 404 and the left column 616 after the 24 px gap; at 800
    // the column stays at its minimum of 260 and the left one gets 460.
    auto content = juce::Rectangle<int>(28, contentTop, contentWidth, std::max(0, height - 64 - contentTop));

    // The sessions' column.
    const int columnWidth = std::min(std::clamp(contentWidth - 640, 260, 420), contentWidth);
    auto column = content.removeFromRight(columnWidth);
    listCaption.setBounds(column.removeFromTop(16));
    column.removeFromTop(6);
    if (deletedButton.isVisible()) {
        auto buttonRow = column.removeFromBottom(34);
        deletedButton.setBounds(buttonRow.removeFromTop(26).removeFromRight(160));
        column.removeFromBottom(4);
    }
    sessions.setBounds(column.withTrimmedBottom(8));

    // The session's own column.
    content.removeFromRight(24);
    auto left = content;
    form.setBounds(left.removeFromTop(124).withWidth(std::min(left.getWidth(), 1000)));
    left.removeFromTop(10);
    auto unitsRow = left.removeFromTop(28);
    unitsLabel.setBounds(unitsRow.removeFromLeft(190));
    if (unitBox != nullptr)
        unitBox->setBounds(unitsRow.removeFromLeft(90).withSizeKeepingCentre(90, 26));
    left.removeFromTop(12);
    notesCaption.setBounds(left.removeFromTop(16));
    left.removeFromTop(4);
    notes.setBounds(left.removeFromTop(84));
    left.removeFromTop(18);

    const std::pair<juce::TextButton*, juce::Label*> rows[] = {
        { &newSessionButton, &newSessionNote },
        { &cloneButton, &cloneNote },
        { &openPackButton, &openPackNote },
        { &importButton, &importNote },
    };
    // A hidden button gives its row to the next one. Its note is skipped too and keeps its old
    // bounds, so whoever hides the button must hide the note as well.
    for (const auto& [button, note] : rows) {
        if (!button->isVisible())
            continue;
        auto row = left.removeFromTop(34);
        button->setBounds(row.removeFromLeft(170));
        row.removeFromLeft(16);
        note->setBounds(row);
        left.removeFromTop(10);
    }
    left.removeFromTop(8);
    statusLabel.setBounds(left.removeFromTop(60));
}
