#include "platform/routine/RoutineScheduler.hpp"

#include <cassert>

namespace cs {

namespace {
// Frame times are sums of floats; a wait that should end on a frame boundary must not slip a frame.
constexpr double kTimeSlack = 1e-6;
}  // namespace

RoutineScheduler::RoutineScheduler() { records_.reserve(64); }

RoutineScheduler::~RoutineScheduler() {
    for (Record& r : records_) {
        if (r.live && r.coroutine) r.coroutine.destroy();
    }
}

RoutineHandle RoutineScheduler::Start(Routine routine, const void* owner) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    std::uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(records_.size());
        records_.emplace_back();
    }
    Record& r = records_[slot];
    r.coroutine = h;
    r.owner = owner;
    r.wait = WaitKind::None;
    r.live = true;
    r.executing = false;
    r.stopRequested = false;
    r.waiters.clear();
    h.promise().scheduler = this;
    h.promise().slot = slot;
    ++running_;
    const RoutineHandle handle{slot, r.generation};
    Resume(slot);
    return IsRunning(handle) ? handle : RoutineHandle{};
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    if (!handle || handle.index >= records_.size()) return false;
    const Record& r = records_[handle.index];
    return r.live && r.generation == handle.generation && !r.stopRequested;
}

RoutineHandle RoutineScheduler::HandleOf(std::uint32_t slot) const {
    return {slot, records_[slot].generation};
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (!IsRunning(handle)) return;
    Record& r = records_[handle.index];
    if (r.executing) {
        r.stopRequested = true;  // destroyed once it suspends, never resumed
        return;
    }
    Finish(handle.index);
}

void RoutineScheduler::SuspendOn(std::uint32_t slot, WaitKind kind, double wakeTime) {
    Record& r = records_[slot];
    r.wait = kind;
    r.wakeTime = wakeTime;
    const RoutineHandle self{slot, r.generation};
    if (kind == WaitKind::NextFrame || kind == WaitKind::Seconds) frameWaits_.push_back(self);
    if (kind == WaitKind::FixedStep) fixedWaits_.push_back(self);
}

void RoutineScheduler::AddWaiterOnRoutine(RoutineHandle target, RoutineHandle waiter) {
    if (IsRunning(target)) {
        records_[target.index].waiters.push_back(waiter);
    } else {
        Wake(waiter);
    }
}

void RoutineScheduler::Wake(RoutineHandle handle) {
    if (!IsRunning(handle)) return;
    Record& r = records_[handle.index];
    if (r.wait != WaitKind::External) return;
    r.wait = WaitKind::None;
    ready_.push_back(handle);
    if (depth_ == 0) DrainReady();
}

void RoutineScheduler::Resume(std::uint32_t slot) {
    Record& r = records_[slot];
    r.wait = WaitKind::None;
    r.executing = true;
    ++depth_;
    Routine::Handle h = r.coroutine;
    h.resume();
    --depth_;
    // `r` may have moved if the routine started others; look it up again.
    Record& after = records_[slot];
    after.executing = false;
    if (after.stopRequested || h.done()) Finish(slot);
    if (depth_ == 0) DrainReady();
}

void RoutineScheduler::Finish(std::uint32_t slot) {
    Record& r = records_[slot];
    if (!r.live) return;
    r.coroutine.destroy();
    r.coroutine = nullptr;
    r.live = false;
    r.stopRequested = false;
    r.wait = WaitKind::None;
    ++r.generation;
    if (r.generation == 0) r.generation = 1;
    --running_;
    for (RoutineHandle w : r.waiters) {
        if (IsRunning(w) && records_[w.index].wait == WaitKind::External) {
            records_[w.index].wait = WaitKind::None;
            ready_.push_back(w);
        }
    }
    records_[slot].waiters.clear();
    free_.push_back(slot);
}

void RoutineScheduler::DrainReady() {
    // Index loop: resuming may append more ready routines.
    for (std::size_t i = 0; i < ready_.size(); ++i) {
        const RoutineHandle h = ready_[i];
        if (IsRunning(h) && !records_[h.index].executing) Resume(h.index);
    }
    ready_.clear();
}

void RoutineScheduler::ResumeList(std::vector<RoutineHandle>& list,
                                  std::vector<RoutineHandle>& scratch, bool checkTime) {
    // Routines that wait again while this stage runs land in `list` anew and resume next time.
    scratch.swap(list);
    list.clear();
    for (RoutineHandle h : scratch) {
        if (!IsRunning(h)) continue;
        Record& r = records_[h.index];
        if (r.wait == WaitKind::None || r.wait == WaitKind::External) continue;
        if (checkTime && r.wait == WaitKind::Seconds && r.wakeTime > now_ + kTimeSlack) {
            list.push_back(h);
            continue;
        }
        Resume(h.index);
    }
    scratch.clear();
}

void RoutineScheduler::ResumeFrameAndTimeWaits(double now) {
    now_ = now;
    ResumeList(frameWaits_, frameScratch_, true);
}

void RoutineScheduler::ResumeFixedStepWaits() {
    ResumeList(fixedWaits_, fixedScratch_, false);
}

}  // namespace cs
