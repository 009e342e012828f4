/*
 * Turns a View into the visible controls of the Setup page and turns clicks into callbacks. show()
 * stores the view, fills the pickers and output toggles without notification, sets what is visible
 * and then sizes the panel; layout() serves both the measuring and the placing. A choice does not
 * alter the stored view: it goes out through onPick, and the page follows when show() is called
 * again. Refilling a picker also makes the answer of a menu opened earlier void.
 */
#include "app/panels/SetupPanel.h"

#include "app/widgets/Widgets.h"
#include "kit/core/AppTexts.h"

#include <algorithm>
#include <cmath>

namespace tarn::ui {

namespace {

// The panel's grid: content from x 16, 528 wide; labels 130 wide, then 8 to
// the controls; rows of 28.
constexpr int kLeft = 16, kContent = 528, kLabel = 130, kControls = kLeft + kLabel + 8, kRow = 28;
constexpr int kToggleColumn = 92, kToggleWidth = 88, kVisibleToggleRows = 4, kScrollBar = 10;
constexpr float kNoteFont = 14.0f;

const juce::Colour kAttention { 0xffffb27a };

// Measures the note wrapped at the content width, with 6 px to spare and never under 36, so an
// empty or one-line note still keeps its place. The font and width must match those of noteLabel,
// or the last line could be cut.
int noteHeight(const juce::String& note)
{
    juce::AttributedString text(note);
    text.setFont(juce::Font(kNoteFont));
    text.setWordWrap(juce::AttributedString::byWord);
    juce::TextLayout layout;
    layout.createLayout(text, static_cast<float>(kContent));
    return std::max(static_cast<int>(std::ceil(layout.getHeight())) + 6, 36);
}

} // namespace

// ---------------------------------------------------------------- picker

DevicePicker::DevicePicker(const juce::String& name)
    : juce::ComboBox(name)
{
}

void DevicePicker::refill(const juce::StringArray& items, int index)
{
    // Raised before the menu is dismissed, so an answer that the dismissal brings already finds a
    // different count and is dropped.
    ++editCount;
    // Dismissing closes every active popup menu of the application, so it is done only while this
    // picker's own menu is open.
    if (popupOpen) {
        popupOpen = false;
        juce::PopupMenu::dismissAllActiveMenus();
    }
    hidePopup();
    items_ = items;
    clear(juce::dontSendNotification);
    for (int i = 0; i < items.size(); ++i)
        addItem(items[i], i + 1);
    // JUCE keeps id 0 for "nothing selected", hence index + 1; an index of -1 or past the end
    // clears the selection.
    setSelectedId(index >= 0 && index < items.size() ? index + 1 : 0, juce::dontSendNotification);
}

std::function<void(int)> DevicePicker::popupAnswer()
{
    // The list is copied, so a result is looked up in the items the menu showed. The weak
    // reference turns null if the picker is destroyed while its menu is open.
    return [picker = SafePointer<DevicePicker>(this), items = items_, count = editCount](int result) {
        if (picker == nullptr)
            return;
        picker->popupOpen = false;
        // The box's own flag of an open menu (set when a click opened it).
        picker->hidePopup();
        // Result 0 means the menu was dismissed without a choice. Of the items A, B and C, result
        // 2 passes on B.
        if (result > 0 && result <= items.size() && count == picker->editCount && picker->onChoose)
            picker->onChoose(items[result - 1]);
    };
}

void DevicePicker::showPopup()
{
    juce::PopupMenu menu;
    for (int i = 0; i < items_.size(); ++i)
        menu.addItem(i + 1, items_[i], true, i + 1 == getSelectedId());
    // Tells refill() that there is a menu to dismiss; the answer clears it again.
    popupOpen = true;
    auto options = juce::PopupMenu::Options().withTargetComponent(this);
    if (popupParent != nullptr)
        options = options.withParentComponent(popupParent);
    // Returns at once, and the answer arrives later. popupAnswer() is called here so that it
    // captures the edit count belonging to the menu being shown.
    menu.showMenuAsync(options, popupAnswer());
}

bool DevicePicker::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey || key == juce::KeyPress::spaceKey) {
        showPopup();
        return true;
    }
    // Taking the arrows keeps the combo box from stepping its selection itself, which would change
    // the box without going through onChoose.
    return key == juce::KeyPress::upKey || key == juce::KeyPress::downKey;
}

// ---------------------------------------------------------------- panel

SetupPanel::SetupPanel()
{
    title.setText(tarn::tr("Audio device"), juce::dontSendNotification);
    title.setFont(juce::Font(15.0f, juce::Font::bold));
    driverLabel.setText(tarn::tr("Driver"), juce::dontSendNotification);
    sweepLabel.setText(tarn::tr("Sweep outputs"), juce::dontSendNotification);
    for (auto* l : { &driverLabel, &deviceLabel, &outputLabel, &sweepLabel })
        l->setJustificationType(juce::Justification::centredRight);
    noteLabel.setFont(juce::Font(kNoteFont));
    noteLabel.setJustificationType(juce::Justification::topLeft);
    // Without a border the label wraps at the full content width, the one noteHeight() measures
    // with.
    noteLabel.setBorderSize({});
    // Added hidden; show() decides what becomes visible.
    for (auto* l : { &title, &driverLabel, &deviceLabel, &outputLabel, &sweepLabel, &noteLabel })
        addChildComponent(*l);

    typePicker.onChoose = [this](const juce::String& type) {
        if (onPick)
            onPick(type, {}, {}, {});
    };
    inputPicker.onChoose = [this](const juce::String& input) {
        // With a single device list the one name goes out as both input and output. The empty last
        // argument means that no output channels are named.
        if (onPick)
            onPick(currentType(), input, view_.separate ? outputPicker.getText() : input, {});
    };
    outputPicker.onChoose = [this](const juce::String& output) {
        if (onPick)
            onPick(currentType(), inputPicker.getText(), output, {});
    };
    for (auto* p : { &typePicker, &inputPicker, &outputPicker })
        addChildComponent(*p);

    // The false leaves ownership with this class: the box is a member, and the viewport must not
    // delete it.
    togglesView.setViewedComponent(&togglesBox, false);
    togglesView.setScrollBarsShown(true, false);
    togglesView.setScrollBarThickness(kScrollBar);
    addChildComponent(togglesView);

    test.setButtonText(tarn::tr("Test"));
    test.setTooltip(tarn::tr("Play a short test tone on the sweep outputs"));
    useThis.setButtonText(tarn::tr("Use this device"));
    askAgain.setButtonText(tarn::tr("Ask again"));
    driverSettings.setButtonText(tarn::tr("Driver settings..."));
    driverSettings.setTooltip(tarn::tr("The driver's own panel: its buffer size and its clock"));
    close.setButtonText(tarn::tr("Close"));
    const auto call = [](const std::function<void()>& f) {
        if (f)
            f();
    };
    test.onClick = [this, call] { call(onTest); };
    useThis.onClick = [this, call] { call(onUseCurrent); };
    askAgain.onClick = [this, call] { call(onAskAgain); };
    driverSettings.onClick = [this, call] { call(onDriverPanel); };
    close.onClick = [this] { closeEnclosingDialog(close, 0); };
    for (auto* b : { &test, &useThis, &askAgain, &driverSettings, &close })
        addChildComponent(*b);

    radiusScan.setButtonText(tarn::tr("Radius scan: a grille mic steps along its radius after each saved take"));
    irImport.setButtonText(tarn::tr("IR files from elsewhere: import them to mix"));
    packs.setButtonText(tarn::tr("Guitarist's packs: make .ferrowpack files"));
    const auto toggled = [](juce::ToggleButton& t, const std::function<void(bool)>& f) {
        if (f)
            f(t.getToggleState());
    };
    // A toggle button flips before onClick runs, so the callback gets the new state.
    radiusScan.onClick = [this, toggled] { toggled(radiusScan, onRadiusScan); };
    irImport.onClick = [this, toggled] { toggled(irImport, onIrImport); };
    packs.onClick = [this, toggled] { toggled(packs, onPacks); };
    for (auto* t : { &radiusScan, &irImport, &packs })
        addAndMakeVisible(*t);

    // The empty view gives the panel its first size: one device row, the button row, the note at
    // 36 and the switches come to a height of 322.
    show({});
}

SetupPanel::~SetupPanel()
{
    // The box is declared after the viewport and so is destroyed before it; it is detached while
    // both still exist.
    togglesView.setViewedComponent(nullptr, false);
}

juce::String SetupPanel::currentType() const
{
    return view_.typeIndex >= 0 && view_.typeIndex < view_.types.size() ? view_.types[view_.typeIndex] : juce::String();
}

// Sends the whole set of switched-on channels, not just the one clicked: with toggles 0 and 2 on,
// the list is {0, 2}. The numbers are positions in the view's channels.
void SetupPanel::outputsClicked()
{
    std::vector<int> on;
    for (std::size_t i = 0; i < outputToggles.size(); ++i)
        if (outputToggles[i]->getToggleState())
            on.push_back(static_cast<int>(i));
    if (onPick)
        onPick(currentType(), inputPicker.getText(), view_.separate ? outputPicker.getText() : inputPicker.getText(), on);
}

void SetupPanel::show(const View& view)
{
    view_ = view;
    typePicker.refill(view.types, view.typeIndex);
    // A type without separate inputs has one list, the outputs; the first picker then shows it as
    // "Device" and the output row is hidden.
    if (view.separate)
        inputPicker.refill(view.inputs, view.inputIndex);
    else
        inputPicker.refill(view.outputs, view.outputIndex);
    outputPicker.refill(view.outputs, view.outputIndex);
    deviceLabel.setText(view.separate ? tarn::tr("Input") : tarn::tr("Device"), juce::dontSendNotification);
    outputLabel.setText(tarn::tr("Output"), juce::dontSendNotification);

    // The toggles are rebuilt only when a channel name, the order or the count differs, so a view
    // that changes just the states keeps the same buttons. Names are compared by position, so
    // duplicates do no harm.
    bool same = static_cast<int>(outputToggles.size()) == view.channels.size();
    for (std::size_t i = 0; same && i < outputToggles.size(); ++i)
        same = outputToggles[i]->getButtonText() == view.channels[static_cast<int>(i)];
    if (!same) {
        outputToggles.clear();
        for (const auto& name : view.channels) {
            auto toggle = std::make_unique<juce::ToggleButton>(name);
            toggle->onClick = [this] { outputsClicked(); };
            togglesBox.addAndMakeVisible(*toggle);
            outputToggles.push_back(std::move(toggle));
        }
    }
    for (std::size_t i = 0; i < outputToggles.size(); ++i) {
        const bool on = std::find(view.activeOutputs.begin(), view.activeOutputs.end(), static_cast<int>(i))
            != view.activeOutputs.end();
        outputToggles[i]->setToggleState(on, juce::dontSendNotification);
    }

    noteLabel.setText(view.note, juce::dontSendNotification);
    noteLabel.setColour(juce::Label::textColourId,
                        view.attention ? kAttention : juce::Colours::white.withAlpha(0.75f));

    // Visibility has to be settled before the height is measured, since layout() skips hidden rows
    // and buttons.
    driverLabel.setVisible(view.manyTypes);
    typePicker.setVisible(view.manyTypes);
    outputLabel.setVisible(view.separate);
    outputPicker.setVisible(view.separate);
    sweepLabel.setVisible(!outputToggles.empty());
    togglesView.setVisible(!outputToggles.empty());
    test.setVisible(!(view.channels.isEmpty() && view.inputIndex < 0 && view.outputIndex < 0));
    useThis.setVisible(view.notChosen);
    askAgain.setVisible(view.canAskAgain);
    driverSettings.setVisible(view.hasPanel);
    for (juce::Component* c : { static_cast<juce::Component*>(&title), static_cast<juce::Component*>(&deviceLabel),
                                static_cast<juce::Component*>(&inputPicker), static_cast<juce::Component*>(&noteLabel),
                                static_cast<juce::Component*>(&close) })
        c->setVisible(true);

    // setSize() calls resized() only when the size changes. At an unchanged size the controls are
    // placed directly, or a changed set of visible rows would keep its old bounds.
    const int h = measuredHeight();
    if (h == getHeight() && getWidth() == kWidth)
        layout(true);
    else
        setSize(kWidth, h);
}

int SetupPanel::measuredHeight()
{
    return layout(false);
}

void SetupPanel::resized()
{
    layout(true);
}

// Walks down the page with y as the top of the next row. Measuring and placing share this one
// path, so the height always fits what is placed; without `apply` no bounds are touched.
int SetupPanel::layout(bool apply)
{
    const auto place = [apply](juce::Component& c, int x, int y, int w, int h) {
        if (apply)
            c.setBounds(x, y, w, h);
    };
    place(title, kLeft, 16, kContent, 24);
    int y = 40 + 8;

    const auto row = [&](juce::Label& label, DevicePicker& picker) {
        place(label, kLeft, y, std::min(kContent, kLabel), kRow);
        place(picker, kControls, y, kContent - kLabel - 8, kRow);
        y += kRow + 8;
    };
    if (typePicker.isVisible())
        row(driverLabel, typePicker);
    row(deviceLabel, inputPicker);
    if (outputPicker.isVisible())
        row(outputLabel, outputPicker);

    if (!outputToggles.empty()) {
        const int count = static_cast<int>(outputToggles.size());
        // 148 is the label, the gap of 8 and the scroll bar, so the columns fit beside the bar:
        // 380 / 92 gives 4.
        const int columns = std::max(1, (kContent - 148) / kToggleColumn);
        // Rounds up: 6 channels in 4 columns need (6 + 3) / 4 = 2 rows.
        const int rows = (count + columns - 1) / columns;
        const int visible = std::min(rows, kVisibleToggleRows) * kRow;
        const int viewWidth = kContent - kLabel - 8;
        place(sweepLabel, kLeft, y, kLabel, kRow);
        place(togglesView, kControls, y, viewWidth, visible);
        if (apply) {
            // With 20 channels the box is 5 rows or 140 high in a view of 112, and gives up the
            // bar's 10 px of width so that it scrolls only vertically.
            togglesBox.setSize(viewWidth - (rows > kVisibleToggleRows ? kScrollBar : 0), rows * kRow);
            for (int i = 0; i < count; ++i)
                outputToggles[static_cast<std::size_t>(i)]->setBounds((i % columns) * kToggleColumn,
                                                                      (i / columns) * kRow, kToggleWidth, kRow);
        }
        y += visible + 8;
    }

    int x = kControls;
    for (auto [button, width] : { std::pair<juce::Button*, int> { &test, 64 }, { &driverSettings, 130 },
                                  { &useThis, 130 }, { &askAgain, 100 } }) {
        // A hidden button takes no width, so the next one moves left. The row keeps its height
        // even when all four are hidden.
        if (!button->isVisible())
            continue;
        place(*button, x, y, width, kRow);
        x += width + 8;
    }
    y += kRow + 8;

    const int note = noteHeight(noteLabel.getText());
    place(noteLabel, kLeft, y, kContent, note);
    y += note;

    y += 14;
    place(radiusScan, kLeft, y, kContent, 26);
    y += 26 + 4;
    place(irImport, kLeft, y, kContent, 26);
    y += 26 + 4;
    place(packs, kLeft, y, kContent, 26);
    y += 26 + 20;
    place(close, kLeft + kContent - 90, y, 90, 30);
    y += 30;
    return y + 16;
}

void SetupPanel::parentHierarchyChanged()
{
    // Also called when a component further up is moved, so only the change from a direct parent to
    // none is reported.
    const bool has = getParentComponent() != nullptr;
    if (hadParent_ && !has && onRemoved)
        onRemoved();
    hadParent_ = has;
}

} // namespace tarn::ui
