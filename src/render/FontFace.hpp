#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace cs {

/// A rasterised glyph: premultiplied RGBA rows top-down, with its placement.
struct GlyphBitmap {
    glm::ivec2 size{0};
    glm::ivec2 bearing{0};  // pixels from the pen to the bitmap's top-left, y up
    float advance = 0.0f;   // pixels
    bool colored = false;   // a colour emoji rather than coverage
    std::vector<std::uint8_t> rgba;
};

/// One font file opened with FreeType: outline fonts rasterise at any size, bitmap-only colour
/// fonts (Noto Color Emoji) at their single strike, scaled to the size asked for.
class FontFace {
public:
    FontFace() = default;
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    bool Open(const std::string& path);
    bool IsOpen() const { return face_ != nullptr; }
    bool HasGlyph(char32_t codepoint) const;
    /// False when the font has no such glyph.
    bool Render(char32_t codepoint, int pixelSize, GlyphBitmap& out);
    /// Ascender and line height at `pixelSize`, pixels.
    float Ascender(int pixelSize) const;
    float LineHeight(int pixelSize) const;
    /// Kerning between two glyphs, pixels (0 where the font has none).
    float Kerning(char32_t left, char32_t right, int pixelSize);

private:
    bool SetSize(int pixelSize);
    void* face_ = nullptr;  // FT_Face
    bool bitmapOnly_ = false;
    int currentSize_ = 0;
};

}  // namespace cs
