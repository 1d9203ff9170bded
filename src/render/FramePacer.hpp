#pragma once

namespace cs {

/// Keeps frames at the game's target rate: frames are due on a chain of deadlines one period
/// apart. A frame that ran over its period starts the next one at once (no sleep); while it
/// started less than a period late the chain holds, so the frames after it make the time up
/// and the rate stays whole. A frame a period or more late restarts the chain from its own
/// start, so a stall never causes a burst of rushed frames. A target of 0 leaves the pace to
/// vsync, capped at 240 frames a second.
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
