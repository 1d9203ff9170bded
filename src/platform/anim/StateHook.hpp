#pragma once
#include <memory>
#include <string_view>
#include <vector>

#include "platform/routine/FramePool.hpp"

namespace cs {

class Animator;
class StateHook;

/// A named kind of state hook, registered like a component type so controllers can name it.
struct StateHookType {
    std::string_view name;
    std::unique_ptr<StateHook> (*create)() = nullptr;
};

/// Behaviour attached to a state of a controller. Every animator gets its own instances, so a
/// hook may keep per-character state. While OnStateExit runs, CurrentState() is still the state
/// being left; while OnStateEnter runs it is already the new one.
class StateHook {
public:
    // Hooks come and go with every character made from a template: from the pool, as components.
    static void* operator new(std::size_t size) { return FramePool::Allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { FramePool::Release(p, size); }

    virtual ~StateHook() = default;
    virtual const StateHookType& Type() const = 0;
    virtual void OnStateEnter(Animator& /*animator*/) {}
    virtual void OnStateExit(Animator& /*animator*/) {}
};

/// Every hook type known to the program, by name.
class StateHookRegistry {
public:
    static void Register(const StateHookType& type);
    static const StateHookType* Find(std::string_view name);
    static const std::vector<const StateHookType*>& All();
};

struct StateHookRegistration {
    explicit StateHookRegistration(const StateHookType& type) { StateHookRegistry::Register(type); }
};

template <class T>
StateHookType DescribeStateHook(std::string_view name) {
    return {name, +[]() -> std::unique_ptr<StateHook> { return std::make_unique<T>(); }};
}

/// Writes entry and exit to the developer console; handy while authoring a controller.
class LogStateHook : public StateHook {
public:
    static const StateHookType& StaticType();
    const StateHookType& Type() const override { return StaticType(); }
    void OnStateEnter(Animator& animator) override;
    void OnStateExit(Animator& animator) override;
};

}  // namespace cs
