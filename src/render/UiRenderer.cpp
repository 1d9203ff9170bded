#include "render/UiRenderer.hpp"

#include <algorithm>
#include <cmath>

#include <epoxy/gl.h>
#include <glm/common.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/input/Input.hpp"
#include "platform/scene/CameraView.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/ui/UiElements.hpp"
#include "render/QuadBatch.hpp"
#include "render/SpriteCache.hpp"
#include "render/TextRenderer.hpp"

namespace cs {
namespace {

// The tints a button puts on its own graphic, as players know them from other games.
constexpr glm::vec4 kDisabledTint{0.78f, 0.78f, 0.78f, 0.5f};
constexpr glm::vec4 kPressedTint{0.78f, 0.78f, 0.78f, 1.0f};

int FillMethodIndex(FillMethod m) {
    switch (m) {
        case FillMethod::Horizontal:
            return 1;
        case FillMethod::Vertical:
            return 2;
        case FillMethod::Radial:
            return 3;
        default:
            return 0;
    }
}

int AlignIndex(const std::string& a) {
    if (a == "left") return 0;
    if (a == "right") return 2;
    return 1;
}

}  // namespace

void UiRenderer::Layout(const World& world, glm::vec2 screenSize) {
    UiLayout::Compute(world, screenSize, rects_);
    drawn_ = 0;
}

TextExtent UiRenderer::DrawRect(const UiRect& r, glm::vec2 pointer, bool pointerHeld,
                                float pixelsPerUnit, bool snap) {
    TextExtent extent;
    if (r.alpha <= 0.001f) return extent;
    const GameObject& o = *r.object;
    glm::vec4 tint(1.0f);
    if (const Button* b = o.Get<Button>(); b && b->Enabled()) {
        if (!b->IsClickable() || !r.interactable)
            tint = kDisabledTint;
        else if (pointerHeld && !r.canvas->worldSpace && r.Contains(pointer))
            tint = kPressedTint;
    }
    for (const Image* img : o.GetAll<Image>()) {
        if (!img->Enabled()) continue;
        const glm::vec4 c = img->color * tint;
        const float a = c.a * r.alpha;
        if (a <= 0.001f) continue;
        const SpriteTexture* t = sprites_.Get(img->sprite);
        const glm::vec3 corners[4] = {{r.min.x, r.min.y, 0},
                                      {r.max.x, r.min.y, 0},
                                      {r.max.x, r.max.y, 0},
                                      {r.min.x, r.max.y, 0}};
        const QuadFill fill{FillMethodIndex(img->Method()),
                            std::clamp(img->fillAmount, 0.0f, 1.0f)};
        quads_.Quad(corners, {0, 1}, {1, 0}, glm::vec4(glm::vec3(c) * a, a),
                    t ? t->texture : sprites_.White().texture, fill);
        ++drawn_;
    }
    for (const TextLabel* label : o.GetAll<TextLabel>()) {
        if (!label->Enabled() || label->text.empty()) continue;
        TextStyle style;
        style.size = label->fontSize * r.scale.y;
        const float pixels = style.size * pixelsPerUnit;
        style.rasterPixels =
            snap ? static_cast<int>(std::lround(pixels))
                 : std::clamp(static_cast<int>(std::lround(pixels * 0.5f)) * 2, 8, 160);
        style.bold = label->bold;
        style.color = label->color * glm::vec4(glm::vec3(tint), 1.0f);
        style.align = AlignIndex(label->alignment);
        style.snap = snap;
        extent = text_.Draw(quads_, label->text, r.min, r.max, style,
                            r.alpha * (tint.a < 1.0f ? tint.a : 1.0f));
        ++drawn_;
    }
    return extent;
}

void UiRenderer::DrawWorldSpace(const World& /*world*/, const CameraView& view) {
    // Canvases far to near, each in its own transform.
    std::vector<std::pair<float, const Canvas*>> canvases;
    for (const UiRect& r : rects_)
        if (r.canvas->worldSpace && r.object == &r.canvas->Object())
            canvases.push_back(
                {glm::dot(r.object->Position() - view.position, view.forward), r.canvas});
    worldTexts_.clear();
    if (canvases.empty()) return;
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](auto& a, auto& b) { return a.first > b.first; });
    const float minCap = kMinCapPixels * view.viewport.y / 960.0f;
    const float pad = 4.0f * view.viewport.y / 960.0f;
    const auto toPixels = [&](const glm::mat4& m, glm::vec2 p) {
        const glm::vec4 clip = m * glm::vec4(p, 0.0f, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / std::max(clip.w, 1e-6f);
        return (ndc * 0.5f + 0.5f) * view.viewport;
    };

    // Where each canvas goes: grown until its smallest text reads, then kept on screen and off
    // the other written canvases.
    struct Placed {
        const Canvas* canvas;
        glm::mat4 toWorld;
        float pixelsPerUnit;
        glm::vec2 lo{0.0f}, hi{0.0f}, shift{0.0f};
        bool written = false, seen = false;
    };
    std::vector<Placed> placed;
    for (const auto& [depth, canvas] : canvases) {
        if (depth <= view.nearPlane) continue;
        const GameObject& root = canvas->Object();
        Placed p{canvas, root.LocalToWorld(), 0.0f};
        const float unitsToMetres = glm::length(glm::vec3(p.toWorld[1]));
        p.pixelsPerUnit = unitsToMetres / std::max(view.MetresPerPixel(depth), 1e-6f);
        const UiRect* rootRect = nullptr;
        float smallest = 0.0f;  // the smallest em size of the canvas's texts, canvas units
        for (const UiRect& r : rects_) {
            if (r.canvas != canvas) continue;
            if (r.object == &root) rootRect = &r;
            for (const TextLabel* l : r.object->GetAll<TextLabel>())
                if (l->Enabled() && !l->text.empty() && r.alpha > 0.001f) {
                    TextStyle style;
                    style.size = l->fontSize * r.scale.y;
                    style.rasterPixels = 32;
                    style.bold = l->bold;
                    const float em = text_.FittedSize(l->text, r.min, r.max, style);
                    smallest = smallest > 0.0f ? std::min(smallest, em) : em;
                }
        }
        p.written = smallest > 0.0f;
        // Too small to read from here: the canvas grows about the point of its bottom edge
        // under its origin (where a balloon's tail points), so it stays on what it labels. One
        // hung from a point on or over its top edge (its pivot there: a tail's tip pointing up)
        // grows from that point.
        const float cap = 0.73f * smallest * p.pixelsPerUnit;
        if (p.written && cap < minCap && rootRect) {
            const float grow = minCap / cap * 1.02f;
            const RectTransform* rootShape = root.Get<RectTransform>();
            const bool hung = rootShape && rootShape->pivot.y >= 1.0f;
            const glm::vec3 foot(0.0f, hung ? 0.0f : rootRect->min.y, 0.0f);
            p.toWorld = p.toWorld * glm::translate(glm::mat4(1.0f), foot) *
                        glm::scale(glm::mat4(1.0f), glm::vec3(grow)) *
                        glm::translate(glm::mat4(1.0f), -foot);
            p.pixelsPerUnit *= grow;
        }
        if (rootRect) {
            // The whole canvas, a balloon's tail included.
            const glm::mat4 m = view.viewProjection * p.toWorld;
            p.lo = p.hi = toPixels(m, rootRect->min);
            for (const UiRect& r : rects_) {
                if (r.canvas != canvas) continue;
                for (const glm::vec2 c :
                     {r.min, glm::vec2(r.max.x, r.min.y), r.max, glm::vec2(r.min.x, r.max.y)}) {
                    p.lo = glm::min(p.lo, toPixels(m, c));
                    p.hi = glm::max(p.hi, toPixels(m, c));
                }
            }
            p.seen = p.hi.x > 0.0f && p.hi.y > 0.0f && p.lo.x < view.viewport.x &&
                     p.lo.y < view.viewport.y;
        }
        placed.push_back(p);
    }
    // A canvas partly on screen is brought wholly onto it.
    const auto keepOnScreen = [&](Placed& p, int axis) {
        const float lo = p.lo[axis] + p.shift[axis], hi = p.hi[axis] + p.shift[axis];
        if (hi - lo > view.viewport[axis] - 2.0f * pad) return;
        if (lo < pad) p.shift[axis] += pad - lo;
        if (hi > view.viewport[axis] - pad) p.shift[axis] += view.viewport[axis] - pad - hi;
    };
    for (Placed& p : placed)
        if (p.seen) keepOnScreen(p, 0), keepOnScreen(p, 1);
    // Written canvases keep off each other and off the HUD: from the lowest up, each stays where
    // it is or moves to the nearest free height on screen.
    std::vector<std::pair<glm::vec2, glm::vec2>> taken;
    const glm::vec2 screen = view.viewport;
    for (const UiRect& r : rects_) {
        if (r.canvas->worldSpace || r.alpha <= 0.01f) continue;
        const glm::vec2 size = r.max - r.min;
        if (size.x * size.y > 0.25f * screen.x * screen.y) continue;  // a panel, not a widget
        const Image* img = r.object->Get<Image>();
        const TextLabel* label = r.object->Get<TextLabel>();
        if ((img && img->Enabled() && img->color.a > 0.01f) ||
            (label && label->Enabled() && !label->text.empty()))
            taken.emplace_back(r.min, r.max);
    }
    std::vector<Placed*> order;
    for (Placed& p : placed)
        if (p.seen && p.written) order.push_back(&p);
    std::stable_sort(order.begin(), order.end(), [](const Placed* a, const Placed* b) {
        return a->lo.y + a->shift.y < b->lo.y + b->shift.y;
    });
    for (Placed* p : order) {
        // Of the heights just above or below each taken box, the nearest free one on screen.
        const auto freeAt = [&](float dy) {
            const glm::vec2 plo = p->lo + p->shift + glm::vec2(0, dy);
            const glm::vec2 phi = p->hi + p->shift + glm::vec2(0, dy);
            if (dy != 0.0f && (plo.y < pad || phi.y > screen.y - pad)) return false;
            for (const auto& [qlo, qhi] : taken)
                if (plo.x < qhi.x && qlo.x < phi.x && plo.y < qhi.y && qlo.y < phi.y) return false;
            return true;
        };
        float best = 0.0f;
        bool found = freeAt(0.0f);
        for (const auto& [qlo, qhi] : taken) {
            if (found && best == 0.0f) break;
            for (const float dy : {qhi.y + pad * 0.5f - (p->lo.y + p->shift.y),
                                   qlo.y - pad * 0.5f - (p->hi.y + p->shift.y)})
                if ((!found || std::abs(dy) < std::abs(best)) && freeAt(dy)) {
                    best = dy;
                    found = true;
                }
        }
        p->shift.y += best;
        taken.emplace_back(p->lo + p->shift, p->hi + p->shift);
    }

    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const Placed& p : placed) {
        glm::mat4 nudge(1.0f);
        nudge[3][0] = 2.0f * p.shift.x / view.viewport.x;
        nudge[3][1] = 2.0f * p.shift.y / view.viewport.y;
        const glm::mat4 onScreen = nudge * view.viewProjection * p.toWorld;
        // Balloons and signs are read, not seen into: drawn over the scene, so a counter or a
        // wall never hides half a word. Pictures on things still sit in the scene.
        if (p.written || p.shift != glm::vec2(0.0f)) glDisable(GL_DEPTH_TEST);
        quads_.Begin(onScreen);
        for (const UiRect& r : rects_) {
            if (r.canvas != p.canvas) continue;
            const TextExtent e = DrawRect(r, {}, false, p.pixelsPerUnit, false);
            WorldText t;
            t.object = r.object;
            t.boxMin = p.lo + p.shift;
            t.boxMax = p.hi + p.shift;
            const bool inText = r.object->Get<Image>() && r.object->Parent() &&
                                r.object->Parent()->Get<TextLabel>();
            if (e.empty && !inText) continue;
            // Glyphs, or an image set into a text (a balloon's emoji), in screen pixels.
            const glm::vec2 lo = e.empty ? r.min : e.min, hi = e.empty ? r.max : e.max;
            t.min = t.max = toPixels(onScreen, lo);
            for (const glm::vec2 c : {glm::vec2(hi.x, lo.y), hi, glm::vec2(lo.x, hi.y)}) {
                t.min = glm::min(t.min, toPixels(onScreen, c));
                t.max = glm::max(t.max, toPixels(onScreen, c));
            }
            if (!e.empty) t.capPixels = 0.73f * e.size * p.pixelsPerUnit;
            worldTexts_.push_back(t);
        }
        quads_.Flush();
        glEnable(GL_DEPTH_TEST);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void UiRenderer::DrawScreenSpace(const World& world, glm::vec2 screenSize) {
    const Input* input = world.TryService<Input>();
    const glm::vec2 pointer = input ? input->PointerPosition() : glm::vec2(-1.0f);
    const bool held = input && input->PointerHeld();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    quads_.Begin(glm::ortho(0.0f, screenSize.x, 0.0f, screenSize.y, -1.0f, 1.0f));
    for (const UiRect& r : rects_)
        if (!r.canvas->worldSpace) DrawRect(r, pointer, held, 1.0f, true);
    quads_.Flush();
    glDisable(GL_BLEND);
}

}  // namespace cs
