#pragma once
#include <coroutine>
#include <cstdint>
#include <vector>

#include "platform/routine/Routine.hpp"

namespace cs {

enum class WaitKind : std::uint8_t { None, NextFrame, FixedStep, Seconds, External };

/// Runs staged routines. Waits resume in stages that the world's frame calls in its fixed order.
/// An owner is an opaque key (the starting component); stopping an owner destroys its routines.
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    /// Runs `routine` at once up to its first wait. Returns an empty handle if it finished already.
    RoutineHandle Start(Routine routine, const void* owner);
    /// Destroys the routine; it never resumes. Safe on finished or stale handles and on the
    /// routine that is running now (it is destroyed when it next suspends).
    void Stop(RoutineHandle handle);
    bool IsRunning(RoutineHandle handle) const;

    /// Stages of the frame.
    void ResumeFrameAndTimeWaits(double now);
    void ResumeFixedStepWaits();

    /// For event sources (tweens, other routines): a routine suspended with WaitKind::External
    /// is woken by this and resumes before the current stage ends.
    void Wake(RoutineHandle handle);

    std::size_t RunningCount() const { return running_; }

    // Used by the awaitables.
    void SuspendOn(std::uint32_t slot, WaitKind kind, double wakeTime);
    RoutineHandle HandleOf(std::uint32_t slot) const;
    double Now() const { return now_; }
    void SetNow(double now) { now_ = now; }
    void AddWaiterOnRoutine(RoutineHandle target, RoutineHandle waiter);

private:
    // Split so that a frame of resumes walks 24 bytes per routine, not the whole record.
    struct Hot {
        Routine::Handle coroutine;
        double wakeTime = 0.0;
        std::uint32_t generation = 1;
        WaitKind wait = WaitKind::None;
        bool live = false;
        bool executing = false;
        bool stopRequested = false;
    };
    struct Cold {
        const void* owner = nullptr;
        std::vector<RoutineHandle> waiters;  // routines waiting for this one to end
    };

    void Resume(std::uint32_t slot);
    void Finish(std::uint32_t slot);
    void DrainReady();
    void ResumeList(std::vector<RoutineHandle>& list, std::vector<RoutineHandle>& scratch,
                    bool checkTime);

    std::vector<Hot> hot_;
    std::vector<Cold> cold_;
    std::vector<std::uint32_t> free_;
    // Handles, not slots: a slot freed and reused must not inherit its old entries.
    std::vector<RoutineHandle> frameWaits_, frameScratch_;
    std::vector<RoutineHandle> fixedWaits_, fixedScratch_;
    std::vector<RoutineHandle> ready_;
    std::size_t running_ = 0;
    int depth_ = 0;
    bool draining_ = false;
    double now_ = 0.0;
};

// Inline: every suspension of every routine passes through here.
inline void RoutineScheduler::SuspendOn(std::uint32_t slot, WaitKind kind, double wakeTime) {
    Hot& r = hot_[slot];
    r.wait = kind;
    const RoutineHandle self{slot, r.generation};
    if (kind == WaitKind::NextFrame) {
        frameWaits_.push_back(self);
    } else if (kind == WaitKind::Seconds) {
        r.wakeTime = wakeTime;  // read for this kind only
        frameWaits_.push_back(self);
    } else if (kind == WaitKind::FixedStep) {
        fixedWaits_.push_back(self);
    }
}

// --- Awaitables ------------------------------------------------------------------------------

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        h.promise().scheduler->SuspendOn(h.promise().slot, WaitKind::NextFrame, 0.0);
    }
    void await_resume() const noexcept {}
};

struct NextFixedStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        h.promise().scheduler->SuspendOn(h.promise().slot, WaitKind::FixedStep, 0.0);
    }
    void await_resume() const noexcept {}
};

/// Waits `seconds` of game time; resumes in the first frame whose time has reached the end.
struct WaitSeconds {
    double seconds = 0.0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        RoutineScheduler* s = h.promise().scheduler;
        s->SuspendOn(h.promise().slot, WaitKind::Seconds, s->Now() + seconds);
    }
    void await_resume() const noexcept {}
};

/// Waits until another routine has ended (at once if it already has).
struct WaitRoutine {
    RoutineScheduler* scheduler = nullptr;
    RoutineHandle target;
    bool await_ready() const noexcept { return !scheduler || !scheduler->IsRunning(target); }
    void await_suspend(Routine::Handle h) const {
        RoutineScheduler* s = h.promise().scheduler;
        s->SuspendOn(h.promise().slot, WaitKind::External, 0.0);
        s->AddWaiterOnRoutine(target, s->HandleOf(h.promise().slot));
    }
    void await_resume() const noexcept {}
};

}  // namespace cs
