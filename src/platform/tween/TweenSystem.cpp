#include "platform/tween/TweenSystem.hpp"

#include <algorithm>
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
bool TweenRef::IsActive() const { return system && system->IsActive(handle); }
void TweenRef::await_suspend(Routine::Handle h) const {
    RoutineScheduler* s = h.promise().scheduler;
    s->SuspendOn(h.promise().slot, WaitKind::External, 0.0);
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
        index = static_cast<std::uint32_t>(hot_.size());
        hot_.emplace_back();
        cold_.emplace_back();
    }
    Hot& r = hot_[index];
    r.target = target.Id();
    r.kind = kind;
    r.ease = kDefaultEase;
    r.live = true;
    r.duration = std::max(duration, 0.0f);
    r.elapsed = 0.0f;
    r.rawSet = nullptr;
    r.rawContext = nullptr;
    Cold& c = cold_[index];
    c.snapping = false;
    c.jumps = 1;
    c.height = 0.0f;
    c.set = nullptr;
    c.waiters.clear();
    order_.push_back({index, r.generation});
    ++active_;
    return {this, {index, r.generation}};
}

TweenRef TweenSystem::Move(GameObject& target, glm::vec3 to, float duration) {
    TweenRef ref = Add(target, Kind::Position, duration);
    cold_[ref.handle.index].fromV = target.Position();
    cold_[ref.handle.index].toV = to;
    return ref;
}

TweenRef TweenSystem::LocalMove(GameObject& target, glm::vec3 to, float duration) {
    TweenRef ref = Add(target, Kind::LocalPosition, duration);
    cold_[ref.handle.index].fromV = target.LocalPosition();
    cold_[ref.handle.index].toV = to;
    return ref;
}

TweenRef TweenSystem::Rotate(GameObject& target, glm::quat to, float duration) {
    TweenRef ref = Add(target, Kind::Rotation, duration);
    cold_[ref.handle.index].fromQ = target.Rotation();
    cold_[ref.handle.index].toQ = glm::normalize(to);
    return ref;
}

TweenRef TweenSystem::LocalRotate(GameObject& target, glm::quat to, float duration) {
    TweenRef ref = Add(target, Kind::LocalRotation, duration);
    cold_[ref.handle.index].fromQ = target.LocalRotation();
    cold_[ref.handle.index].toQ = glm::normalize(to);
    return ref;
}

TweenRef TweenSystem::ScaleTo(GameObject& target, float to, float duration) {
    TweenRef ref = Add(target, Kind::Scale, duration);
    cold_[ref.handle.index].fromV = target.LocalScale();
    cold_[ref.handle.index].toV = glm::vec3(to);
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
    Cold& r = cold_[ref.handle.index];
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
    Cold& r = cold_[ref.handle.index];
    r.fromV = target.LocalPosition();
    r.toV = to;
    r.height = height;
    r.jumps = std::max(jumps, 1);
    r.snapping = snapping;
    return ref;
}

TweenRef TweenSystem::Float(GameObject& owner, std::function<float()> get,
                            std::function<void(float)> set, float to, float duration) {
    const float from = get ? get() : 0.0f;
    TweenRef ref = Add(owner, Kind::Float, duration);
    hot_[ref.handle.index].fromF = from;
    hot_[ref.handle.index].toF = to;
    cold_[ref.handle.index].set = std::move(set);
    return ref;
}

TweenRef TweenSystem::Float(GameObject& owner, float from, float to, float duration,
                            void (*set)(void*, float), void* context) {
    TweenRef ref = Add(owner, Kind::RawFloat, duration);
    Hot& r = hot_[ref.handle.index];
    r.fromF = from;
    r.toF = to;
    r.rawSet = set;
    r.rawContext = context;
    return ref;
}

void TweenSystem::SetEase(TweenHandle handle, Ease ease) {
    if (IsActive(handle)) hot_[handle.index].ease = ease;
}

bool TweenSystem::IsActive(TweenHandle handle) const {
    return handle && handle.index < hot_.size() && hot_[handle.index].live &&
           hot_[handle.index].generation == handle.generation;
}

void TweenSystem::AddWaiter(TweenHandle handle, RoutineHandle waiter) {
    if (IsActive(handle)) cold_[handle.index].waiters.push_back(waiter);
    else world_.Routines().Wake(waiter);
}

void TweenSystem::Kill(TweenHandle handle) {
    if (IsActive(handle)) End(handle.index);
}

void TweenSystem::End(std::uint32_t index) {
    Hot& r = hot_[index];
    r.live = false;
    if (++r.generation == 0) r.generation = 1;
    Cold& c = cold_[index];
    c.set = nullptr;
    for (RoutineHandle w : c.waiters) wake_.push_back(w);
    c.waiters.clear();
    free_.push_back(index);
    --active_;
}

namespace {
glm::vec3 Snap(glm::vec3 v) { return glm::round(v); }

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
}  // namespace

void TweenSystem::Apply(std::uint32_t index, GameObject& target, float e, float linear) {
    const Hot& h = hot_[index];
    const Cold& r = cold_[index];
    switch (h.kind) {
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
            const float hop = linear >= 1.0f ? 0.0f : std::fmod(linear * r.jumps, 1.0f);
            p.y += r.height * 4.0f * hop * (1.0f - hop);
            if (r.snapping) p = Snap(p);
            if (h.kind == Kind::Jump) target.SetPosition(p);
            else target.SetLocalPosition(p);
            break;
        }
        case Kind::Float: {
            // The setter may start tweens, moving these tables and the function with them: it
            // runs from a local and goes back only if its tween still owns the slot.
            std::function<void(float)> set = std::move(cold_[index].set);
            const std::uint32_t generation = h.generation;
            if (set) set(h.fromF + (h.toF - h.fromF) * e);
            if (hot_[index].live && hot_[index].generation == generation)
                cold_[index].set = std::move(set);
            break;
        }
        case Kind::RawFloat:
            h.rawSet(h.rawContext, h.fromF + (h.toF - h.fromF) * e);
            break;
    }
}

void TweenSystem::Advance(float dt) {
    // Tweens started during this stage (by completions) first advance next frame.
    const std::size_t count = order_.size();
    std::size_t keep = 0;
    // Neighbouring tweens often share a target; objects are freed only at the frame's end, so
    // a looked-up pointer stays valid through this loop (destruction is still checked).
    ObjectId lastId;
    GameObject* lastTarget = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        const TweenHandle h = order_[i];
        Hot& r = hot_[h.index];  // slots are never removed, so the index is in range
        if (!r.live || r.generation != h.generation) continue;
        if (!(r.target == lastId)) {
            lastId = r.target;
            lastTarget = world_.Get(r.target);
        }
        if (!lastTarget || lastTarget->IsDestroyed()) {
            End(h.index);
            continue;
        }
        r.elapsed += dt;
        const float progress = r.elapsed / r.duration;
        // As std::min(progress, 1) but without a reference the compiler keeps in memory.
        const float linear = r.duration <= 0.0f ? 1.0f : (1.0f < progress ? 1.0f : progress);
        const float eased = Eased(r.ease, linear);
        // A setter may start tweens (moving the tables), so `r` is not used after these calls.
        if (r.kind == Kind::RawFloat) {
            r.rawSet(r.rawContext, r.fromF + (r.toF - r.fromF) * eased);
        } else {
            Apply(h.index, *lastTarget, eased, linear);
        }
        if (!hot_[h.index].live || hot_[h.index].generation != h.generation) continue;  // killed
        if (linear >= 1.0f) {
            End(h.index);
            continue;
        }
        order_[keep++] = h;
    }
    // Keep tweens appended while advancing, after the survivors.
    for (std::size_t i = count; i < order_.size(); ++i)
        if (IsActive(order_[i])) order_[keep++] = order_[i];
    order_.resize(keep);
    if (!wake_.empty()) {
        std::vector<RoutineHandle> wake;
        wake.swap(wake_);
        for (RoutineHandle w : wake) world_.Routines().Wake(w);
        wake.clear();
        if (wake_.empty()) wake_.swap(wake);  // keep the capacity
    }
}

}  // namespace cs
