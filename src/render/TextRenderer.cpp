/*
 * Text with bold and colour tags becomes textured quads cut from one glyph atlas. Fit does the
 * layout for Draw, Measure and FittedSize: Parse yields styled characters, Wrap breaks them into
 * lines, and the size is lowered to suit the box. GlyphFor rasterises a glyph when it is first
 * needed, even while only measuring, and packs it into the atlas, which doubles when it runs out
 * of room. Init has to succeed first, and BeginFrame belongs between frames, since it deletes
 * textures that queued quads may still use.
 */
#include "render/TextRenderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <epoxy/gl.h>

#include "render/FontFace.hpp"
#include "render/QuadBatch.hpp"

namespace cs {
namespace {

constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

// Decodes one UTF-8 sequence at `i`; a malformed byte reads as U+FFFD and is skipped.
char32_t NextCodepoint(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80) return b0;
    // The lead byte tells how many bytes follow, and the shifted mask below strips its length
    // bits. For E2 82 AC two follow: E2 leaves 2, 82 makes it 0x82 and AC makes it 0x20AC.
    int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    char32_t cp = b0 & (0x3F >> extra);
    for (; extra > 0; --extra) {
        // The byte that breaks a sequence is not consumed, so a letter or '<' after a truncated
        // one is still read as itself.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

// Takes RRGGBB or RRGGBBAA, with or without '#'; six digits mean full alpha. "#FF8000" gives 1,
// 128/255, 0 and alpha 1. `out` is written only on success, so Parse can treat a bad colour as
// plain text.
bool ParseHexColor(std::string_view hex, glm::vec4& out) {
    if (hex.starts_with('#')) hex.remove_prefix(1);
    if (hex.size() != 6 && hex.size() != 8) return false;
    // strtoul needs a terminated string, which a view into the tag is not.
    const std::string h(hex);
    char* end = nullptr;
    const unsigned long v = std::strtoul(h.c_str(), &end, 16);
    if (*end != '\0') return false;
    if (hex.size() == 6)
        out = glm::vec4(static_cast<float>((v >> 16) & 0xFF) / 255.0f,
                        static_cast<float>((v >> 8) & 0xFF) / 255.0f,
                        static_cast<float>(v & 0xFF) / 255.0f, 1.0f);
    else
        out = glm::vec4(static_cast<float>((v >> 24) & 0xFF) / 255.0f,
                        static_cast<float>((v >> 16) & 0xFF) / 255.0f,
                        static_cast<float>((v >> 8) & 0xFF) / 255.0f,
                        static_cast<float>(v & 0xFF) / 255.0f);
    return true;
}

}  // namespace

TextRenderer::TextRenderer() = default;
TextRenderer::~TextRenderer() {
    if (atlas_) glDeleteTextures(1, &atlas_);
    for (unsigned t : retired_) glDeleteTextures(1, &t);
}

// Only the regular face is required; GlyphFor checks bold_ and emoji_ before using them. The atlas
// comes last, so a failed Init creates no texture.
bool TextRenderer::Init(std::string* error) {
    regular_ = std::make_unique<FontFace>();
    bold_ = std::make_unique<FontFace>();
    emoji_ = std::make_unique<FontFace>();
    if (!regular_->Open(kRegular)) {
        if (error) *error = std::string("font missing: ") + kRegular;
        return false;
    }
    if (!bold_->Open(kBold)) bold_.reset();  // bold falls back to regular
    if (!emoji_->Open(kEmoji)) emoji_.reset();
    AllocateAtlas(kFirstAtlasSize);
    return true;
}

// Overwrites atlas_ without deleting what it held. The caller deals with the old texture first:
// GrowAtlas keeps its name for retired_, BeginFrame deletes it.
void TextRenderer::AllocateAtlas(int size) {
    atlasSize_ = size;
    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlasSize_, atlasSize_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    // Cleared in bands (filtering reads the gaps between glyphs), not from one picture-sized
    // buffer of zeros.
    constexpr int kBand = 64;
    // At a side of 1024 a band takes 256 KiB, where the whole picture would take 4 MiB.
    const std::vector<unsigned char> zeros(static_cast<std::size_t>(atlasSize_) * kBand * 4, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int y = 0; y < atlasSize_; y += kBand)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, atlasSize_, std::min(kBand, atlasSize_ - y),
                        GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Leaves pen_ and rowHeight_ alone: packing carries on where it stood, with the new room to the
// right and below.
void TextRenderer::GrowAtlas() {
    // Every glyph keeps its texels: they are copied to the same place in an atlas twice the
    // side, so each glyph's coordinates halve (exactly, in floating point).
    const unsigned old = atlas_;
    const int oldSize = atlasSize_;
    AllocateAtlas(oldSize * 2);
    if (epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_copy_image") ||
        epoxy_has_gl_extension("GL_EXT_copy_image")) {
        glCopyImageSubData(old, GL_TEXTURE_2D, 0, 0, 0, 0, atlas_, GL_TEXTURE_2D, 0, 0, 0, 0,
                           oldSize, oldSize, 1);
    } else {
        // Without image copies, the old atlas is attached to a temporary read framebuffer and
        // copied from there. The previous read binding is put back so that the caller's
        // framebuffer setup survives a growth in mid-frame.
        GLint bound = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, old, 0);
        glBindTexture(GL_TEXTURE_2D, atlas_);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, oldSize, oldSize);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(bound));
        glDeleteFramebuffers(1, &fbo);
    }
    retired_.push_back(old);  // deleted next frame: quads queued this frame still use it
    for (auto& [key, glyph] : glyphs_) {
        glyph.uvMin *= 0.5f;
        glyph.uvMax *= 0.5f;
    }
}

// Call it once the last frame's quads have been drawn and before new text is queued. A full atlas
// is emptied here and not in GlyphFor, because quads already queued point into it. Clearing
// glyphs_ and the pen together with the texture keeps stale coordinates from being used.
void TextRenderer::BeginFrame() {
    for (unsigned t : retired_) glDeleteTextures(1, &t);
    retired_.clear();
    if (!full_) return;
    // Full at the largest size: start again empty, between frames.
    if (atlas_) glDeleteTextures(1, &atlas_);
    AllocateAtlas(atlasSize_);
    glyphs_.clear();
    pen_ = {1, 1};
    rowHeight_ = 0;
    full_ = false;
}

// Tries the bold or regular face, then the emoji face, then U+FFFD in place of the missing
// character. The test on the code ends that recursion: if U+FFFD itself cannot be rendered, a
// default Glyph is stored for it.
const TextRenderer::Glyph& TextRenderer::GlyphFor(char32_t code, bool bold, int pixels) {
    // The code sits above bit 24, the weight at bit 16 and the pixel size below: bold 'A' at 32
    // pixels is 0x41010020. Each size and weight therefore has its own atlas entry.
    const std::uint64_t key = (std::uint64_t{code} << 24) | (std::uint64_t{bold} << 16) |
                              static_cast<std::uint64_t>(pixels & 0xFFFF);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    static const Glyph kNone;
    if (full_) return kNone;
    FontFace* face = bold && bold_ ? bold_.get() : regular_.get();
    GlyphBitmap bm;
    bool ok = face->HasGlyph(code) && face->Render(code, pixels, bm);
    if (!ok && emoji_ && emoji_->HasGlyph(code)) ok = emoji_->Render(code, pixels, bm);
    if (!ok && code != U'\uFFFD') return GlyphFor(U'\uFFFD', bold, pixels);
    Glyph g;
    if (ok) {
        g.size = bm.size, g.bearing = bm.bearing, g.advance = bm.advance, g.colored = bm.colored;
        g.valid = true;
        // A glyph without pixels, such as a space, keeps its advance but takes no atlas room.
        if (bm.size.x > 0 && bm.size.y > 0) {
            // Glyphs are packed in rows, with a texel between them so that linear filtering does
            // not pick up a neighbour. One that would cross the right edge starts a new row below
            // the tallest glyph of the current one: from y 1 with row height 30, the next row
            // begins at y 32. The result then says whether it also fits above the lower edge.
            const auto fits = [&] {
                if (pen_.x + bm.size.x + 1 > atlasSize_) {
                    pen_ = {1, pen_.y + rowHeight_ + 1};
                    rowHeight_ = 0;
                }
                return pen_.y + bm.size.y + 1 <= atlasSize_ && bm.size.x + 2 <= atlasSize_;
            };
            while (!fits()) {
                if (atlasSize_ >= kLargestAtlasSize) {
                    // The glyph is not stored, so it gets another try after BeginFrame has emptied
                    // the atlas. Until then GlyphFor serves only glyphs it already holds.
                    full_ = true;
                    return kNone;
                }
                GrowAtlas();
            }
            glBindTexture(GL_TEXTURE_2D, atlas_);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexSubImage2D(GL_TEXTURE_2D, 0, pen_.x, pen_.y, bm.size.x, bm.size.y, GL_RGBA,
                            GL_UNSIGNED_BYTE, bm.rgba.data());
            // Taken after the loop, because GrowAtlas may have changed atlasSize_.
            const float s = 1.0f / static_cast<float>(atlasSize_);
            // Rows went in top-down, so the glyph's bottom edge has the larger v.
            g.uvMin = glm::vec2(pen_.x, pen_.y + bm.size.y) * s;
            g.uvMax = glm::vec2(pen_.x + bm.size.x, pen_.y) * s;
            pen_.x += bm.size.x + 1;
            rowHeight_ = std::max(rowHeight_, bm.size.y);
        }
    }
    return glyphs_.emplace(key, g).first->second;
}

// Known tags change the state and vanish; unknown ones, bad colours and a '<' without '>' stay as
// visible text. Colours form a stack, so closing one returns to the colour around it. Bold is a
// depth, so nested tags need as many closings, and a surplus closing is ignored. "a<b>c</b>" gives
// two characters, the second bold.
std::vector<TextRenderer::Char> TextRenderer::Parse(std::string_view text,
                                                    const TextStyle& style) const {
    std::vector<Char> out;
    std::vector<glm::vec4> colors;
    int boldDepth = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            const std::size_t close = text.find('>', i);
            if (close != std::string_view::npos) {
                const std::string_view tag = text.substr(i + 1, close - i - 1);
                glm::vec4 c;
                bool known = true;
                if (tag == "b")
                    ++boldDepth;
                else if (tag == "/b")
                    boldDepth = std::max(0, boldDepth - 1);
                else if (tag.starts_with("color=") && ParseHexColor(tag.substr(6), c))
                    colors.push_back(c);
                else if (tag == "/color") {
                    if (!colors.empty()) colors.pop_back();
                } else
                    known = false;
                if (known) {
                    i = close + 1;
                    continue;
                }
            }
        }
        const char32_t cp = NextCodepoint(text, i);
        if (cp == U'\r' || cp == 0xFE0F || cp == 0x200D) continue;  // no shaping: drop joiners
        out.push_back({cp, style.bold || boldDepth > 0,
                       colors.empty() ? style.color : colors.back(), !colors.empty()});
    }
    return out;
}

// Each pass measures from `start` and emits one line, given as a range in `chars`. With advances
// of 1 and a width of 4, "aa bb" overflows at the last b and breaks at the space into "aa" and
// "bb"; that space belongs to neither line. Empty input still gives one empty line, so callers can
// subtract 1 from the line count.
std::vector<TextRenderer::Line> TextRenderer::Wrap(const std::vector<Char>& chars, float maxWidth,
                                                   int pixels, float unit) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start <= chars.size()) {
        float width = 0.0f;
        std::size_t i = start, lastSpace = std::string::npos;
        float widthAtSpace = 0.0f;
        bool broke = false;
        for (; i < chars.size(); ++i) {
            const char32_t c = chars[i].code;
            if (c == U'\n') break;
            const float adv = GlyphFor(c, chars[i].bold, pixels).advance * unit;
            if (c == U' ') lastSpace = i, widthAtSpace = width;
            // Spaces may hang over the edge without causing a break. Requiring i > start puts at
            // least one character on a line; otherwise a glyph wider than the box would loop for
            // ever. The 0.01 keeps rounding from splitting a line that fits exactly.
            if (width + adv > maxWidth + 0.01f && i > start && c != U' ') {
                if (lastSpace != std::string::npos && lastSpace > start) {
                    lines.push_back({start, lastSpace - start, widthAtSpace});
                    start = lastSpace + 1;
                } else {
                    lines.push_back({start, i - start, width});  // one long word: break it
                    start = i;
                }
                broke = true;
                break;
            }
            width += adv;
        }
        if (broke) continue;
        // Trailing spaces do not count towards centring.
        std::size_t end = i;
        float w = width;
        while (end > start && chars[end - 1].code == U' ') {
            --end;
            w -= GlyphFor(U' ', chars[end].bold, pixels).advance * unit;
        }
        lines.push_back({start, end - start, w});
        if (i >= chars.size()) break;
        start = i + 1;  // past the newline
    }
    return lines;
}

// Glyphs are rasterised at px and scaled by `unit`, so trying smaller sizes reuses the same atlas
// entries. Width is settled first, for the widest word, then height by wrapping again at smaller
// sizes.
TextRenderer::Fitted TextRenderer::Fit(std::string_view text, glm::vec2 min, glm::vec2 max,
                                       const TextStyle& style) {
    Fitted f;
    // The lower bound also keeps the divisions by px valid.
    const int px = std::clamp(style.rasterPixels, 4, 256);
    f.chars = Parse(text, style);
    const float boxWidth = std::max(max.x - min.x, 1e-4f), boxHeight = max.y - min.y;
    float size = style.size;
    // The widest word decides the smallest width the text can take without splitting a word.
    float word = 0.0f, widest = 0.0f;
    for (const Char& c : f.chars) {
        if (c.code == U' ' || c.code == U'\n') {
            word = 0.0f;
            continue;
        }
        // Dividing by px gives the word's width at size 1, which can be scaled to a candidate
        // size.
        word += GlyphFor(c.code, c.bold, px).advance / static_cast<float>(px);
        widest = std::max(widest, word);
    }
    // A word 5 wide at size 1 needs 100 at size 20; in a box of 80 the size becomes 80 / 5 × 0.98
    // = 15.68. The 2% margin leaves room for rounding.
    if (widest * size > boxWidth) size = boxWidth / widest * 0.98f;
    float unit = size / static_cast<float>(px);
    f.lines = Wrap(f.chars, boxWidth, px, unit);
    float lineHeight = regular_->LineHeight(px) * unit;
    // Six tries bound the work, so very long text can remain taller than the box. A single line is
    // not shrunk for height, and a box without positive height skips this step.
    for (int tries = 0; tries < 6 && boxHeight > 0.0f; ++tries) {
        const float needed = lineHeight * static_cast<float>(f.lines.size() - 1) + 0.95f * size;
        if (needed <= boxHeight || f.lines.size() <= 1) break;
        // Smaller type also needs fewer lines, so height falls roughly with the square of the
        // size, hence the root. Needing 100 in a box of 81 scales by 0.9; needing 200 in 50 scales
        // by 0.8, not 0.5, so one step cannot overshoot far.
        size *= std::max(0.8f, std::sqrt(boxHeight / needed));
        unit = size / static_cast<float>(px);
        f.lines = Wrap(f.chars, boxWidth, px, unit);
        lineHeight = regular_->LineHeight(px) * unit;
    }
    f.size = size;
    f.unit = unit;
    f.lineHeight = lineHeight;
    f.pixels = px;
    return f;
}

// Runs the whole layout, so it needs Init and a current GL context just as drawing does; empty
// text skips that and keeps the requested size.
float TextRenderer::FittedSize(std::string_view text, glm::vec2 min, glm::vec2 max,
                               const TextStyle& style) {
    return text.empty() ? style.size : Fit(text, min, max, style).size;
}

TextRenderer::Block TextRenderer::Measure(std::string_view text, glm::vec2 min, glm::vec2 max,
                                          const TextStyle& style) {
    Block b;
    if (text.empty()) return b;
    const Fitted f = Fit(text, min, max, style);
    for (const Line& line : f.lines) b.widest = std::max(b.widest, line.width);
    b.height = f.lineHeight * static_cast<float>(f.lines.size() - 1) + 0.95f * f.size;
    b.size = f.size;
    return b;
}

// Returns the bounds of the quads it queued, still marked empty if there were none. Fit has
// already asked GlyphFor for the characters drawn here, so the atlas does not grow inside the loop
// and the quads share one texture.
TextExtent TextRenderer::Draw(QuadBatch& batch, std::string_view text, glm::vec2 min, glm::vec2 max,
                              const TextStyle& style, float alpha) {
    TextExtent extent;
    if (text.empty() || alpha <= 0.0f) return extent;
    const Fitted f = Fit(text, min, max, style);
    const std::vector<Char>& chars = f.chars;
    const std::vector<Line>& lines = f.lines;
    const float size = f.size, unit = f.unit, lineHeight = f.lineHeight;
    const int px = f.pixels;
    extent.size = size;
    // Centre the block by its capitals (first cap top to last baseline), as text reads.
    const float capHeight = 0.73f * size;
    const float blockHeight = lineHeight * static_cast<float>(lines.size() - 1) + capHeight;
    // y points up. One line of size 20 in a box from 0 to 100 has capitals 14.6 high and its
    // baseline at 42.7, so they end at 57.3, as far from the top as from the bottom.
    float baseline = (min.y + max.y) * 0.5f + blockHeight * 0.5f - capHeight;
    for (const Line& line : lines) {
        // Align 0 is left and 2 is right; other values centre the line.
        float x = style.align == 0   ? min.x
                  : style.align == 2 ? max.x - line.width
                                     : (min.x + max.x - line.width) * 0.5f;
        float y = baseline;
        // Only the line's starting point is rounded, so advances within it keep their fractions.
        if (style.snap) x = std::round(x), y = std::round(y);
        char32_t prev = 0;
        for (std::size_t k = line.first; k < line.first + line.count; ++k) {
            const Char& c = chars[k];
            const Glyph& g = GlyphFor(c.code, c.bold, px);
            if (!g.valid) continue;
            if (prev) x += (c.bold && bold_ ? bold_ : regular_)->Kerning(prev, c.code, px) * unit;
            prev = c.code;
            if (g.size.x > 0) {
                // The bearing leads from the pen to the glyph's left and top edges, and the size
                // gives the other two. Corners run anticlockwise from the bottom left, which is
                // where uvMin belongs.
                const float x0 = x + static_cast<float>(g.bearing.x) * unit;
                const float y1 = y + static_cast<float>(g.bearing.y) * unit;
                const float x1 = x0 + static_cast<float>(g.size.x) * unit;
                const float y0 = y1 - static_cast<float>(g.size.y) * unit;
                const glm::vec3 corners[4] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
                const float a = alpha * (g.colored ? 1.0f : c.color.a);
                // Colours are premultiplied: (1, 0.5, 0) at alpha 0.5 becomes (0.5, 0.25, 0, 0.5).
                // Coloured glyphs such as emoji keep their own colours and take only the fade from
                // `alpha`.
                const glm::vec4 tint =
                    g.colored ? glm::vec4(a) : glm::vec4(glm::vec3(c.color) * a, a);
                batch.Quad(corners, g.uvMin, g.uvMax, tint, atlas_);
                extent.min = extent.empty ? glm::vec2(x0, y0) : glm::min(extent.min, {x0, y0});
                extent.max = extent.empty ? glm::vec2(x1, y1) : glm::max(extent.max, {x1, y1});
                extent.empty = false;
            }
            x += g.advance * unit;
        }
        baseline -= lineHeight;
    }
    return extent;
}

}  // namespace cs
