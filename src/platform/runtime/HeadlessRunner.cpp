#include "platform/runtime/HeadlessRunner.hpp"

#include <algorithm>
#include <cmath>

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
    // A frame count, not an accumulated float, so a run's length is exact and reproducible.
    const auto frames = static_cast<std::uint64_t>(
        std::max(0.0, std::ceil(options_.seconds / static_cast<double>(dt) - 1e-6)));
    const double startTime = world.GetTime().time;
    auto quitAsked = [&] { return world.QuitRequested() || runtime_.App().QuitRequested(); };
    while (result.frames < frames && !quitAsked()) {
        world.Step(dt);
        ++result.frames;
    }
    result.quitEarly = result.frames < frames;
    result.time = world.GetTime().time - startTime;

    runtime_.Quit();
    if (options_.input) input.SetSource(nullptr);
    return result;
}

}  // namespace cs
