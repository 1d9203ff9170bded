/*
 * Get resolves a sprite's ref once and keeps the outcome in textures_: "emoji:" refs are rendered
 * from the font, others are read as image files below ContentRoot. Both kinds pass through
 * UploadTexture, which creates the GL texture and its smaller levels. The map entry is made before
 * loading, so a failed ref stays there with texture 0 and is not tried again. The constructor
 * already uploads two textures, so a GL context must be current from then until destruction.
 */
#include "render/SpriteCache.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image.h>
#include <glm/common.hpp>

#include "platform/scene/Template.hpp"
#include "platform/services/Log.hpp"
#include "render/FontFace.hpp"

namespace cs {
namespace {

constexpr const char* kEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
constexpr int kEmojiPixels = 128;

std::filesystem::path& RootOverride() {
    static std::filesystem::path root;
    return root;
}

// A non-empty environment variable wins unchecked. Otherwise each starting folder is walked
// upwards for at most five steps: from /a/b/c/d/e the last folder tried is /a. SDL's base path
// ends in a separator, so its first step up only removes that. With no match the relative path
// "content" is returned, and loading then fails with a logged path.
std::filesystem::path FindContentRoot() {
    if (const char* env = std::getenv("COUCHSIDE_CONTENT_DIR"); env && *env) return env;
    std::error_code ec;
    std::vector<std::filesystem::path> starts{std::filesystem::current_path(ec)};
    if (char* base = SDL_GetBasePath()) {
        starts.emplace_back(base);
        SDL_free(base);
    }
    for (std::filesystem::path dir : starts) {
        for (int up = 0; up < 5 && !dir.empty(); ++up) {
            if (std::filesystem::is_directory(dir / "content", ec)) return dir / "content";
            // The root folder is its own parent, so the walk would stay there.
            if (dir == dir.parent_path()) break;
            dir = dir.parent_path();
        }
    }
    return "content";
}

}  // namespace

SpriteTexture UploadTexture(const unsigned char* rgba, glm::ivec2 size, bool mipmaps) {
    SpriteTexture t;
    t.size = size;
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (!mipmaps) return t;
    // The smaller levels are box-filtered here: the GL's own mipmap generation runs a blit
    // that a software GL compiles on first use, which costs start-up more than this does.
    std::vector<unsigned char> level(rgba, rgba + static_cast<std::size_t>(size.x) * size.y * 4);
    glm::ivec2 from = size;
    for (int n = 1; from.x > 1 || from.y > 1; ++n) {
        // Sides halve, rounding down but not below 1, until the level is 1 × 1: 5 × 3 gives 2 × 1,
        // then 1 × 1. The mipmap filter needs that whole chain, or the texture counts as
        // incomplete.
        const glm::ivec2 to = glm::max(from / 2, glm::ivec2(1));
        std::vector<unsigned char> next(static_cast<std::size_t>(to.x) * to.y * 4);
        for (int y = 0; y < to.y; ++y)
            for (int x = 0; x < to.x; ++x)
                for (int c = 0; c < 4; ++c) {
                    unsigned sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                        for (int dx = 0; dx < 2; ++dx) {
                            // The clamp matters once a side has shrunk to 1: its single column or
                            // row is read twice, so the sum still holds four samples. Adding 2
                            // before dividing rounds to nearest, so a sum of 10 gives 3.
                            const int sx = std::min(x * 2 + dx, from.x - 1);
                            const int sy = std::min(y * 2 + dy, from.y - 1);
                            sum += level[(static_cast<std::size_t>(sy) * from.x + sx) * 4 + c];
                        }
                    next[(static_cast<std::size_t>(y) * to.x + x) * 4 + c] =
                        static_cast<unsigned char>((sum + 2) / 4);
                }
        glTexImage2D(GL_TEXTURE_2D, n, GL_RGBA8, to.x, to.y, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     next.data());
        level = std::move(next);
        from = to;
    }
    return t;
}

void SpriteCache::SetContentRoot(std::filesystem::path root) {
    RootOverride() = std::move(root);
}

// The search runs once, at the first call without an override, and its result is kept. An override
// set later still wins for files not loaded yet, but sprites already in a cache keep their
// textures.
std::filesystem::path SpriteCache::ContentRoot() {
    if (!RootOverride().empty()) return RootOverride();
    static const std::filesystem::path found = FindContentRoot();
    return found;
}

SpriteCache::SpriteCache() {
    const unsigned char white[4] = {255, 255, 255, 255};
    white_ = UploadTexture(white, {1, 1}, false);
    constexpr int n = 64;
    std::vector<unsigned char> dot(std::size_t{n} * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Texel centres are mapped to -1..1, and the opacity falls from the middle to the rim
            // along the curve a²(3 - 2a). Halfway out a is 0.5 and the value 128; the corners,
            // beyond radius 1, clamp to 0. Writing one value to all four channels makes
            // premultiplied white.
            const float fn = static_cast<float>(n);
            const float dx = (static_cast<float>(x) + 0.5f) / fn * 2.0f - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / fn * 2.0f - 1.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            const float a = std::clamp(1.0f - r, 0.0f, 1.0f);
            const auto v =
                static_cast<unsigned char>(std::lround(255.0f * a * a * (3.0f - 2.0f * a)));
            for (int c = 0; c < 4; ++c) dot[(y * n + x) * 4 + c] = v;
        }
    dot_ = UploadTexture(dot.data(), {n, n});
}

SpriteCache::~SpriteCache() {
    glDeleteTextures(1, &white_.texture);
    glDeleteTextures(1, &dot_.texture);
    for (auto& [name, t] : textures_)
        if (t.texture) glDeleteTextures(1, &t.texture);
}

// A returned pointer holds for the cache's lifetime, because map nodes do not move and no entry is
// erased.
const SpriteTexture* SpriteCache::Get(const Sprite& sprite) {
    if (sprite.ref.empty()) return nullptr;
    if (auto it = textures_.find(sprite.ref.str()); it != textures_.end())
        return it->second.texture ? &it->second : nullptr;
    SpriteTexture& t = textures_[sprite.ref.str()];
    const std::string_view ref = sprite.ref.str();
    if (ref.starts_with("emoji:")) {
        // The font is opened at the first emoji sprite, and a failed attempt is not repeated.
        if (!emojiTried_) {
            emojiTried_ = true;
            emoji_ = std::make_unique<FontFace>();
            if (!emoji_->Open(kEmojiFont)) {
                Log::Warning(std::string("emoji font missing: ") + kEmojiFont);
                emoji_.reset();
            }
        }
        // "1F469-200D-2695" sequences need shaping; the first code point stands for them.
        const std::string hex(ref.substr(6, ref.find('-', 6) == std::string_view::npos
                                                ? std::string_view::npos
                                                : ref.find('-', 6) - 6));
        char* end = nullptr;
        const unsigned long cp = std::strtoul(hex.c_str(), &end, 16);
        GlyphBitmap g;
        // The code must be hex to its end: "1F630" passes, an empty one fails on cp > 0 and "xyz"
        // on *end.
        if (emoji_ && end && *end == '\0' && cp > 0 &&
            emoji_->Render(static_cast<char32_t>(cp), kEmojiPixels, g) && g.size.x > 0)
            t = UploadTexture(g.rgba.data(), g.size);
        else
            Log::Warning("no emoji glyph for sprite \"" + sprite.ref.str() + "\"");
    } else {
        const std::filesystem::path path = ContentRoot() / std::string(ref);
        int w = 0, h = 0, channels = 0;
        unsigned char* pixels = stbi_load(path.string().c_str(), &w, &h, &channels, 4);
        if (pixels) {
            const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
            for (std::size_t i = 0; i < count; ++i) {  // premultiply
                unsigned char* p = pixels + i * 4;
                // Adding 127 rounds to nearest: 200 at alpha 128 becomes 100. Images without alpha
                // load with 255 and keep their colours.
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<unsigned char>((p[c] * p[3] + 127) / 255);
            }
            t = UploadTexture(pixels, {w, h});
            stbi_image_free(pixels);
        } else {
            Log::Warning("sprite \"" + sprite.ref.str() + "\" could not be read from " +
                         path.string());
        }
    }
    return t.texture ? &t : nullptr;
}

}  // namespace cs
