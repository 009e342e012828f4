/*
 * Decodes the built-in font and logo data once and hands the results to the kit's widgets. The
 * free functions for the typeface, the font and the logo go through one lazily built holder, whose
 * constructor runs the decoding functions in detail. A single mutex covers both the holder's
 * pointer and its cache of tinted logos. Decoding reports unusable input as null, which callers
 * answer with the default font or with no logo.
 */
#include "kit/appkit/ui/Brand.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace korvex::appkit {

namespace detail {
// Generated at build time: the brand font file as Base64 text, and the logo.
extern const char* const brandFontChunks[];
extern const std::size_t brandFontChunkCount;
extern const unsigned char logoSvg[];
extern const std::size_t logoSvgSize;
} // namespace detail

namespace {

class Resources final : public juce::DeletedAtShutdown {
public:
    static Resources& get()
    {
        // The lock stays held while the constructor runs, and the mutex is not recursive, so
        // nothing called during construction may come back through get().
        const std::lock_guard lock(mutex());
        if (instance() == nullptr)
            instance() = new Resources();
        return *instance();
    }

    ~Resources() override
    {
        // Clearing the pointer makes a later get() build a new holder instead of returning this
        // destroyed one.
        const std::lock_guard lock(mutex());
        instance() = nullptr;
    }

    juce::Typeface::Ptr typeface;

    const juce::Drawable* logo(juce::Colour tint)
    {
        if (logo_ == nullptr)
            return nullptr;
        // White must skip the tinting: scaling would turn the #999999 parts into 255 * 0.8 = 204,
        // or #cccccc, and so change the logo's greys.
        if (tint == juce::Colours::white)
            return logo_.get();
        const std::lock_guard lock(mutex());
        // A missing key yields a null entry, which marks a tint not made yet. The key includes
        // alpha, so the same red, green and blue at two opacities are two drawables. Entries are
        // not removed while the holder lives, so returned pointers stay valid until then.
        auto& made = tints_[tint.getARGB()];
        if (made == nullptr)
            made = detail::tinted(*logo_, tint);
        return made.get();
    }

private:
    Resources()
        : typeface(detail::typefaceFromBase64({ detail::brandFontChunks, detail::brandFontChunkCount }))
        , logo_(detail::drawableFromSvg(reinterpret_cast<const char*>(detail::logoSvg)))
    {
    }

    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static Resources*& instance()
    {
        static Resources* r = nullptr;
        return r;
    }

    std::unique_ptr<juce::Drawable> logo_;
    std::map<juce::uint32, std::unique_ptr<juce::Drawable>> tints_;
};

// JUCE 7 dereferences FreeType's empty face when the bytes are no font, so
// FreeType is asked first.
bool isFontFile(const void* data, std::size_t size)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    // FreeType reads from the caller's buffer without copying it, so the bytes must outlive the
    // face; here the face is closed before returning.
    const bool ok = FT_New_Memory_Face(library, static_cast<const FT_Byte*>(data), static_cast<FT_Long>(size), 0, &face) == 0;
    if (ok)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}

juce::Colour scaled(juce::Colour tint, float factor)
{
    // Factors from 0 to 1 keep the result within a byte: 255 at 0.45 gives 114.75, rounded to 115.
    const auto part = [factor](juce::uint8 c) { return static_cast<juce::uint8>(juce::roundToInt(c * factor)); };
    return juce::Colour(part(tint.getRed()), part(tint.getGreen()), part(tint.getBlue()), tint.getAlpha());
}

} // namespace

juce::Typeface::Ptr brandTypeface()
{
    return Resources::get().typeface;
}

juce::Font fontOf(const juce::Typeface::Ptr& typeface, float height)
{
    return typeface != nullptr ? juce::Font(typeface).withHeight(height) : juce::Font(height);
}

juce::Font brandFont(float height)
{
    return fontOf(brandTypeface(), height);
}

const juce::Drawable* makerLogo(juce::Colour tint)
{
    return Resources::get().logo(tint);
}

namespace detail {

juce::Typeface::Ptr typefaceFromBase64(std::span<const char* const> chunks)
{
    // The chunks are joined before decoding, so a chunk may end in the middle of a four-character
    // Base64 group.
    std::string text;
    for (const char* chunk : chunks)
        text += chunk;
    juce::MemoryOutputStream bytes;
    if (text.empty() || !juce::Base64::convertFromBase64(bytes, juce::String::fromUTF8(text.data(), static_cast<int>(text.size()))))
        return {};
    if (!isFontFile(bytes.getData(), bytes.getDataSize()))
        return {};
    auto typeface = juce::Typeface::createSystemTypefaceFor(bytes.getData(), bytes.getDataSize());
    if (typeface == nullptr)
        return {};
    // A face without outlines (bitmaps only) would draw nothing at all.
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface->getGlyphPositions("H", glyphs, offsets);
    juce::Path outline;
    if (glyphs.isEmpty() || !typeface->getOutlineForGlyph(glyphs[0], outline) || outline.isEmpty())
        return {};
    return typeface;
}

std::unique_ptr<juce::Drawable> drawableFromSvg(const char* svgText)
{
    const auto xml = juce::parseXML(juce::String::fromUTF8(svgText));
    if (xml == nullptr || !xml->hasTagName("svg"))
        return {};
    return juce::Drawable::createFromSVG(*xml);
}

std::unique_ptr<juce::Drawable> tinted(const juce::Drawable& logo, juce::Colour tint)
{
    // Colours are replaced in a copy because the original must keep its source greys and white for
    // the next tint.
    auto copy = logo.createCopy();
    // Darkest first: no target colour can equal a source replaced after it
    // (0.45 of a channel stays below 0x99, 0.8 below 0xff), so no part is tinted twice.
    copy->replaceColour(juce::Colour(0xff444444), scaled(tint, 0.45f));
    copy->replaceColour(juce::Colour(0xff999999), scaled(tint, 0.8f));
    copy->replaceColour(juce::Colours::white, tint);
    return copy;
}

} // namespace detail

} // namespace korvex::appkit
