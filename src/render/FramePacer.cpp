#include "render/FramePacer.hpp"

#include <SDL.h>

namespace cs {

double FramePacer::Next(int targetFps, double now) {
    const double period = 1.0 / (targetFps > 0 ? targetFps : 240);
    if (deadline_ < 0.0 || now > deadline_ + period)
        deadline_ = now;  // first frame, or fell behind
    deadline_ += period;
    const double wait = deadline_ - now;
    return wait > 0.0 ? wait : 0.0;
}

void FramePacer::Wait(int targetFps, double now) {
    const double wait = Next(targetFps, now);
    if (wait <= 0.0) return;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const double end = now + wait;
    // Sleep the bulk, then spin the last millisecond: SDL_Delay overshoots by up to one.
    if (wait > 0.002) SDL_Delay(static_cast<Uint32>((wait - 0.0015) * 1000.0));
    while (static_cast<double>(SDL_GetPerformanceCounter()) / freq < end) {
    }
}

}  // namespace cs
