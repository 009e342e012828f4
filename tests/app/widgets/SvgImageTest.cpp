// SVG on screen: what the figure needs drawn as a browser draws it, the image
// kept until the text or the size changes, and a text that does not read.

#include "app/widgets/SvgImage.h"

#include <gtest/gtest.h>

namespace {

using tarn::ui::SvgImage;

// Compares channel by channel, alpha included, so a transparent pixel is not near an opaque one of
// the same colour. The channels are bytes but are subtracted as int, so a negative difference does
// not wrap.
bool near(juce::Colour a, juce::Colour b, int tolerance = 12)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
        && std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

} // namespace

TEST(SvgImage, DrawsPatternsAndGradientsWithFractionalRadiiAsTheExportedFigureShows)
{
    // The figure's hatch (a pattern, turned) and its cone (a radial gradient
    // in fractions of the box): JUCE's own reader made the first solid black
    // and the second flat.
    SvgImage svg;
    ASSERT_TRUE(svg.setText(
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 80 40"><defs>)svg"
        R"svg(<pattern id="h" width="8" height="8" patternUnits="userSpaceOnUse">)svg"
        R"svg(<rect width="4" height="8" fill="#ffffff"/></pattern>)svg"
        R"svg(<radialGradient id="g" cx="0.5" cy="0.5" r="0.5"><stop offset="0" stop-color="#ff0000"/>)svg"
        R"svg(<stop offset="1" stop-color="#0000ff"/></radialGradient></defs>)svg"
        R"svg(<rect width="40" height="40" fill="url(#h)"/>)svg"
        R"svg(<rect x="40" width="40" height="40" fill="url(#g)"/></svg>)svg"));
    EXPECT_EQ(svg.viewBox(), juce::Rectangle<double>(0, 0, 80, 40));
    // With 80 by 40 pixels for a view box of 80 by 40 and no transform, one unit is one pixel. The
    // tile is 8 wide and painted on its first 4, so x = 2 is white and x = 6 is open.
    const juce::Image image = svg.render(80, 40, {});
    ASSERT_TRUE(image.isValid());
    EXPECT_TRUE(near(image.getPixelAt(2, 20), juce::Colours::white));
    EXPECT_EQ(image.getPixelAt(6, 20).getAlpha(), 0) << "the pattern's gaps stay open";
    EXPECT_TRUE(near(image.getPixelAt(60, 20), juce::Colours::red, 40)) << "the middle of the gradient";
    // The gradient's box runs from 40 to 80, so its centre is at 60 and its radius is 20. Pixel 41
    // lies over nine tenths of the way out and is nearly pure blue.
    EXPECT_GT(image.getPixelAt(41, 20).getBlue(), 200) << "its rim";
}

TEST(SvgImage, KeepsItsImageUntilTheTextTheSizeOrTheTransformChanges)
{
    SvgImage svg;
    const std::string dot = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)svg"
                            R"svg(<circle cx="5" cy="5" r="5" fill="#00ff00"/></svg>)svg";
    ASSERT_TRUE(svg.setText(dot));
    // Kept alive through the test on purpose: while this image holds its pixel data, a new image
    // cannot get the same address, so comparing addresses really tells whether the image was drawn
    // again.
    const auto first = svg.render(20, 20, juce::AffineTransform::scale(2.0f));
    const auto* pixels = first.getPixelData();
    EXPECT_EQ(svg.render(20, 20, juce::AffineTransform::scale(2.0f)).getPixelData(), pixels);
    EXPECT_FALSE(svg.setText(dot)) << "the same text is not read again";
    EXPECT_EQ(svg.render(20, 20, juce::AffineTransform::scale(2.0f)).getPixelData(), pixels);
    EXPECT_NE(svg.render(30, 30, juce::AffineTransform::scale(3.0f)).getPixelData(), pixels);
    // At a scale of 3 the circle's centre, 5, lands on pixel 15.
    EXPECT_TRUE(near(svg.render(30, 30, juce::AffineTransform::scale(3.0f)).getPixelAt(15, 15), juce::Colours::lime));

    // One more space draws the same picture but is another text, so it is read again.
    ASSERT_TRUE(svg.setText(dot + " "));
    EXPECT_TRUE(svg.hasDocument());
    // An empty size or a transform that shrinks all to nothing gives an invalid image, even though
    // the document is good.
    EXPECT_FALSE(svg.render(0, 30, {}).isValid());
    EXPECT_FALSE(svg.render(30, 30, juce::AffineTransform::scale(0.0f)).isValid());
}

TEST(SvgImage, ATextThatDoesNotReadDrawsNothingAndIsKept)
{
    SvgImage svg;
    // A good drawing comes first, so that the loop can show that a bad text removes it and does
    // not leave it on screen.
    ASSERT_TRUE(
        svg.setText(R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><circle r="5"/></svg>)svg"));
    ASSERT_TRUE(svg.render(10, 10, {}).isValid());
    // Markup cut short, plain words, and a well-formed svg element with neither size nor content.
    for (const char* text : { "<svg", "not svg at all", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>" }) {
        SCOPED_TRACE(text);
        // True means that the text was new, not that it could be read; hasDocument() tells that.
        // The bad text is stored too, so setting it a second time returns false and does not try
        // it again.
        EXPECT_TRUE(svg.setText(text));
        EXPECT_FALSE(svg.hasDocument());
        EXPECT_EQ(svg.text(), text);
        EXPECT_FALSE(svg.render(10, 10, {}).isValid()) << "the last good drawing is gone too";
        EXPECT_FALSE(svg.setText(text));
    }
}
