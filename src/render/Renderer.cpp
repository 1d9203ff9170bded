#include "render/Renderer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <glm/gtc/constants.hpp>

#include <epoxy/gl.h>

#include "platform/scene/CameraView.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Log.hpp"
#include "render/EffectsRenderer.hpp"
#include "render/GlWindow.hpp"
#include "render/QuadBatch.hpp"
#include "render/SpriteCache.hpp"
#include "render/TextRenderer.hpp"
#include "render/UiRenderer.hpp"

namespace cs {
namespace {

// A full-screen triangle: the background, lighter towards the top like a soft sky.
constexpr const char* kBackgroundVertex = R"(
out float vHeight;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vHeight = p.y * 0.5;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);  // on the far plane, behind everything
}
)";
constexpr const char* kBackgroundFragment = R"(
in float vHeight;
uniform vec4 uColor;
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 top = mix(uColor.rgb, vec3(1.0), 0.28);
    fragColor = vec4(mix(uColor.rgb, top, smoothstep(0.0, 1.0, vHeight)), 1.0);
}
)";

// A soft vignette over the world (not the HUD): the edges fall off gently towards a warm
// shade, which keeps the eye on the middle of the room and the pastel palette from looking flat.
constexpr const char* kVignetteVertex = R"(
layout(location = 0) in vec2 aPosition;
out vec2 vUv;
void main() {
    vUv = aPosition * 0.5 + 0.5;
    gl_Position = vec4(aPosition, 0.0, 1.0);
}
)";
constexpr const char* kVignetteFragment = R"(
in vec2 vUv;
uniform float uStrength;
uniform float uAspect;
uniform float uStart;
layout(location = 0) out vec4 fragColor;
void main() {
    vec2 d = (vUv - 0.5) * vec2(uAspect, 1.0) / max(uAspect, 1.0) * 2.0;
    float a = uStrength * smoothstep(uStart, 1.45, length(d));
    if (a < 0.004) discard;  // the middle is left alone
    fragColor = vec4(vec3(0.18, 0.12, 0.10) * a, a);
}
)";

// Where the vignette starts darkening, as a fraction of the screen's shorter half-side.
constexpr float kVignetteStart = 0.55f;

// The vignette's ring: from the circle where it starts out to the screen's edge, in clip
// space, as a triangle strip. The middle, which it leaves alone, is never rasterised.
std::vector<glm::vec2> VignetteRing(float aspect) {
    constexpr int kSides = 32;
    const float wide = std::max(aspect, 1.0f);
    const glm::vec2 half(aspect / wide, 1.0f / wide);  // the screen's half-sides, ring units
    std::vector<float> angles;
    angles.reserve(kSides + 4);
    for (int i = 0; i < kSides; ++i)
        angles.push_back(glm::two_pi<float>() * static_cast<float>(i) / kSides);
    for (const glm::vec2 corner :
         {half, glm::vec2(-half.x, half.y), -half, glm::vec2(half.x, -half.y)}) {
        float a = std::atan2(corner.y, corner.x);
        angles.push_back(a < 0.0f ? a + glm::two_pi<float>() : a);
    }
    std::sort(angles.begin(), angles.end());
    const glm::vec2 toClip(wide / aspect, wide);
    std::vector<glm::vec2> strip;
    for (std::size_t i = 0; i <= angles.size(); ++i) {
        const float a = angles[i % angles.size()];
        const glm::vec2 dir(std::cos(a), std::sin(a));
        const float edge = std::min(std::abs(dir.x) > 1e-6f ? half.x / std::abs(dir.x) : 1e9f,
                                    std::abs(dir.y) > 1e-6f ? half.y / std::abs(dir.y) : 1e9f);
        // Vertices on the circle, so every chord between them stays inside it.
        strip.push_back(dir * std::min(kVignetteStart, edge) * toClip);
        strip.push_back(dir * edge * toClip);
    }
    return strip;
}

}  // namespace

Renderer::Quality Renderer::QualityFor(std::string_view glRenderer) {
    for (std::string_view software :
         {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer", "lavapipe"})
        if (glRenderer.find(software) != std::string_view::npos)
            return {.samples = 0, .shadowSize = 512};
    return {};
}

Renderer::Renderer() = default;
Renderer::~Renderer() {
    if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
    if (vignetteVao_) glDeleteVertexArrays(1, &vignetteVao_);
    if (vignetteBuffer_) glDeleteBuffers(1, &vignetteBuffer_);
}

std::unique_ptr<Renderer> Renderer::Create(const GlWindow& window, std::string* error) {
    std::unique_ptr<Renderer> r(new Renderer());
    const char* header = window.ShaderHeader();
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    r->quality_ = QualityFor(name ? name : "");
    if (!r->scene_.Init(header, r->quality_.shadowSize, error)) return nullptr;
    if (!r->background_.Build(header, kBackgroundVertex, kBackgroundFragment, error))
        return nullptr;
    if (!r->vignette_.Build(header, kVignetteVertex, kVignetteFragment, error)) return nullptr;
    r->quads_ = std::make_unique<QuadBatch>();
    if (!r->quads_->Init(header, error)) return nullptr;
    r->sprites_ = std::make_unique<SpriteCache>();
    r->text_ = std::make_unique<TextRenderer>();
    if (!r->text_->Init(error)) return nullptr;
    r->effects_ = std::make_unique<EffectsRenderer>(*r->quads_, *r->sprites_);
    r->ui_ = std::make_unique<UiRenderer>(*r->quads_, *r->sprites_, *r->text_);
    glGenVertexArrays(1, &r->emptyVao_);
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    r->samples_ = std::min(r->quality_.samples, static_cast<int>(maxSamples));
    ShaderProgram::ReleaseCompiler();  // every program the frames draw with is built
    return r;
}

void Renderer::DrawBackground(glm::vec4 color) {
    // After the opaque scene, on the far plane: only the pixels nothing covers are shaded.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    background_.Use();
    background_.Set("uColor", color);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
}

void Renderer::DrawVignette(glm::vec2 size) {
    if (vignetteStrength_ <= 0.0f) return;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const float aspect = size.x / std::max(size.y, 1.0f);
    if (!vignetteVao_) {
        glGenVertexArrays(1, &vignetteVao_);
        glGenBuffers(1, &vignetteBuffer_);
        glBindVertexArray(vignetteVao_);
        glBindBuffer(GL_ARRAY_BUFFER, vignetteBuffer_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(glm::vec2), nullptr);
        glBindVertexArray(0);
    }
    if (aspect != vignetteAspect_) {
        const std::vector<glm::vec2> ring = VignetteRing(aspect);
        glBindBuffer(GL_ARRAY_BUFFER, vignetteBuffer_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(ring.size() * sizeof(glm::vec2)),
                     ring.data(), GL_STATIC_DRAW);
        vignetteVertices_ = static_cast<int>(ring.size());
        vignetteAspect_ = aspect;
    }
    vignette_.Use();
    vignette_.Set("uStrength", vignetteStrength_);
    vignette_.Set("uAspect", aspect);
    vignette_.Set("uStart", kVignetteStart);
    glBindVertexArray(vignetteVao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, vignetteVertices_);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

const char* Renderer::PassName(Pass pass) {
    static constexpr const char* kNames[] = {"collect",  "shadows",     "opaque",   "background",
                                             "effects",  "transparent", "world ui", "resolve",
                                             "vignette", "screen ui"};
    return kNames[static_cast<int>(pass)];
}

void Renderer::Render(const World& world, glm::ivec2 size, float dt) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point mark = Clock::now();
    const auto done = [&](Pass pass) {
        if (!passTiming_) return;
        glFinish();
        const Clock::time_point now = Clock::now();
        passMs_[static_cast<int>(pass)] =
            std::chrono::duration<double, std::milli>(now - mark).count();
        mark = now;
    };
    if (passTiming_) glFinish();
    drewToWindow_ = drawToWindow_ && samples_ == 0;
    lastSize_ = size;
    if (!drewToWindow_ && !target_.Ensure(size, samples_)) target_.Ensure(size, samples_ = 0);
    const CameraView view = CameraView::FromWorld(world, glm::vec2(size));
    scene_.Collect(world, view, dt);
    effects_->Collect(world, view);
    ui_->Layout(world, glm::vec2(size));
    text_->BeginFrame();
    done(Pass::Collect);
    scene_.DrawShadows(view);
    done(Pass::Shadows);

    const auto bindDraw = [&] {
        if (!drewToWindow_) return target_.BindDraw();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, size.x, size.y);
    };
    bindDraw();
    glClearColor(view.background.r, view.background.g, view.background.b, 1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene_.DrawOpaque(view);
    done(Pass::Opaque);
    DrawBackground(view.background);
    done(Pass::Background);
    effects_->Draw(view);
    done(Pass::Effects);
    scene_.DrawTransparent(view);
    done(Pass::Transparent);
    ui_->DrawWorldSpace(world, view, &scene_);
    done(Pass::WorldUi);
    // The vignette and the HUD go onto the resolved picture: a full-screen blend there touches
    // each pixel once instead of each sample, and the HUD's straight edges need no multisampling.
    if (drewToWindow_) {
        bindDraw();
    } else {
        target_.Resolve();
        target_.BindResolved();
    }
    done(Pass::Resolve);
    DrawVignette(glm::vec2(size));
    done(Pass::Vignette);
    ui_->DrawScreenSpace(world, glm::vec2(size));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    done(Pass::ScreenUi);

    stats_.items = scene_.ItemCount();
    stats_.characters = scene_.CharacterCount();
    stats_.uiElements = ui_->DrawnCount();
    stats_.particles = effects_->ParticleCount();
    stats_.triangles = scene_.TriangleCount();
}

void Renderer::Present(glm::ivec2 windowSize) const {
    if (!drewToWindow_) target_.Present(windowSize);
}

std::vector<std::uint8_t> Renderer::ReadPixels() const {
    if (!drewToWindow_) return target_.Read();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(lastSize_.x) * lastSize_.y * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, lastSize_.x, lastSize_.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

IdBuffer Renderer::RenderIds(const World& world, glm::ivec2 size) {
    idTarget_.Ensure(size, 0);
    const CameraView view = CameraView::FromWorld(world, glm::vec2(size));
    scene_.Collect(world, view, 0.0f);
    idTarget_.BindDraw();
    glClearColor(0, 0, 0, 0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (std::string error; !scene_.DrawIds(view, &error)) {
        Log::Error("cannot draw object ids: " + error);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return {};
    }
    const std::vector<std::uint8_t> rgba = idTarget_.Read();
    IdBuffer ids;
    ids.size = idTarget_.Size();
    ids.pixels.resize(rgba.size() / 4);
    for (std::size_t i = 0; i < ids.pixels.size(); ++i) {
        const std::uint32_t code = rgba[i * 4] | (rgba[i * 4 + 1] << 8) | (rgba[i * 4 + 2] << 16);
        ids.pixels[i] = scene_.PickedObject(code);
    }
    return ids;
}

const std::vector<UiRenderer::WorldText>& Renderer::WorldTexts() const {
    return ui_->WorldTexts();
}

}  // namespace cs
