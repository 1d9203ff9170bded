#pragma once

namespace cs {

/// Keeps frames at the game's target rate: the next frame is due one period after this one
/// started. A frame that ran over its period starts the next one at once (no sleep), and the
/// pace then runs from that frame's start, so a late frame never costs a further period and
/// never causes a burst of rushed frames either. A target of 0 leaves the pace to vsync, capped
/// at 240 frames a second.
class FramePacer {
public:
    /// The rate to pace at for the game's `requested` rate (0: none asked), with `vsyncHolds`
    /// when the swap is known to wait for the display, refreshing `refreshRate` times a second
    /// (0: unknown). 0 leaves the pace to vsync.
    static int Rate(int requested, bool vsyncHolds, int refreshRate);
    /// Seconds to wait from `now` until the frame after the one that started at `frameStart`
    /// may start (all in seconds). Pure, for tests.
    double Next(int targetFps, double frameStart, double now);
    /// Sleeps for what Next returns.
    void Wait(int targetFps, double frameStart, double now);

private:
    double deadline_ = -1.0;
};

}  // namespace cs
