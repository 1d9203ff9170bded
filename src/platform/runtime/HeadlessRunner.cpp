#include "platform/runtime/HeadlessRunner.hpp"

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/input/Input.hpp"

namespace cs {

HeadlessRunner::Result HeadlessRunner::Run() {
    World& world = runtime_.GetWorld();
    Input& input = runtime_.GetInput();
    if (options_.input) input.SetSource(options_.input);
    world.Start();
    // Every fixed step runs, so a long --dt still moves physics at its own rate.
    world.SetMaxFixedStepsPerFrame(0);

    Result result;
    const float dt = options_.dt > 0.0f ? options_.dt : 1.0f / 60.0f;
    const double startTime = world.GetTime().time;
    auto quitAsked = [&] { return world.QuitRequested() || runtime_.App().QuitRequested(); };
    if (options_.dtMax > dt) {
        // Its own generator, so the game's random draws stay those of a steady run.
        std::mt19937_64 frameTimes(options_.seed ^ 0x9e3779b97f4a7c15ull);
        std::uniform_real_distribution<float> draw(dt, options_.dtMax);
        double played = 0.0;
        while (played + 1e-6 < options_.seconds && !quitAsked()) {
            const float step = draw(frameTimes);
            world.Step(step);
            played += static_cast<double>(step);
            ++result.frames;
        }
        result.quitEarly = played + 1e-6 < options_.seconds;
    } else {
        // A frame count, not an accumulated float, so a run's length is exact and reproducible.
        const auto frames = static_cast<std::uint64_t>(
            std::max(0.0, std::ceil(options_.seconds / static_cast<double>(dt) - 1e-6)));
        while (result.frames < frames && !quitAsked()) {
            world.Step(dt);
            ++result.frames;
        }
        result.quitEarly = result.frames < frames;
    }
    result.time = world.GetTime().time - startTime;

    runtime_.Quit();
    if (options_.input) input.SetSource(nullptr);
    return result;
}

}  // namespace cs
