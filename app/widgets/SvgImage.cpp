/*
 * Turns SVG text into a kept pixel image and paints it. setText parses the text into a librsvg
 * handle and a view box, render rasterises that through cairo, and draw works out the pixel size
 * from the graphics context, calls render and places the result. setText drops the kept image, so
 * render need compare only the size and the transform to know whether it still fits.
 */
#include "app/widgets/SvgImage.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstring>

namespace tarn::ui {

// Owns one reference to the handle and gives it up when destroyed. Copying is barred because two
// owners would release the same reference twice.
struct SvgImage::Document {
    explicit Document(RsvgHandle* h)
        : handle(h)
    {
    }
    ~Document() { g_object_unref(handle); }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    RsvgHandle* handle;
};

namespace {

// Message thread only, as every SvgImage.
std::uint64_t reads = 0;

// Cairo puts a context into an error state when its matrix cannot be inverted, so a transform with
// a NaN, an infinity or a zero determinant (a scale of 0 in x, say) is turned away before any
// surface is made.
bool usable(const juce::AffineTransform& t)
{
    const float values[] = { t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12 };
    for (const float v : values)
        if (!std::isfinite(v))
            return false;
    return t.getDeterminant() != 0.0f;
}

} // namespace

SvgImage::SvgImage() = default;
SvgImage::~SvgImage() = default;

std::uint64_t SvgImage::documentsRead() noexcept
{
    return reads;
}

bool SvgImage::setText(std::string_view text)
{
    if (text == text_)
        return false;
    // The text is stored and the former document, box and image are dropped before parsing, so
    // every early return below leaves an object without a document that still remembers which text
    // it was given.
    text_ = std::string(text);
    document_.reset();
    viewBox_ = {};
    image_ = {};
    if (text_.empty())
        return true;

    // No base file: a document cannot reach out to other files.
    ++reads;
    GError* error = nullptr;
    RsvgHandle* handle
        = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text_.data()), text_.size(), &error);
    if (error != nullptr)
        g_error_free(error);
    if (handle == nullptr)
        return true;
    // The handle has an owner from here on, so the early return for an empty box releases it too.
    auto document = std::make_unique<Document>(handle);

    gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
    RsvgLength width {}, height {};
    RsvgRectangle box {};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height, &hasViewBox, &box);
    // A view box without area counts as none. A document of 200 by 100 px without a view box then
    // gets 0, 0, 200, 100.
    if (hasViewBox && box.width > 0.0 && box.height > 0.0) {
        viewBox_ = { box.x, box.y, box.width, box.height };
    } else {
        double w = 0.0, h = 0.0;
        if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) && w > 0.0 && h > 0.0)
            viewBox_ = { 0.0, 0.0, w, h };
    }
    if (viewBox_.isEmpty())
        return true;
    // Set last, so a document here always comes with a view box that is not empty.
    document_ = std::move(document);
    return true;
}

juce::Image SvgImage::render(int width, int height, const juce::AffineTransform& toPixels)
{
    if (document_ == nullptr || width <= 0 || height <= 0 || !usable(toPixels))
        return {};
    // juce::Image shares its pixels between copies, so this hands out the kept image itself:
    // drawing into the result would change what later calls return.
    if (image_.isValid() && image_.getWidth() == width && image_.getHeight() == height && imageTransform_ == toPixels)
        return image_;

    // Dropped first, so a failed drawing returns an invalid image and the next call tries again.
    image_ = {};
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return {};
    }
    cairo_t* cr = cairo_create(surface);
    // One transform from the document's units to pixels; the view box is
    // rendered onto itself, so librsvg adds none of its own.
    cairo_matrix_t matrix;
    // Cairo takes the matrix column by column (xx, yx, xy, yy, x0, y0), hence mat10 before mat01.
    cairo_matrix_init(&matrix, toPixels.mat00, toPixels.mat10, toPixels.mat01, toPixels.mat11, toPixels.mat02,
                      toPixels.mat12);
    cairo_set_matrix(cr, &matrix);
    const RsvgRectangle viewport { viewBox_.getX(), viewBox_.getY(), viewBox_.getWidth(), viewBox_.getHeight() };
    GError* error = nullptr;
    const bool drawn = rsvg_handle_render_document(document_->handle, cr, &viewport, &error) != FALSE;
    if (error != nullptr)
        g_error_free(error);
    cairo_destroy(cr);
    // Cairo asks for a flush before the surface's memory is read directly.
    cairo_surface_flush(surface);

    if (drawn) {
        // Both hold premultiplied ARGB in native 32-bit words.
        juce::Image image(juce::Image::ARGB, width, height, false);
        {
            const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
            const unsigned char* source = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            // Copied row by row because the two images may pad their rows differently.
            for (int y = 0; y < height; ++y)
                std::memcpy(pixels.getLinePointer(y), source + static_cast<std::ptrdiff_t>(y) * stride,
                            static_cast<std::size_t>(width) * 4);
        }
        image_ = image;
        imageTransform_ = toPixels;
    }
    cairo_surface_destroy(surface);
    return image_;
}

void SvgImage::draw(juce::Graphics& g, juce::Rectangle<int> area, const juce::AffineTransform& toArea, float opacity)
{
    if (document_ == nullptr || area.isEmpty())
        return;
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int width = juce::roundToInt(static_cast<float>(area.getWidth()) * scale);
    const int height = juce::roundToInt(static_cast<float>(area.getHeight()) * scale);
    if (width <= 0 || height <= 0)
        return;
    // The scale is taken again from the rounded size, so the image covers the area exactly: 101 px
    // at 1.25 is 126.25, rounded to 126, which makes sx about 1.2475.
    const float sx = static_cast<float>(width) / static_cast<float>(area.getWidth());
    const float sy = static_cast<float>(height) / static_cast<float>(area.getHeight());
    const juce::Image image = render(width, height, toArea.scaled(sx, sy));
    if (!image.isValid())
        return;
    const juce::Graphics::ScopedSaveState state(g);
    g.setOpacity(opacity);
    // Undoes sx and sy, so that one image pixel falls on one physical pixel, then moves the image
    // to the area's corner.
    g.drawImageTransformed(image, juce::AffineTransform::scale(1.0f / sx, 1.0f / sy)
                                      .translated(static_cast<float>(area.getX()), static_cast<float>(area.getY())));
}

} // namespace tarn::ui
