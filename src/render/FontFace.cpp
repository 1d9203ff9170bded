/*
 * Rasterises glyphs through FreeType into RGBA bitmaps and answers metric queries. Open comes
 * first; until it succeeds the other calls return fallback values. The face's current size is
 * shared state, so Render and Kerning go through SetSize before loading anything, whereas Ascender
 * and LineHeight work from design units and leave it alone. Outline glyphs come out at the
 * requested size, while those of bitmap-only fonts are resampled from their strike.
 */
#include "render/FontFace.hpp"

#include <algorithm>
#include <cmath>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace cs {
namespace {

// One library for the process; faces are few and live as long as the renderer.
FT_Library Library() {
    // Initialised once, on the first call. A failure is remembered as null, so each later Open
    // fails too.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return lib;
}

FT_Face Face(void* f) {
    return static_cast<FT_Face>(f);
}

}  // namespace

FontFace::~FontFace() {
    if (face_) FT_Done_Face(Face(face_));
}

bool FontFace::Open(const std::string& path) {
    FT_Library lib = Library();
    if (!lib) return false;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, path.c_str(), 0, &face) != 0) return false;
    // Stored only after success, so a failed Open leaves the object as it was.
    face_ = face;
    bitmapOnly_ = !FT_IS_SCALABLE(face) && face->num_fixed_sizes > 0;
    if (bitmapOnly_) FT_Select_Size(face, 0);  // the one strike; FT_Set_Pixel_Sizes fails
    return true;
}

// FreeType returns index 0 for a character the font does not map.
bool FontFace::HasGlyph(char32_t codepoint) const {
    return face_ && FT_Get_Char_Index(Face(face_), codepoint) != 0;
}

// Bitmap-only faces keep the strike selected in Open. For outlines the size is cached only once
// FreeType accepts it, so a refused size is tried again on the next call.
bool FontFace::SetSize(int pixelSize) {
    if (bitmapOnly_) return true;
    if (pixelSize == currentSize_) return true;
    if (FT_Set_Pixel_Sizes(Face(face_), 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
    currentSize_ = pixelSize;
    return true;
}

// Scales design units directly, without rounding: an ascender of 1900 in an em of 2000 gives 19 at
// 20 pixels.
float FontFace::Ascender(int pixelSize) const {
    if (!face_) return 0.0f;
    const FT_Face f = Face(face_);
    return static_cast<float>(f->ascender) / static_cast<float>(f->units_per_EM) *
           static_cast<float>(pixelSize);
}

float FontFace::LineHeight(int pixelSize) const {
    // Without a face a line is still as tall as the text, so stacked lines do not collapse onto
    // each other.
    if (!face_) return static_cast<float>(pixelSize);
    const FT_Face f = Face(face_);
    return static_cast<float>(f->height) / static_cast<float>(f->units_per_EM) *
           static_cast<float>(pixelSize);
}

float FontFace::Kerning(char32_t left, char32_t right, int pixelSize) {
    // SetSize stands last so that the face's size changes only when there is kerning to look up.
    if (!face_ || bitmapOnly_ || !FT_HAS_KERNING(Face(face_)) || !SetSize(pixelSize)) return 0.0f;
    const FT_Face f = Face(face_);
    FT_Vector k{};
    FT_Get_Kerning(f, FT_Get_Char_Index(f, left), FT_Get_Char_Index(f, right), FT_KERNING_DEFAULT,
                   &k);
    // FreeType reports 26.6 fixed point here, so -96 means -1.5 pixels.
    return static_cast<float>(k.x) / 64.0f;
}

// Every failure returns before the first write to out, so the caller's bitmap is then unchanged.
bool FontFace::Render(char32_t codepoint, int pixelSize, GlyphBitmap& out) {
    if (!face_ || !SetSize(pixelSize)) return false;
    const FT_Face f = Face(face_);
    const FT_UInt index = FT_Get_Char_Index(f, codepoint);
    if (index == 0) return false;
    // A strike is already a bitmap and only needs its colour loaded; an outline has to be
    // rendered, here with light hinting.
    const FT_Int32 flags = bitmapOnly_ ? FT_LOAD_COLOR : (FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT);
    if (FT_Load_Glyph(f, index, flags) != 0) return false;
    if (f->glyph->format != FT_GLYPH_FORMAT_BITMAP) return false;
    const FT_Bitmap& bm = f->glyph->bitmap;
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    std::vector<std::uint8_t> src(static_cast<std::size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y) {
        // Steps by pitch, not width, since rows may be padded.
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        for (int x = 0; x < w; ++x) {
            std::uint8_t* d = &src[(static_cast<std::size_t>(y) * w + x) * 4];
            if (bm.pixel_mode == FT_PIXEL_MODE_BGRA) {  // premultiplied already
                d[0] = row[x * 4 + 2], d[1] = row[x * 4 + 1], d[2] = row[x * 4 + 0],
                d[3] = row[x * 4 + 3];
            } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
                // Coverage in all four channels is premultiplied white, which a multiplication can
                // tint.
                d[0] = d[1] = d[2] = d[3] = row[x];
            } else if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
                // One bit per pixel, highest bit first: x = 10 tests mask 0x20 of byte 1.
                const std::uint8_t v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                d[0] = d[1] = d[2] = d[3] = v;
            }
        }
    }
    out.colored = bm.pixel_mode == FT_PIXEL_MODE_BGRA;
    const float strike =
        bitmapOnly_ ? static_cast<float>(f->size->metrics.y_ppem) : static_cast<float>(pixelSize);
    // A strike of 128 asked for at 32 gives 0.25; for outlines the scale is 1.
    const float scale = strike > 0.0f ? static_cast<float>(pixelSize) / strike : 1.0f;
    // Also takes empty glyphs such as a space, which keep their advance; the filter below would
    // read past their empty source.
    if (!bitmapOnly_ || std::abs(scale - 1.0f) < 1e-3f || w == 0 || h == 0) {
        out.size = {w, h};
        out.bearing = {f->glyph->bitmap_left, f->glyph->bitmap_top};
        out.advance = static_cast<float>(f->glyph->advance.x) / 64.0f * scale;
        out.rgba = std::move(src);
        return true;
    }
    // Scale the strike down with a box filter over the source pixels each target pixel covers.
    const int tw = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * scale)));
    const int th = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * scale)));
    out.size = {tw, th};
    out.rgba.assign(static_cast<std::size_t>(tw) * th * 4, 0);
    for (int ty = 0; ty < th; ++ty)
        for (int tx = 0; tx < tw; ++tx) {
            // Neighbouring ranges meet without gaps: 5 pixels into 2 gives 0..2 and 2..5, ends
            // excluded. When enlarging, the max keeps at least one source pixel in each range and
            // so n above zero.
            const int x0 = tx * w / tw, x1 = std::max(x0 + 1, (tx + 1) * w / tw);
            const int y0 = ty * h / th, y1 = std::max(y0 + 1, (ty + 1) * h / th);
            unsigned sum[4] = {0, 0, 0, 0};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    for (int c = 0; c < 4; ++c)
                        sum[c] += src[(static_cast<std::size_t>(y) * w + x) * 4 + c];
            // A plain average is right because the colours are premultiplied: transparent pixels
            // add no colour.
            const unsigned n = static_cast<unsigned>((x1 - x0) * (y1 - y0));
            for (int c = 0; c < 4; ++c)
                out.rgba[(static_cast<std::size_t>(ty) * tw + tx) * 4 + c] =
                    static_cast<std::uint8_t>(sum[c] / n);
        }
    out.bearing = {static_cast<int>(std::lround(static_cast<float>(f->glyph->bitmap_left) * scale)),
                   static_cast<int>(std::lround(static_cast<float>(f->glyph->bitmap_top) * scale))};
    out.advance = static_cast<float>(f->glyph->advance.x) / 64.0f * scale;
    return true;
}

}  // namespace cs
