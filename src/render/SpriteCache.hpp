#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

namespace cs {

struct Sprite;
class FontFace;

struct SpriteTexture {
    unsigned texture = 0;
    glm::ivec2 size{0};
};

/// Textures for the sprites content names: image files under the content folder (PNG and the
/// other formats stb_image reads) and "emoji:1F630" glyphs of the colour emoji font. Pixels are
/// premultiplied. Failures are remembered and logged once per name.
class SpriteCache {
public:
    SpriteCache();
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    /// Null for an empty or unusable sprite.
    const SpriteTexture* Get(const Sprite& sprite);
    /// A 1 × 1 white texture, for plain rectangles.
    const SpriteTexture& White() const { return white_; }
    /// A soft round dot, for particles without a sprite.
    const SpriteTexture& Dot() const { return dot_; }

    /// Where file sprites are looked up. Defaults to $COUCHSIDE_CONTENT_DIR, else the first
    /// "content" folder found in the working directory or above the executable.
    static void SetContentRoot(std::filesystem::path root);
    static std::filesystem::path ContentRoot();

private:
    SpriteTexture white_, dot_;
    std::unique_ptr<FontFace> emoji_;
    bool emojiTried_ = false;
    std::map<std::string, SpriteTexture, std::less<>> textures_;  // failures hold texture 0
};

/// A texture from premultiplied RGBA rows (top-down), mipmapped.
SpriteTexture UploadTexture(const unsigned char* rgba, glm::ivec2 size, bool mipmaps = true);

}  // namespace cs
