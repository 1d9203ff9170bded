#pragma once
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "platform/routine/Routine.hpp"

namespace cs {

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
    /// routine that is running now (it is destroyed when it next suspends). Routines waiting
    /// for it to end resume at once.
    void Stop(RoutineHandle handle);
    bool IsRunning(RoutineHandle handle) const;

    /// Stages of the frame. Next-frame waits resume in the order they were made, then the timed
    /// waits that are due, earliest first; waits made during a stage resume in a later one.
    void ResumeFrameAndTimeWaits(double now);
    /// Marks the start of a fixed step: the next-fixed-step waits made before it are the ones
    /// its stage resumes; those made during it (in a fixed step or a trigger callback) wait
    /// for the following one.
    void BeginFixedStep();
    void ResumeFixedStepWaits();

    /// For event sources (tweens, other routines): a routine suspended with WaitKind::External
    /// is woken by this and resumes before the current stage ends.
    void Wake(RoutineHandle handle);

    std::size_t RunningCount() const { return running_; }

    // Used by the awaitables.
    void SuspendOn(Routine::Handle h, WaitKind kind, double wakeTime);
    void SuspendOn(std::uint32_t slot, WaitKind kind, double wakeTime);
    RoutineHandle HandleOf(std::uint32_t slot) const;
    double Now() const { return now_; }
    void SetNow(double now) { now_ = now; }
    /// Marks the start of a frame: waits for the next frame or for time made from here on
    /// resume in a later frame's stage, never in this one's (a routine started in a frame step
    /// must not resume zero frames later).
    void BeginFrame();
    void AddWaiterOnRoutine(RoutineHandle target, RoutineHandle waiter);

private:
    friend struct Routine::Ended;
    struct Slot {
        Routine::Handle coroutine;
        std::uint32_t generation = 1;
        bool live = false;
        const void* owner = nullptr;
        std::vector<RoutineHandle> waiters;  // routines waiting for this one to end
    };
    // Handles in order, with room to append. A list of its own rather than a vector: appending
    // is on every suspension's path, and its growing path is out of line, so a routine's resume
    // keeps few registers.
    struct HandleList {
        static constexpr std::size_t kPage = 4096;
        struct FreeBlock {
            void operator()(std::byte* p) const noexcept {
                ::operator delete[](p, std::align_val_t{kPage});
            }
        };
        explicit HandleList(std::uint32_t pageOffset) : offset(pageOffset) {}
        std::unique_ptr<std::byte[], FreeBlock> block;
        Routine::Handle* data = nullptr;  // inside `block`, `offset` bytes past its page boundary
        std::uint32_t size = 0, capacity = 0;
        std::uint32_t offset;
        void Push(Routine::Handle h) {
            if (size == capacity) [[unlikely]] {
                PushGrowing(h);
                return;
            }
            data[size++] = h;
        }
        void PushGrowing(Routine::Handle h);
    };
    // Waits of one kind. A stage walks `walk` while waits made meanwhile go to `next`; entries of
    // routines that end meanwhile are nulled. A waiting routine is in `next` or not yet walked in
    // `walk`; `next` holds only current waits, so it is looked at first.
    //
    // The two halves start half a page apart, whatever the heap does. A walk reads `walk` just
    // behind appending to `next` at about the same position; were the halves a whole number of
    // pages apart (as the heap places two equal large blocks), each read would share its low
    // twelve address bits with a store in flight, and the processor holds such a read back as if
    // it depended on the store: that alone made a walk of 100,000 routines half as slow again.
    struct WaitList {
        HandleList next{0}, walk{HandleList::kPage / 2};
        void Append(Routine::Promise& p, Routine::Handle h) {
            // A routine that waits every frame mostly keeps its place: its frame is then read
            // but not written.
            if (p.listPos != next.size) p.listPos = next.size;
            next.Push(h);
        }
        bool Holds(const Routine::Promise& p, Routine::Handle h) const;
        void Unlink(const Routine::Promise& p, Routine::Handle h);
    };
    struct Timed {
        double wakeTime = 0.0;
        std::uint64_t order = 0;  // equal wake times resume in the order the waits were made
        Routine::Handle coroutine;
    };
    enum TimedList : std::uint8_t { kNoList, kHeap, kDue };

    void Run(Routine::Handle h);  // resumes without counting depth
    /// After a resume that needs more than its wait: it ended, it was stopped while it ran, or
    /// routines were woken.
    void Attend(Routine::Handle h);
    /// Whether the routine is resuming now (deeper in the call stack).
    bool Executing(const Routine::Promise& p, Routine::Handle h) const;
    void Resume(Routine::Handle h);
    void Finish(std::uint32_t slot);
    void DrainReady();
    /// Resumes the waits in `list.walk`; `cut` first moves the waits made so far into it.
    void Walk(WaitList& list, bool cut);
    void Unlink(Routine::Promise& p, Routine::Handle h);
    void PushTimed(Routine::Handle h, double wakeTime);
    void RemoveTimed(std::uint32_t pos);
    void PlaceTimed(std::uint32_t pos, const Timed& entry);
    bool SiftUp(std::uint32_t pos);
    void SiftDown(std::uint32_t pos);

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    WaitList frame_, fixed_;
    std::vector<Timed> timed_;          // min-heap on (wakeTime, order)
    std::vector<Routine::Handle> due_;  // timed waits taken out of the heap for this stage
    std::uint64_t timedOrder_ = 0;
    std::uint64_t frameStartOrder_ = 0;  // timed waits made from this order on are this frame's
    std::vector<Timed> heldBack_;        // due but made this frame: back into the heap
    std::vector<RoutineHandle> ready_;
    // Set when a resume may need more than its wait (see Attend): one test after each resume
    // instead of one for each reason. Attend clears it once nothing is pending.
    bool attention_ = false;
    std::uint32_t stopsPending_ = 0;  // routines stopped while they run, not yet destroyed
    std::size_t running_ = 0;
    int depth_ = 0;
    bool draining_ = false;
    double now_ = 0.0;
};

// Inline: every suspension of every routine passes through here.
inline void RoutineScheduler::SuspendOn(Routine::Handle h, WaitKind kind, double wakeTime) {
    Routine::Promise& p = h.promise();
    if (p.wait != kind) p.wait = kind;  // see WaitList::Append
    if (kind == WaitKind::NextFrame) {
        frame_.Append(p, h);
    } else if (kind == WaitKind::Seconds) {
        PushTimed(h, wakeTime);
    } else if (kind == WaitKind::FixedStep) {
        fixed_.Append(p, h);
    }
}

inline void RoutineScheduler::SuspendOn(std::uint32_t slot, WaitKind kind, double wakeTime) {
    SuspendOn(slots_[slot].coroutine, kind, wakeTime);
}

// --- Awaitables ------------------------------------------------------------------------------

struct NextFrame {
    using IsRoutineWait = void;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        h.promise().scheduler->SuspendOn(h, WaitKind::NextFrame, 0.0);
    }
    void await_resume() const noexcept {}
};

struct NextFixedStep {
    using IsRoutineWait = void;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        h.promise().scheduler->SuspendOn(h, WaitKind::FixedStep, 0.0);
    }
    void await_resume() const noexcept {}
};

/// Waits `seconds` of game time; resumes in the first frame whose time has reached the end.
struct WaitSeconds {
    using IsRoutineWait = void;
    double seconds = 0.0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        RoutineScheduler* s = h.promise().scheduler;
        s->SuspendOn(h, WaitKind::Seconds, s->Now() + seconds);
    }
    void await_resume() const noexcept {}
};

/// Waits until another routine has ended (at once if it already has).
struct WaitRoutine {
    using IsRoutineWait = void;
    RoutineScheduler* scheduler = nullptr;
    RoutineHandle target;
    bool await_ready() const noexcept { return !scheduler || !scheduler->IsRunning(target); }
    void await_suspend(Routine::Handle h) const {
        RoutineScheduler* s = h.promise().scheduler;
        s->SuspendOn(h, WaitKind::External, 0.0);
        s->AddWaiterOnRoutine(target, s->HandleOf(h.promise().slot));
    }
    void await_resume() const noexcept {}
};

}  // namespace cs
