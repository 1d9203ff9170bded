#include "render/GameWindow.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include <SDL.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/services/Log.hpp"
#include "render/DebugOverlay.hpp"
#include "render/FramePacer.hpp"
#include "render/FrameTimes.hpp"
#include "render/GlWindow.hpp"
#include "render/Renderer.hpp"
#include "render/Screenshot.hpp"
#include "render/SdlAudio.hpp"
#include "render/SdlHaptics.hpp"
#include "render/SdlInputSource.hpp"

namespace cs {
namespace {

constexpr float kMaxFrameTime = 0.1f;  // a hitch never becomes a jump in the game
constexpr float kScreenshotStep = 1.0f / 60.0f;

double Now() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

// Milliseconds since the process was launched: from the launcher's CLOCK_MONOTONIC stamp in
// COUCHSIDE_LAUNCHED_NS when a benchmark set one, else from the kernel's start time (10 ms).
double MillisecondsSinceLaunch() {
    timespec now{};
    if (const char* stamp = std::getenv("COUCHSIDE_LAUNCHED_NS"); stamp && *stamp) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double ns = static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
        return (ns - std::strtod(stamp, nullptr)) / 1e6;
    }
    std::ifstream stat("/proc/self/stat");
    std::string field;
    // The command name may hold spaces; the fields after its closing parenthesis are fixed.
    std::getline(stat, field, ')');
    for (int i = 3; i <= 22 && stat >> field;) ++i;
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    const double started = std::strtod(field.c_str(), nullptr) / ticks;
    return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 - started) *
           1e3;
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
    runtime.GetInput().SetDisplaySize(glm::vec2(size));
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

// The window's edges that fall outside its display's usable bounds (system bars, a notch on
// platforms that report it so), in drawable pixels.
ScreenInsets UsableInsets(SDL_Window* window) {
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_Rect usable{};
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) return {};
    int x = 0, y = 0, w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    SDL_GL_GetDrawableSize(window, &pw, &ph);
    if (w <= 0 || h <= 0 || usable.w <= 0 || usable.h <= 0) return {};
    const float sx = static_cast<float>(pw) / static_cast<float>(w);
    const float sy = static_cast<float>(ph) / static_cast<float>(h);
    const auto over = [](int edge) { return static_cast<float>(std::max(edge, 0)); };
    return {.top = over(usable.y - y) * sy,
            .bottom = over((y + h) - (usable.y + usable.h)) * sy,
            .left = over(usable.x - x) * sx,
            .right = over((x + w) - (usable.x + usable.w)) * sx};
}

// The first frame compiles what the GL draws with; the compilers' scratch, freed by now, lies
// between live blocks where free() never returns its pages.
void ReturnFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace

bool DisplayAvailable() {
    // A video driver the user names (SDL_VIDEODRIVER=offscreen) counts as a display too.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (NoDisplayServer() && !(driver && *driver)) return false;
    // Left up when it starts: the window opens next, and connecting to the display again
    // would cost that much more start-up (SDL's video stays up for the process anyway).
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

IdBuffer RenderObjectIds(const World& world, glm::ivec2 size, std::string* error) {
    auto window = GlWindow::Create(
        {.width = size.x, .height = size.y, .hidden = true, .resizable = false, .vsync = false},
        error);
    std::unique_ptr<Renderer> renderer = window ? Renderer::Create(*window, error) : nullptr;
    if (!renderer) return {};
    return renderer->RenderIds(world, size);
}

namespace {

// The windowed game loop's state and its three steps: events, the frame, the pace.
class WindowLoop {
public:
    WindowLoop(Runtime& runtime, GlWindow& window, Renderer& renderer, SdlAudio* audio,
               InputSource* script, bool platformSafeArea)
        : runtime_(runtime),
          window_(window),
          renderer_(renderer),
          audio_(audio),
          overlay_(window.Handle(), window.Context(), window.IsGles()),
          platformSafeArea_(platformSafeArea) {
        if (platformSafeArea_) runtime_.GetSafeArea().SetInsets(UsableInsets(window_.Handle()));
        runtime_.GetWorld().Start();
        runtime_.GetInput().SetSource(script ? script : &source_);
    }
    ~WindowLoop() { runtime_.GetInput().SetSource(nullptr); }

    void Run() {
        const double begun = Now();
        last_ = begun;
        while (!quit_) {
            const double frameStart = Now();
            PollEvents();
            if (quit_) break;
            if (paused_) {
                SDL_WaitEventTimeout(nullptr, 100);  // idle until something happens
                last_ = Now();
                lastStart_ = 0.0;
                continue;
            }
            Frame();
            const double workMs = (Now() - frameStart) * 1e3;
            // The first frame is start-up (it compiles what the GL draws with) and is reported
            // as such; the loop's figures start from the second.
            if (frames_ == 1) {
                firstFrameMs_ = MillisecondsSinceLaunch();
                firstWorkMs_ = workMs;
                ReturnFreedMemory();
            } else {
                work_.Add(workMs);
                // Frame to frame, as a player sees it; a pause's idle time is no frame.
                if (lastStart_ > 0.0) intervals_.Add((frameStart - lastStart_) * 1e3);
            }
            lastStart_ = frames_ == 1 ? 0.0 : frameStart;
            Pace(frameStart);
        }
        const double seconds = Now() - begun;
        if (frames_ > 0 && seconds > 0.0) {
            char line[400];
            std::snprintf(line, sizeof line,
                          "couchside: %d frames in %.1f s (%.1f fps); after the first: frame to "
                          "frame median %.1f ms, p99 %.1f ms, worst %.1f ms; work median %.1f ms, "
                          "p99 %.1f ms, worst %.1f ms; first frame shown %.0f ms after launch, "
                          "its work %.0f ms",
                          frames_, seconds, frames_ / seconds, intervals_.Percentile(0.5),
                          intervals_.Percentile(0.99), intervals_.Worst(), work_.Percentile(0.5),
                          work_.Percentile(0.99), work_.Worst(), firstFrameMs_, firstWorkMs_);
            Log::Info(line);
        }
    }

private:
    void PollEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) quit_ = true;
            if (e.type == SDL_WINDOWEVENT) {
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        quit_ = true;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        focused_ = false;
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        focused_ = true;
                        break;
                    case SDL_WINDOWEVENT_MINIMIZED:
                        minimised_ = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                    case SDL_WINDOWEVENT_SHOWN:
                        minimised_ = false;
                        break;
                    default:
                        break;
                }
            }
            if (e.type == SDL_APP_WILLENTERBACKGROUND) minimised_ = true;
            if (e.type == SDL_APP_DIDENTERFOREGROUND) minimised_ = false;
            ApplyPause();  // per event: a quick lose-and-regain still pauses and resumes
            if (platformSafeArea_ && e.type == SDL_WINDOWEVENT &&
                (e.window.event == SDL_WINDOWEVENT_MOVED ||
                 e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                 e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED))
                runtime_.GetSafeArea().SetInsets(UsableInsets(window_.Handle()));
            if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F1 && !e.key.repeat)
                overlay_.Toggle();
            if (overlay_.Handle(e)) continue;
            source_.Handle(e, window_.WindowSize(), window_.DrawableSize());
        }
    }

    void ApplyPause() {
        const bool want = !focused_ || minimised_;
        if (want == paused_) return;
        paused_ = want;
        if (paused_) source_.ReleaseAll();
        runtime_.SetPaused(paused_);
        if (audio_) audio_->Suspend(paused_);
        if (paused_) runtime_.Prefs().Flush();
    }

    void Frame() {
        World& world = runtime_.GetWorld();
        const double start = Now();
        const float dt = std::clamp(static_cast<float>(start - last_), 0.0f, kMaxFrameTime);
        stats_.frameMs += (static_cast<float>(start - last_) * 1000.0f - stats_.frameMs) * 0.1f;
        last_ = start;
        const glm::ivec2 pixels = window_.DrawableSize();
        runtime_.GetInput().SetDisplaySize(glm::vec2(pixels));
        world.Step(dt);
        const double stepped = Now();
        if (world.QuitRequested() || runtime_.App().QuitRequested()) quit_ = true;
        renderer_.Render(world, pixels, dt);
        renderer_.Present(pixels);
        const Renderer::Stats& rs = renderer_.LastStats();
        stats_.drawnItems = static_cast<int>(rs.items);
        stats_.uiElements = static_cast<int>(rs.uiElements);
        stats_.particles = static_cast<int>(rs.particles);
        overlay_.Draw(world, stats_);
        const double drawn = Now();
        stats_.updateMs += (static_cast<float>(stepped - start) * 1000.0f - stats_.updateMs) * 0.1f;
        stats_.renderMs += (static_cast<float>(drawn - stepped) * 1000.0f - stats_.renderMs) * 0.1f;
        window_.Swap();
        ++frames_;
        // A swap that never blocks means vsync is not pacing us (offscreen, Xvfb, drivers that
        // ignore it): after a run of such frames, stop trusting it for good.
        quickSwaps_ = (Now() - drawn < 0.0005 && drawn - start < 0.004) ? quickSwaps_ + 1 : 0;
        if (quickSwaps_ > 30) vsyncHolds_ = false;
    }

    void Pace(double frameStart) {
        SDL_DisplayMode mode{};
        const int refresh = vsyncHolds_ && SDL_GetWindowDisplayMode(window_.Handle(), &mode) == 0
                                ? mode.refresh_rate
                                : 0;
        const int fps = FramePacer::Rate(runtime_.App().PacedFrameRate(), vsyncHolds_, refresh);
        pacer_.Wait(fps, frameStart, Now());
    }

    Runtime& runtime_;
    GlWindow& window_;
    Renderer& renderer_;
    SdlAudio* audio_;  // null without a sound device
    SdlInputSource source_;
    DebugOverlay overlay_;
    FramePacer pacer_;
    FrameStats stats_;
    bool focused_ = true, minimised_ = false, paused_ = false, quit_ = false;
    bool platformSafeArea_ = true;
    bool vsyncHolds_ = true;
    int quickSwaps_ = 0;
    int frames_ = 0;
    double last_ = 0.0;
    double lastStart_ = 0.0;
    double firstFrameMs_ = 0.0, firstWorkMs_ = 0.0;
    FrameTimes intervals_, work_;
};

}  // namespace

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
    renderer->SetDrawToWindow(true);
    std::unique_ptr<SdlAudio> audio = SdlAudio::Open();
    runtime.GetAudio().SetBackend(audio.get());
    std::unique_ptr<SdlHaptics> haptics = SdlHaptics::Open();
    runtime.GetHaptics().SetBackend(haptics.get());
    WindowLoop(runtime, *window, *renderer, audio.get(), options.script, options.platformSafeArea)
        .Run();
    runtime.Quit();
    runtime.GetHaptics().SetBackend(nullptr);
    runtime.GetAudio().SetBackend(nullptr);
    return 0;
}

}  // namespace cs
