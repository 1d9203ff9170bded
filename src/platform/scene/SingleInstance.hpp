#pragma once
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs {

/// The single-instance rule: the first copy takes `instance`; a later one destroys its own
/// object (deferred, so the rest of its creation step still runs harmlessly).
/// Returns true when `self` is the instance.
template <class T>
bool ClaimInstance(T*& instance, T& self) {
    if (instance == nullptr) {
        instance = &self;
        return true;
    }
    if (instance != &self) self.GetWorld().Destroy(self.Object());
    return instance == &self;
}

/// Clears `instance` when `self` held it (call from the destructor).
template <class T>
void ReleaseInstance(T*& instance, T& self) {
    if (instance == &self) instance = nullptr;
}

}  // namespace cs
