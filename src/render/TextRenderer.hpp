#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

namespace cs {

class FontFace;
class QuadBatch;

struct TextStyle {
    float size = 32.0f;     // em size in the output's units
    int rasterPixels = 32;  // glyphs are rasterised at this many pixels per em
    bool bold = false;
    glm::vec4 color{1.0f};  // straight alpha
    int align = 1;          // 0 left, 1 centre, 2 right
    bool snap = false;      // round the pen to whole units (screen pixels) for crisp text
};

/// Where a drawn text's glyphs ended up, in the output's units, and the em size it was set at.
struct TextExtent {
    glm::vec2 min{0.0f}, max{0.0f};
    float size = 0.0f;
    bool empty = true;
};

/// Text with DejaVu Sans (regular and bold) through FreeType, glyphs cached in one atlas;
/// characters DejaVu lacks come from the colour emoji font. Understands <b>…</b> and
/// <color=#RRGGBB[AA]>…</color>, and wraps words at the box's width.
class TextRenderer {
public:
    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    bool Init(std::string* error);
    /// Call once per frame before drawing. The glyph atlas starts small and doubles, keeping its
    /// glyphs, when one does not fit; only a full atlas at the largest size is emptied, here.
    void BeginFrame();
    /// Queues `text` laid out in the box [min, max] (y up), centred vertically. Words are never
    /// split: a word wider than the box, or more lines than the box holds, set the text smaller.
    TextExtent Draw(QuadBatch& batch, std::string_view text, glm::vec2 min, glm::vec2 max,
                    const TextStyle& style, float alpha);

    /// The em size `Draw` would set `text` at in that box.
    float FittedSize(std::string_view text, glm::vec2 min, glm::vec2 max, const TextStyle& style);
    /// How `Draw` would set `text` in that box, in the box's units: the width of its widest
    /// line, the height its lines need, and its em size.
    struct Block {
        float widest = 0.0f, height = 0.0f, size = 0.0f;
    };
    Block Measure(std::string_view text, glm::vec2 min, glm::vec2 max, const TextStyle& style);

    /// The glyph atlas's side in texels.
    int AtlasSize() const { return atlasSize_; }
    // The clinic's text in play (about 120 glyphs at their sizes) fills under 180 rows of the
    // first atlas: a quarter of the memory of the next size up, which it grows to when needed.
    static constexpr int kFirstAtlasSize = 256, kLargestAtlasSize = 2048;

private:
    struct Glyph {
        glm::vec2 uvMin{0.0f}, uvMax{0.0f};
        glm::ivec2 size{0}, bearing{0};
        float advance = 0.0f;
        bool colored = false;
        bool valid = false;
        int face = 0;
    };
    struct Char {
        char32_t code;
        bool bold;
        glm::vec4 color;
        bool hasColor;
    };
    struct Line {
        std::size_t first, count;
        float width;
    };
    struct Fitted {
        std::vector<Char> chars;
        std::vector<Line> lines;
        float size = 0.0f, unit = 0.0f, lineHeight = 0.0f;
        int pixels = 0;
    };
    Fitted Fit(std::string_view text, glm::vec2 min, glm::vec2 max, const TextStyle& style);
    const Glyph& GlyphFor(char32_t code, bool bold, int pixels);
    std::vector<Char> Parse(std::string_view text, const TextStyle& style) const;
    std::vector<Line> Wrap(const std::vector<Char>& chars, float maxWidth, int pixels, float unit);

    void AllocateAtlas(int size);
    void GrowAtlas();

    std::unique_ptr<FontFace> regular_, bold_, emoji_;
    unsigned atlas_ = 0;
    std::vector<unsigned> retired_;  // atlases this frame's queued quads may still draw from
    int atlasSize_ = kFirstAtlasSize;
    glm::ivec2 pen_{1, 1};
    int rowHeight_ = 0;
    bool full_ = false;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
};

}  // namespace cs
