#include "render/GameWindow.hpp"

#include <algorithm>
#include <cstdlib>

#include <SDL.h>

#include "platform/services/Log.hpp"
#include "render/DebugOverlay.hpp"
#include "render/FramePacer.hpp"
#include "render/GlWindow.hpp"
#include "render/Renderer.hpp"
#include "render/Screenshot.hpp"
#include "render/SdlAudio.hpp"
#include "render/SdlInputSource.hpp"

namespace cs {
namespace {

constexpr float kMaxFrameTime = 0.1f;  // a hitch never becomes a jump in the game
constexpr float kScreenshotStep = 1.0f / 60.0f;

double Now() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

int RunScreenshot(Runtime& runtime, const WindowOptions& options) {
    std::string error;
    auto window = GlWindow::Create({.width = options.width,
                                    .height = options.height,
                                    .hidden = true,
                                    .resizable = false,
                                    .vsync = false},
                                   &error);
    std::unique_ptr<Renderer> renderer = window ? Renderer::Create(*window, &error) : nullptr;
    if (!renderer) {
        Log::Error("couchside: cannot render a screenshot: " + error);
        return 1;
    }
    // The picture is the window's size as asked, whatever the screen made of the window.
    const glm::ivec2 size(std::max(options.width, 1), std::max(options.height, 1));
    World& world = runtime.GetWorld();
    world.Start();  // a loaded scene comes to life here, as in a headless run
    runtime.GetInput().SetScreenSize(glm::vec2(size));
    if (options.script) runtime.GetInput().SetSource(options.script);
    const int frames = std::max(options.frames, 1);
    for (int i = 0; i < frames; ++i) {
        world.Step(kScreenshotStep);
        renderer->Render(world, size, kScreenshotStep);
    }
    const bool saved = SavePng(options.screenshotPath, size, renderer->ReadPixels(), &error);
    if (!saved) Log::Error("couchside: " + error);
    runtime.Quit();
    return saved ? 0 : 1;
}

}  // namespace

bool DisplayAvailable() {
    // A video driver the user names (SDL_VIDEODRIVER=offscreen) counts as a display too.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (NoDisplayServer() && !(driver && *driver)) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

IdBuffer RenderObjectIds(const World& world, glm::ivec2 size, std::string* error) {
    auto window = GlWindow::Create(
        {.width = size.x, .height = size.y, .hidden = true, .resizable = false, .vsync = false},
        error);
    std::unique_ptr<Renderer> renderer = window ? Renderer::Create(*window, error) : nullptr;
    if (!renderer) return {};
    return renderer->RenderIds(world, size);
}

int RunWindowed(Runtime& runtime, const WindowOptions& options) {
    if (!options.screenshotPath.empty()) return RunScreenshot(runtime, options);
    if (NoDisplayServer() && !std::getenv("SDL_VIDEODRIVER")) {
        Log::Error(
            "couchside: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset)");
        return 1;
    }
    std::string error;
    auto window = GlWindow::Create({.width = options.width, .height = options.height}, &error);
    std::unique_ptr<Renderer> renderer = window ? Renderer::Create(*window, &error) : nullptr;
    if (!renderer) {
        Log::Error("couchside: cannot open the game window: " + error);
        return 1;
    }
    std::unique_ptr<SdlAudio> audio = SdlAudio::Open();
    runtime.GetAudio().SetBackend(audio.get());
    World& world = runtime.GetWorld();
    world.Start();
    Input& input = runtime.GetInput();
    SdlInputSource source;
    input.SetSource(options.script ? options.script : &source);
    DebugOverlay overlay(window->Handle(), window->Context(), window->IsGles());
    FramePacer pacer;
    FrameStats stats;

    bool focused = true, minimised = false, paused = false, quit = false;
    bool vsyncHolds = true;
    int quickSwaps = 0;
    auto applyPause = [&] {
        const bool want = !focused || minimised;
        if (want == paused) return;
        paused = want;
        if (paused) source.ReleaseAll();
        runtime.SetPaused(paused);
        if (audio) audio->Suspend(paused);
        if (paused) runtime.Prefs().Flush();
    };

    double last = Now();
    while (!quit) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) quit = true;
            if (e.type == SDL_WINDOWEVENT) {
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        quit = true;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        focused = false;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        focused = true;
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        minimised = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_SHOWN:
                        minimised = false;
                        break;
                    default:
                        break;
                }
            }
            if (e.type == SDL_APP_WILLENTERBACKGROUND) minimised = true;
            if (e.type == SDL_APP_DIDENTERFOREGROUND) minimised = false;
            applyPause();  // per event: a quick lose-and-regain still pauses and resumes
            if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F1 && !e.key.repeat)
                overlay.Toggle();
            if (overlay.Handle(e)) continue;
            source.Handle(e, window->WindowSize(), window->DrawableSize());
        }
        if (quit) break;
        if (paused) {
            SDL_WaitEventTimeout(nullptr, 100);  // idle until something happens
            last = Now();
            continue;
        }

        const double start = Now();
        const float dt = std::clamp(static_cast<float>(start - last), 0.0f, kMaxFrameTime);
        stats.frameMs += (static_cast<float>(start - last) * 1000.0f - stats.frameMs) * 0.1f;
        last = start;
        const glm::ivec2 pixels = window->DrawableSize();
        input.SetScreenSize(glm::vec2(pixels));
        world.Step(dt);
        const double stepped = Now();
        if (world.QuitRequested() || runtime.App().QuitRequested()) quit = true;
        renderer->Render(world, pixels, dt);
        renderer->Present(pixels);
        const Renderer::Stats& rs = renderer->LastStats();
        stats.drawnItems = static_cast<int>(rs.items);
        stats.uiElements = static_cast<int>(rs.uiElements);
        stats.particles = static_cast<int>(rs.particles);
        overlay.Draw(world, stats);
        const double drawn = Now();
        stats.updateMs += (static_cast<float>(stepped - start) * 1000.0f - stats.updateMs) * 0.1f;
        stats.renderMs += (static_cast<float>(drawn - stepped) * 1000.0f - stats.renderMs) * 0.1f;
        window->Swap();
        const double swapped = Now();
        // A swap that never blocks means vsync is not pacing us (offscreen, Xvfb, drivers that
        // ignore it): after a run of such frames, stop trusting it for good.
        quickSwaps = (swapped - drawn < 0.0005 && drawn - start < 0.004) ? quickSwaps + 1 : 0;
        if (quickSwaps > 30) vsyncHolds = false;
        // Vsync already holds a target at or above the display's rate; pacing on top of it would
        // race the swap and drop frames.
        int fps = runtime.App().TargetFrameRate();
        SDL_DisplayMode mode{};
        if (vsyncHolds && SDL_GetWindowDisplayMode(window->Handle(), &mode) == 0 &&
            mode.refresh_rate > 0 && fps >= mode.refresh_rate - 1)
            fps = 0;
        if (!vsyncHolds && fps <= 0) fps = 60;
        pacer.Wait(fps, Now());
    }
    input.SetSource(nullptr);
    runtime.Quit();
    runtime.GetAudio().SetBackend(nullptr);
    return 0;
}

}  // namespace cs
