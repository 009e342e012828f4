#pragma once

// An SVG document on screen. librsvg draws it (patterns, markers, gradients
// with fractional radii and numeric font weights as a browser does) into a
// juce::Image, which is kept until the text or the pixel size changes.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tarn::ui {

class SvgImage {
public:
    SvgImage();
    ~SvgImage();
    SvgImage(const SvgImage&) = delete;
    SvgImage& operator=(const SvgImage&) = delete;

    // Keeps the text and reads it when it differs from the kept one; true when
    // it differed. A text that does not read gives no document, and is not
    // read again until another text comes.
    bool setText(std::string_view text);
    const std::string& text() const { return text_; }
    // How many texts every SvgImage of the program has read so far.
    static std::uint64_t documentsRead() noexcept;
    bool hasDocument() const { return document_ != nullptr; }

    // The document's view box in its own units (its pixel size when it has
    // none); empty without a document.
    juce::Rectangle<double> viewBox() const { return viewBox_; }

    // The document drawn into an image of the size, its units mapped to the
    // image's pixels by the transform; an invalid image without a document or
    // for an empty size. The image is made again only when the text, the size
    // or the transform changed.
    juce::Image render(int width, int height, const juce::AffineTransform& toPixels);

    // Draws the document into the area of g's component, its units mapped to
    // the area's own pixels (the area's top left is 0, 0) by the transform, at
    // the context's physical pixel scale and with the opacity.
    void draw(juce::Graphics& g, juce::Rectangle<int> area, const juce::AffineTransform& toArea,
              float opacity = 1.0f);

private:
    struct Document;

    std::string text_;
    std::unique_ptr<Document> document_;
    juce::Rectangle<double> viewBox_;
    juce::Image image_;
    juce::AffineTransform imageTransform_;
};

} // namespace tarn::ui
