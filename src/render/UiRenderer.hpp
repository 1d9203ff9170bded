#pragma once
#include <cstddef>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/scene/Id.hpp"
#include "platform/ui/UiLayout.hpp"
#include "render/BalloonLayout.hpp"
#include "render/SceneRenderer.hpp"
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
    /// or sign it sits on, tail included), that canvas's body without its tail, where its tail
    /// points, and the height of its capitals.
    struct WorldText {
        const GameObject* object = nullptr;
        glm::vec2 min{0.0f}, max{0.0f};
        glm::vec2 boxMin{0.0f}, boxMax{0.0f};
        glm::vec2 bodyMin{0.0f}, bodyMax{0.0f};
        bool tail = false;
        glm::vec2 tailTip{0.0f};
        const GameObject* speaker = nullptr;  // whose balloon it is, if anyone's
        float capPixels = 0.0f;               // 0 for an image
    };
    /// World text reads at least this tall (capitals, pixels) on a 960-pixel-high screen and
    /// in proportion on others: a canvas seen from further away is drawn larger.
    static constexpr float kMinCapPixels = 14.0f;

    UiRenderer(QuadBatch& quads, SpriteCache& sprites, TextRenderer& text)
        : quads_(quads), sprites_(sprites), text_(text) {}

    /// Lays the world's canvases out for a frame of `screenSize` pixels.
    void Layout(const World& world, glm::vec2 screenSize);
    /// `scene` (collected for this view) tells where people and furniture show, for balloons to
    /// keep off them.
    void DrawWorldSpace(const World& world, const CameraView& view,
                        const SceneRenderer* scene = nullptr);
    void DrawScreenSpace(const World& world, glm::vec2 screenSize);
    std::size_t DrawnCount() const { return drawn_; }
    const std::vector<WorldText>& WorldTexts() const { return worldTexts_; }

private:
    /// Draws one rect, its text left out without `words`; returns the extent of its text.
    TextExtent DrawRect(const UiRect& r, glm::vec2 pointer, bool pointerHeld, float pixelsPerUnit,
                        bool snap, bool words = true);
    /// The other shapes a speech balloon may take, canvas units: how far its tall shape moves
    /// the body's right and top edges (0 without one), and the body's width around its emoji
    /// alone (0 without one).
    struct Shapes {
        glm::vec2 tallBy{0.0f};
        float compactWidth = 0.0f;
    };
    /// Brings the right edge of a speech balloon's body (`root`) in to what its lines need,
    /// and tells its other shapes.
    Shapes FitToText(const Canvas& canvas, const UiRect& root, float pixelsPerUnit);
    /// Moves the right edge of `root` by `by.x` canvas units and its top edge by `by.y`, every
    /// rect under it following by its anchors.
    void ShiftEdges(const Canvas& canvas, const UiRect& root, glm::vec2 by);

    /// The boxes of what balloons keep clear of, from the drawn boxes.
    void KeyBoxes(const World& world, glm::vec2 screen);
    /// The drawn boxes of the furniture the camera keeps clear, into `things_`.
    void Things(const World& world, glm::vec2 screen);
    /// The kept-clear thing `o` is part of, or null.
    const GameObject* ThingOf(const GameObject& o) const;
    /// The HUD's boxes that balloons and signs keep off, into `taken_`: the visible widgets,
    /// except those a modal panel lies over or holds.
    void HudBoxes(glm::vec2 screen);
    /// Draws a balloon's tail from `base` on its body to `tip`, in screen pixels.
    void DrawTail(const UiRect& tail, bool pointsUp, glm::vec2 base, glm::vec2 tip,
                  float pixelsPerUnit, glm::vec2 screen);

    QuadBatch& quads_;
    SpriteCache& sprites_;
    TextRenderer& text_;
    std::vector<UiRect> rects_;
    std::size_t drawn_ = 0;
    std::vector<WorldText> worldTexts_;
    // Scratch kept between frames, so laying balloons out allocates nothing in steady play.
    std::vector<DrawnBox> drawnBoxes_;
    std::vector<BalloonLayout::Box> keyBoxes_, speakerBoxes_, taken_;
    std::vector<BalloonLayout::Box> playerBoxes_;  // the parts of whom the camera follows
    std::vector<BalloonLayout::Box> pictures_;     // unwritten canvases on things, drawn this frame
    struct Thing {
        BalloonLayout::Box box;
        const GameObject* thing;  // the kept-clear object it is part of
    };
    std::vector<Thing> things_;
    std::vector<const GameObject*> keptThings_;
    std::vector<const UiRect*> panels_;
    struct SignShift {
        ObjectId sign;
        float dy = 0.0f;     // how far it moves off people, pixels up
        float drawn = 0.0f;  // how far it was drawn, gliding there
        double time = 0.0;   // game time it was drawn at
    };
    std::vector<SignShift> signShifts_, lastSignShifts_;  // this frame's and the last
    std::vector<BalloonLayout::Tail> tails_;
    struct Moved {
        const GameObject* object;
        glm::vec2 low, high;  // how far its lower-left and upper-right corners moved
    };
    std::vector<Moved> moved_;
    struct Shown {
        ObjectId balloon;
        int choice = -1;         // the layout's candidate
        glm::vec2 offset{0.0f};  // its place, the body's corner from its speaker's head
        glm::vec2 lag{0.0f};     // how far behind that place it was drawn, gliding there
        double time = 0.0;       // game time it was drawn at
    };
    std::vector<Shown> shown_, lastShown_;  // the balloons of this frame and the last
    std::vector<BalloonLayout::Balloon> layoutIn_;
    std::vector<BalloonLayout::Placement> layoutOut_;
    std::vector<int> order_;             // the order the balloons were laid out in last frame
    std::vector<ObjectId> searchedFor_;  // the balloons that order was searched for
    double searchedAt_ = -1.0;           // game time of that search
};

}  // namespace cs
