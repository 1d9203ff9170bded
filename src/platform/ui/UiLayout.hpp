#pragma once
#include <vector>

#include <glm/vec2.hpp>

namespace cs {

class Button;
class Canvas;
class Slider;
class GameObject;
class RectTransform;
class World;

/// One laid-out UI object. Screen-space canvases: screen pixels, origin bottom-left, y up.
/// World-space canvases: the canvas object's local units (its transform makes them metres).
struct UiRect {
    GameObject* object = nullptr;
    const Canvas* canvas = nullptr;  // the root canvas of the tree
    glm::vec2 min{0.0f};             // drawn box, object scales applied
    glm::vec2 max{0.0f};
    glm::vec2 scale{1.0f};  // accumulated local scale of the UI chain, for text and sprites
    float alpha = 1.0f;     // product of the fading groups above and on the object
    bool interactable = true;
    int order = 0;  // draw order: later is drawn over earlier
    bool Contains(glm::vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
    glm::vec2 Center() const { return (min + max) * 0.5f; }
};

/// Anchored layout of every active canvas tree, and pointer hit-testing on it.
class UiLayout {
public:
    /// Pixels per canvas unit: the largest scale at which the reference resolution still fits.
    static float ScaleFactor(const Canvas& canvas, glm::vec2 screenSize);
    /// Every active object under a root canvas, screen-space canvases first by sortOrder.
    static std::vector<UiRect> Compute(const World& world, glm::vec2 screenSize);
    /// The same into `out` (cleared first), which keeps its capacity from frame to frame.
    static void Compute(const World& world, glm::vec2 screenSize, std::vector<UiRect>& out);
    /// The laid-out rect of `object`, or null when it is not part of an active canvas tree.
    static const UiRect* Find(const std::vector<UiRect>& rects, const GameObject& object);
    /// The topmost clickable button of a screen-space canvas under `point` (pixels), or null.
    static Button* HitTest(const World& world, glm::vec2 screenSize, glm::vec2 point);

    /// The topmost control under a point: a clickable button or a draggable slider (and its
    /// rect, in pixels), or neither; `blocked` when a PointerBlocker takes the point instead.
    struct Control {
        Button* button = nullptr;
        Slider* slider = nullptr;
        bool blocked = false;
        glm::vec2 min{0.0f}, max{0.0f};
    };
    static Control HitControl(const World& world, glm::vec2 screenSize, glm::vec2 point);
};

}  // namespace cs
