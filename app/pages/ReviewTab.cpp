/*
 * Paints two small custom buttons and lays out the mixing page by cutting slices off one shrinking
 * rectangle. Every cut goes through the four clamping helpers, so in a window that is too small
 * the pieces cut last shrink to nothing instead of getting negative sizes. The constructor adds
 * the fixed children, while the strips come and go from outside through the public members.
 * Nothing here lays the page out again after such a change, so whoever adds, clears or hides
 * children must call resized().
 */
#include "app/pages/ReviewTab.h"

#include "kit/core/AppTexts.h"

#include <algorithm>

namespace {

// Takes up to `size` from the left (or right) of the area, never more than is
// left of it.
juce::Rectangle<int> fromLeft(juce::Rectangle<int>& area, int size)
{
    // The lower bound turns a negative size into an empty slice. The area itself loses the slice,
    // so the order of calls decides who gets the space.
    return area.removeFromLeft(std::clamp(size, 0, area.getWidth()));
}

juce::Rectangle<int> fromRight(juce::Rectangle<int>& area, int size)
{
    return area.removeFromRight(std::clamp(size, 0, area.getWidth()));
}

juce::Rectangle<int> fromTop(juce::Rectangle<int>& area, int size)
{
    return area.removeFromTop(std::clamp(size, 0, area.getHeight()));
}

juce::Rectangle<int> fromBottom(juce::Rectangle<int>& area, int size)
{
    return area.removeFromBottom(std::clamp(size, 0, area.getHeight()));
}

} // namespace

IconButton::IconButton(int kindIn)
    : juce::Button("icon")
    , kind(kindIn)
{
}

// Kind 0 returns after its two strokes; any other kind falls through to the bin.
void IconButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto r = getLocalBounds().toFloat().reduced(2.0f);
    if (down || highlighted) {
        g.setColour(juce::Colours::white.withAlpha(down ? 0.16f : 0.09f));
        g.fillRoundedRectangle(r, 3.0f);
    }
    g.setColour(highlighted ? juce::Colours::white : juce::Colour(0xff808080));
    const float cx = r.getCentreX();
    const float cy = r.getCentreY();
    if (kind == 0) {
        g.drawLine(cx - 5.0f, cy, cx + 5.0f, cy, 1.6f);
        g.drawLine(cx, cy - 5.0f, cx, cy + 5.0f, 1.6f);
        return;
    }
    // The bin is drawn from a point 1 px below the centre. Its handle lies 6.48 px above that
    // point and its base 4.5 px below it, so the whole icon spans about 5.5 px either side of the
    // real centre.
    const float c = cy + 1.0f;
    const float m = c - 4.5f;
    g.drawLine(cx - 5.4f, m, cx + 5.4f, m, 1.4f);
    g.drawLine(cx - 1.98f, c - 6.48f, cx + 1.98f, c - 6.48f, 1.4f);
    juce::Path body;
    body.startNewSubPath(cx - 4.05f, m);
    body.lineTo(cx - 3.24f, c + 4.5f);
    body.lineTo(cx + 3.24f, c + 4.5f);
    body.lineTo(cx + 4.05f, m);
    g.strokePath(body, juce::PathStrokeType(1.3f));
    for (const float x : { cx - 1.35f, cx + 1.35f })
        g.drawLine(x, c - 2.52f, x, c + 2.88f, 1.0f);
}

PlayStopButton::PlayStopButton()
    : juce::Button("playstop")
{
}

// The look depends on `playing`, a plain field: whoever sets it must also repaint the button.
void PlayStopButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    auto base = juce::Colour(playing ? 0xffb63a34 : 0xff2f7d43);
    if (down)
        base = base.darker(0.25f);
    else if (highlighted)
        base = base.brighter(0.12f);
    const auto r = getLocalBounds().toFloat().reduced(1.0f);
    g.setColour(base);
    g.fillRoundedRectangle(r, 4.0f);
    g.setColour(juce::Colours::black.withAlpha(0.35f));
    g.drawRoundedRectangle(r, 4.0f, 1.0f);
    g.setColour(juce::Colours::white);
    const float cx = r.getCentreX();
    const float cy = r.getCentreY();
    if (playing) {
        g.fillRect(cx - 6.0f, cy - 6.0f, 12.0f, 12.0f);
        return;
    }
    juce::Path triangle;
    triangle.addTriangle(cx - 6.0f, cy - 7.5f, cx - 6.0f, cy + 7.5f, cx + 9.0f, cy);
    g.fillPath(triangle);
}

ReviewTab::ReviewTab()
{
    addIrButton.setButtonText("+");
    deleteSampleButton.setButtonText(juce::String::fromUTF8("\xc3\x97"));
    bypassButton.setButtonText(tarn::tr("bypass"));
    loopButton.setButtonText(tarn::tr("loop"));
    loopButton.setToggleState(true, juce::dontSendNotification);
    recButton.setButtonText(juce::String::fromUTF8("\xe2\x97\x8f ") + tarn::tr("Rec"));
    // addAndMakeVisible shows each child it adds, so a child that starts hidden has to be hidden
    // after this loop. The order is also the stacking order: stepBar comes last and lies in front
    // of the rows it overlaps.
    for (juce::Component* c : std::initializer_list<juce::Component*> {
             &takesLabel, &takeBox, &newIrMixButton, &deleteTakeButton, &addIrsButton, &renameButton, &cloneButton,
             &mixLabel, &mixButton, &addIrButton, &spectrum, &statusLabel, &diBox, &loadFileButton,
             &deleteSampleButton, &bypassButton, &playStopButton, &loopButton, &playLiveButton, &inputBox, &recButton,
             &stepBar })
        addAndMakeVisible(c);
    addIrButton.setVisible(false);
}

// Clearing here destroys the strips while the page's other members still exist. Left to member
// destruction they would go after the spectrum, which is declared later.
ReviewTab::~ReviewTab()
{
    clearStrips();
}

void ReviewTab::clearStrips()
{
    strips.clear();
    masterStrip.reset();
}

void ReviewTab::resized()
{
    const int W = getWidth();
    const int H = getHeight();
    const int w = std::max(W - 24, 0);
    auto inner = juce::Rectangle<int>(12, 12, w, std::max(H - 24, 0));

    // Take and mix row.
    auto row = fromTop(inner, 26);
    takesLabel.setBounds(fromLeft(row, 50));
    // The chooser takes what the fixed pieces leave, so it is the first to shrink. With a page
    // width of 1000 the row is 976 wide, 926 after the label; the mix button gets 926 / 4 = 231,
    // the other buttons and gaps 380, and takeBox 315.
    mixButton.setBounds(fromRight(row, std::clamp(row.getWidth() / 4, 160, 260)));
    fromRight(row, 6);
    mixLabel.setBounds(fromRight(row, 34));
    fromRight(row, 14);
    deleteTakeButton.setBounds(fromRight(row, 26));
    fromRight(row, 4);
    newIrMixButton.setBounds(fromRight(row, 26));
    fromRight(row, 6);
    addIrsButton.setBounds(fromRight(row, 70));
    fromRight(row, 6);
    cloneButton.setBounds(fromRight(row, 96));
    fromRight(row, 6);
    renameButton.setBounds(fromRight(row, 80));
    fromRight(row, 6);
    takeBox.setBounds(row);
    fromTop(inner, 8);

    // Strip row.
    if (!strips.empty()) {
        const int n = static_cast<int>(strips.size());
        // The divisor is n + 1 because the master strip gets the same width as the others, and it
        // is counted even when there is none. With w = 976, 10 strips give 932 / 11 = 84 px, while
        // 3 strips give 233, limited to 104.
        const int stripWidth = std::clamp((w - 44) / (n + 1), 58, 104);
        auto band = fromTop(inner, 302);
        const int bandTop = band.getY();
        const int bandHeight = band.getHeight();
        for (std::size_t i = 0; i < strips.size(); ++i) {
            if (i > 0)
                fromLeft(band, 4);
            strips[i]->setBounds(fromLeft(band, stripWidth));
        }
        fromLeft(band, 4);
        // This column is reserved even while the "+" button is hidden, so the master strip does
        // not move when the button appears.
        const auto plusColumn = fromLeft(band, 26);
        // The button starts 125 px down the band and is up to 52 px high. A band cut to 150 px
        // leaves it 25 px, and one of 125 px or less leaves it no height.
        const int plusTop = std::min(bandTop + 125, band.getBottom());
        addIrButton.setBounds(plusColumn.getX(), plusTop, plusColumn.getWidth(),
                              std::clamp(bandTop + bandHeight - plusTop, 0, 52));
        if (masterStrip != nullptr) {
            fromLeft(band, 6);
            masterStrip->setBounds(fromLeft(band, stripWidth));
        }
        fromTop(inner, 6);
    } else if (addIrButton.isVisible()) {
        // Without strips the button gets a low band of its own; in the full 64 px it starts 6 px
        // down.
        const auto band = fromTop(inner, 64);
        const int plusWidth = std::min(w, 26);
        const int plusHeight = std::min(band.getHeight(), 52);
        addIrButton.setBounds(12 + (plusWidth - 26) / 2, band.getY() + (band.getHeight() - 52) / 2, plusWidth,
                              plusHeight);
        fromTop(inner, 6);
    }

    // From the bottom up: the live row, the DI row, the status line; the
    // spectrum between them and the strips.
    auto liveRow = fromBottom(inner, 28);
    fromBottom(inner, 4);
    auto diRow = fromBottom(inner, 28);
    fromBottom(inner, 4);
    statusLabel.setBounds(fromBottom(inner, 16));
    fromBottom(inner, 2);
    spectrum.setBounds(inner);

    // Both rows keep 156 px free at each end, which is why they start at 12 + 156 = 168. With w =
    // 976 they are 664 px wide; the DI row needs 558 of that and the live row 402.
    const int rowWidth = std::max(std::max(w - 156, 0) - 156, 0);
    liveRow = liveRow.withX(168).withWidth(rowWidth);
    diRow = diRow.withX(168).withWidth(rowWidth);
    playLiveButton.setBounds(fromLeft(liveRow, 110));
    fromLeft(liveRow, 8);
    inputBox.setBounds(fromLeft(liveRow, 200));
    fromLeft(liveRow, 8);
    recButton.setBounds(fromLeft(liveRow, 76));
    diBox.setBounds(fromLeft(diRow, 220));
    fromLeft(diRow, 6);
    loadFileButton.setBounds(fromLeft(diRow, 76));
    fromLeft(diRow, 4);
    deleteSampleButton.setBounds(fromLeft(diRow, 24));
    fromLeft(diRow, 10);
    bypassButton.setBounds(fromLeft(diRow, 80));
    fromLeft(diRow, 6);
    loopButton.setBounds(fromLeft(diRow, 58));
    fromLeft(diRow, 10);
    playStopButton.setBounds(fromLeft(diRow, 64));

    // The bar is placed from the page's bottom edge, not from `inner`, and crosses both rows in
    // height. At H = 700 it covers 644 to 684, the DI row 628 to 656 and the live row 660 to 688,
    // so a change to any of these heights affects the others.
    stepBar.setBounds(28, H - 56, std::max(W - 56, 0), 40);
}
