#include "platform/fx/FollowCamera.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include "platform/input/Input.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/Renderables.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/SafeArea.hpp"

namespace cs {

const ComponentType& FollowCamera::StaticType() {
    static const ComponentType type = DescribeComponent<FollowCamera>(
        "FollowCamera",
        {Field<&FollowCamera::target>("target"), Field<&FollowCamera::moveSpeed>("moveSpeed"),
         Field<&FollowCamera::offset>("offset"), Field<&FollowCamera::frame>("frame"),
         Field<&FollowCamera::areas>("areas"), Field<&FollowCamera::margin>("margin"),
         Field<&FollowCamera::wallHeight>("wallHeight"), Field<&FollowCamera::hudTop>("hudTop"),
         Field<&FollowCamera::hudBottom>("hudBottom"),
         Field<&FollowCamera::holdDistance>("holdDistance"),
         Field<&FollowCamera::keepClear>("keepClear"),
         Field<&FollowCamera::keepHeight>("keepHeight"),
         Field<&FollowCamera::targetHeight>("targetHeight"),
         Field<&FollowCamera::maxZoomOut>("maxZoomOut"), Field<&FollowCamera::focus>("focus"),
         Field<&FollowCamera::focusRadius>("focusRadius"),
         Field<&FollowCamera::focusZoom>("focusZoom"), Field<&FollowCamera::panSpeed>("panSpeed"),
         Field<&FollowCamera::keepInView>("keepInView")});
    return type;
}

namespace {

struct Box {
    glm::vec3 min{std::numeric_limits<float>::max()};
    glm::vec3 max{std::numeric_limits<float>::lowest()};
    bool Empty() const { return min.x > max.x; }
    void Add(glm::vec3 p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
};

/// The world bounds of the meshes in `root`'s tree (inactive ones too when `all`).
void AddMeshes(const GameObject& root, bool all, Box& box) {
    if (!all && !root.ActiveInHierarchy()) return;
    for (const MeshRenderer* m : root.GetAll<MeshRenderer>()) {
        if (!all && !m->Enabled()) continue;
        glm::vec3 half = m->size * 0.5f;
        if (m->shape == "plane") half.y = 0.0f;
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 corner(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y,
                                   i & 4 ? half.z : -half.z);
            box.Add(root.TransformPoint(m->center + corner));
        }
    }
    for (const GameObject* c : root.Children()) AddMeshes(*c, all, box);
}

}  // namespace

bool FollowCamera::AreaBounds(glm::vec3& min, glm::vec3& max) const {
    // What AddMeshes reads, walked as it walks.
    std::vector<AreaPiece>& now = areaPiecesNow_;
    now.clear();
    constexpr unsigned kObject = 1, kActive = 2, kMesh = 4, kEnabled = 8, kPlane = 16;
    const auto walk = [&](const auto& self, const GameObject& o) -> void {
        const bool active = o.ActiveInHierarchy();
        now.push_back({&o, o.PoseStamp(), {}, {}, kObject | (active ? kActive : 0u)});
        if (!active) return;
        for (const MeshRenderer* m : o.GetAll<MeshRenderer>())
            now.push_back(
                {m, 0, m->size, m->center,
                 kMesh | (m->Enabled() ? kEnabled : 0u) | (m->shape == "plane" ? kPlane : 0u)});
        for (const GameObject* c : o.Children()) self(self, *c);
    };
    for (const GameObject* a : areas)
        if (a) walk(walk, *a);
    const auto same = [](const AreaPiece& x, const AreaPiece& y) {
        return x.thing == y.thing && x.stamp == y.stamp && x.flags == y.flags &&
               SameBits(x.size, y.size) && SameBits(x.center, y.center);
    };
    if (!areaBoundsKept_ ||
        !std::equal(now.begin(), now.end(), areaPieces_.begin(), areaPieces_.end(), same)) {
        Box bounds;
        for (const GameObject* a : areas)
            if (a) AddMeshes(*a, false, bounds);
        areaMin_ = bounds.min;
        areaMax_ = bounds.max;
        areaBoundsKept_ = true;
        areaPieces_.swap(now);
    }
    min = areaMin_;
    max = areaMax_;
    return !(areaMin_.x > areaMax_.x);
}

bool FollowCamera::Lensed(Lens& lens) const {
    if (!camera_) return false;
    const Camera* cam = camera_->Get<Camera>();
    if (!cam) return false;
    const glm::quat q = camera_->Rotation();
    lens.forward = glm::normalize(q * glm::vec3(0, 0, 1));
    lens.right = glm::normalize(q * glm::vec3(1, 0, 0));
    lens.up = glm::normalize(q * glm::vec3(0, 1, 0));
    lens.tanHalf = std::tan(glm::radians(cam->fieldOfView) * 0.5f);
    glm::vec2 screen(540.0f, 960.0f);
    if (const Input* input = GetWorld().TryService<Input>())
        if (input->ScreenSize().x > 0.0f && input->ScreenSize().y > 0.0f)
            screen = input->ScreenSize();
    lens.aspect = screen.x / screen.y;
    if (const SafeArea* safe = GetWorld().TryService<SafeArea>()) {
        lens.insetTop = std::clamp(safe->Insets().top / screen.y, 0.0f, 0.5f);
        lens.insetBottom = std::clamp(safe->Insets().bottom / screen.y, 0.0f, 0.5f);
    }
    return true;
}

void FollowCamera::FramePoints(std::vector<glm::vec3>& points) const {
    points.clear();
    for (const GameObject* o : frame) {
        if (!o) continue;
        Box box;
        AddMeshes(*o, true, box);
        if (box.Empty()) {  // a character: its feet and head
            box.Add(o->Position() - glm::vec3(0.4f, 0.0f, 0.4f));
            box.Add(o->Position() + glm::vec3(0.4f, 2.0f, 0.4f));
        }
        for (int i = 0; i < 8; ++i)
            points.emplace_back(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y,
                                i & 4 ? box.max.z : box.min.z);
    }
}

bool FollowCamera::FrameInView(const Lens& lens, const std::vector<glm::vec3>& points) const {
    const glm::vec3 eye = camera_->Position();
    const float side = lens.tanHalf * lens.aspect * 0.98f, upright = lens.tanHalf * 0.98f;
    for (const glm::vec3& p : points) {
        const float depth = glm::dot(p - eye, lens.forward);
        if (depth <= 0.0f) return false;
        if (std::abs(glm::dot(p - eye, lens.right)) > side * depth ||
            std::abs(glm::dot(p - eye, lens.up)) > upright * depth)
            return false;
    }
    return true;
}

void FollowCamera::FitFrame(const Lens& lens, const std::vector<glm::vec3>& points, float pad) {
    const glm::vec3 dir = glm::normalize(Object().Rotation() * authoredOffset_);
    if (points.empty() || std::abs(dir.y) < 1e-3f) return;

    // The camera's position in its own axes (x right, y up, z forward) that puts every point
    // on screen with the least distance: each screen edge is a plane through the camera, and
    // the tightest point per edge fixes it. An edge pad keeps things off the border.
    const float kx = lens.tanHalf * lens.aspect * (1.0f - pad);
    const float top = lens.tanHalf * (1.0f - 2.0f * hudTop - pad);
    const float bottom = lens.tanHalf * (-1.0f + 2.0f * hudBottom + pad);
    if (top <= bottom) return;
    float a = std::numeric_limits<float>::lowest(), b = a, u = a;
    float l = std::numeric_limits<float>::max();
    for (const glm::vec3& p : points) {
        const float px = glm::dot(p, lens.right), py = glm::dot(p, lens.up),
                    pz = glm::dot(p, lens.forward);
        a = std::max(a, px - kx * pz);
        b = std::max(b, -px - kx * pz);
        u = std::max(u, py - top * pz);
        l = std::min(l, py - bottom * pz);
    }
    const float ezSide = -(a + b) / (2.0f * kx);
    const float ezUpright = (u - l) / (bottom - top);
    const float ez = std::min(ezSide, ezUpright);
    const float ex = (a - b) * 0.5f;
    const float ey = (u + top * ez + l + bottom * ez) * 0.5f;
    const glm::vec3 eye = lens.right * ex + lens.up * ey + lens.forward * ez;

    // The eye sits on the authored offset line above the rig, the rig at its own height.
    const float distance = (eye.y - Object().Position().y) / dir.y;
    if (distance <= 0.0f) return;
    camera_->SetLocalPosition(glm::normalize(authoredOffset_) * distance);
    Object().SetPosition(eye - dir * distance);
}

FollowCamera::Range FollowCamera::ClearOfBands(glm::vec3 eye, const Lens& lens,
                                               const std::vector<glm::vec3>& points) const {
    // A point stays under the top band while (its height over the depth) is at most `top`, and
    // above the bottom one while it is at least `bottom`; sliding the eye by d along the
    // ground's forward changes both linearly, so each point bounds d on one side per band.
    constexpr float kPad = 0.02f;
    const float top = lens.tanHalf * (1.0f - 2.0f * (hudTop + lens.insetTop) - kPad);
    const float bottom = lens.tanHalf * (-1.0f + 2.0f * (hudBottom + lens.insetBottom) + kPad);
    glm::vec3 ground(lens.forward.x, 0.0f, lens.forward.z);
    Range range;
    if (glm::length(ground) < 1e-4f) return range;  // looking straight down: nothing to slide
    ground = glm::normalize(ground);
    const float gu = glm::dot(ground, lens.up), gf = glm::dot(ground, lens.forward);
    const auto bound = [&range](float c, float rhs, bool atMost) {
        if (std::abs(c) < 1e-6f) return;
        const float d = rhs / c;
        if ((c > 0.0f) == atMost)
            range.hi = std::min(range.hi, d);
        else
            range.lo = std::max(range.lo, d);
    };
    for (const glm::vec3& p : points) {
        const float py = glm::dot(p - eye, lens.up), pz = glm::dot(p - eye, lens.forward);
        bound(top * gf - gu, top * pz - py, true);         // (py - d·gu) <= top (pz - d·gf)
        bound(bottom * gf - gu, bottom * pz - py, false);  // (py - d·gu) >= bottom (pz - d·gf)
    }
    return range;
}

void FollowCamera::ClearCorners(std::vector<glm::vec3>& corners) const {
    corners.clear();
    for (const GameObject* o : keepClear) {
        if (!o) continue;
        Box box;
        AddMeshes(*o, false, box);
        if (box.Empty()) continue;  // not bought yet, or hidden
        box.max.y += keepHeight;
        for (int i = 0; i < 8; ++i)
            corners.emplace_back(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y,
                                 i & 4 ? box.max.z : box.min.z);
    }
}

void FollowCamera::ClearPoints(glm::vec3 eye, const Lens& lens,
                               const std::vector<glm::vec3>& corners, std::vector<glm::vec3>& keep,
                               std::vector<glm::vec3>& aim) const {
    keep.clear();
    aim.clear();
    const float side = lens.tanHalf * lens.aspect;
    const GameObject* spot = focused_.Get();
    const glm::vec3 spotAt = spot ? spot->Position() : glm::vec3(0.0f);
    for (std::size_t b = 0; b + 8 <= corners.size(); b += 8) {
        // Only what shows across the screen: a couch in the next room is no concern here. A
        // focused view is about its spot and lets go of what stands farther off (the couch row
        // seen from the desk): that goes off screen rather than pulling the view back.
        float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
        glm::vec3 middle(0.0f);
        for (std::size_t i = b; i < b + 8; ++i) {
            const float depth = std::max(glm::dot(corners[i] - eye, lens.forward), 1e-3f);
            const float across = glm::dot(corners[i] - eye, lens.right) / depth;
            lo = std::min(lo, across);
            hi = std::max(hi, across);
            middle += corners[i] * 0.125f;
        }
        if (hi <= -side || lo >= side) continue;
        if (spot) {
            glm::vec3 gap = middle - spotAt;
            gap.y = 0.0f;
            if (glm::length(gap) > 2.0f * focusRadius) continue;
        }
        keep.insert(keep.end(), corners.begin() + static_cast<std::ptrdiff_t>(b),
                    corners.begin() + static_cast<std::ptrdiff_t>(b + 8));
    }
    if (target) {
        const glm::vec3 t = target->Position() + offset;
        for (int i = 0; i < 8; ++i)
            aim.push_back(t + glm::vec3(i & 1 ? 0.4f : -0.4f, i & 2 ? targetHeight : 0.0f,
                                        i & 4 ? 0.4f : -0.4f));
    }
}

glm::vec3 FollowCamera::KeptClear(glm::vec3 rig, const Lens& lens, float& zoomGoal) const {
    zoomGoal = 1.0f;
    if (keepClear.empty() || !camera_) return rig;
    static thread_local std::vector<glm::vec3> corners, keep, aim;  // reused: no allocation
    // The boxes stay put while the search below tries eye after eye: gathered once a frame.
    ClearCorners(corners);
    const glm::quat q = Object().Rotation();
    const auto fits = [&](glm::vec3 eye, Range& keepRange, Range& aimRange) {
        ClearPoints(eye, lens, corners, keep, aim);
        keepRange = ClearOfBands(eye, lens, keep);
        aimRange = ClearOfBands(eye, lens, aim);
        return !keepRange.Empty() && !aimRange.Empty() &&
               std::max(keepRange.lo, aimRange.lo) <= std::min(keepRange.hi, aimRange.hi);
    };
    // How far back the view should be: the least that lets one slide clear everything (a
    // focused view keeps its own distance).
    Range keepRange, aimRange;
    if (focused_) {
        zoomGoal = focusZoom;
    } else if (maxZoomOut > 1.0f && !fits(rig + q * authoredOffset_, keepRange, aimRange)) {
        float lo = 1.0f, hi = maxZoomOut;
        if (fits(rig + q * (authoredOffset_ * hi), keepRange, aimRange)) {
            for (int i = 0; i < 12; ++i) {
                const float mid = 0.5f * (lo + hi);
                (fits(rig + q * (authoredOffset_ * mid), keepRange, aimRange) ? hi : lo) = mid;
            }
        }
        zoomGoal = hi;
    }
    // The slide, from where the camera is now: the least that clears the keep-clear objects,
    // within what keeps the target clear (the target wins).
    fits(rig + q * camera_->LocalPosition(), keepRange, aimRange);
    float d = 0.0f;
    if (!keepRange.Empty())
        d = std::clamp(0.0f, keepRange.lo, keepRange.hi);
    else
        d = 0.5f * (keepRange.lo + keepRange.hi);
    if (!aimRange.Empty()) d = std::clamp(d, aimRange.lo, aimRange.hi);
    glm::vec3 ground(lens.forward.x, 0.0f, lens.forward.z);
    if (glm::length(ground) < 1e-4f) return rig;
    return rig + glm::normalize(ground) * d;
}

glm::vec3 FollowCamera::KeptOnAreas(glm::vec3 rig, const Lens& lens) const {
    Box bounds;
    if (!AreaBounds(bounds.min, bounds.max)) return rig;
    const glm::vec3 eye = rig + Object().Rotation() * camera_->LocalPosition();
    // Where the screen's corners meet the floor (bottom edge) and the walls' top (top edge).
    Box seen;
    // The opening view may look past the near edge under the bottom HUD band (the step banner
    // lies over the strip outside the entrance there), so it need not draw back as far.
    const float nearRow = holding_ ? -1.0f + 2.0f * (hudBottom + lens.insetBottom) : -1.0f;
    for (int i = 0; i < 4; ++i) {
        const float sx = i & 1 ? 1.0f : -1.0f, sy = i & 2 ? 1.0f : nearRow;
        const glm::vec3 ray = lens.forward + lens.right * (sx * lens.tanHalf * lens.aspect) +
                              lens.up * (sy * lens.tanHalf);
        const float height = bounds.min.y + (sy > 0.0f ? wallHeight : 0.0f);
        if (ray.y >= -1e-4f || eye.y <= height) return rig;  // looking at the horizon
        seen.Add(eye + ray * ((height - eye.y) / ray.y));
    }
    // A view wider than the areas keeps them whole in it, and otherwise stays where it was put
    // (the opening view centres on what it shows, not on the floor). One deeper than the areas
    // keeps its near edge on them: the far side ends on the far wall, which stands in front of
    // what lies beyond, while past the near edge there is nothing to hide the outside.
    const auto keep = [](float lo, float hi, float min, float max, float nearSide) {
        if (hi - lo > max - min) {
            if (nearSide < 0.0f) return min - lo;
            if (nearSide > 0.0f) return max - hi;
            if (lo > min) return min - lo;
            if (hi < max) return max - hi;
            return 0.0f;
        }
        if (lo < min) return min - lo;
        if (hi > max) return max - hi;
        return 0.0f;
    };
    const auto side = [](float forward) {
        return forward > 0.1f ? -1.0f : forward < -0.1f ? 1.0f : 0.0f;
    };
    rig.x += keep(seen.min.x, seen.max.x, bounds.min.x - margin, bounds.max.x + margin,
                  side(lens.forward.x));
    rig.z += keep(seen.min.z, seen.max.z, bounds.min.z - margin, bounds.max.z + margin,
                  side(lens.forward.z));
    return rig;
}

glm::vec3 FollowCamera::TargetKeptClear(glm::vec3 rig, const Lens& lens) const {
    if (keepClear.empty() || !camera_) return rig;
    glm::vec3 ground(lens.forward.x, 0.0f, lens.forward.z);
    if (glm::length(ground) < 1e-4f) return rig;
    static thread_local std::vector<glm::vec3> none, keep, aim;  // reused: no allocation
    const glm::vec3 eye = rig + Object().Rotation() * camera_->LocalPosition();
    ClearPoints(eye, lens, none, keep, aim);
    const Range range = ClearOfBands(eye, lens, aim);
    if (range.Empty()) return rig;  // taller than the gap between the bands: nothing helps
    return rig + glm::normalize(ground) * std::clamp(0.0f, range.lo, range.hi);
}

glm::vec3 FollowCamera::KeptInView(glm::vec3 rig, const Lens& lens) const {
    // A figure's box, feet to what it carries; made with its room at the first call, every
    // frame, so a fly-over allocates nothing.
    static thread_local std::vector<glm::vec3> points(8);
    glm::vec3 across(lens.right.x, 0.0f, lens.right.z), ahead(lens.forward.x, 0.0f, lens.forward.z);
    if (glm::length(across) < 1e-4f || glm::length(ahead) < 1e-4f) return rig;
    across = glm::normalize(across);
    ahead = glm::normalize(ahead);
    // Off the screen's side edges by a tenth of each half, so a whole figure shows.
    const float side = lens.tanHalf * lens.aspect * 0.9f;
    for (const GameObject* o : keepInView) {
        if (!o || o == target.Get() || !o->ActiveInHierarchy()) continue;
        for (std::size_t i = 0; i < points.size(); ++i)
            points[i] = o->Position() + glm::vec3(i & 1 ? 0.4f : -0.4f, i & 2 ? targetHeight : 0.0f,
                                                  i & 4 ? 0.4f : -0.4f);
        // Sideways: sliding the eye by s along the ground's right moves each point's offset
        // across the view by -s at the same depth.
        glm::vec3 eye = rig + Object().Rotation() * camera_->LocalPosition();
        const float gr = glm::dot(across, lens.right);
        if (gr < 1e-3f) continue;
        Range slide;
        for (const glm::vec3& p : points) {
            const float depth = glm::dot(p - eye, lens.forward), x = glm::dot(p - eye, lens.right);
            slide.lo = std::max(slide.lo, (x - side * depth) / gr);
            slide.hi = std::min(slide.hi, (x + side * depth) / gr);
        }
        const float s = slide.Nearest();
        rig += across * s;
        eye += across * s;
        // Up and down the screen: between the HUD bands.
        const Range range = ClearOfBands(eye, lens, points);
        const float d = range.Nearest();
        if (std::abs(d) < 1e6f) rig += ahead * d;
    }
    return rig;
}

const GameObject* FollowCamera::Focused() const {
    return focused_.Get();
}

void FollowCamera::OnLateFrame() {
    if (!framed_ && (!frame.empty() || !areas.empty() || !keepClear.empty())) {
        if (const Camera* c = Object().GetInChildren<Camera>()) camera_ = &c->Object();
        if (camera_) authoredOffset_ = camera_->LocalPosition();
    }
    Lens lens;
    const bool lensed = camera_ && Lensed(lens);
    if (lensed && !frame.empty() && lens.aspect != fittedAspect_) {
        // Refit on the first frame and whenever the screen changes shape; a refit after the
        // opening keeps the zoom for the new aspect and lets the follow take the rig back.
        const glm::vec3 rig = Object().Position();
        // Keeping the view on the floor may shift it, and a shift changes the perspective: what
        // stood by the screen's edge can leave it. The fit then draws back until both hold.
        static thread_local std::vector<glm::vec3> points;
        FramePoints(points);
        for (float pad = 0.04f;; pad += 0.03f) {
            FitFrame(lens, points, pad);
            if (areas.empty() || pad > 0.3f) break;
            Object().SetPosition(KeptOnAreas(Object().Position(), lens));
            if (FrameInView(lens, points)) break;
        }
        if (framed_ && !holding_) {
            Object().SetPosition(rig);
            camera_->SetLocalPosition(authoredOffset_);
        }
        if (!framed_ && target) {
            holding_ = true;
            holdFrom_ = target->Position();
        }
        fittedAspect_ = lens.aspect;
    }
    framed_ = true;
    if (holding_ && (!target || glm::distance(target->Position(), holdFrom_) > holdDistance))
        holding_ = false;

    const glm::vec3 before = Object().Position();
    glm::vec3 rig = before;
    glm::vec3 followed = rig;
    const float dt = GetWorld().GetTime().deltaTime;
    focused_ = nullptr;
    if (target && !holding_) {
        // The nearest focus spot within reach of the target takes the view over.
        glm::vec3 aim = target->Position() + offset;
        float nearest = focusRadius;
        for (const Ref<GameObject>& ref : focus) {
            GameObject* spot = ref.Get();
            if (!spot || !spot->ActiveInHierarchy()) continue;
            glm::vec3 gap = spot->Position() - target->Position();
            gap.y = 0.0f;
            if (const float d = glm::length(gap); d <= nearest) {
                nearest = d;
                focused_ = spot;
                aim = spot->Position();
            }
        }
        const float step = std::clamp(moveSpeed * dt, 0.0f, 1.0f);
        rig += (aim - rig) * step;
        followed = rig;
        float zoomGoal = 1.0f;
        if (lensed) rig = KeptClear(rig, lens, zoomGoal);
        // Once play starts, the camera closes in again to its authored distance (or as far
        // back as keeping things clear of the HUD needs).
        if (camera_ && (!frame.empty() || !keepClear.empty())) {
            const glm::vec3 goal = authoredOffset_ * zoomGoal;
            camera_->SetLocalPosition(camera_->LocalPosition() +
                                      (goal - camera_->LocalPosition()) * step * 0.5f);
        }
    }
    if (lensed && !areas.empty()) rig = KeptOnAreas(rig, lens);
    // Where the floor ends just past the target (the entrance), the void limit would put the
    // target under a band: the target wins, and a strip of outside shows instead.
    if (lensed && target && !holding_) rig = TargetKeptClear(rig, lens);
    // While the view shows something else (a fly-over to what was just unlocked), the player,
    // who keeps walking, stays on screen: the view gives way at its edge.
    if (lensed && target && !holding_) rig = KeptInView(rig, lens);
    // A correction that changes its mind (a focus let go, a couch row coming into view) would
    // jump the view: it moves no faster than the follow itself, plus `panSpeed`.
    if (target && !holding_ && panSpeed > 0.0f) {
        const float allowed = glm::distance(followed, before) + panSpeed * dt;
        const glm::vec3 move = rig - before;
        if (const float length = glm::length(move); length > allowed)
            rig = before + move * (allowed / length);
    }
    Object().SetPosition(rig);
}

}  // namespace cs
