// The clinic's frame on this machine's GL (software under Xvfb or offscreen): the whole frame,
// and the same frame without the vignette, so its cost reads as the difference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/GameTypes.hpp"
#include "data/ContentLibrary.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/input/InputScript.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/scene/World.hpp"
#include "render/GlWindow.hpp"

#include <SDL.h>
#include <epoxy/gl.h>
#include "render/Renderer.hpp"

namespace {

using namespace cs;

constexpr glm::ivec2 kPhone{540, 960};

struct Clinic {
    std::optional<InputScript> script;
    std::optional<ContentLibrary> content;
    Runtime runtime;
    std::unique_ptr<GlWindow> window;
    std::unique_ptr<Renderer> renderer;
    bool ok = false;

    /// The clinic `seconds` into play; with `played` the loop script plays it (patients,
    /// balloons and bills on screen), else it stands at its opening view.
    explicit Clinic(float seconds = 1.0f, bool played = false, bool shown = false) {
        RegisterGameTypes();
        const std::filesystem::path root = COUCHSIDE_SOURCE_DIR "/content";
        AnimatorController::SetContentRoot(root);
        content.emplace(runtime.GetWorld(), root);
        if (!content->LoadScene(root / "clinic/clinic.scene.json")) return;
        std::string error;
        window = GlWindow::Create(
            {.width = kPhone.x, .height = kPhone.y, .hidden = !shown, .resizable = false}, &error);
        if (!window) return;
        renderer = Renderer::Create(*window, &error);
        if (!renderer) return;
        runtime.GetInput().SetScreenSize(glm::vec2(kPhone));
        if (played) {
            script = InputScript::Load(COUCHSIDE_SOURCE_DIR "/tests/app/scripts/clinic_loop.json",
                                       error);
            if (!script) return;
            runtime.GetInput().SetSource(&*script);
        }
        runtime.GetWorld().Start();
        const int frames = static_cast<int>(seconds * 60.0f);
        for (int i = 0; i < frames; ++i) {
            runtime.GetWorld().Step(1.0f / 60.0f);
            if (played && i % 10 == 0) renderer->Render(runtime.GetWorld(), kPhone, 1.0f / 6.0f);
        }
        ok = true;
    }
    /// Each clinic has its own context: a bench makes its own current before drawing.
    bool Use() const { return ok && SDL_GL_MakeCurrent(window->Handle(), window->Context()) == 0; }
};

void Frame(benchmark::State& state, float vignette) {
    static Clinic clinic;
    if (!clinic.Use()) {
        state.SkipWithError("no GL context or clinic");
        return;
    }
    clinic.renderer->SetVignette(vignette);
    for (auto _ : state) {
        clinic.renderer->Render(clinic.runtime.GetWorld(), kPhone, 1.0f / 60.0f);
        benchmark::DoNotOptimize(clinic.renderer->ReadPixels().data());  // waits for the GPU
    }
}

void BM_ClinicFrame(benchmark::State& state) {
    Frame(state, 0.32f);
}
void BM_ClinicFrameWithoutVignette(benchmark::State& state) {
    Frame(state, 0.0f);
}
// Frames with and without the vignette in turn, so drifting load cancels out; the counter is
// the median of the pairs' differences.
void Pairs(benchmark::State& state, float first, float second) {
    static Clinic& clinic = *new Clinic;
    if (!clinic.Use()) {
        state.SkipWithError("no GL context or clinic");
        return;
    }
    using Clock = std::chrono::steady_clock;
    const auto frame = [&](float vignette) {
        clinic.renderer->SetVignette(vignette);
        const auto t0 = Clock::now();
        clinic.renderer->Render(clinic.runtime.GetWorld(), kPhone, 1.0f / 60.0f);
        benchmark::DoNotOptimize(clinic.renderer->ReadPixels().data());
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    std::vector<double> differences;
    for (auto _ : state) {
        const double with = frame(first);
        const double without = frame(second);
        differences.push_back(with - without);
    }
    std::nth_element(differences.begin(), differences.begin() + differences.size() / 2,
                     differences.end());
    state.counters["difference_ms"] = differences[differences.size() / 2];
}
void BM_VignetteCost(benchmark::State& state) {
    Pairs(state, 0.32f, 0.0f);
}
// The same pairs with no vignette in either: how far apart two equal frames read here.
void BM_EqualFramesDiffer(benchmark::State& state) {
    Pairs(state, 0.0f, 0.0f);
}

// Each pass of the frame on its own (the GL finishes after each, so the sum is more than a
// pipelined frame): medians over the iterations, in milliseconds.
void BM_ClinicPasses(benchmark::State& state) {
    static Clinic& clinic = *new Clinic(15.0f, true);
    if (!clinic.Use()) {
        state.SkipWithError("no GL context or clinic");
        return;
    }
    constexpr int kPasses = static_cast<int>(Renderer::Pass::Count);
    std::vector<double> times[kPasses];
    clinic.renderer->SetPassTiming(true);
    for (auto _ : state) {
        clinic.renderer->Render(clinic.runtime.GetWorld(), kPhone, 1.0f / 60.0f);
        for (int p = 0; p < kPasses; ++p)
            times[p].push_back(clinic.renderer->PassMilliseconds()[p]);
    }
    clinic.renderer->SetPassTiming(false);
    for (int p = 0; p < kPasses; ++p) {
        std::vector<double>& t = times[p];
        std::nth_element(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(t.size() / 2), t.end());
        state.counters[Renderer::PassName(static_cast<Renderer::Pass>(p))] = t[t.size() / 2];
    }
    state.counters["items"] = static_cast<double>(clinic.renderer->LastStats().items);
    state.counters["triangles"] = static_cast<double>(clinic.renderer->LastStats().triangles);
}

BENCHMARK(BM_ClinicPasses)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_ClinicFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// In play: patients on couches with their balloons, the player carrying, bills on the desk.
void BM_PlayedClinicFrame(benchmark::State& state) {
    static Clinic& clinic = *new Clinic(15.0f, true);
    if (!clinic.Use()) {
        state.SkipWithError("no GL context or clinic");
        return;
    }
    for (auto _ : state) {
        clinic.renderer->Render(clinic.runtime.GetWorld(), kPhone, 1.0f / 60.0f);
        benchmark::DoNotOptimize(clinic.renderer->ReadPixels().data());
    }
}
BENCHMARK(BM_PlayedClinicFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// As the game's window shows it: drawn straight into a shown window and swapped, with nothing
// pacing it, so the frame rate it could hold reads as 1000 / time.
void BM_PlayedClinicWindowFrame(benchmark::State& state) {
    static Clinic& clinic = *new Clinic(15.0f, true, true);
    if (!clinic.Use()) {
        state.SkipWithError("no GL context or clinic");
        return;
    }
    clinic.renderer->SetDrawToWindow(true);
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        clinic.renderer->Render(clinic.runtime.GetWorld(), kPhone, 1.0f / 60.0f);
        clinic.window->Swap();
        glFinish();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["worst_ms"] = ms.back();
    state.counters["fps"] = 1000.0 / ms[ms.size() / 2];
}
BENCHMARK(BM_PlayedClinicWindowFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_VignetteCost)->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(BM_EqualFramesDiffer)->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(BM_ClinicFrameWithoutVignette)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
