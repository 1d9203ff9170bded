#pragma once

namespace cs {

/// Application control: frame pacing, screen sleep and quitting. The window back end reads
/// these; headless runs record them.
class AppControl {
public:
    static constexpr int kSleepNever = -1;

    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    int TargetFrameRate() const { return targetFrameRate_; }
    /// The player's ceiling on the frame rate (battery saver); 0: none. It holds over the
    /// game's own request, whichever came first.
    void SetFrameRateCap(int fps) { frameRateCap_ = fps > 0 ? fps : 0; }
    int FrameRateCap() const { return frameRateCap_; }
    /// What the window paces to: the game's request under the player's cap; 0: the default.
    int PacedFrameRate() const {
        if (frameRateCap_ > 0 && (targetFrameRate_ <= 0 || targetFrameRate_ > frameRateCap_))
            return frameRateCap_;
        return targetFrameRate_;
    }
    /// Seconds of idleness before the screen dims; kSleepNever keeps it on.
    void SetSleepTimeout(int seconds) { sleepTimeout_ = seconds; }
    int SleepTimeout() const { return sleepTimeout_; }
    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

private:
    int targetFrameRate_ = 0;  // 0: the platform's default
    int frameRateCap_ = 0;
    int sleepTimeout_ = 0;
    bool quitRequested_ = false;
};

}  // namespace cs
