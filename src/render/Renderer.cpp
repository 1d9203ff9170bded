#include "render/Renderer.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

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

// The sky behind the room gets lighter up the screen along a smoothstep, drawn as bands whose
// edges carry the exact shade: eight of them follow the curve within a fifth of a level.
constexpr int kSkyBands = 8;

// A soft vignette over the world (not the HUD): the edges fall off gently towards a warm
// shade, which keeps the eye on the middle of the room and the pastel palette from looking flat.
// Its darkening is a smoothstep of the distance from the middle, from where it starts (a
// fraction of the screen's shorter half-side) to past the corners.
constexpr float kVignetteStart = 0.55f;
constexpr float kVignetteEnd = 1.45f;
constexpr glm::vec3 kVignetteShade(0.18f, 0.12f, 0.10f);
// The curve is kept in a small texture stretched over the screen, its outer texels' centres on
// the screen's edges; bilinear filtering between 64 samples a side follows it within a quarter
// of a level. Drawn with the quad program it costs the GL no program or variant of its own.
constexpr int kVignetteTexels = 64;
// Cells of the screen the vignette is drawn over; the ones wholly inside its start circle
// (about 40 % of a phone's screen) are never rasterised.
constexpr int kVignetteCells = 12;

// The vignette's reach at a point of the screen, in clip space.
glm::vec2 VignettePoint(glm::vec2 clip, float aspect) {
    return clip * glm::vec2(aspect, 1.0f) / std::max(aspect, 1.0f);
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
    if (vignetteTexture_) glDeleteTextures(1, &vignetteTexture_);
}

std::unique_ptr<Renderer> Renderer::Create(const GlWindow& window, std::string* error) {
    std::unique_ptr<Renderer> r(new Renderer());
    const char* header = window.ShaderHeader();
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    r->quality_ = QualityFor(name ? name : "");
    if (!r->scene_.Init(header, r->quality_.shadowSize, error)) return nullptr;
    r->quads_ = std::make_unique<QuadBatch>();
    if (!r->quads_->Init(header, error)) return nullptr;
    r->sprites_ = std::make_unique<SpriteCache>();
    r->text_ = std::make_unique<TextRenderer>();
    if (!r->text_->Init(error)) return nullptr;
    r->effects_ = std::make_unique<EffectsRenderer>(*r->quads_, *r->sprites_);
    r->ui_ = std::make_unique<UiRenderer>(*r->quads_, *r->sprites_, *r->text_);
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
    const glm::vec3 base(color);
    const glm::vec3 top = glm::mix(base, glm::vec3(1.0f), 0.28f);
    const auto shade = [&](float y) {  // the screen's bottom is at -1, its top at 1
        return glm::vec4(glm::mix(base, top, glm::smoothstep(0.0f, 1.0f, (y + 1.0f) * 0.25f)),
                         1.0f);
    };
    quads_->Begin(glm::mat4(1.0f));
    for (int i = 0; i < kSkyBands; ++i) {
        const float y0 = -1.0f + 2.0f * static_cast<float>(i) / kSkyBands;
        const float y1 = -1.0f + 2.0f * static_cast<float>(i + 1) / kSkyBands;
        const glm::vec3 corners[4] = {
            {-1.0f, y0, 1.0f}, {1.0f, y0, 1.0f}, {1.0f, y1, 1.0f}, {-1.0f, y1, 1.0f}};
        const glm::vec4 colors[4] = {shade(y0), shade(y0), shade(y1), shade(y1)};
        quads_->Quad(corners, {0.0f, 0.0f}, {1.0f, 1.0f}, colors, sprites_->White().texture);
    }
    quads_->Flush();
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
}

void Renderer::BuildVignette(float aspect) {
    constexpr int n = kVignetteTexels;
    std::vector<unsigned char> texels(std::size_t{n} * n * 4);
    const auto clip = [](int i) { return -1.0f + 2.0f * static_cast<float>(i) / float{n - 1}; };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float r = glm::length(VignettePoint({clip(x), clip(y)}, aspect));
            const float v = glm::smoothstep(kVignetteStart, kVignetteEnd, r);
            const auto level = static_cast<unsigned char>(std::lround(255.0f * v));
            for (int c = 0; c < 4; ++c)
                texels[(static_cast<std::size_t>(y) * n + static_cast<std::size_t>(x)) * 4 +
                       static_cast<std::size_t>(c)] = level;
        }
    if (vignetteTexture_) glDeleteTextures(1, &vignetteTexture_);
    vignetteTexture_ = UploadTexture(texels.data(), {n, n}, false).texture;
    vignetteAspect_ = aspect;

    // The cells that reach past the start circle: a cell's texels are read from up to a texel
    // beyond it, so a cell is left out only when it lies that much inside the circle.
    vignetteCells_.clear();
    const float texel = 2.0f / float{n - 1};
    for (int y = 0; y < kVignetteCells; ++y)
        for (int x = 0; x < kVignetteCells; ++x) {
            const glm::vec2 lo(-1.0f + 2.0f * static_cast<float>(x) / kVignetteCells,
                               -1.0f + 2.0f * static_cast<float>(y) / kVignetteCells);
            const glm::vec2 hi = lo + glm::vec2(2.0f / kVignetteCells);
            float reach = 0.0f;
            for (const glm::vec2 c : {lo - texel, glm::vec2(hi.x + texel, lo.y - texel), hi + texel,
                                      glm::vec2(lo.x - texel, hi.y + texel)})
                reach = std::max(reach, glm::length(VignettePoint(c, aspect)));
            if (reach > kVignetteStart) vignetteCells_.push_back({lo, hi});
        }
}

void Renderer::DrawVignette(glm::vec2 size) {
    if (vignetteStrength_ <= 0.0f) return;
    const float aspect = size.x / std::max(size.y, 1.0f);
    if (aspect != vignetteAspect_ || !vignetteTexture_) BuildVignette(aspect);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Clip space to the texture: the outer texels' centres sit on the screen's edges.
    constexpr float half = 0.5f / kVignetteTexels;
    const auto uv = [&](glm::vec2 clip) {
        return half + (clip + 1.0f) * 0.5f * (1.0f - 2.0f * half);
    };
    const glm::vec4 color(kVignetteShade * vignetteStrength_, vignetteStrength_);
    quads_->Begin(glm::mat4(1.0f));
    for (const auto& [lo, hi] : vignetteCells_) {
        const glm::vec3 corners[4] = {
            {lo.x, lo.y, 0.0f}, {hi.x, lo.y, 0.0f}, {hi.x, hi.y, 0.0f}, {lo.x, hi.y, 0.0f}};
        quads_->Quad(corners, uv(lo), uv(hi), color, vignetteTexture_);
    }
    quads_->Flush();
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
