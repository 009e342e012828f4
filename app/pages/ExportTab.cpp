/*
 * Builds the export page, gives its choices their starting state and hands them out as one
 * selection. The page is stacked from the top down by resized, which skips hidden buttons and
 * sizes the names preview and the status line by their text. The layout therefore depends on
 * state: a new status text runs it again through the label's callback, and showing the folder
 * button calls it directly. That button opens the folder of the last stored target, and a failure
 * is reported in the status line, which leads back into the layout.
 */
#include "app/pages/ExportTab.h"

#include "kit/core/AppTexts.h"
#include "kit/core/Template.h"
#include "platform/Desktop.h"

#include <algorithm>
#include <cmath>

namespace {

const juce::Colour greyText { 0xff808080 };
const juce::Colour violetText { 0xffb9a6ff };

// The set of characters the code and cab editors accept, so its order has no meaning; accented
// letters are left out.
constexpr const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

void dressEditor(juce::TextEditor& editor)
{
    editor.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0xff2b2f36));
    editor.setColour(juce::TextEditor::outlineColourId, greyText.withAlpha(0.4f));
    editor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colour(0xff9778ff));
    editor.setColour(juce::TextEditor::textColourId, juce::Colours::white);
}

void dressLabel(juce::Label& label, const juce::String& text, float height, juce::Colour colour, int style,
                float minimumScale)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(juce::Font(height, style));
    label.setColour(juce::Label::textColourId, colour);
    label.setMinimumHorizontalScale(minimumScale);
}

// Lays the buttons out side by side from the left of the strip.
template <std::size_t N>
void sideBySide(juce::Rectangle<int> strip, std::array<juce::ToggleButton, N>& buttons, const int (&widths)[N])
{
    // N is deduced from both arrays, so a list with too few or too many widths does not compile.
    // The strip is a copy, and cutting it leaves the caller's area alone.
    for (std::size_t i = 0; i < N; ++i)
        buttons[i].setBounds(strip.removeFromLeft(widths[i]));
}

} // namespace

void ExportStatusLabel::textWasChanged()
{
    // JUCE calls this whenever the text changes, even when it was set without notification, so the
    // tooltip and the layout follow each new message. Setting the same text again does not get
    // here.
    setTooltip(getText());
    if (onTextChange)
        onTextChange();
}

ExportTab::ExportTab()
    : openFolder(&korvex::platform::openInDesktop)
{
    dressLabel(intro,
               tarn::tr("Deliverables from the take in view: per-mic IRs, the mixer MIX, and/or the raw\n"
                        "recordings, into <rate>/<length>/ folders (44.1/48/96 kHz). 24-bit PCM mono."),
               12.0f, greyText, juce::Font::plain, 0.7f);
    dressLabel(authorLabel, tarn::tr("Author"), 12.0f, violetText, juce::Font::bold, 0.7f);
    dressLabel(codeLabel, tarn::tr("Code"), 12.0f, violetText, juce::Font::bold, 0.7f);
    dressLabel(cabLabel, tarn::tr("Cab"), 12.0f, violetText, juce::Font::bold, 0.7f);
    // The label can be much taller than its text, which therefore starts at the top instead of
    // being centred.
    statusLabel.setJustificationType(juce::Justification::topLeft);

    // Dressed before any text is set: JUCE's editor gives text its colour as it is added, and text
    // already there would keep the old one.
    for (auto* editor : { &authorEditor, &codeEditor, &cabEditor })
        dressEditor(*editor);
    authorEditor.setText("Vorlane", false);
    authorEditor.setTooltip(tarn::tr(
        "Your name or brand - for the report and the pack's card. The Code beside it starts the file names."));
    codeEditor.setInputRestrictions(8, letters);
    codeEditor.setTooltip(tarn::tr("A short code that starts every exported file name (e.g. \"VL\"), up to 8 "
                                   "letters or digits. Kept on this computer for every session; empty = none."));
    // The dash is allowed here but not in the code above.
    cabEditor.setInputRestrictions(32, juce::String(letters) + "-");
    cabEditor.setTooltip(tarn::tr("The cab's name in the file names, up to 32 letters, digits or dashes. Kept "
                                  "with the session; empty = the cab model's name."));

    // resized counts 20 px per line for this 15 px font, so the two have to change together.
    namesPreview.setFont(juce::Font(juce::Font::getDefaultMonospacedFontName(), 15.0f, juce::Font::plain));
    namesPreview.setColour(juce::Label::textColourId, violetText);
    namesPreview.setMinimumHorizontalScale(0.8f);
    namesPreview.setJustificationType(juce::Justification::topLeft);

    perMic.setButtonText(tarn::tr("per-mic IRs"));
    blend.setButtonText(tarn::tr("blend (mixer settings)"));
    raw.setButtonText(tarn::tr("raw recordings"));
    // The order of these texts is tied to selection, which reads the buttons by index: 0 to 2 are
    // sample counts, 3 and 4 are times. The same holds for the rates below.
    const char* const lengthTexts[] = { "1024", "2048", "4096", "200 ms", "500 ms" };
    for (std::size_t i = 0; i < lengths.size(); ++i)
        lengths[i].setButtonText(lengthTexts[i]);
    const char* const rateTexts[] = { "44.1 kHz", "48 kHz", "96 kHz" };
    for (std::size_t i = 0; i < rates.size(); ++i)
        rates[i].setButtonText(rateTexts[i]);
    // The page starts with per-mic and blend at 2048 samples and 500 ms in all three rates, which
    // makes six pairs of rate and length; raw and the other lengths start off.
    perMic.setToggleState(true, juce::dontSendNotification);
    blend.setToggleState(true, juce::dontSendNotification);
    lengths[1].setToggleState(true, juce::dontSendNotification);
    lengths[4].setToggleState(true, juce::dontSendNotification);
    for (auto& rate : rates)
        rate.setToggleState(true, juce::dontSendNotification);

    filesButton.setButtonText(tarn::tr("Export to folder..."));
    bundleButton.setButtonText(tarn::tr("Export bundle..."));
    packButton.setButtonText(tarn::tr("Make pack..."));
    packButton.setTooltip(tarn::tr("The session's captured takes as a guitarist's pack: one zip with the IRs, the "
                                   "report, the licence and a .ferrowpack the app opens to mix them."));
    for (auto& text : choiceTexts)
        dressLabel(text, {}, 13.0f, greyText, juce::Font::plain, 0.8f);
    dressLabel(rigLine, {}, 13.0f, greyText, juce::Font::plain, 0.8f);

    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &intro, &authorLabel, &codeLabel, &cabLabel, &statusLabel, &authorEditor, &codeEditor, &cabEditor,
             &namesPreview, &foot, &perMic, &blend, &raw })
        addAndMakeVisible(c);
    for (auto& b : lengths)
        addAndMakeVisible(b);
    for (auto& b : rates)
        addAndMakeVisible(b);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &filesButton, &bundleButton, &packButton })
        addAndMakeVisible(c);
    for (auto& text : choiceTexts)
        addAndMakeVisible(text);
    // Stays hidden until showInExplorer has a target; until then resized keeps no room for it.
    addChildComponent(revealButton);
    addAndMakeVisible(rigLine);
    // The false keeps the viewport from deleting the list, which the tab itself goes on using.
    gateViewport.setViewedComponent(&gateList, false);
    gateViewport.setScrollBarsShown(true, false);
    addAndMakeVisible(gateViewport);

    foot.setTargets(tarn::tr("Mix"), {});
    // The status line's height depends on how its text wraps, so a new text can move the list
    // below it. The layout never sets that text, so this cannot loop.
    statusLabel.onTextChange = [this] { resized(); };
    revealButton.onClick = [this] { reveal(); };
}

// Read fresh from the buttons on each call and not checked: with nothing ticked, every flag is
// false.
tarn::exportplan::Selection ExportTab::selection() const
{
    tarn::exportplan::Selection s;
    s.samples1024 = lengths[0].getToggleState();
    s.samples2048 = lengths[1].getToggleState();
    s.samples4096 = lengths[2].getToggleState();
    s.ms200 = lengths[3].getToggleState();
    s.ms500 = lengths[4].getToggleState();
    s.khz44 = rates[0].getToggleState();
    s.khz48 = rates[1].getToggleState();
    s.khz96 = rates[2].getToggleState();
    s.perMic = perMic.getToggleState();
    s.blend = blend.getToggleState();
    s.raw = raw.getToggleState();
    return s;
}

void ExportTab::showInExplorer(const juce::File& target)
{
    // The target may be a file or a folder, which reveal sorts out at the click. The button has to
    // be visible before resized runs, since only a visible one gets a strip. A later call replaces
    // the target.
    lastTarget = target;
    revealButton.setButtonText(tarn::tr("Show in folder"));
    revealButton.setVisible(true);
    resized();
}

void ExportTab::reveal()
{
    if (lastTarget == juce::File())
        return;
    // For a file the folder it lies in is opened: out/a.zip opens out. The test runs at the click,
    // so a target folder that has been deleted meanwhile counts as no directory and its parent is
    // opened.
    const auto folder = lastTarget.isDirectory() ? lastTarget : lastTarget.getParentDirectory();
    // A set error means failure; after a success the status text stays as it was.
    if (const auto error = openFolder(folder.getFullPathName().toStdString())) {
        const auto why = korvex::platform::noDesktopOpener(error)
                             ? tarn::tr("no program to show folders was found (xdg-open)")
                             : juce::String(error.message());
        // Although no notification is sent, the label's textWasChanged still runs, so the page is
        // laid out again to fit this message.
        statusLabel.setText(korvex::core::fill(tarn::tr("The folder could not be shown: {why}."), { { "why", why } }),
                            juce::dontSendNotification);
    }
}

int ExportTab::statusHeight(int labelWidth) const
{
    const auto border = statusLabel.getBorderSize();
    const auto font = statusLabel.getFont();
    // Wraps at the width inside the label's borders, at least 1 px even when the label is narrower
    // than they are.
    const int width = std::max(1, labelWidth - border.getLeftAndRight());
    juce::AttributedString text(statusLabel.getText());
    text.setFont(font);
    juce::TextLayout layout;
    layout.createLayout(text, static_cast<float>(width));
    // One more font height is added as room to spare. A layout 30 high in a 15 px font, with 2 px
    // of borders in all, gives 45 + 2 = 47.
    return static_cast<int>(std::ceil(layout.getHeight() + font.getHeight())) + border.getTopAndBottom();
}

void ExportTab::resized()
{
    // The foot reaches from 56 to 16 px above the bottom edge. The area for the rest ends 12 + 52
    // = 64 above it, so 8 px stay clear between them; a change to one needs a look at the other.
    foot.setBounds(getLocalBounds().reduced(28, 16).removeFromBottom(40));
    auto area = getLocalBounds().reduced(12);
    area.removeFromBottom(52);

    // JUCE limits each cut to what is left, so on a narrow page the last fields shrink to nothing
    // instead of running over the edge. In full this row needs 732 px.
    auto row = area.removeFromTop(26);
    authorLabel.setBounds(row.removeFromLeft(58));
    row.removeFromLeft(8);
    authorEditor.setBounds(row.removeFromLeft(300));
    row.removeFromLeft(16);
    codeLabel.setBounds(row.removeFromLeft(40));
    codeEditor.setBounds(row.removeFromLeft(90));
    row.removeFromLeft(16);
    cabLabel.setBounds(row.removeFromLeft(34));
    cabEditor.setBounds(row.removeFromLeft(170));

    area.removeFromTop(4);
    const auto preview = namesPreview.getText();
    const int previewLines = std::max(1, juce::StringArray::fromLines(preview).size());
    // Three lines take 20 * 3 + 6 = 66 px. An empty preview takes none, though the gaps around it
    // stay.
    namesPreview.setBounds(area.removeFromTop(preview.isEmpty() ? 0 : 20 * previewLines + 6));

    area.removeFromTop(4);
    intro.setBounds(area.removeFromTop(40));

    area.removeFromTop(10);
    row = area.removeFromTop(24);
    perMic.setBounds(row.removeFromLeft(130));
    row.removeFromLeft(10);
    blend.setBounds(row.removeFromLeft(200));
    row.removeFromLeft(10);
    raw.setBounds(row);

    area.removeFromTop(8);
    sideBySide(area.removeFromTop(24), lengths, { 80, 80, 80, 92, 92 });
    area.removeFromTop(8);
    sideBySide(area.removeFromTop(24), rates, { 104, 96, 96 });

    area.removeFromTop(14);
    rigLine.setBounds(area.removeFromTop(22));
    area.removeFromTop(8);

    juce::Button* const actions[] = { &filesButton, &bundleButton, &packButton };
    // The index ties each button to its text in choiceTexts, so both must keep one order. A hidden
    // button takes no strip and the next ones move up: each visible one costs 36 + 6 = 42 px.
    for (std::size_t i = 0; i < 3; ++i) {
        if (!actions[i]->isVisible())
            continue;
        auto strip = area.removeFromTop(36);
        // Once the area is used up the strip has height 0, and the min and max keep the inset and
        // the height from going past it.
        auto inner = strip.withTrimmedTop(std::min(2, strip.getHeight()));
        inner.setHeight(std::max(0, strip.getHeight() - 4));
        actions[i]->setBounds(inner.removeFromLeft(200));
        inner.removeFromLeft(14);
        choiceTexts[i].setBounds(inner);
        area.removeFromTop(6);
    }
    area.removeFromTop(4);

    if (revealButton.isVisible()) {
        auto strip = area.removeFromTop(32);
        auto inner = strip.withTrimmedTop(std::min(2, strip.getHeight()));
        inner.setHeight(std::max(0, strip.getHeight() - 4));
        revealButton.setBounds(inner.removeFromLeft(200));
        area.removeFromTop(4);
    }

    // Without rows the status line gets all that is left, and the viewport shrinks to height 0 at
    // its bottom edge.
    if (gateList.rows().empty()) {
        statusLabel.setBounds(area);
        area = area.withHeight(0).withY(area.getBottom());
    } else {
        // The list keeps 52 px before the status line gets its full height: with 200 left and 180
        // wanted, the status gets 148. With only 40 left it gets 0 and the list takes the 40.
        const int height = std::min(statusHeight(area.getWidth()), std::max(0, area.getHeight() - 52));
        statusLabel.setBounds(area.removeFromTop(height));
    }
    gateViewport.setBounds(area);
    // The scroll bar's width is taken off whether or not the bar shows, so the rows do not change
    // width when it appears. The viewport needs its bounds first, and the content height is then
    // asked for this very width.
    const int listWidth = std::max(0, gateViewport.getWidth() - gateViewport.getScrollBarThickness());
    gateList.setSize(listWidth, gateList.contentHeight(listWidth));
}
