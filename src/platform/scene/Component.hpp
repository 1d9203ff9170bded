#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/routine/RoutineScheduler.hpp"
#include "platform/scene/ComponentType.hpp"

namespace cs {

class GameObject;
class World;
class Collider;

/// Base of every component. The world calls the hooks below in the order the runtime contract
/// fixes; a component overrides only what it needs (only overriders of OnFrame, OnLateFrame and
/// OnFixedStep are put on the per-frame lists).
class Component {
public:
    Component() = default;
    /// Copies authored state only; identity, lifecycle flags and routines stay with the original.
    Component(const Component& other) : enabled_(other.enabled_) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    virtual const ComponentType& Type() const = 0;

    // Components come and go with every coin, book and patient: their memory is pooled by size.
    static void* operator new(std::size_t size) { return FramePool::Allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { FramePool::Release(p, size); }
    static void* operator new(std::size_t size, std::align_val_t align) {
        return ::operator new(size, align);
    }
    static void operator delete(void* p, std::size_t, std::align_val_t align) noexcept {
        ::operator delete(p, align);
    }

    GameObject& Object() const { return *object_; }
    World& GetWorld() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    /// Enabled and on an object that is active in the hierarchy.
    bool IsActiveAndEnabled() const;
    bool IsBeingDestroyed() const { return destroying_; }
    std::uint64_t CreationOrder() const { return creationOrder_; }

    // --- Lifecycle hooks ----------------------------------------------------------------------
    virtual void OnCreate() {}
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    virtual void OnFirstFrame() {}
    virtual void OnFrame() {}
    virtual void OnLateFrame() {}
    virtual void OnFixedStep() {}
    /// Called by the animation controller of this object in the IK pass.
    virtual void OnIkPass() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    /// Every fixed step after the enter while the pair still overlaps, until its leave; for
    /// conditions that can become true while a character stands inside.
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerLeave(Collider& /*other*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    // --- Staged routines ----------------------------------------------------------------------
    /// Runs `routine` at once up to its first wait; it belongs to this component from then on
    /// and is destroyed when this component's object is deactivated or destroyed.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();
    bool IsRunning(RoutineHandle handle) const;
    /// Awaitable: `co_await Until(handle)` waits for another routine to end.
    WaitRoutine Until(RoutineHandle handle) const;

private:
    friend class World;
    friend class GameObject;

    GameObject* object_ = nullptr;
    std::uint64_t creationOrder_ = 0;
    bool enabled_ = true;
    bool created_ = false;
    bool activated_ = false;  // OnActivate called and not yet matched by OnDeactivate
    bool firstFrameDone_ = false;
    bool destroying_ = false;
    // Pooled: a component's first routine would otherwise allocate the list, once per coin.
    std::vector<RoutineHandle, FrameAllocator<RoutineHandle>> routines_;
};

}  // namespace cs
