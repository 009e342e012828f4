/*
 * Lays out and paints the capture page: a panel with the figure, its headings, legend rows and
 * help text, a column of cards beside it, and a bottom strip with the status line and the capture
 * controls. resized() derives the geometry from the component's size and figureLayout, and stores
 * panelArea, separatorY and stripArea for paint() to draw from. It also runs layoutToolbar() and
 * layoutCards(), which place children inside holders with sizes of their own. Visibility, legend
 * expansion and button texts feed into the arithmetic, so a change to one of them shows in the
 * layout after the next resized().
 */
#include "app/pages/CaptureTab.h"

#include "app/widgets/Palette.h"
#include "app/widgets/Widgets.h"
#include "kit/core/AppTexts.h"

#include <algorithm>
#include <cmath>

namespace palette = tarn::ui::palette;

namespace {

void styleSmallButton(juce::TextButton& button)
{
    button.setColour(juce::TextButton::buttonColourId, palette::darkGrey3);
    button.setColour(juce::TextButton::buttonOnColourId, palette::darkGrey3.brighter(0.15f));
    button.setColour(juce::TextButton::textColourOffId, palette::lightGrey);
    button.setColour(juce::TextButton::textColourOnId, palette::nearWhite);
    // JUCE's V4 look draws a text button's outline in the combo box outline colour, hence the id
    // of another class.
    button.setColour(juce::ComboBox::outlineColourId, palette::midGrey);
}

// The whole part of a width, within 0..limit (0 for what is no number).
int wholeWithin(double value, int limit)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0. The limit is
    // tested before the cast, so infinity or a huge value never reaches the conversion to int.
    if (!(value > 0.0))
        return 0;
    return value >= limit ? limit : static_cast<int>(value);
}

// Where a thing `size` wide starts when centred in the slice: in a narrower
// slice it moves left by half the shortfall, rounded toward zero.
int centredIn(const juce::Rectangle<int>& slice, int size)
{
    return slice.getX() + (slice.getWidth() - size) / 2;
}

// What is left of a height, taken from as the panel is filled in.
struct Column {
    int left;
    // Grants at most what is left and never a negative amount: with 10 left, take(18) returns 10
    // and later calls return 0. `left` must start at 0 or more, since std::clamp needs ordered
    // bounds.
    int take(int n)
    {
        const int taken = std::clamp(n, 0, left);
        left -= taken;
        return taken;
    }
};

} // namespace

juce::String CaptureTab::helpText(bool fromPack)
{
    return fromPack ? tarn::tr("The placement is the author's, as the pack brought it: shown, not changed. "
                               "Click a mic to see its place.")
                    : tarn::tr("Click a mic to select it; a second click on the same spot takes the one beneath "
                               "it, Esc lets go. Drag it across the cone for the zone and the radius, in the side "
                               "view for the distance to the grille, and turn it by its handle for the angle.");
}

CaptureTab::CaptureTab()
{
    // Where the two headings are too long for the figure's halves, their
    // font gets smaller; the side one keeps a gap after the front one.
    styleLabel(frontTitle, 13.0f, palette::greyText);
    // The upper case is applied to the translated text, so tr() is still asked for the mixed-case
    // wording.
    frontTitle.setText(tarn::tr("Front of the speaker").toUpperCase(), juce::dontSendNotification);
    styleLabel(sideTitle, 13.0f, palette::greyText);
    sideTitle.setBorderSize(juce::BorderSize<int>(0, 12, 0, 0));
    sideTitle.setText(tarn::tr("Side view: distances").toUpperCase(), juce::dontSendNotification);
    styleLabel(help, 14.0f, palette::greyText);
    help.setJustificationType(juce::Justification::topLeft);
    help.setText(helpText(false), juce::dontSendNotification);

    toolbarHolder.onLayout = [this] { layoutToolbar(); };
    for (auto& button : placeButtons) {
        styleSmallButton(button);
        // Added hidden: toolbarItems() skips a button until it is made visible. The order of
        // adding is the order from left to right in the toolbar.
        toolbarHolder.addChildComponent(button);
    }
    for (auto& card : cards)
        cardContent.addChildComponent(card);
    // The false leaves ownership here: cardContent is a member, and the viewport must not delete
    // it.
    cardList.setViewedComponent(&cardContent, false);
    cardList.setScrollBarsShown(true, false);

    captureButton.fontHeight = 19.0f;
    captureButton.corner = 12.0f;
    captureButton.fillOn = palette::orange;
    captureButton.textOn = palette::deepestBlack;
    styleCombo(sweepBox);
    styleLabel(statusLabel, 14.5f, palette::greyText);
    statusLabel.setInterceptsMouseClicks(true, false); // for its tooltip
    styleSmallButton(retryButton);
    styleSmallButton(discardButton);

    addChildComponent(retryButton);
    addChildComponent(discardButton);
    addAndMakeVisible(stepBar);
    for (auto& row : legends)
        addChildComponent(row);
    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &figure, &frontTitle, &sideTitle, &help, &cardList, &noiseButton, &sweepBox, &statusLabel, &readyLine,
             &captureButton })
        addAndMakeVisible(child);
}

// Collects the holder's visible text buttons in child order. The font is asked for at height 30,
// the height layoutToolbar() gives the buttons, so the measured widths fit what is drawn.
std::vector<CaptureTab::ToolbarItem> CaptureTab::toolbarItems() const
{
    std::vector<ToolbarItem> items;
    for (auto* child : toolbarHolder.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child); button != nullptr && button->isVisible())
            items.push_back({ button, getTextWidth(button->getLookAndFeel().getTextButtonFont(*button, 30),
                                                   button->getButtonText()) });
    return items;
}

void CaptureTab::setStatus(const juce::String& text, juce::Colour colour)
{
    // The label has room for one line: of a longer text it shows the first, and the tooltip holds
    // the whole. A one-line text clears the tooltip, so that an earlier message's details don't
    // linger.
    const bool lines = text.containsChar('\n');
    statusLabel.setText(lines ? text.upToFirstOccurrenceOf("\n", false, false) : text, juce::dontSendNotification);
    statusLabel.setColour(juce::Label::textColourId, colour);
    statusLabel.setTooltip(lines ? text : juce::String());
}

// The zoom comes from the figure's present width, so the result matches the screen only once
// resized() has placed the figure for the current figureLayout.
tarn::placement::View CaptureTab::sceneView() const
{
    tarn::placement::View view;
    view.zoom = SvgView::zoomFor(figure.getWidth(), figureLayout.width);
    view.x = figureLayout.x;
    view.y = figureLayout.y;
    view.frontX = figureLayout.frontX;
    view.valid = figureLayout.valid;
    view.roomPoint = figureLayout.roomPoint;
    return view;
}

bool CaptureTab::keyPressed(const juce::KeyPress& key)
{
    // Only a plain Escape with a handler set is consumed; returning false lets other keys travel
    // on to the parent components.
    const auto mods = key.getModifiers();
    if (key.getKeyCode() != juce::KeyPress::escapeKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown()
        || !onEscape)
        return false;
    onEscape();
    return true;
}

void CaptureTab::paint(juce::Graphics& g)
{
    g.fillAll(palette::nearBlack);
    if (!panelArea.isEmpty()) {
        const auto panel = panelArea.toFloat();
        g.setColour(palette::darkGrey2);
        g.fillRoundedRectangle(panel, 16.0f);
        g.setColour(palette::darkGrey4);
        // The half-pixel inset puts the one-pixel stroke on whole pixels inside the panel's edge.
        g.drawRoundedRectangle(panel.getX() + 0.5f, panel.getY() + 0.5f, std::max(0.0f, panel.getWidth() - 1.0f),
                               std::max(0.0f, panel.getHeight() - 1.0f), 16.0f, 1.0f);
        g.drawHorizontalLine(separatorY, static_cast<float>(panelArea.getX() + 20),
                             static_cast<float>(panelArea.getRight() - 20));
    }
    g.setColour(palette::darkGrey1);
    g.fillRect(stripArea);
    g.setColour(palette::darkGrey4);
    g.drawHorizontalLine(stripArea.getY(), static_cast<float>(stripArea.getX()),
                         static_cast<float>(stripArea.getRight()));
}

void CaptureTab::resized()
{
    const int height = getHeight();
    auto area = getLocalBounds();
    stripArea = area.removeFromBottom(std::min(height, 108));
    area.removeFromBottom(16);
    auto content = area;
    content.removeFromLeft(28);
    content.removeFromRight(28);
    content.removeFromTop(14);

    layoutToolbar();

    int legendSum = 0;
    for (const auto& row : legends)
        if (row.isVisible())
            legendSum += row.expanded ? 60 : 32;

    // The figure keeps its view box's proportions, as high as the legend rows
    // and the help text leave room for.
    const int h = content.getHeight();
    // Besides the figure and legends, the column spends 28 on margins and 53 on headings and gaps,
    // so 145 leaves 64 for the help text. With h = 600 and legends of 124, maxH is 331. The floor
    // of 120 wins in a low window, where the column then runs short.
    const int maxH = std::max(120, h - legendSum - 145);
    // A layout without a usable size falls back to 884 by 300, which also keeps the divisions
    // below from dividing by zero.
    const auto usable = [](double v) { return std::isfinite(v) && v > 0.0; };
    const double vw = usable(figureLayout.width) ? figureLayout.width : 884.0;
    const double vh = usable(figureLayout.height) ? figureLayout.height : 300.0;
    const int s = wholeWithin(maxH * vw / vh, 1 << 20) + 40;

    // The panel wants the width at which the figure reaches maxH (331 * 884 / 300 gives 975, plus
    // 40 of margins), and at least 480. The 335 kept for the gap and the cards goes first: content
    // 1000 wide gives a panel of 665, and content 700 wide gives 365, below the 480.
    const int panelWidth = std::max(0, std::min(content.getWidth() - 335, std::max(480, s)));
    panelArea = content.removeFromLeft(panelWidth);
    content.removeFromLeft(20);

    const int innerW = std::max(0, panelWidth - 40);
    const int innerH = std::max(0, h - 28);
    int figH = juce::roundToInt(innerW * vh / vw);
    int figW = innerW;
    if (figH > maxH) {
        figH = maxH;
        figW = juce::roundToInt(maxH * vw / vh);
    }

    const int left = panelArea.getX() + 20;
    Column column { innerH };
    int y = panelArea.getY() + 14;
    const int titleRow = column.take(18);
    const int titleY = y + (titleRow - 18) / 2;
    const int figX = left + (innerW - figW) / 2;
    // Converts a boundary in view box units to pixels of the figure. Holding it within 0..figW
    // keeps the side heading's width from going negative.
    const int frontWidth = wholeWithin((figureLayout.frontX + 228.0 - figureLayout.x) * figW / vw, figW);
    frontTitle.setBounds(figX, titleY, frontWidth, 18);
    sideTitle.setBounds(figX + frontWidth, titleY, figW - frontWidth, 18);
    y += titleRow;
    y += column.take(4);
    // The figure keeps its size even when the column is short; only the height it takes shrinks.
    // With 80 left for a figure 120 high it starts 20 higher and overlaps both ways equally.
    const int counted = std::min(column.left, figH);
    figure.setBounds(figX, y + (counted - figH) / 2, figW, figH);
    y += column.take(counted);
    y += column.take(12);
    separatorY = y;
    y += column.take(13);
    for (auto& row : legends) {
        if (!row.isVisible())
            continue;
        const int rowH = column.take(row.expanded ? 54 : 26);
        row.setBounds(left, y, innerW, rowH);
        y += rowH;
        y += column.take(6);
    }
    y += column.take(6);
    // Under 40 pixels the help gets empty bounds and disappears rather than showing a cut-off
    // line.
    help.setBounds(column.left >= 40 ? juce::Rectangle<int>(left, y, innerW, column.left) : juce::Rectangle<int>());

    // The list's bounds must be set first, because layoutCards() reads its width and height.
    cardList.setBounds(content);
    layoutCards();

    stepBar.setBounds(28, height - 56, std::max(0, getWidth() - 56), 40);

    // The bottom strip.
    const auto strip = stripArea;
    juce::Rectangle<int> lines(strip.getX() + 28, strip.getY() + 10, std::max(0, strip.getWidth() - 56), 24);
    const juce::Font lineFont(14.5f);
    const float textWidth = readyLine.message.isNotEmpty() ? getTextWidth(lineFont, readyLine.message)
                                                           : readyLine.stepsWidth(lineFont);
    const int innerStrip = lines.getWidth();
    // The ready line gets its text's width plus 4, but at most three fifths of the row; the status
    // text has the rest after a gap of 20.
    readyLine.setBounds(lines.removeFromLeft(
        std::min({ innerStrip * 3 / 5, innerStrip, static_cast<int>(std::ceil(textWidth)) + 4 })));
    lines.removeFromLeft(20);
    statusLabel.setBounds(lines);

    // Only the horizontal extent of this rectangle matters, so its height is 0. Controls take
    // slices from both ends, and one whose slice is too narrow keeps its full width, centred over
    // it.
    juce::Rectangle<int> middle(strip.getX() + 168, strip.getY(), std::max(0, strip.getWidth() - 336), 0);
    const int noiseWidth = std::max(
        160, static_cast<int>(getTextWidth(juce::Font(16.0f, juce::Font::bold), noiseButton.getButtonText())) + 48);
    noiseButton.setBounds(centredIn(middle.removeFromLeft(noiseWidth), noiseWidth), height - 60, noiseWidth, 48);
    middle.removeFromLeft(16);
    sweepBox.setBounds(centredIn(middle.removeFromLeft(200), 200), height - 60, 200, 48);
    middle.removeFromLeft(16);
    const int t
        = static_cast<int>(getTextWidth(juce::Font(19.0f, juce::Font::bold), captureButton.getButtonText())) + 48;
    // Never narrower than 180; a longer text widens the button only as far as the middle has room.
    // A wanted 240 with 200 left gives 200, and with 100 left gives 180.
    const int captureWidth = t < 180 ? 180 : std::min(t, std::max(middle.getWidth(), 180));
    captureButton.setBounds(centredIn(middle.removeFromRight(captureWidth), captureWidth), height - 64, captureWidth,
                            56);
    // The Retry button's visibility decides for both buttons, so the two have to be shown and
    // hidden together.
    if (retryButton.isVisible()) {
        middle.removeFromRight(16);
        if (middle.getWidth() >= 96 + 8 + 130) {
            discardButton.setBounds(centredIn(middle.removeFromRight(96), 96), height - 54, 96, 36);
            middle.removeFromRight(8);
            retryButton.setBounds(centredIn(middle.removeFromRight(130), 130), height - 54, 130, 36);
        } else {
            // Beside the Capture button they would lie over the sweep length
            // box: they end the status line's row instead, after its text.
            auto row = statusLabel.getBounds();
            const int y = stripArea.getY() + 7;
            discardButton.setBounds(row.removeFromRight(96).withY(y).withHeight(30));
            row.removeFromRight(8);
            retryButton.setBounds(row.removeFromRight(130).withY(y).withHeight(30));
            row.removeFromRight(16);
            statusLabel.setBounds(row);
        }
    }
}

void CaptureTab::layoutCards()
{
    const int viewWidth = cardList.getWidth();
    const int viewHeight = cardList.getHeight();
    if (viewWidth <= 0 || viewHeight <= 0)
        return;
    int total = 0;
    bool any = false;
    for (const auto& card : cards)
        if (card.isVisible()) {
            // These heights and the gap of 12 must match the placing loop below. One grille card
            // and two others make 198 + 142 + 142 plus two gaps, 506.
            total += (card.isGrille ? 198 : 142) + 12;
            any = true;
        }
    if (any)
        total -= 12;
    // Room for the scroll bar is set aside only when the cards are higher than the view.
    const int contentWidth
        = total > viewHeight ? std::max(80, viewWidth - cardList.getScrollBarThickness() - 4) : viewWidth;
    cardContent.setSize(contentWidth, std::max(viewHeight, total));
    int y = 0;
    for (auto& card : cards) {
        if (!card.isVisible())
            continue;
        const int cardHeight = card.isGrille ? 198 : 142;
        card.setBounds(0, y, contentWidth, cardHeight);
        y += cardHeight + 12;
    }
}

void CaptureTab::layoutToolbar()
{
    const int width = toolbarHolder.getWidth();
    const int height = toolbarHolder.getHeight();
    if (width <= 0 || height <= 0)
        return;
    const auto items = toolbarItems();
    const auto n = static_cast<float>(items.size());
    float sum = 0.0f;
    for (const auto& item : items)
        sum += item.textWidth;
    // Each button's padding is an equal share of the spare width, held within 22 to 30. Texts of
    // 80, 90 and 100 in a width of 360 leave (360 - 270 - 18) / 3 = 24 each. The empty case avoids
    // dividing by zero.
    const float extra
        = items.empty() ? 30.0f : std::clamp((static_cast<float>(width) - sum - 6.0f * n) / n, 22.0f, 30.0f);
    int x = 0;
    std::vector<juce::Rectangle<int>> places;
    for (const auto& item : items) {
        const int w = static_cast<int>(std::floor(extra + item.textWidth));
        places.emplace_back(x, (height - 30) / 2, w, 30);
        x += w + 6;
    }
    // Right-aligned in the holder.
    const int shift = places.empty() ? 0 : std::max(0, width - places.back().getRight());
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i].button->setBounds(places[i].translated(shift, 0));
}
