#include "render/UiRenderer.hpp"

#include <algorithm>
#include <cmath>

#include <epoxy/gl.h>
#include <glm/common.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/input/Input.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/ui/UiElements.hpp"
#include "platform/scene/CameraView.hpp"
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
    rects_ = UiLayout::Compute(world, screenSize);
    drawn_ = 0;
}

void UiRenderer::DrawRect(const UiRect& r, glm::vec2 pointer, bool pointerHeld, float pixelsPerUnit,
                          bool snap) {
    if (r.alpha <= 0.001f) return;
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
        text_.Draw(quads_, label->text, r.min, r.max, style,
                   r.alpha * (tint.a < 1.0f ? tint.a : 1.0f));
        ++drawn_;
    }
}

void UiRenderer::DrawWorldSpace(const World& /*world*/, const CameraView& view) {
    // Canvases far to near, each in its own transform.
    std::vector<std::pair<float, const Canvas*>> canvases;
    for (const UiRect& r : rects_)
        if (r.canvas->worldSpace && r.object == &r.canvas->Object())
            canvases.push_back(
                {glm::dot(r.object->Position() - view.position, view.forward), r.canvas});
    if (canvases.empty()) return;
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](auto& a, auto& b) { return a.first > b.first; });
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const auto& [depth, canvas] : canvases) {
        if (depth <= view.nearPlane) continue;
        const GameObject& root = canvas->Object();
        const glm::mat4 toWorld = root.LocalToWorld();
        const float unitsToMetres = glm::length(glm::vec3(toWorld[1]));
        const float pixelsPerUnit = unitsToMetres / std::max(view.MetresPerPixel(depth), 1e-6f);
        quads_.Begin(view.viewProjection * toWorld);
        for (const UiRect& r : rects_)
            if (r.canvas == canvas) DrawRect(r, {}, false, pixelsPerUnit, false);
        quads_.Flush();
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
