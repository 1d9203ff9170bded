#pragma once
#include <cstddef>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/ui/UiLayout.hpp"
#include "render/TextRenderer.hpp"

namespace cs {

class World;
class GameObject;
class QuadBatch;
class SpriteCache;
class TextRenderer;
struct CameraView;

/// Draws the UI model laid out by UiLayout: images (sprite, colour, fill), text labels and the
/// look of buttons (dimmed when not clickable, darker while pressed), faded by their groups.
/// World-space canvases are drawn in the 3D view, screen-space ones over everything.
class UiRenderer {
public:
    /// A text (or an image inside a text) drawn on a world-space canvas in the last frame, in
    /// screen pixels (origin bottom-left): its glyphs' box, the box of its canvas (the balloon
    /// or sign it sits on) and the height of its capitals.
    struct WorldText {
        const GameObject* object = nullptr;
        glm::vec2 min{0.0f}, max{0.0f};
        glm::vec2 boxMin{0.0f}, boxMax{0.0f};
        float capPixels = 0.0f;  // 0 for an image
    };
    /// World text reads at least this tall (capitals, pixels) on a 960-pixel-high screen and
    /// in proportion on others: a canvas seen from further away is drawn larger.
    static constexpr float kMinCapPixels = 14.0f;

    UiRenderer(QuadBatch& quads, SpriteCache& sprites, TextRenderer& text)
        : quads_(quads), sprites_(sprites), text_(text) {}

    /// Lays the world's canvases out for a frame of `screenSize` pixels.
    void Layout(const World& world, glm::vec2 screenSize);
    void DrawWorldSpace(const World& world, const CameraView& view);
    void DrawScreenSpace(const World& world, glm::vec2 screenSize);
    std::size_t DrawnCount() const { return drawn_; }
    const std::vector<WorldText>& WorldTexts() const { return worldTexts_; }

private:
    /// Draws one rect; returns the extent of its text when it has one.
    TextExtent DrawRect(const UiRect& r, glm::vec2 pointer, bool pointerHeld, float pixelsPerUnit,
                        bool snap);

    QuadBatch& quads_;
    SpriteCache& sprites_;
    TextRenderer& text_;
    std::vector<UiRect> rects_;
    std::size_t drawn_ = 0;
    std::vector<WorldText> worldTexts_;
};

}  // namespace cs
