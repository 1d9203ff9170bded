#pragma once
#include <cstddef>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/ui/UiLayout.hpp"

namespace cs {

class World;
class QuadBatch;
class SpriteCache;
class TextRenderer;
struct CameraView;

/// Draws the UI model laid out by UiLayout: images (sprite, colour, fill), text labels and the
/// look of buttons (dimmed when not clickable, darker while pressed), faded by their groups.
/// World-space canvases are drawn in the 3D view, screen-space ones over everything.
class UiRenderer {
public:
    UiRenderer(QuadBatch& quads, SpriteCache& sprites, TextRenderer& text)
        : quads_(quads), sprites_(sprites), text_(text) {}

    /// Lays the world's canvases out for a frame of `screenSize` pixels.
    void Layout(const World& world, glm::vec2 screenSize);
    void DrawWorldSpace(const World& world, const CameraView& view);
    void DrawScreenSpace(const World& world, glm::vec2 screenSize);
    std::size_t DrawnCount() const { return drawn_; }

private:
    void DrawRect(const UiRect& r, glm::vec2 pointer, bool pointerHeld, float pixelsPerUnit,
                  bool snap);

    QuadBatch& quads_;
    SpriteCache& sprites_;
    TextRenderer& text_;
    std::vector<UiRect> rects_;
    std::size_t drawn_ = 0;
};

}  // namespace cs
