#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/scene/Component.hpp"
#include "platform/scene/Id.hpp"
#include "platform/scene/Ref.hpp"

namespace cs {

class Camera;

/// The main camera's parent: follows `target` at `moveSpeed` (a smoothed approach). Each late
/// frame it closes the fraction min(1, moveSpeed × dt) of the gap to target + offset.
///
/// Framing, when authored: the first frame shows everything in `frame` (the camera child is
/// moved along its authored offset until it all fits the screen, for the screen's aspect), and
/// the view holds there until the target first walks off; from then on it follows, closing in to
/// the authored offset. With `areas`
/// set (floors, drawn as meshes), the rig is kept where the whole screen looks at the active
/// areas, up to `margin` metres past their edges, so the view never drifts into the void.
/// With `keepClear` set, keeping the target off the HUD bands comes before all of that: by a
/// floor's edge a strip of outside may show rather than the target go under a band.
/// A `focus` spot takes the view over while the target stands within `focusRadius` of it: the
/// view aims at the spot and draws in to `focusZoom` of the authored distance (a cash desk and
/// its line, seen close while serving), keeping clear only what stands near the spot; the view
/// pans there and back rather than jumping.
class FollowCamera : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    Ref<GameObject> target;
    float moveSpeed = 6.0f;  // per second
    glm::vec3 offset{0.0f};  // world space, added to the target's position

    std::vector<Ref<GameObject>> frame;  // what the opening view shows (their meshes, or 2 m posts)
    std::vector<Ref<GameObject>> areas;  // floors the view keeps to (their active meshes' bounds)
    float margin = 0.3f;                 // metres of outside allowed at the view's edges
    float wallHeight = 2.4f;    // the areas' walls: the view's edges are checked at their top
    float hudTop = 0.0f;        // fraction of the screen's top kept free of `frame`
    float hudBottom = 0.0f;     // the same at the bottom
    float holdDistance = 0.5f;  // the opening view holds until the target moves this far
    std::vector<Ref<GameObject>> keepClear;  // kept off the HUD bands while following
    float keepHeight = 0.0f;    // metres above their meshes kept clear too (who lies on them)
    float targetHeight = 2.3f;  // the target's height kept clear (its head and what it carries)
    float maxZoomOut = 1.0f;    // how far back the view may draw to keep them all clear
    std::vector<Ref<GameObject>> focus;  // spots the view takes over for while the target is near
    float focusRadius = 3.0f;            // metres over the ground from a spot to the target
    float focusZoom = 1.0f;              // the focused view's distance, times the authored one
    float panSpeed = 12.0f;  // m/s a framing correction may move the rig beyond the follow's step
    std::vector<Ref<GameObject>> keepInView;  // never lost from view while the target is another

    void SetTarget(GameObject* t) { target = t; }
    void SetMoveSpeed(float s) { moveSpeed = s; }
    void OnLateFrame() override;

    /// Whether the opening view still holds.
    bool Holding() const { return holding_; }
    /// The focus spot the view is taken over by, or null.
    const GameObject* Focused() const;

private:
    struct Lens {
        glm::vec3 forward, right, up;
        float tanHalf = 0.5f;
        float aspect = 9.0f / 16.0f;
        float insetTop = 0.0f, insetBottom = 0.0f;  // the safe area's, fractions of the height
    };
    bool Lensed(Lens& lens) const;
    /// The corners of `frame`'s boxes (a character's: feet to head).
    void FramePoints(std::vector<glm::vec3>& points) const;
    /// Whether every point is on screen, seen from the camera where it is.
    bool FrameInView(const Lens& lens, const std::vector<glm::vec3>& points) const;
    /// Moves the camera child along its authored offset and the rig over the ground so that
    /// `points` fit the screen, `pad` (a fraction of each half) off its edges and the HUD bands.
    void FitFrame(const Lens& lens, const std::vector<glm::vec3>& points, float pad);
    /// The range of slides along the ground's forward (rig offsets) that keep `points` between
    /// the HUD bands, seen from `eye`.
    struct Range {
        float lo = -1e9f, hi = 1e9f;
        bool Empty() const { return lo > hi; }
        /// The least slide into the range, or its middle when nothing fits: the nearest miss.
        float Nearest() const { return Empty() ? 0.5f * (lo + hi) : std::clamp(0.0f, lo, hi); }
    };
    Range ClearOfBands(glm::vec3 eye, const Lens& lens, const std::vector<glm::vec3>& points) const;
    /// The keep-clear objects' boxes (raised by keepHeight), eight corners each.
    void ClearCorners(std::vector<glm::vec3>& corners) const;
    /// Of those corners, the boxes in view across from `eye` (focused, only those near the
    /// spot); and the target's box corners.
    void ClearPoints(glm::vec3 eye, const Lens& lens, const std::vector<glm::vec3>& corners,
                     std::vector<glm::vec3>& keep, std::vector<glm::vec3>& target) const;
    /// Slides `rig` (and picks how far back the view should be) so the target and the keep-clear
    /// objects stay off the HUD bands.
    glm::vec3 KeptClear(glm::vec3 rig, const Lens& lens, float& zoomGoal) const;
    /// Shifts `rig` so that the screen's corners look at the areas.
    glm::vec3 KeptOnAreas(glm::vec3 rig, const Lens& lens) const;
    /// The areas' bounds, gathered again only when something they are gathered from changed.
    /// False when the areas hold no active mesh.
    bool AreaBounds(glm::vec3& min, glm::vec3& max) const;
    /// Slides `rig` the least that keeps the target between the HUD bands, whatever else.
    glm::vec3 TargetKeptClear(glm::vec3 rig, const Lens& lens) const;
    /// Slides `rig` the least that keeps `keepInView` (but the target) on screen between the
    /// HUD bands.
    glm::vec3 KeptInView(glm::vec3 rig, const Lens& lens) const;

    Ref<GameObject> camera_;
    glm::vec3 authoredOffset_{0.0f};  // the camera child's authored local position
    float fittedAspect_ = 0.0f;
    bool framed_ = false;
    bool holding_ = false;
    glm::vec3 holdFrom_{0.0f};
    Ref<GameObject> focused_;
    /// What the areas' bounds were gathered from, in the order the gathering walks it: each
    /// object's pose stamp and whether it is active, each mesh's size, centre and flags.
    struct AreaPiece {
        const void* thing = nullptr;  // an object or a mesh
        std::uint64_t stamp = 0;
        glm::vec3 size{0.0f};
        glm::vec3 center{0.0f};
        unsigned flags = 0;
    };
    mutable std::vector<AreaPiece> areaPieces_, areaPiecesNow_;
    mutable glm::vec3 areaMin_{0.0f}, areaMax_{0.0f};
    mutable bool areaBoundsKept_ = false;
};

}  // namespace cs
