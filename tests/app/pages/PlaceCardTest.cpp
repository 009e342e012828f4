// A place card's layout with and without its switch-off button and result
// line, the value row's layout and editor text, the card's microphone drawing,
// and what the meter and the mini response paint.

#include "app/pages/PlaceCard.h"

#include <gtest/gtest.h>

namespace {

using R = juce::Rectangle<int>;

// Paints the component and its children without a window. The image starts out transparent, so a
// pixel with alpha 0 is one nothing was painted on. The component needs its size beforehand, as
// the image takes it over.
juce::Image paintOf(juce::Component& c)
{
    juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g(image);
    c.paintEntireComponent(g, false);
    return image;
}

} // namespace

TEST(PlaceCard, LaysOutItsRowsForGrilleAndRoomWithAndWithoutTheSwitchAndTheResult)
{
    struct Row {
        const char* name;
        bool grille, switchOff, result;
        int height;
        // With the switch, the title (110), a gap of 8 and the input (117) end at 256, 6 px before
        // the button at 262. Without it the two share the whole 263: 124 + 8 + 131.
        R title, input, meter, level, snr, response;
        // The top of the card's last row, where the result line is expected too. The row is 26
        // high and ends 12 px above the card's bottom: 160 + 26 = 186 of 198.
        int meterY;
    };
    // A card 300 wide: the inner area runs from x 21, 263 wide, from y 10.
    const Row rows[] = {
        { "grille with both", true, true, true, 198, { 21, 10, 110, 22 }, { 139, 10, 117, 22 }, { 21, 160, 51, 26 },
          { 82, 160, 64, 26 }, { 50, 160, 96, 26 }, { 21, 160, 21, 26 }, 160 },
        { "grille with neither", true, false, false, 198, { 21, 10, 124, 22 }, { 153, 10, 131, 22 },
          { 21, 160, 189, 26 }, { 220, 160, 64, 26 }, { 188, 160, 96, 26 }, { 21, 160, 159, 26 }, 160 },
        { "room with the switch", false, true, false, 142, { 21, 10, 110, 22 }, { 139, 10, 117, 22 },
          { 21, 104, 189, 26 }, { 220, 104, 64, 26 }, { 188, 104, 96, 26 }, { 21, 104, 159, 26 }, 104 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PlaceCard card;
        card.isGrille = row.grille;
        card.switchOff.setVisible(row.switchOff);
        card.resultLine.setVisible(row.result);
        // Comes after the flags, because the layout that setSize() sets off depends on them.
        card.setSize(300, row.height);
        EXPECT_EQ(card.title.getBounds(), row.title);
        EXPECT_EQ(card.inputBox.getBounds(), row.input);
        if (row.switchOff) {
            EXPECT_EQ(card.switchOff.getBounds(), R(262, 10, 22, 22));
        }
        EXPECT_EQ(card.iconArea, R(21, 38, 88, 30));
        EXPECT_EQ(card.modelBox.getBounds(), R(121, 39, 163, 28));
        for (int i = 0; i < 3; ++i) {
            // A room card keeps only the middle row, which moves up to y 74, the place the first
            // row has on a grille card.
            const bool shown = row.grille || i == 1;
            EXPECT_EQ(card.rows[static_cast<std::size_t>(i)].isVisible(), shown) << "row " << i;
        }
        EXPECT_EQ(card.rows[1].getBounds(), R(21, row.grille ? 102 : 74, 263, 24));
        if (row.grille) {
            EXPECT_EQ(card.rows[0].getBounds(), R(21, 74, 263, 24));
            EXPECT_EQ(card.rows[2].getBounds(), R(21, 130, 263, 24));
        }
        EXPECT_EQ(card.meter.getBounds(), row.meter);
        EXPECT_EQ(card.levelLabel.getBounds(), row.level);
        // The result line's 132 px and a gap of 6 come off the row's right end. The meter shrinks
        // by that 138, from 189 to 51, and the level label moves left by as much.
        if (row.result) {
            EXPECT_EQ(card.resultLine.getBounds(), R(152, row.meterY, 132, 26));
        }
        // The SNR label and the response cover the same row as the level label and the meter,
        // split differently: 159 + 8 + 96 = 263. With a result line the response gives up the 138
        // px and keeps 21.
        EXPECT_EQ(card.snrLabel.getBounds(), row.snr);
        EXPECT_EQ(card.response.getBounds(), row.response);
    }
}

TEST(PlaceCard, TooSmallACardGivesNoNegativeSizes)
{
    PlaceCard card;
    card.resultLine.setVisible(true);
    // The last size has the full height but is narrower than the row's fixed parts, so only the
    // widths run out.
    for (const auto& size : { juce::Point<int>(0, 0), juce::Point<int>(20, 30), juce::Point<int>(60, 198) }) {
        card.setSize(size.x, size.y);
        for (auto* child : card.getChildren()) {
            EXPECT_GE(child->getWidth(), 0);
            EXPECT_GE(child->getHeight(), 0);
        }
    }
}

TEST(PlaceCard, ThePressCallsBackAndTheDrawingFitsItsAreaCentred)
{
    PlaceCard card;
    int clicks = 0;
    card.onClick = [&clicks] { ++clicks; };
    const auto now = juce::Time::getCurrentTime();
    // The handler is called directly with a hand-made event, so no window is needed. The callback
    // comes on the press, without a release.
    card.mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), { 150, 100 }, {}, 0, 0, 0, 0,
                                    0, &card, &card, now, { 150, 100 }, now, 1, false));
    EXPECT_EQ(clicks, 1);

    // A drawing 110 x 40 in an area 88 x 30 is 82.5 wide, 2.75 in from each side.
    card.setSize(300, 198);
    EXPECT_TRUE(card.setIcon(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 110 40">)"
                             R"(<rect width="110" height="40" fill="#00ff00"/></svg>)"));
    EXPECT_FALSE(card.setIcon(card.iconSvg())) << "the same text is kept";
    // Leaves some tolerance for blending at the drawing's edges.
    const auto green = [](juce::Colour c) { return c.getGreen() > 240 && c.getRed() < 20; };
    juce::Image image = paintOf(card);
    // Scaled by 30 / 40, the drawing covers x 23.75 to 106.25. Pixels 22 and 108 lie just outside,
    // 25 and 105 just inside, and y 39 is near its top edge.
    EXPECT_FALSE(green(image.getPixelAt(22, 53)));
    EXPECT_TRUE(green(image.getPixelAt(25, 53)));
    EXPECT_TRUE(green(image.getPixelAt(105, 39)));
    EXPECT_FALSE(green(image.getPixelAt(108, 53)));

    card.iconAlpha = 0.35f;
    image = paintOf(card);
    const juce::Colour dimmed = image.getPixelAt(60, 53);
    // At 0.35 the green adds about 89 of 255, and the card behind it adds the rest. The limits
    // allow for that without fixing the card's colour.
    EXPECT_GT(dimmed.getGreen(), 60);
    EXPECT_LT(dimmed.getGreen(), 140) << "drawn at its opacity over the card";
}

TEST(ValueRow, LaysOutTitleSliderEditorAndUnitAndKeepsTheEditorWhenTheTextIsTheSame)
{
    ValueRow row;
    row.setSize(263, 24);
    // The row is filled from both ends: 64 for the title on the left, then from the right the unit
    // (20), a gap of 4, the editor (54) and a gap of 8. The slider gets what remains, 64 to 177.
    EXPECT_EQ(row.title.getBounds(), R(0, 0, 64, 24));
    EXPECT_EQ(row.unit.getBounds(), R(243, 0, 20, 24));
    EXPECT_EQ(row.editor.getBounds(), R(185, 1, 54, 22));
    EXPECT_EQ(row.slider.getBounds(), R(64, 0, 113, 24));

    row.setValueText("42");
    EXPECT_EQ(row.editor.getText(), "42");
    // The caret stands between the two digits, as if the user were editing. Setting an equal text
    // must not move it.
    row.editor.setCaretPosition(1);
    row.setValueText("42");
    EXPECT_EQ(row.shownText, "42");
    EXPECT_EQ(row.editor.getCaretPosition(), 1) << "untouched";
    row.setValueText("7.5");
    EXPECT_EQ(row.editor.getText(), "7.5");
    EXPECT_EQ(row.shownText, "7.5");
}

TEST(SlimMeter, DrawsTheBarInTheColourOfItsZoneOverTheTrackAndTheGreenZone)
{
    const juce::Colour track(0xff24242d), green(0xff81c784), red(0xffef5350), low(0xff5a5a66);
    struct Row {
        float level;
        bool active;
        juce::Colour atStart; // at x 6 on the track's middle
    };
    // Both ends of the green zone belong to it: -26 and -12 are green, and -11.9 is already red.
    // At -60 and below there is no bar, and an inactive meter draws none even at -18.
    const Row rows[] = {
        { -26.0f, true, green }, { -12.0f, true, green }, { -11.9f, true, red }, { 3.0f, true, red },
        { -40.0f, true, low },   { -60.0f, true, track }, { -120.0f, true, track }, { -18.0f, false, track },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.level) + (row.active ? " active" : " inactive"));
        SlimMeter meter;
        meter.level = row.level;
        meter.active = row.active;
        meter.setSize(200, 20);
        const juce::Image image = paintOf(meter);
        EXPECT_EQ(image.getPixelAt(6, 10), row.atStart);
        // The green zone from -26 to -12 dB lies over the track, lighter.
        const juce::Colour zone = image.getPixelAt(140, 10);
        // From -26 dB up the bar reaches the zone and may hide it at x 140, so the zone's own
        // colour is tested only where the bar ends before it or is not drawn.
        if (!row.active || row.level < -26.0f) {
            EXPECT_NE(zone, track);
            EXPECT_GT(zone.getGreen(), track.getGreen());
        }
        EXPECT_EQ(image.getPixelAt(100, 1).getAlpha(), 0) << "nothing above the zone";
    }
}

TEST(MiniResponse, DrawsNothingForOnePointAndClampsToPlus3AndMinus36)
{
    MiniResponse response;
    response.colour = juce::Colour(0xffff0000);
    response.setSize(100, 44);
    // The threshold is well under full red, so a line softened by anti-aliasing still counts.
    const auto redAt = [](const juce::Image& image, int x, int y) { return image.getPixelAt(x, y).getRed() > 100; };

    // A line needs two points, so a single one has to leave the image untouched.
    response.points = { 0.0 };
    juce::Image image = paintOf(response);
    // ASSERT ends the test at the first painted pixel; otherwise up to 4400 failures could be
    // reported.
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0);

    // +3 dB lies 2 below the top, -36 dB 2 above the bottom.
    response.points = { 10.0, 10.0 };
    image = paintOf(response);
    // 10 dB is held at the upper limit and drawn at y 2. Finding no red at y 6 shows that the line
    // is thin and nothing is filled in below it.
    EXPECT_TRUE(redAt(image, 50, 2));
    EXPECT_FALSE(redAt(image, 50, 6));
    response.points = { -50.0, -80.0, -50.0 };
    image = paintOf(response);
    EXPECT_TRUE(redAt(image, 50, 42));
    EXPECT_FALSE(redAt(image, 50, 38));
    // Between the edges a value sits in proportion: -16.5 dB is halfway.
    response.points = { -16.5, -16.5 };
    image = paintOf(response);
    // The 39 dB from +3 to -36 span 40 px, y 2 to 42. -16.5 is 19.5 dB down, so it lies 20 px
    // lower, at y 22.
    EXPECT_TRUE(redAt(image, 50, 22));
}
