#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "render/FrameTarget.hpp"
#include "render/IdBuffer.hpp"
#include "render/SceneRenderer.hpp"
#include "render/ShaderProgram.hpp"
#include "render/UiRenderer.hpp"

namespace cs {

class World;
class GlWindow;
class EffectsRenderer;
class UiRenderer;
class QuadBatch;
class SpriteCache;
class TextRenderer;

/// Draws a world: background, the 3D scene with shadows, particles and polylines, world-space
/// and screen-space UI. Needs a current GL context (a GlWindow) for its whole life.
class Renderer {
public:
    /// What the GL implementation can afford: a software rasteriser pays for every sample and
    /// shadow texel on the CPU, so it gets no multisampling and a smaller shadow map.
    struct Quality {
        int samples = 4;
        int shadowSize = 1024;
    };
    /// The quality for a GL_RENDERER string.
    static Quality QualityFor(std::string_view glRenderer);
    const Quality& ChosenQuality() const { return quality_; }

    /// Null with `error` set when a shader or target cannot be made.
    static std::unique_ptr<Renderer> Create(const GlWindow& window, std::string* error = nullptr);
    ~Renderer();

    /// Draws one frame of `world` at `size` pixels into the offscreen picture; `dt` seconds
    /// advance the characters' poses.
    void Render(const World& world, glm::ivec2 size, float dt);
    /// Shows the last picture in the window.
    void Present(glm::ivec2 windowSize) const;
    /// RGBA8 of the last picture, rows bottom-up.
    std::vector<std::uint8_t> ReadPixels() const;
    /// Draws straight into the window's back buffer when nothing is multisampled, so presenting
    /// costs no full-screen copy (the window must then be drawn at its drawable size).
    void SetDrawToWindow(bool on) { drawToWindow_ = on; }
    /// Renders the objects' ids instead of their colours (scene meshes and characters).
    IdBuffer RenderIds(const World& world, glm::ivec2 size);

    struct Stats {
        std::size_t items = 0;  // primitives drawn in the 3D pass
        std::size_t characters = 0;
        std::size_t uiElements = 0;
        std::size_t particles = 0;
        std::size_t triangles = 0;  // of the 3D pass
    };
    const Stats& LastStats() const { return stats_; }
    /// How dark the vignette's edge gets (0 turns it off).
    void SetVignette(float strength) { vignetteStrength_ = strength; }
    /// The frame's passes, in order, for profiling.
    enum class Pass {
        Collect,
        Shadows,
        Opaque,
        Background,
        Effects,
        Transparent,
        WorldUi,
        Resolve,
        Vignette,
        ScreenUi,
        Count
    };
    static const char* PassName(Pass pass);
    /// With timing on, each pass waits for the GL to finish and its wall time is kept: the
    /// waits serialise the pipeline, so only a profiler should turn this on.
    void SetPassTiming(bool on) { passTiming_ = on; }
    /// Milliseconds each pass took in the last frame drawn with timing on.
    const double* PassMilliseconds() const { return passMs_; }
    /// The texts drawn on world-space canvases in the last frame, where they landed.
    const std::vector<UiRenderer::WorldText>& WorldTexts() const;

private:
    Renderer();
    void DrawBackground(glm::vec4 color);
    void DrawVignette(glm::vec2 size);
    void BuildVignette(float aspect);

    SceneRenderer scene_;
    std::unique_ptr<QuadBatch> quads_;
    std::unique_ptr<SpriteCache> sprites_;
    std::unique_ptr<TextRenderer> text_;
    std::unique_ptr<EffectsRenderer> effects_;
    std::unique_ptr<UiRenderer> ui_;
    float vignetteStrength_ = 0.32f;
    unsigned vignetteTexture_ = 0;
    float vignetteAspect_ = -1.0f;
    std::vector<std::pair<glm::vec2, glm::vec2>> vignetteCells_;  // clip-space boxes drawn
    FrameTarget target_, idTarget_;
    int samples_ = 4;
    Quality quality_;
    Stats stats_;
    bool passTiming_ = false;
    bool drawToWindow_ = false;
    bool drewToWindow_ = false;  // the last frame went straight into the window
    glm::ivec2 lastSize_{0};
    double passMs_[static_cast<int>(Pass::Count)] = {};
};

}  // namespace cs
