#pragma once

namespace cs {

/// Keeps frames at the game's target rate: each frame has a deadline one period after the
/// last; a frame that ran late moves the deadlines on instead of rushing to catch up. A target
/// of 0 leaves the pace to vsync, capped at 240 frames a second.
class FramePacer {
public:
    /// Seconds to wait from `now` (seconds) until the next frame may start; advances the
    /// deadline. Pure, for tests.
    double Next(int targetFps, double now);
    /// Sleeps for what Next returns.
    void Wait(int targetFps, double now);

private:
    double deadline_ = -1.0;
};

}  // namespace cs
