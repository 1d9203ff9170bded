#include "platform/ui/UiLayout.hpp"

#include <algorithm>

#include "platform/scene/CameraView.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/SafeArea.hpp"
#include "platform/ui/PointerBlocker.hpp"
#include "platform/ui/SafeAreaRect.hpp"
#include "platform/ui/ScreenAnchor.hpp"
#include "platform/ui/UiElements.hpp"

namespace cs {
namespace {

// Maps a node's local layout coordinates to the output space: out = offset + scale * local.
struct Frame {
    glm::vec2 offset{0.0f};
    glm::vec2 scale{1.0f};
    glm::vec2 Apply(glm::vec2 p) const { return offset + scale * p; }
};

struct Walk {
    const World* world = nullptr;
    const Canvas* canvas = nullptr;
    float unit = 1.0f;  // output units per canvas unit
    std::vector<UiRect>* out = nullptr;
    const CameraView* view = nullptr;  // screen-space canvases: for objects held over the world
    ScreenInsets insets;               // screen-space canvases: pixels kept clear at the edges
};

const Canvas* EnabledCanvas(const GameObject& o) {
    const Canvas* c = o.Get<Canvas>();
    return c && c->Enabled() ? c : nullptr;
}

void Emit(const Walk& walk, GameObject& o, glm::vec2 localMin, glm::vec2 localMax,
          const Frame& frame, float alpha, bool interactable) {
    const glm::vec2 a = frame.Apply(localMin), b = frame.Apply(localMax);
    UiRect r;
    r.object = &o;
    r.canvas = walk.canvas;
    r.min = glm::min(a, b);
    r.max = glm::max(a, b);
    r.scale = frame.scale * walk.unit;
    r.alpha = alpha;
    r.interactable = interactable;
    walk.out->push_back(r);
}

void LayoutChildren(const Walk& walk, const GameObject& parent, glm::vec2 pMin, glm::vec2 pMax,
                    const Frame& frame, float alpha, bool interactable);

void LayoutObject(const Walk& walk, GameObject& o, glm::vec2 pMin, glm::vec2 pMax,
                  const Frame& parentFrame, float alpha, bool interactable) {
    if (!o.ActiveInHierarchy()) return;
    for (const FadingGroup* g : o.GetAll<FadingGroup>()) {
        if (!g->Enabled()) continue;
        alpha *= g->alpha;
        interactable = interactable && g->interactable;
    }
    if (const SafeAreaRect* safe = o.Get<SafeAreaRect>(); safe && safe->Enabled() && walk.view) {
        // Insets are screen pixels; the parent's rect is in its own layout space.
        const glm::vec2 scale = glm::max(glm::abs(parentFrame.scale), glm::vec2(1e-6f));
        pMin += glm::vec2(walk.insets.left, walk.insets.bottom) / scale;
        pMax -= glm::vec2(walk.insets.right, walk.insets.top) / scale;
        pMax = glm::max(pMax, pMin);
    }
    const RectTransform* rt = o.Get<RectTransform>();
    if (!rt) {  // a plain object passes its parent's rect through
        Emit(walk, o, pMin, pMax, parentFrame, alpha, interactable);
        LayoutChildren(walk, o, pMin, pMax, parentFrame, alpha, interactable);
        return;
    }
    const glm::vec2 pSize = pMax - pMin;
    const glm::vec2 a0 = pMin + rt->anchorMin * pSize;
    const glm::vec2 a1 = pMin + rt->anchorMax * pSize;
    const glm::vec2 size = (a1 - a0) + rt->sizeDelta * walk.unit;
    glm::vec2 pivotAt = a0 + (a1 - a0) * rt->pivot + rt->anchoredPosition * walk.unit;
    if (const ScreenAnchor* anchor = o.Get<ScreenAnchor>();
        anchor && anchor->Enabled() && walk.view) {
        const auto pixel = anchor->ScreenPoint(*walk.view, walk.unit);
        if (!pixel) return;  // its target is gone or behind the camera: nothing to show
        // The pixel in the parent's layout space, where pivotAt is measured.
        pivotAt =
            (*pixel - parentFrame.offset) / parentFrame.scale + rt->anchoredPosition * walk.unit;
    }
    const glm::vec2 localMin = pivotAt - size * rt->pivot;
    const glm::vec2 localMax = localMin + size;
    // The object's own scale acts about its pivot, as it does for the 3D transform.
    const glm::vec2 s{o.LocalScale().x, o.LocalScale().y};
    Frame frame;
    frame.scale = parentFrame.scale * s;
    frame.offset = parentFrame.offset + parentFrame.scale * (pivotAt - s * pivotAt);
    Emit(walk, o, localMin, localMax, frame, alpha, interactable);
    LayoutChildren(walk, o, localMin, localMax, frame, alpha, interactable);
}

void LayoutChildren(const Walk& walk, const GameObject& parent, glm::vec2 pMin, glm::vec2 pMax,
                    const Frame& frame, float alpha, bool interactable) {
    for (GameObject* child : parent.Children())
        LayoutObject(walk, *child, pMin, pMax, frame, alpha, interactable);
}

struct Tree {
    GameObject* root = nullptr;
    const Canvas* canvas = nullptr;
};

void FindRootCanvases(GameObject& o, std::vector<Tree>& out) {
    if (!o.ActiveInHierarchy()) return;
    if (const Canvas* c = EnabledCanvas(o)) {
        out.push_back({&o, c});
        return;  // canvases below this one are part of its tree
    }
    for (GameObject* child : o.Children()) FindRootCanvases(*child, out);
}

}  // namespace

float UiLayout::ScaleFactor(const Canvas& canvas, glm::vec2 screenSize) {
    const glm::vec2 ref = canvas.referenceResolution;
    if (ref.x <= 0.0f || ref.y <= 0.0f) return 1.0f;
    return std::min(screenSize.x / ref.x, screenSize.y / ref.y);
}

std::vector<UiRect> UiLayout::Compute(const World& world, glm::vec2 screenSize) {
    std::vector<UiRect> out;
    Compute(world, screenSize, out);
    return out;
}

void UiLayout::Compute(const World& world, glm::vec2 screenSize, std::vector<UiRect>& out) {
    // The game runs on one thread; the canvases' list keeps its capacity between calls.
    static std::vector<Tree> trees;
    trees.clear();
    out.clear();
    for (GameObject* root : world.Roots()) FindRootCanvases(*root, trees);
    // A stable insertion sort: a handful of canvases, and stable_sort would take a buffer.
    const auto before = [](const Tree& a, const Tree& b) {
        if (a.canvas->worldSpace != b.canvas->worldSpace) return !a.canvas->worldSpace;
        return a.canvas->sortOrder < b.canvas->sortOrder;
    };
    for (std::size_t i = 1; i < trees.size(); ++i)
        for (std::size_t j = i; j > 0 && before(trees[j], trees[j - 1]); --j)
            std::swap(trees[j], trees[j - 1]);
    const CameraView view = CameraView::FromWorld(world, screenSize);
    for (const Tree& t : trees) {
        Walk walk{&world, t.canvas, 1.0f, &out, t.canvas->worldSpace ? nullptr : &view, {}};
        if (const SafeArea* safe = world.TryService<SafeArea>()) walk.insets = safe->Insets();
        glm::vec2 min{0.0f}, max{0.0f};
        if (t.canvas->worldSpace) {
            // A world-space canvas is sized by its own rect, centred on its pivot.
            if (const RectTransform* rt = t.root->Get<RectTransform>()) {
                min = -rt->pivot * rt->sizeDelta;
                max = min + rt->sizeDelta;
            }
        } else {
            walk.unit = ScaleFactor(*t.canvas, screenSize);
            max = screenSize;
        }
        float alpha = 1.0f;
        bool interactable = true;
        for (const FadingGroup* g : t.root->GetAll<FadingGroup>()) {
            if (!g->Enabled()) continue;
            alpha *= g->alpha;
            interactable = interactable && g->interactable;
        }
        Emit(walk, *t.root, min, max, Frame{}, alpha, interactable);
        LayoutChildren(walk, *t.root, min, max, Frame{}, alpha, interactable);
    }
    for (std::size_t i = 0; i < out.size(); ++i) out[i].order = static_cast<int>(i);
}

const UiRect* UiLayout::Find(const std::vector<UiRect>& rects, const GameObject& object) {
    for (const UiRect& r : rects)
        if (r.object == &object) return &r;
    return nullptr;
}

Button* UiLayout::HitTest(const World& world, glm::vec2 screenSize, glm::vec2 point) {
    static std::vector<UiRect> rects;  // one thread; kept so a press allocates nothing
    Compute(world, screenSize, rects);
    for (auto it = rects.rbegin(); it != rects.rend(); ++it) {
        if (it->canvas->worldSpace || !it->interactable || !it->Contains(point)) continue;
        for (Button* b : it->object->GetAll<Button>())
            if (b->IsClickable()) return b;
    }
    return nullptr;
}

UiLayout::Control UiLayout::HitControl(const World& world, glm::vec2 screenSize, glm::vec2 point) {
    static std::vector<UiRect> rects;  // one thread; kept so a press allocates nothing
    Compute(world, screenSize, rects);
    for (auto it = rects.rbegin(); it != rects.rend(); ++it) {
        if (it->canvas->worldSpace || !it->interactable || !it->Contains(point)) continue;
        for (Button* b : it->object->GetAll<Button>())
            if (b->IsClickable()) return {b, nullptr, false, it->min, it->max};
        for (Slider* s : it->object->GetAll<Slider>())
            if (s->IsDraggable()) return {nullptr, s, false, it->min, it->max};
        if (const PointerBlocker* b = it->object->Get<PointerBlocker>(); b && b->Enabled())
            return {nullptr, nullptr, true, it->min, it->max};
    }
    return {};
}

}  // namespace cs
