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

#include "data/ContentLibrary.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/scene/World.hpp"
#include "render/GlWindow.hpp"
#include "render/Renderer.hpp"

namespace {

using namespace cs;

constexpr glm::ivec2 kPhone{540, 960};

struct Clinic {
    std::optional<ContentLibrary> content;
    Runtime runtime;
    std::unique_ptr<GlWindow> window;
    std::unique_ptr<Renderer> renderer;
    bool ok = false;

    Clinic() {
        const std::filesystem::path root = COUCHSIDE_SOURCE_DIR "/content";
        AnimatorController::SetContentRoot(root);
        content.emplace(runtime.GetWorld(), root);
        if (!content->LoadScene(root / "clinic/clinic.scene.json")) return;
        std::string error;
        window = GlWindow::Create(
            {.width = kPhone.x, .height = kPhone.y, .hidden = true, .resizable = false}, &error);
        if (!window) return;
        renderer = Renderer::Create(*window, &error);
        if (!renderer) return;
        runtime.GetInput().SetScreenSize(glm::vec2(kPhone));
        runtime.GetWorld().Start();
        for (int i = 0; i < 60; ++i) runtime.GetWorld().Step(1.0f / 60.0f);
        ok = true;
    }
};

void Frame(benchmark::State& state, float vignette) {
    static Clinic clinic;
    if (!clinic.ok) {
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
    if (!clinic.ok) {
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

BENCHMARK(BM_ClinicFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_VignetteCost)->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(BM_EqualFramesDiffer)->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(BM_ClinicFrameWithoutVignette)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
