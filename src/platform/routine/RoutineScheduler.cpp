#include "platform/routine/RoutineScheduler.hpp"

#include <cassert>

namespace cs {

namespace {
// Frame times are sums of floats; a wait that should end on a frame boundary must not slip a frame.
constexpr double kTimeSlack = 1e-6;
}  // namespace

RoutineScheduler::RoutineScheduler() {
    hot_.reserve(64);
    cold_.reserve(64);
}

RoutineScheduler::~RoutineScheduler() {
    for (Hot& r : hot_) {
        if (r.live && r.coroutine) r.coroutine.destroy();
    }
}

// Inline: the frame's resume loop is mostly this.
inline void RoutineScheduler::Resume(std::uint32_t slot) {
    Hot* r = &hot_[slot];
    r->wait = WaitKind::None;
    r->executing = true;
    ++depth_;
    const Routine::Handle h = r->coroutine;
    h.resume();
    --depth_;
    // The table may have moved if the routine started others; look it up again.
    r = &hot_[slot];
    r->executing = false;
    if (r->stopRequested || h.done()) Finish(slot);
    if (depth_ == 0 && !draining_ && !ready_.empty()) DrainReady();
}

RoutineHandle RoutineScheduler::Start(Routine routine, const void* owner) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    std::uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(hot_.size());
        hot_.emplace_back();
        cold_.emplace_back();
    }
    Hot& r = hot_[slot];
    r.coroutine = h;
    r.wait = WaitKind::None;
    r.live = true;
    r.executing = false;
    r.stopRequested = false;
    cold_[slot].owner = owner;
    cold_[slot].waiters.clear();
    h.promise().scheduler = this;
    h.promise().slot = slot;
    ++running_;
    const RoutineHandle handle{slot, r.generation};
    Resume(slot);
    return IsRunning(handle) ? handle : RoutineHandle{};
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    if (!handle || handle.index >= hot_.size()) return false;
    const Hot& r = hot_[handle.index];
    return r.live && r.generation == handle.generation && !r.stopRequested;
}

RoutineHandle RoutineScheduler::HandleOf(std::uint32_t slot) const {
    return {slot, hot_[slot].generation};
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (!IsRunning(handle)) return;
    Hot& r = hot_[handle.index];
    if (r.executing) {
        r.stopRequested = true;  // destroyed once it suspends, never resumed
        return;
    }
    Finish(handle.index);
}

void RoutineScheduler::AddWaiterOnRoutine(RoutineHandle target, RoutineHandle waiter) {
    if (IsRunning(target)) {
        cold_[target.index].waiters.push_back(waiter);
    } else {
        Wake(waiter);
    }
}

void RoutineScheduler::Wake(RoutineHandle handle) {
    if (!IsRunning(handle)) return;
    Hot& r = hot_[handle.index];
    if (r.wait != WaitKind::External) return;
    r.wait = WaitKind::None;
    ready_.push_back(handle);
    if (depth_ == 0 && !draining_) DrainReady();
}

void RoutineScheduler::Finish(std::uint32_t slot) {
    Hot& r = hot_[slot];
    if (!r.live) return;
    r.coroutine.destroy();
    r.coroutine = nullptr;
    r.live = false;
    r.stopRequested = false;
    r.wait = WaitKind::None;
    ++r.generation;
    if (r.generation == 0) r.generation = 1;
    --running_;
    for (RoutineHandle w : cold_[slot].waiters) {
        if (IsRunning(w) && hot_[w.index].wait == WaitKind::External) {
            hot_[w.index].wait = WaitKind::None;
            ready_.push_back(w);
        }
    }
    cold_[slot].waiters.clear();
    free_.push_back(slot);
}

void RoutineScheduler::DrainReady() {
    // One drain at a time: a nested one would walk the list from the start again and resume a
    // routine that has already moved on to its next wait.
    draining_ = true;
    // Index loop: resuming may append more ready routines.
    for (std::size_t i = 0; i < ready_.size(); ++i) {
        const RoutineHandle h = ready_[i];
        if (IsRunning(h) && !hot_[h.index].executing && hot_[h.index].wait == WaitKind::None)
            Resume(h.index);
    }
    ready_.clear();
    draining_ = false;
}

void RoutineScheduler::ResumeList(std::vector<RoutineHandle>& list,
                                  std::vector<RoutineHandle>& scratch, bool checkTime) {
    // Routines that wait again while this stage runs land in `list` anew and resume next time.
    scratch.swap(list);
    list.clear();
    const double due = now_ + kTimeSlack;
    for (const RoutineHandle h : scratch) {
        const Hot& r = hot_[h.index];  // slots are never removed, so the index is in range
        if (r.generation != h.generation || !r.live || r.stopRequested) continue;
        if (r.wait == WaitKind::None || r.wait == WaitKind::External) continue;
        if (checkTime && r.wait == WaitKind::Seconds && r.wakeTime > due) {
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
