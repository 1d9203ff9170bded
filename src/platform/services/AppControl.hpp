#pragma once

namespace cs {

/// Application control: frame pacing, screen sleep and quitting. The window back end reads
/// these; headless runs record them.
class AppControl {
public:
    static constexpr int kSleepNever = -1;

    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    int TargetFrameRate() const { return targetFrameRate_; }
    /// Seconds of idleness before the screen dims; kSleepNever keeps it on.
    void SetSleepTimeout(int seconds) { sleepTimeout_ = seconds; }
    int SleepTimeout() const { return sleepTimeout_; }
    void Quit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

private:
    int targetFrameRate_ = 0;  // 0: the platform's default
    int sleepTimeout_ = 0;
    bool quitRequested_ = false;
};

}  // namespace cs
