#include "render/FramePacer.hpp"

#include <SDL.h>

namespace cs {
namespace {

// A frame that starts this close before its deadline is on it: the clock's and the wait's own
// jitter must not restart the chain.
constexpr double kOnTime = 0.001;

}  // namespace

int FramePacer::Rate(int requested, bool vsyncHolds, int refreshRate) {
    // Vsync already holds a target at or above the display's rate; pacing on top of it would
    // race the swap and drop frames. A lower target (the battery saver's) is paced over it.
    if (vsyncHolds && refreshRate > 0 && requested >= refreshRate - 1) return 0;
    if (!vsyncHolds && requested <= 0) return 60;
    return requested;
}

double FramePacer::Next(int targetFps, double frameStart, double now) {
    const double period = 1.0 / (targetFps > 0 ? targetFps : 240);
    // Lateness under a period is made up by the next frames; a frame that starts early (its
    // wait was skipped) or a whole period late starts a new chain.
    const bool chained =
        deadline_ >= 0.0 && frameStart >= deadline_ - kOnTime && frameStart < deadline_ + period;
    deadline_ = (chained ? deadline_ : frameStart) + period;
    const double wait = deadline_ - now;
    return wait > 0.0 ? wait : 0.0;
}

void FramePacer::Wait(int targetFps, double frameStart, double now) {
    const double wait = Next(targetFps, frameStart, now);
    if (wait <= 0.0) return;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const double end = now + wait;
    // Sleep the bulk, then spin the last millisecond: SDL_Delay overshoots by up to one.
    if (wait > 0.002) SDL_Delay(static_cast<Uint32>((wait - 0.0015) * 1000.0));
    while (static_cast<double>(SDL_GetPerformanceCounter()) / freq < end) {
    }
}

}  // namespace cs
