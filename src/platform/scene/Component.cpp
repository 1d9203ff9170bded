#include "platform/scene/Component.hpp"

#include <algorithm>

#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs {

World& Component::GetWorld() const {
    return object_->GetWorld();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (object_) GetWorld().OnEnabledChanged(*this);
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && object_ && object_->ActiveInHierarchy() && object_->IsLive() &&
           !object_->IsDestroyed();
}

RoutineHandle Component::StartRoutine(Routine routine) {
    // A routine can only run on an active object; elsewhere it is refused silently.
    if (!object_ || !object_->ActiveInHierarchy() || object_->IsDestroyed()) return {};
    RoutineScheduler& s = GetWorld().Routines();
    // Forget handles of routines that have ended, so the list stays short.
    std::erase_if(routines_, [&](RoutineHandle h) { return !s.IsRunning(h); });
    const RoutineHandle h = s.Start(std::move(routine), this);
    if (h) routines_.push_back(h);
    return h;
}

void Component::StopRoutine(RoutineHandle& handle) {
    if (object_) GetWorld().Routines().Stop(handle);
    handle = {};
}

void Component::StopAllRoutines() {
    if (!object_) return;
    RoutineScheduler& s = GetWorld().Routines();
    // Stopping may not start new ones, but walk a copy anyway: Stop can run destructors of
    // locals. The list goes back afterwards, so its capacity serves the next start.
    decltype(routines_) handles;
    handles.swap(routines_);
    for (RoutineHandle h : handles) s.Stop(h);
    if (routines_.empty()) {
        handles.clear();
        routines_.swap(handles);
    }
}

bool Component::IsRunning(RoutineHandle handle) const {
    return object_ && GetWorld().Routines().IsRunning(handle);
}

WaitRoutine Component::Until(RoutineHandle handle) const {
    return WaitRoutine{&GetWorld().Routines(), handle};
}

}  // namespace cs
