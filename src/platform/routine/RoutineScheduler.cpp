#include "platform/routine/RoutineScheduler.hpp"

#include <algorithm>
#include <memory>
#include <utility>

namespace cs {

namespace {
// Frame times are sums of floats; a wait that should end on a frame boundary must not slip a frame.
constexpr double kTimeSlack = 1e-6;
// How far ahead a walk fetches routines' frames, so that their misses overlap earlier resumes.
constexpr std::uint32_t kPrefetchAhead = 64;

bool Earlier(double wakeA, std::uint64_t orderA, double wakeB, std::uint64_t orderB) {
    return wakeA < wakeB || (wakeA == wakeB && orderA < orderB);
}
}  // namespace

RoutineScheduler::RoutineScheduler() {
    slots_.reserve(64);
}

RoutineScheduler::~RoutineScheduler() {
    for (Slot& r : slots_) {
        if (r.live && r.coroutine) r.coroutine.destroy();
    }
}

void Routine::Ended::await_suspend(std::coroutine_handle<promise_type> h) const noexcept {
    // The resume that brought it here sees the attention and destroys it.
    if (RoutineScheduler* s = h.promise().scheduler) s->attention_ = true;
}

// A resume from anywhere but a walk marks the routine as running (a walk takes it out of its
// list instead). After the resume one flag of the scheduler's says whether anything needs doing.
inline void RoutineScheduler::Run(Routine::Handle h) {
    h.promise().wait = WaitKind::Running;
    h.resume();
    if (attention_) [[unlikely]]
        Attend(h);
}

void RoutineScheduler::Attend(Routine::Handle h) {
    Routine::Promise& p = h.promise();
    // It ended, or it was stopped while it ran (the frame outlives the resume: stopping a
    // routine that runs only marks it).
    if (h.done() || p.stopRequested) {
        Finish(p.slot);
    } else if (p.wait == WaitKind::Running) {
        p.wait = WaitKind::None;  // suspended without a wait of ours: it waits for a stop
    }
    attention_ = stopsPending_ != 0 || !ready_.empty();
}

bool RoutineScheduler::Executing(const Routine::Promise& p, Routine::Handle h) const {
    // A walk takes a routine out of its list as it resumes it; a routine whose wait is a list's
    // and which is in neither half of it is the one resuming now.
    switch (p.wait) {
        case WaitKind::Running:
            return true;
        case WaitKind::NextFrame:
            return !frame_.Holds(p, h);
        case WaitKind::FixedStep:
            return !fixed_.Holds(p, h);
        default:
            return false;
    }
}

inline void RoutineScheduler::Resume(Routine::Handle h) {
    ++depth_;
    Run(h);
    --depth_;
}

RoutineHandle RoutineScheduler::Start(Routine routine, const void* owner) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    std::uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
        // Every slot may come free, and every routine be woken, in one frame: room for all of
        // them now, while the slots grow, rather than when they end.
        free_.reserve(slots_.capacity());
        ready_.reserve(slots_.capacity());
    }
    Slot& r = slots_[slot];
    r.coroutine = h;
    r.live = true;
    r.owner = owner;
    r.waiters.clear();
    Routine::Promise& p = h.promise();
    p.scheduler = this;
    p.slot = slot;
    ++running_;
    const RoutineHandle handle{slot, r.generation};
    Resume(h);
    if (!ready_.empty() && depth_ == 0 && !draining_) DrainReady();
    return IsRunning(handle) ? handle : RoutineHandle{};
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    if (!handle || handle.index >= slots_.size()) return false;
    const Slot& r = slots_[handle.index];
    return r.live && r.generation == handle.generation && !r.coroutine.promise().stopRequested;
}

RoutineHandle RoutineScheduler::HandleOf(std::uint32_t slot) const {
    return {slot, slots_[slot].generation};
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (!IsRunning(handle)) return;
    const Routine::Handle h = slots_[handle.index].coroutine;
    Routine::Promise& p = h.promise();
    if (Executing(p, h)) {
        p.stopRequested = true;  // destroyed once it suspends, never resumed
        ++stopsPending_;
        attention_ = true;
        return;
    }
    Finish(handle.index);
    // Its waiters go on at once, not whenever some other routine next runs.
    if (!ready_.empty() && depth_ == 0 && !draining_) DrainReady();
}

void RoutineScheduler::AddWaiterOnRoutine(RoutineHandle target, RoutineHandle waiter) {
    if (IsRunning(target)) {
        slots_[target.index].waiters.push_back(waiter);
    } else {
        Wake(waiter);
    }
}

void RoutineScheduler::Wake(RoutineHandle handle) {
    if (!IsRunning(handle)) return;
    Routine::Promise& p = slots_[handle.index].coroutine.promise();
    if (p.wait != WaitKind::External) return;
    p.wait = WaitKind::None;
    ready_.push_back(handle);
    attention_ = true;
    if (depth_ == 0 && !draining_) DrainReady();
}

void RoutineScheduler::Finish(std::uint32_t slot) {
    Slot& r = slots_[slot];
    if (!r.live) return;
    if (r.coroutine.promise().stopRequested) --stopsPending_;
    Unlink(r.coroutine.promise(), r.coroutine);
    r.coroutine.destroy();
    r.coroutine = nullptr;
    r.live = false;
    ++r.generation;
    if (r.generation == 0) r.generation = 1;
    --running_;
    for (RoutineHandle w : r.waiters) {
        if (!IsRunning(w)) continue;
        Routine::Promise& waiter = slots_[w.index].coroutine.promise();
        if (waiter.wait == WaitKind::External) {
            waiter.wait = WaitKind::None;
            ready_.push_back(w);
            attention_ = true;
        }
    }
    slots_[slot].waiters.clear();
    free_.push_back(slot);
}

void RoutineScheduler::DrainReady() {
    // One drain at a time: a nested one would walk the list from the start again and resume a
    // routine that has already moved on to its next wait.
    draining_ = true;
    // Index loop: resuming may append more ready routines.
    for (std::size_t i = 0; i < ready_.size(); ++i) {
        const RoutineHandle h = ready_[i];
        if (!IsRunning(h)) continue;
        const Routine::Handle c = slots_[h.index].coroutine;
        if (c.promise().wait == WaitKind::None) Resume(c);  // not running, not waiting again
    }
    ready_.clear();
    draining_ = false;
}

void RoutineScheduler::HandleList::PushGrowing(Routine::Handle h) {
    const std::uint32_t grown = capacity == 0 ? 64 : capacity * 2;
    std::unique_ptr<std::byte[], FreeBlock> bigger(static_cast<std::byte*>(::operator new[](
        offset + std::size_t{grown} * sizeof(Routine::Handle), std::align_val_t{kPage})));
    auto* entries = reinterpret_cast<Routine::Handle*>(bigger.get() + offset);
    std::uninitialized_value_construct_n(entries, grown);
    std::copy(data, data + size, entries);
    block = std::move(bigger);
    data = entries;
    capacity = grown;
    data[size++] = h;
}

bool RoutineScheduler::WaitList::Holds(const Routine::Promise& p, Routine::Handle h) const {
    const std::uint32_t pos = p.listPos;
    return (pos < next.size && next.data[pos] == h) || (pos < walk.size && walk.data[pos] == h);
}

void RoutineScheduler::WaitList::Unlink(const Routine::Promise& p, Routine::Handle h) {
    // A routine waits once, and a walk empties each entry it takes, so only the routine's own
    // entry can match.
    const std::uint32_t pos = p.listPos;
    if (pos < next.size && next.data[pos] == h) {
        next.data[pos] = nullptr;
    } else if (pos < walk.size && walk.data[pos] == h) {
        walk.data[pos] = nullptr;
    }
}

void RoutineScheduler::Unlink(Routine::Promise& p, Routine::Handle h) {
    switch (p.wait) {
        case WaitKind::NextFrame:
            frame_.Unlink(p, h);
            break;
        case WaitKind::FixedStep:
            fixed_.Unlink(p, h);
            break;
        case WaitKind::Seconds:
            if (p.list == kHeap)
                RemoveTimed(p.listPos);
            else if (p.list == kDue)
                due_[p.listPos] = nullptr;
            p.list = kNoList;
            break;
        default:
            break;
    }
}

void RoutineScheduler::BeginFrame() {
    // The waits made before this frame are the ones its stage resumes.
    if (frame_.walk.size == 0) std::swap(frame_.walk, frame_.next);
    frameStartOrder_ = timedOrder_;
}

void RoutineScheduler::Walk(WaitList& list, bool cut) {
    if (cut) std::swap(list.walk, list.next);  // `next` was emptied by the last walk
    // The walk counts as one level of resuming for its whole length, which spares the depth
    // bookkeeping per routine; it steps out of it only to resume routines woken meanwhile.
    const bool top = depth_ == 0 && !draining_;
    ++depth_;
    // Nothing adds to `walk` or moves it during its walk (waits made meanwhile go to `next`),
    // so its bounds hold; an entry is read only when reached, as stopping may empty it. Taking
    // the entry out is what marks the routine as running: its frame is not written here.
    Routine::Handle* const entries = list.walk.data;
    const std::uint32_t count = list.walk.size;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i + kPrefetchAhead < count) [[likely]]
            __builtin_prefetch(entries[i + kPrefetchAhead].address(), 1);
        const Routine::Handle h = entries[i];
        if (!h) continue;
        entries[i] = nullptr;
        h.resume();
        if (attention_) [[unlikely]] {
            Attend(h);
            if (top && !ready_.empty()) {
                --depth_;
                DrainReady();
                ++depth_;
            }
        }
    }
    --depth_;
    list.walk.size = 0;
}

void RoutineScheduler::ResumeFrameAndTimeWaits(double now) {
    now_ = now;
    // Take the due timed waits out first: one made during this stage is never due in it.
    const double dueTime = now_ + kTimeSlack;
    while (!timed_.empty() && timed_[0].wakeTime <= dueTime) {
        const Timed entry = timed_[0];
        RemoveTimed(0);
        if (entry.order >= frameStartOrder_) {  // made during this frame: due from the next
            heldBack_.push_back(entry);
            continue;
        }
        entry.coroutine.promise().list = kDue;
        entry.coroutine.promise().listPos = static_cast<std::uint32_t>(due_.size());
        due_.push_back(entry.coroutine);
    }
    for (const Timed& entry : heldBack_) {
        timed_.push_back(entry);
        SiftUp(static_cast<std::uint32_t>(timed_.size() - 1));
    }
    heldBack_.clear();
    Walk(frame_, false);
    for (std::size_t i = 0; i < due_.size(); ++i) {
        const Routine::Handle h = due_[i];
        if (!h) continue;
        h.promise().list = kNoList;
        Resume(h);
        if (!ready_.empty() && depth_ == 0 && !draining_) DrainReady();
    }
    due_.clear();
}

void RoutineScheduler::BeginFixedStep() {
    std::swap(fixed_.walk, fixed_.next);  // `walk` was emptied by the last fixed step's walk
}

void RoutineScheduler::ResumeFixedStepWaits() {
    Walk(fixed_, false);
}

// --- Timed waits: a binary min-heap whose entries' frames know their position ----------------

void RoutineScheduler::PlaceTimed(std::uint32_t pos, const Timed& entry) {
    timed_[pos] = entry;
    Routine::Promise& p = entry.coroutine.promise();
    p.list = kHeap;
    p.listPos = pos;
}

bool RoutineScheduler::SiftUp(std::uint32_t pos) {
    const Timed entry = timed_[pos];
    const std::uint32_t start = pos;
    while (pos > 0) {
        const std::uint32_t parent = (pos - 1) / 2;
        const Timed& up = timed_[parent];
        if (!Earlier(entry.wakeTime, entry.order, up.wakeTime, up.order)) break;
        PlaceTimed(pos, up);
        pos = parent;
    }
    PlaceTimed(pos, entry);
    return pos != start;
}

void RoutineScheduler::SiftDown(std::uint32_t pos) {
    const Timed entry = timed_[pos];
    const auto size = static_cast<std::uint32_t>(timed_.size());
    for (;;) {
        std::uint32_t child = 2 * pos + 1;
        if (child >= size) break;
        if (child + 1 < size && Earlier(timed_[child + 1].wakeTime, timed_[child + 1].order,
                                        timed_[child].wakeTime, timed_[child].order))
            ++child;
        const Timed& down = timed_[child];
        if (!Earlier(down.wakeTime, down.order, entry.wakeTime, entry.order)) break;
        PlaceTimed(pos, down);
        pos = child;
    }
    PlaceTimed(pos, entry);
}

void RoutineScheduler::PushTimed(Routine::Handle h, double wakeTime) {
    timed_.push_back({wakeTime, timedOrder_++, h});
    SiftUp(static_cast<std::uint32_t>(timed_.size() - 1));
}

void RoutineScheduler::RemoveTimed(std::uint32_t pos) {
    timed_[pos].coroutine.promise().list = kNoList;
    const std::uint32_t last = static_cast<std::uint32_t>(timed_.size() - 1);
    if (pos != last) {
        timed_[pos] = timed_[last];
        timed_.pop_back();
        if (!SiftUp(pos)) SiftDown(pos);
    } else {
        timed_.pop_back();
    }
}

}  // namespace cs
