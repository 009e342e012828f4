/*
 * Builds, fills and lays out the pack form, and turns its clicks and edits into the owner's
 * callbacks. Edits end in changed(), and the one button ends in onSave or onCancel depending on
 * busy_. The owner answers through setProblems, setBusy and setReading, which between them decide
 * whether the button can be pressed. Take rows go in through setTakes, or clearTakes followed by
 * addTakes, and are read back by position with TakeList::rows(). Since the problem list and the
 * take list share one column, changes to either end in resized().
 */
#include "app/panels/PackDialog.h"

#include "kit/core/AppTexts.h"

#include <algorithm>

namespace tarn::ui {

namespace {

const juce::Colour labelColour { 0xffb9a6ff };
const juce::Colour grey { 0xff808080 };

constexpr int margin = 14;
// Shared by the field rows and the licence block, so that the left edges of the editors line up.
constexpr int labelWidth = 82;

constexpr const char* ccByText
    = "Licensed under Creative Commons Attribution 4.0 International (CC BY 4.0): you may share and adapt these "
      "impulse responses for any purpose, commercial use included, as long as you credit the author and say if you "
      "changed them. The licence's own text governs: https://creativecommons.org/licenses/by/4.0/legalcode";
constexpr const char* freeForMusicText
    = "Free to use in any music, including commercial recordings. The impulse responses themselves, changed or not, "
      "may not be sold, shared, or included in another product or collection.";

// The character limit set here is per field; the problem rows in PackMaker quote the same 200 and
// 20000, so the two belong together.
void styleField(juce::TextEditor& field, int maxChars, bool multiLine)
{
    field.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xff2b2f36));
    field.setColour(juce::TextEditor::outlineColourId, grey.withAlpha(0.4f));
    field.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xff9778ff));
    field.setColour(juce::TextEditor::textColourId, juce::Colours::white);
    field.setInputRestrictions(maxChars);
    // Escape reaches the window, which closes.
    field.setEscapeAndReturnKeysConsumed(false);
    if (multiLine) {
        field.setMultiLine(true, true);
        field.setReturnKeyStartsNewLine(true);
        field.setScrollbarsShown(true);
    }
}

void styleCaption(juce::Label& label, const char* text)
{
    label.setText(tarn::tr(text), juce::dontSendNotification);
    label.setColour(juce::Label::textColourId, labelColour);
}

// One line of a take row: the label indented by 24 and 52 wide, then the
// toggles from left to right, sharing the rest but at most 220 each.
void layLine(juce::Rectangle<int> line, juce::Label& label,
             const std::vector<std::unique_ptr<juce::ToggleButton>>& toggles)
{
    line.removeFromLeft(24);
    label.setBounds(line.removeFromLeft(52));
    // Leaves before the division below, which would otherwise divide by zero for a take without
    // mics or mixes.
    if (toggles.empty())
        return;
    const int width = std::min(line.getWidth() / static_cast<int>(toggles.size()), 220);
    for (const auto& toggle : toggles)
        toggle->setBounds(line.removeFromLeft(width));
}

} // namespace

juce::Colour goodColour()
{
    return juce::Colour(0xff90ee90);
}

// PackMaker::showReading compares the status line's colour with this one to learn whether the line
// told of a failure, so the value has to be the same on every call and differ from goodColour().
juce::Colour failureColour()
{
    return juce::Colour(0xffff0000).withAlpha(0.9f).brighter(0.4f);
}

// --- the take list ---

void PackDialog::TakeList::set(const std::vector<TakeRow>& rows, std::function<void()> changed)
{
    // Clearing first also installs the new callback before the first row is built. The layout call
    // at the end is needed because adding children does not change the list's own size.
    clear(std::move(changed));
    for (const auto& row : rows)
        add(row);
    resized();
}

// Detaches the controls from the list and then destroys them with their items, which own them. The
// list's size is left alone; the caller lays out afterwards.
void PackDialog::TakeList::clear(std::function<void()> changed)
{
    removeAllChildren();
    items.clear();
    changed_ = std::move(changed);
}

// Appends one row without placing it, so a caller adding many rows pays for a single layout at the
// end. Until resized() runs, the new controls have no bounds.
void PackDialog::TakeList::add(const TakeRow& row)
{
    auto item = std::make_unique<Item>();
    // The click handler below keeps this reference. It stays valid when the vector grows, because
    // the item lives on the heap and only its pointer is moved.
    auto& it = *item;
    it.given = row;
    auto clicked = [this, &it] {
        dim(it);
        if (changed_)
            changed_();
    };
    it.take.setButtonText(row.title);
    // Set without a notification, so filling the list does not count as a click and does not call
    // the owner.
    it.take.setToggleState(row.on, juce::dontSendNotification);
    it.take.onClick = clicked;
    addAndMakeVisible(it.take);
    for (auto* label : { &it.micsLabel, &it.mixesLabel }) {
        label->setText(tarn::tr(label == &it.micsLabel ? "Mics" : "Mixes"), juce::dontSendNotification);
        label->setColour(juce::Label::textColourId, grey);
        addAndMakeVisible(*label);
    }
    // Toggles are stored in the order of the given entries; rows() relies on that when it matches
    // states back by index.
    auto addToggles = [&](auto& into, const auto& entries, auto text) {
        for (const auto& entry : entries) {
            auto toggle = std::make_unique<juce::ToggleButton>(text(entry));
            toggle->setToggleState(entry.on, juce::dontSendNotification);
            toggle->onClick = clicked;
            addAndMakeVisible(*toggle);
            into.push_back(std::move(toggle));
        }
    };
    addToggles(it.mics, row.mics, [](const MicEntry& e) { return e.text; });
    addToggles(it.mixes, row.mixes, [](const MixEntry& e) { return e.name; });
    dim(it);
    items.push_back(std::move(item));
}

// Starts from a copy of the row as given, so titles and names come back untouched, and lays the
// toggles' present states over it. The double bounds keep the index inside both vectors.
std::vector<PackDialog::TakeRow> PackDialog::TakeList::rows() const
{
    std::vector<TakeRow> out;
    out.reserve(items.size());
    for (const auto& item : items) {
        TakeRow row = item->given;
        row.on = item->take.getToggleState();
        for (std::size_t i = 0; i < row.mics.size() && i < item->mics.size(); ++i)
            row.mics[i].on = item->mics[i]->getToggleState();
        for (std::size_t i = 0; i < row.mixes.size() && i < item->mixes.size(); ++i)
            row.mixes[i].on = item->mixes[i]->getToggleState();
        out.push_back(std::move(row));
    }
    return out;
}

// Changes the opacity and nothing else: the toggles stay enabled and keep their ticks, so
// switching a take off and on again brings back the same choice.
void PackDialog::TakeList::dim(Item& item)
{
    const float alpha = item.take.getToggleState() ? 1.0f : dimmed;
    item.micsLabel.setAlpha(alpha);
    item.mixesLabel.setAlpha(alpha);
    for (auto* toggles : { &item.mics, &item.mixes })
        for (auto& toggle : *toggles)
            toggle->setAlpha(alpha);
}

void PackDialog::TakeList::resized()
{
    // Three lines of 24 take 72 of the 80 pixels, which leaves a gap of 8 below each row; the
    // third row starts at 160. The list's own height is set in PackDialog::resized().
    int y = 0;
    for (auto& item : items) {
        auto row = juce::Rectangle<int>(0, y, getWidth(), rowHeight);
        y += rowHeight;
        item->take.setBounds(row.removeFromTop(24));
        layLine(row.removeFromTop(24), item->micsLabel, item->mics);
        layLine(row.removeFromTop(24), item->mixesLabel, item->mixes);
    }
}

// --- the dialog ---

PackDialog::PackDialog()
{
    // A table local to the constructor. It holds references to members, so the five rows can be
    // styled and wired in one loop.
    struct Field {
        juce::Label& label;
        const char* caption;
        juce::TextEditor& editor;
        int maxChars;
        bool multiLine;
    };
    const Field fields[] = {
        { titleLabel, "Title", titleField, 200, false },
        { authorLabel, "Author", authorField, 200, false },
        { licenceLabel, "Licence", licenceField, 20000, true },
        { creditsLabel, "Credits", creditsField, 20000, true },
        { notesLabel, "Notes", notesField, 20000, true },
    };
    for (const auto& f : fields) {
        styleCaption(f.label, f.caption);
        styleField(f.editor, f.maxChars, f.multiLine);
        addAndMakeVisible(f.label);
        if (&f.editor == &licenceField)
            addAndMakeVisible(licenceChoice);
        addAndMakeVisible(f.editor);
        // Captures the editor itself and not the table entry: the table is gone once the
        // constructor returns, while the editor lives as long as the dialog.
        f.editor.onTextChange = [this, &editor = f.editor] {
            if (&editor == &licenceField)
                licenceEdited();
            else
                changed();
        };
    }
    titleField.setTooltip(tarn::tr(
        "What the pack is called: its zip, its folder and the session it becomes for whoever opens it."));
    authorField.setTooltip(tarn::tr("Your name or brand - on the pack's card and in its report. The file names "
                                    "start with the Export page's Code."));
    creditsField.setTextToShowWhenEmpty(tarn::tr("Optional: who played, whose amp, whose room"), grey);
    notesField.setTextToShowWhenEmpty(tarn::tr("Optional: anything a guitarist should know"), grey);

    // The item ids are the Licence values. Zero is not among them, since a combo box uses it for
    // "nothing selected", which is when the prompt text shows.
    licenceChoice.addItem(tarn::tr("CC BY 4.0 - any use, credit the author"), ccBy);
    licenceChoice.addItem(tarn::tr("Free for music - the IRs not to be sold or shared"), freeForMusic);
    licenceChoice.addItem(tarn::tr("My own words"), ownWords);
    licenceChoice.setTextWhenNothingSelected(tarn::tr("Pick a licence, or write your own"));
    licenceChoice.onChange = [this] { licenceChosen(); };

    styleCaption(listLabel, "Takes, mics and mixes in the pack");
    addAndMakeVisible(listLabel);
    hintLine.setFont(juce::Font(12.0f));
    hintLine.setColour(juce::Label::textColourId, grey);
    addAndMakeVisible(hintLine);

    // Passing false leaves ownership with the dialog: the list is a member and must not be deleted
    // by the viewport. The same holds for the problem list below.
    takeViewport.setViewedComponent(&takeList, false);
    takeViewport.setScrollBarsShown(true, false);
    addAndMakeVisible(takeViewport);
    problemsViewport.setViewedComponent(&gateList, false);
    problemsViewport.setScrollBarsShown(true, false);
    // Added hidden; resized() shows it once there is a problem row to display.
    addChildComponent(problemsViewport);

    addChildComponent(progressBar);
    saveButton.setButtonText(tarn::tr("Save pack..."));
    saveButton.setColour(juce::TextButton::buttonColourId, juce::Colour(0xffff8a3d).darker(0.28f));
    saveButton.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    saveButton.setColour(juce::TextButton::textColourOnId, juce::Colours::white);
    saveButton.onClick = [this] { buttonPressed(); };
    addAndMakeVisible(saveButton);

    resultLine.setFont(juce::Font(13.0f));
    resultLine.setJustificationType(juce::Justification::topLeft);
    addAndMakeVisible(resultLine);

    // Comes last because it triggers resized(), which places the children set up above.
    setSize(defaultWidth, defaultHeight);
}

PackDialog::~PackDialog()
{
    // Cleared first, so that nothing happening during the teardown can call back into the owner.
    onClosed = nullptr;
    stopTimer();
}

// The returned text also serves as the key by which a preset is recognised: licenceChosen,
// licenceEdited and PackMaker::loaded compare the whole string. A stored licence in another
// wording or another language therefore counts as the user's own words.
juce::String PackDialog::presetText(int id)
{
    switch (id) {
    case ccBy:
        return tarn::tr(ccByText);
    case freeForMusic:
        return tarn::tr(freeForMusicText);
    default:
        return {};
    }
}

void PackDialog::setTakes(const std::vector<TakeRow>& rows)
{
    takeList.set(rows, [this] { changed(); });
    // The list's height depends on its row count, and the dialog's own size has not changed, so
    // the layout must be asked for.
    resized();
}

void PackDialog::clearTakes()
{
    // Hidden while it fills: every row laid out on a showing list would ask
    // the window for a repaint of its own.
    takeList.setVisible(false);
    takeList.clear([this] { changed(); });
    // Called directly because the setSize in the dialog's layout does nothing when the size stays
    // the same.
    takeList.resized();
    resized();
}

bool PackDialog::addTakes(const std::vector<TakeRow>& rows, std::size_t& next,
                          std::chrono::steady_clock::duration budget)
{
    // The clock is looked at after a row is added, so even a zero budget makes progress. The
    // caller keeps `next` between calls and passes the same rows each time.
    const auto until = std::chrono::steady_clock::now() + budget;
    while (next < rows.size()) {
        takeList.add(rows[next++]);
        if (std::chrono::steady_clock::now() >= until)
            break;
    }
    // An unfinished list stays hidden and without a layout. With no rows at all the loop is
    // skipped and the call completes at once, which makes the empty list visible again.
    if (next < rows.size())
        return false;
    takeList.resized();
    resized();
    takeList.setVisible(true);
    return true;
}

void PackDialog::setProblems(std::vector<ExportGateList::Row> rows)
{
    gateList.setRows(std::move(rows));
    // While a build runs the button means "Cancel" and must work even with problem rows standing.
    // While the session is read it stays off in either case.
    saveButton.setEnabled(!reading_ && (busy_ || gateList.rows().empty()));
    resized();
}

void PackDialog::setBusy(bool busy, std::function<double()> progress)
{
    busy_ = busy;
    progress_ = std::move(progress);
    // The progress bar holds a reference to this value, so resetting it keeps the end of the last
    // build from showing at the start of the next.
    progressValue = 0.0;
    progressBar.setVisible(busy);
    saveButton.setButtonText(tarn::tr(busy ? "Cancel" : "Save pack..."));
    // Also brings back a button that buttonPressed() switched off after a cancel, provided no
    // problem row holds the pack back.
    saveButton.setEnabled(busy || gateList.rows().empty());
    // The inputs are locked during a build, but the save button is left out of this list because
    // it is the way to cancel.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &titleField, &authorField, &licenceField, &creditsField, &notesField, &licenceChoice, &takeList })
        c->setEnabled(!busy);
    if (busy)
        startTimer(50);
    else
        stopTimer();
    resized();
}

void PackDialog::setReading(bool reading)
{
    reading_ = reading;
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &titleField, &authorField, &licenceField, &creditsField, &notesField, &licenceChoice, &takeList })
        c->setEnabled(!reading);
    // Leaving the reading state does not enable the button again. The next setProblems call does,
    // when the plan for the fresh rows is known.
    if (reading)
        saveButton.setEnabled(false);
}

void PackDialog::timerCallback()
{
    // Values outside the range are pulled in: -1 shows as an empty bar and 1.2 as a full one.
    if (progress_)
        progressValue = std::clamp(progress_(), 0.0, 1.0);
}

void PackDialog::buttonPressed()
{
    // The button is changed before the callback runs, so if the owner ends the build inside
    // onCancel, its setBusy(false) has the last word. Switching it off keeps a second click from
    // asking again.
    if (busy_) {
        saveButton.setButtonText(tarn::tr("Cancelling..."));
        saveButton.setEnabled(false);
        if (onCancel)
            onCancel();
    } else if (onSave) {
        onSave();
    }
}

void PackDialog::changed()
{
    if (onChanged)
        onChanged();
}

void PackDialog::licenceChosen()
{
    // Choosing a preset writes its text without a change message, so licenceEdited does not run
    // and the owner hears of the choice once, through changed() below.
    const int id = licenceChoice.getSelectedId();
    if (id == ccBy || id == freeForMusic) {
        licenceField.setText(presetText(id), false);
    } else if (id == ownWords) {
        // An untouched preset is emptied to make room for the user's own text; a preset that was
        // already altered is kept as a starting point.
        const auto text = licenceField.getText();
        if (text == presetText(ccBy) || text == presetText(freeForMusic))
            licenceField.clear();
        licenceField.grabKeyboardFocus();
    }
    changed();
}

void PackDialog::licenceEdited()
{
    // Keeps the choice in step with the text. With CC BY selected, one added letter turns the
    // choice to "My own words", and emptying the field turns it to none. The selection is set
    // silently, since licenceChosen would otherwise run and could replace what is being typed.
    const auto text = licenceField.getText();
    const int id = licenceChoice.getSelectedId();
    if (text.trim().isEmpty())
        licenceChoice.setSelectedId(noLicence, juce::dontSendNotification);
    else if (id == noLicence || ((id == ccBy || id == freeForMusic) && text != presetText(id)))
        licenceChoice.setSelectedId(ownWords, juce::dontSendNotification);
    changed();
}

void PackDialog::parentHierarchyChanged()
{
    // JUCE calls this for changes further up the hierarchy too, so the previous state is compared
    // and onClosed is called on the step from having a parent to having none.
    const bool inWindow = getParentComponent() != nullptr;
    if (inWindow_ && !inWindow && onClosed)
        onClosed();
    inWindow_ = inWindow;
}

void PackDialog::resized()
{
    // Fixed parts are cut from the top and the bottom, and the take list gets what is left. At the
    // default height of 700 that is 278 pixels, or 88 when the problem list is at its full 182
    // with its gap of 8, which still shows one take row.
    auto area = getLocalBounds().reduced(margin);

    // A label at the left (82 wide, or less) and its field beside it.
    auto fieldRow = [&area](juce::Label& label, juce::Component& field, int height) {
        auto row = area.removeFromTop(height);
        label.setBounds(row.removeFromLeft(labelWidth).withHeight(std::min(24, row.getHeight())));
        field.setBounds(row);
        area.removeFromTop(6);
    };
    fieldRow(titleLabel, titleField, 26);
    fieldRow(authorLabel, authorField, 26);
    {
        auto row = area.removeFromTop(26);
        licenceLabel.setBounds(row.removeFromLeft(labelWidth).withHeight(std::min(24, row.getHeight())));
        licenceChoice.setBounds(row.removeFromLeft(380));
        area.removeFromTop(4);
        licenceField.setBounds(area.removeFromTop(58).withTrimmedLeft(labelWidth));
        area.removeFromTop(6);
    }
    fieldRow(creditsLabel, creditsField, 40);
    fieldRow(notesLabel, notesField, 40);
    area.removeFromTop(4);
    listLabel.setBounds(area.removeFromTop(20));
    hintLine.setBounds(area.removeFromTop(20));

    area.removeFromTop(4);
    resultLine.setBounds(area.removeFromBottom(46));
    area.removeFromBottom(6);
    {
        const auto row = area.removeFromBottom(36);
        // At the default width the row is 692 wide: the button takes 200 at the right and the bar
        // gets 480 after a gap of 12. The max calls keep sizes from going negative in a very small
        // dialog.
        const int buttonWidth = std::min(200, row.getWidth());
        saveButton.setBounds(row.getRight() - buttonWidth, row.getY() + 2, buttonWidth,
                             std::max(0, row.getHeight() - 4));
        progressBar.setBounds(row.getX(), row.getY() + 6, std::max(0, row.getWidth() - buttonWidth - 12),
                              std::max(0, row.getHeight() - 12));
    }
    area.removeFromBottom(8);

    // The scroll bar's width is set aside whether or not the bar shows, so the rows are measured
    // at the same width they are later given.
    const int scrollBar = problemsViewport.getScrollBarThickness();
    const int listWidth = std::max(0, area.getWidth() - scrollBar);
    const int problemsHeight
        = gateList.rows().empty() ? 0 : std::min(problemsMaxHeight, gateList.contentHeight(listWidth));
    problemsViewport.setBounds(area.removeFromBottom(problemsHeight));
    problemsViewport.setVisible(problemsHeight > 0);
    if (problemsHeight > 0)
        area.removeFromBottom(8);
    takeViewport.setBounds(area);

    // A viewport does not size its content, so both lists are sized here. Three takes make a list
    // 240 high, and the viewport scrolls when it is shorter than that.
    takeList.setSize(std::max(0, takeViewport.getWidth() - takeViewport.getScrollBarThickness()),
                     TakeList::rowHeight * static_cast<int>(takeList.items.size()));
    gateList.setSize(listWidth, gateList.contentHeight(listWidth));
}

} // namespace tarn::ui
