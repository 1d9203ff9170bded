#include "platform/tween/TweenSystem.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs {

TweenRef& TweenRef::SetEase(Ease ease) {
    if (system) system->SetEase(handle, ease);
    return *this;
}
void TweenRef::Kill() const {
    if (system) system->Kill(handle);
}
bool TweenRef::IsActive() const {
    return system && system->IsActive(handle);
}
void TweenRef::await_suspend(Routine::Handle h) const {
    RoutineScheduler* s = h.promise().scheduler;
    s->SuspendOn(h, WaitKind::External, 0.0);
    system->AddWaiter(handle, s->HandleOf(h.promise().slot));
}

TweenSystem::TweenSystem(World& world) : world_(world) {}
TweenSystem::~TweenSystem() = default;

TweenRef TweenSystem::Add(GameObject& target, Kind kind, float duration) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& r = slots_[index];
    r.live = true;
    r.active = static_cast<std::uint32_t>(active_.size() + added_.size());
    r.snapping = false;
    r.jumps = 1;
    r.height = 0.0f;
    r.set = nullptr;
    r.waiters.clear();
    Active& a = advancing_ ? added_.emplace_back() : active_.emplace_back();
    a.target = target.Id();
    a.slot = index;
    a.kind = kind;
    a.ease = static_cast<std::uint8_t>(kDefaultEase);
    a.duration = std::max(duration, 0.0f);
    a.path = PathOf(a);
    ++activeCount_;
    return {this, {index, r.generation}};
}

TweenRef TweenSystem::Move(GameObject& target, glm::vec3 to, float duration) {
    TweenRef ref = Add(target, Kind::Position, duration);
    slots_[ref.handle.index].fromV = target.Position();
    slots_[ref.handle.index].toV = to;
    return ref;
}

TweenRef TweenSystem::LocalMove(GameObject& target, glm::vec3 to, float duration) {
    TweenRef ref = Add(target, Kind::LocalPosition, duration);
    slots_[ref.handle.index].fromV = target.LocalPosition();
    slots_[ref.handle.index].toV = to;
    return ref;
}

TweenRef TweenSystem::Rotate(GameObject& target, glm::quat to, float duration) {
    TweenRef ref = Add(target, Kind::Rotation, duration);
    slots_[ref.handle.index].fromQ = target.Rotation();
    slots_[ref.handle.index].toQ = glm::normalize(to);
    return ref;
}

TweenRef TweenSystem::LocalRotate(GameObject& target, glm::quat to, float duration) {
    TweenRef ref = Add(target, Kind::LocalRotation, duration);
    slots_[ref.handle.index].fromQ = target.LocalRotation();
    slots_[ref.handle.index].toQ = glm::normalize(to);
    return ref;
}

TweenRef TweenSystem::ScaleTo(GameObject& target, float to, float duration) {
    TweenRef ref = Add(target, Kind::Scale, duration);
    slots_[ref.handle.index].fromV = target.LocalScale();
    slots_[ref.handle.index].toV = glm::vec3(to);
    return ref;
}

TweenRef TweenSystem::LookAt(GameObject& target, glm::vec3 point, float duration,
                             AxisConstraint constraint, glm::vec3 up) {
    const glm::quat from = target.Rotation();
    glm::quat to = from;
    const glm::vec3 dir = point - target.Position();
    if (glm::dot(dir, dir) > 1e-12f) {
        to = glm::quatLookAtLH(glm::normalize(dir), up);
        if (constraint != AxisConstraint::None) {
            const glm::vec3 a = EulerFromQuat(from), b = EulerFromQuat(to);
            const int axis = static_cast<int>(constraint) - 1;
            glm::vec3 e = a;
            e[axis] = b[axis];
            to = QuatFromEuler(e);
        }
    }
    return Rotate(target, to, duration);
}

TweenRef TweenSystem::Jump(GameObject& target, glm::vec3 to, float height, int jumps,
                           float duration, bool snapping) {
    TweenRef ref = Add(target, Kind::Jump, duration);
    Slot& r = slots_[ref.handle.index];
    r.fromV = target.Position();
    r.toV = to;
    r.height = height;
    r.jumps = std::max(jumps, 1);
    r.snapping = snapping;
    return ref;
}

TweenRef TweenSystem::LocalJump(GameObject& target, glm::vec3 to, float height, int jumps,
                                float duration, bool snapping) {
    TweenRef ref = Add(target, Kind::LocalJump, duration);
    Slot& r = slots_[ref.handle.index];
    r.fromV = target.LocalPosition();
    r.toV = to;
    r.height = height;
    r.jumps = std::max(jumps, 1);
    r.snapping = snapping;
    return ref;
}

TweenRef TweenSystem::Float(GameObject& owner, const std::function<float()>& get,
                            std::function<void(float)> set, float to, float duration) {
    const float from = get ? get() : 0.0f;
    TweenRef ref = Add(owner, Kind::Float, duration);
    Active& a = ActiveOf(ref.handle);
    a.fromF = from;
    a.toF = to;
    slots_[ref.handle.index].set = std::move(set);
    return ref;
}

TweenRef TweenSystem::Float(GameObject& owner, float from, float to, float duration,
                            void (*set)(void*, float), void* context) {
    TweenRef ref = Add(owner, Kind::RawFloat, duration);
    Active& a = ActiveOf(ref.handle);
    a.fromF = from;
    a.toF = to;
    a.rawSet = set;
    a.rawContext = context;
    return ref;
}

TweenSystem::Path TweenSystem::PathOf(const Active& a) {
    return a.kind == Kind::RawFloat && a.ease == static_cast<std::uint8_t>(Ease::OutQuad) &&
                   a.duration > 0.0f
               ? Path::Fast
               : Path::General;
}

void TweenSystem::SetEase(TweenHandle handle, Ease ease) {
    if (!IsActive(handle)) return;
    Active& a = ActiveOf(handle);
    a.ease = static_cast<std::uint8_t>(ease);
    a.path = PathOf(a);
}

bool TweenSystem::IsActive(TweenHandle handle) const {
    return handle && handle.index < slots_.size() && slots_[handle.index].live &&
           slots_[handle.index].generation == handle.generation;
}

void TweenSystem::AddWaiter(TweenHandle handle, RoutineHandle waiter) {
    if (IsActive(handle))
        slots_[handle.index].waiters.push_back(waiter);
    else
        world_.Routines().Wake(waiter);
}

void TweenSystem::Kill(TweenHandle handle) {
    if (IsActive(handle)) End(handle.index);
}

void TweenSystem::End(std::uint32_t index) {
    Slot& r = slots_[index];
    r.live = false;
    if (++r.generation == 0) r.generation = 1;
    EntryAt(r.active).path = Path::Ended;
    ++endedInPlace_;
    r.set = nullptr;
    for (RoutineHandle w : r.waiters) wake_.push_back(w);
    r.waiters.clear();
    free_.push_back(index);
    --activeCount_;
}

namespace {
glm::vec3 Snap(glm::vec3 v) {
    return glm::round(v);
}

// The default curve and linear inline, written as Evaluate computes them; others through it.
inline float Eased(Ease ease, float t) {
    if (ease == Ease::OutQuad) {
        if (t <= 0.0f) return 0.0f;
        if (t >= 1.0f) return 1.0f;
        const float x = 1.0f - t;
        return 1.0f - x * x;
    }
    if (ease == Ease::Linear) return t <= 0.0f ? 0.0f : (t >= 1.0f ? 1.0f : t);
    return Evaluate(ease, t);
}
inline float Eased(std::uint8_t ease, float t) {
    return Eased(static_cast<Ease>(ease), t);
}
}  // namespace

void TweenSystem::Apply(std::uint32_t index, GameObject& target, float e, float linear) {
    const Slot& r = slots_[index];
    const Active& a = EntryAt(r.active);
    switch (a.kind) {
        case Kind::Position:
            target.SetPosition(glm::mix(r.fromV, r.toV, e));
            break;
        case Kind::LocalPosition:
            target.SetLocalPosition(glm::mix(r.fromV, r.toV, e));
            break;
        case Kind::Rotation:
            target.SetRotation(glm::slerp(r.fromQ, r.toQ, e));  // glm::slerp takes the short arc
            break;
        case Kind::LocalRotation:
            target.SetLocalRotation(glm::slerp(r.fromQ, r.toQ, e));
            break;
        case Kind::Scale:
            target.SetLocalScale(glm::mix(r.fromV, r.toV, e));
            break;
        case Kind::Jump:
        case Kind::LocalJump: {
            glm::vec3 p = glm::mix(r.fromV, r.toV, e);
            // Each hop is a parabola over an equal share of the linear time.
            const float hop =
                linear >= 1.0f ? 0.0f : std::fmod(linear * static_cast<float>(r.jumps), 1.0f);
            p.y += r.height * 4.0f * hop * (1.0f - hop);
            if (r.snapping) p = Snap(p);
            if (a.kind == Kind::Jump)
                target.SetPosition(p);
            else
                target.SetLocalPosition(p);
            break;
        }
        case Kind::Float: {
            // The setter may start tweens, moving these tables and the function with them: it
            // runs from a local and goes back only if its tween still owns the slot.
            std::function<void(float)> set = std::move(slots_[index].set);
            const std::uint32_t generation = r.generation;
            const float value = a.fromF + (a.toF - a.fromF) * e;
            if (set) set(value);
            if (slots_[index].live && slots_[index].generation == generation)
                slots_[index].set = std::move(set);
            break;
        }
        case Kind::RawFloat:
            a.rawSet(a.rawContext, a.fromF + (a.toF - a.fromF) * e);
            break;
    }
}

void TweenSystem::AdvanceGeneral(std::size_t i, GameObject& target, float linear) {
    const Active& a = active_[i];
    const std::uint32_t slot = a.slot;
    const float eased = Eased(a.ease, linear);
    // A setter may start tweens (moving the array), so `a` is not used after these calls.
    if (a.kind == Kind::RawFloat)
        a.rawSet(a.rawContext, a.fromF + (a.toF - a.fromF) * eased);
    else
        Apply(slot, target, eased, linear);
    if (linear >= 1.0f && active_[i].path != Path::Ended) End(slot);  // unless a setter killed it
}

void TweenSystem::Sweep() {
    std::size_t keep = 0;
    for (std::size_t i = 0; i < active_.size(); ++i) {
        if (active_[i].path == Path::Ended) continue;
        if (keep != i) {
            active_[keep] = active_[i];
            slots_[active_[keep].slot].active = static_cast<std::uint32_t>(keep);
        }
        ++keep;
    }
    active_.resize(keep);
    endedInPlace_ = 0;
}

TweenSystem::Other TweenSystem::AdvanceOther(std::size_t i, float dt, Seen seen) {
    Active& a = active_[i];
    if (a.path == Path::Ended) return {seen, false};
    const auto id = std::bit_cast<std::uint64_t>(a.target);
    if (id != seen.id) seen = {id, world_.Get(a.target)};
    if (!seen.target || seen.target->IsDestroyed()) {
        End(a.slot);
        return {{}, false};  // no object has generation 0: the next tween looks again
    }
    if (a.path == Path::Fast) return {seen, true};
    a.elapsed += dt;
    const float progress = a.elapsed / a.duration;
    // As std::min(progress, 1) but without a reference the compiler keeps in memory.
    const float linear = a.duration <= 0.0f ? 1.0f : (1.0f < progress ? 1.0f : progress);
    AdvanceGeneral(i, *seen.target, linear);
    return {seen, false};
}

void TweenSystem::Advance(float dt) {
    // Tweens started during this stage (by setters or completions) first advance next frame.
    // They wait in added_ meanwhile, and nothing leaves active_ before the frame's end, so its
    // entries stay where they are through the loop.
    advancing_ = true;
    Active* const entries = active_.data();
    const std::size_t count = active_.size();
    // Neighbouring tweens often share a target; objects are freed only at the frame's end, so
    // a looked-up pointer stays valid through this loop (destruction is still checked).
    std::uint64_t lastId = 0;  // no object has generation 0
    GameObject* lastTarget = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        Active& a = entries[i];
        // A fast tween of the target just seen, still alive, takes the short way; the rest go
        // through AdvanceOther, which sends a fast one of a new target back here.
        if (a.path != Path::Fast || std::bit_cast<std::uint64_t>(a.target) != lastId ||
            lastTarget->IsDestroyed()) [[unlikely]] {
            const Other other = AdvanceOther(i, dt, {lastId, lastTarget});
            lastId = other.seen.id;
            lastTarget = other.seen.target;
            if (!other.fast) continue;
        }
        a.elapsed += dt;
        const float progress = a.elapsed / a.duration;
        // OutQuad as Evaluate computes it, knowing the duration is positive. Before the end: at
        // or below 0 the curve is at most 0, so the clamp gives Evaluate's 0 there without a
        // branch (and a NaN stays one, as it would there).
        if (!(progress >= 1.0f)) [[likely]] {
            const float x = 1.0f - progress;
            a.rawSet(a.rawContext, a.fromF + (a.toF - a.fromF) * std::max(1.0f - x * x, 0.0f));
            continue;
        }
        // At the end the curve is exactly 1.
        a.rawSet(a.rawContext, a.fromF + (a.toF - a.fromF) * 1.0f);
        if (a.path != Path::Ended) End(a.slot);  // unless the setter killed it
    }
    advancing_ = false;
    if (endedInPlace_ != 0) Sweep();
    if (!added_.empty()) {
        for (const Active& a : added_) {
            if (a.path == Path::Ended) continue;  // started and killed within the stage
            slots_[a.slot].active = static_cast<std::uint32_t>(active_.size());
            active_.push_back(a);
        }
        added_.clear();
    }
    if (!wake_.empty()) {
        std::vector<RoutineHandle> wake;
        wake.swap(wake_);
        for (RoutineHandle w : wake) world_.Routines().Wake(w);
        wake.clear();
        if (wake_.empty()) wake_.swap(wake);  // keep the capacity
    }
}

}  // namespace cs
