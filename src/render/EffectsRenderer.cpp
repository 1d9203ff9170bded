/*
 * Turns the world's particles and polylines into camera-facing quads in two steps: Collect copies
 * what is visible into flat lists, and Draw sends those lists through the shared quad batch.
 * Collect has to run first and with the same view, because particle depths and their order are
 * worked out there. Colours are premultiplied by alpha before they reach the batch, which the
 * blend function in Draw relies on. Ribbons go in before particles.
 */
#include "render/EffectsRenderer.hpp"

#include <algorithm>

#include <epoxy/gl.h>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "platform/fx/ParticleEffect.hpp"
#include "platform/fx/Polyline.hpp"
#include "platform/scene/CameraView.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "render/QuadBatch.hpp"
#include "render/SpriteCache.hpp"

namespace cs {
namespace {

float Smooth(float t) {
    // The clamp lets callers pass a phase that has not begun or is over: below 0 gives 0, above 1
    // gives 1.
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

/// Whether a billboard of `size` metres at `position` lies wholly on the screen.
bool WhollyOnScreen(const CameraView& view, glm::vec3 position, float size) {
    const glm::vec3 r = view.right * (size * 0.5f), u = view.up * (size * 0.5f);
    for (const glm::vec3 c :
         {position - r - u, position + r - u, position + r + u, position - r + u}) {
        const glm::vec4 clip = view.viewProjection * glm::vec4(c, 1.0f);
        // A corner level with or behind the camera has no valid screen position; dividing by its w
        // would mirror it or blow up.
        if (clip.w <= 1e-6f) return false;
        // Clip space -1..1 becomes pixels: 0.5 across a 1280 wide viewport gives 0.75 * 1280 =
        // 960.
        const glm::vec2 at = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * view.viewport;
        if (at.x < 0.0f || at.y < 0.0f || at.x > view.viewport.x || at.y > view.viewport.y)
            return false;
    }
    return true;
}

}  // namespace

void EffectsRenderer::Collect(const World& world, const CameraView& view) {
    // ParticleCount reads this list, so it also counts particles that Draw later skips at the near
    // plane.
    particles_.clear();
    ribbons_.clear();
    for (const GameObject* o : world.AllObjects()) {
        if (!o->IsLive() || o->IsTemplate() || o->IsDestroyed() || !o->ActiveInHierarchy())
            continue;
        for (const ParticleEffect* fx : o->GetAll<ParticleEffect>()) {
            if (!fx->Enabled() || fx->Particles().empty()) continue;
            const SpriteTexture* t = sprites_.Get(fx->sheetSprite);
            // Without a sprite the particle is drawn as the plain dot, and the whole-on-screen
            // test below does not apply to it.
            const unsigned texture = t ? t->texture : sprites_.Dot().texture;
            // The floor keeps the age division finite when the lifetime is 0.
            const float life = std::max(fx->lifetime, 1e-3f);
            for (const ParticleEffect::Particle& p : fx->Particles()) {
                const float age = std::clamp(p.age / life, 0.0f, 1.0f);
                // Full size is reached at 15% of life and kept until 65%, then shrinks to 55%: a
                // startSize of 0.4 ends at 0.22.
                const float size = fx->startSize * Smooth(age / 0.15f) *
                                   (1.0f - 0.45f * Smooth((age - 0.65f) / 0.35f));
                // Opacity holds until 60% of life, is half at 80% and 0 at the end.
                const float alpha = fx->startColor.a * (1.0f - Smooth((age - 0.6f) / 0.4f));
                if (size <= 0.0f || alpha <= 0.002f) continue;
                // A picture that hangs on over someone (a sickness emoji) shows whole or not
                // at all: cut by the screen's edge it reads as a broken sign, not as a thing
                // of the world passing out of view. Bursts fly where they fly.
                if (t && fx->looping && !WhollyOnScreen(view, p.position, size)) continue;
                particles_.push_back({p.position, size,
                                      glm::vec4(glm::vec3(fx->startColor) * alpha, alpha), texture,
                                      glm::dot(p.position - view.position, view.forward)});
            }
        }
        for (const Polyline* line : o->GetAll<Polyline>())
            if (line->Enabled() && line->points.size() >= 2)
                ribbons_.push_back({line->points, line->width, line->color});
    }
    // Farthest first: particles write no depth, so only their order makes the nearer ones blend
    // over the farther.
    std::sort(particles_.begin(), particles_.end(),
              [](const Billboard& a, const Billboard& b) { return a.depth > b.depth; });
}

void EffectsRenderer::Draw(const CameraView& view) {
    if (particles_.empty() && ribbons_.empty()) return;
    glEnable(GL_DEPTH_TEST);
    // Depth is tested but not written, so the opaque scene hides effects while effects do not cut
    // holes in each other.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // The source factor is ONE because alpha is already multiplied into the colour; SRC_ALPHA
    // would darken it twice.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    quads_.Begin(view.viewProjection);
    for (const Ribbon& r : ribbons_) {
        const glm::vec4 c(glm::vec3(r.color) * r.color.a, r.color.a);
        std::vector<glm::vec3> sides(r.points.size());
        for (std::size_t i = 0; i < r.points.size(); ++i) {
            // The direction at a point runs from its previous to its next neighbour, an end point
            // standing in for its missing one. Adjoining segments share this side vector, so they
            // meet without a gap at bends.
            const glm::vec3 a = r.points[i == 0 ? 0 : i - 1];
            const glm::vec3 b = r.points[std::min(i + 1, r.points.size() - 1)];
            glm::vec3 side = glm::cross(b - a, view.position - r.points[i]);
            const float len = glm::length(side);
            // Where neighbours coincide or the line runs straight at the eye there is no sideways
            // direction, and the ribbon narrows to nothing instead of dividing by 0.
            sides[i] = len > 1e-6f ? side / len * (r.width * 0.5f) : glm::vec3(0.0f);
        }
        for (std::size_t i = 0; i + 1 < r.points.size(); ++i) {
            const glm::vec3 corners[4] = {r.points[i] - sides[i], r.points[i + 1] - sides[i + 1],
                                          r.points[i + 1] + sides[i + 1], r.points[i] + sides[i]};
            quads_.Quad(corners, {0, 0}, {1, 1}, c, sprites_.White().texture);
        }
    }
    for (const Billboard& p : particles_) {
        // Depth is measured along the view direction, so it compares directly with the near plane.
        if (p.depth <= view.nearPlane) continue;
        const glm::vec3 r = view.right * (p.size * 0.5f), u = view.up * (p.size * 0.5f);
        const glm::vec3 corners[4] = {p.position - r - u, p.position + r - u, p.position + r + u,
                                      p.position - r + u};
        quads_.Quad(corners, {0, 1}, {1, 0}, p.color, p.texture);
    }
    // Has to come before the state is restored, or quads still waiting in the batch would be drawn
    // without blending.
    quads_.Flush();
    // Depth writes must be back on for later opaque drawing, and because glClear leaves the depth
    // buffer alone while they are off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace cs
