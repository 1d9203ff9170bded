#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/scene/Id.hpp"

namespace cs {

class Component;
class GameObject;
class World;
struct ComponentType;

/// The untyped part of a Ref: an object's id and, for a component, its slot on that object.
class RefBase {
public:
    /// The object, or null once it has been destroyed (or never was set).
    GameObject* Object() const;
    /// The component in the slot, or null once its object has been destroyed.
    Component* ComponentInSlot() const;
    /// The component in the slot when it is of `type` (or derived from it), else null.
    Component* ComponentInSlotOf(const ComponentType& type) const;
    ObjectId Id() const { return id_; }

protected:
    static constexpr std::uint32_t kNoSlot = ~0u;
    void SetObject(const GameObject* object);
    void SetComponent(const Component* component);

    World* world_ = nullptr;
    ObjectId id_;
    std::uint32_t slot_ = kNoSlot;
    // The type the slot's component was last found to be: an object never loses a component
    // while it lives, so the answer holds until the reference is set again.
    mutable const ComponentType* checkedType_ = nullptr;
};

/// A weak reference to an object (Ref<GameObject>) or a component (Ref<CouchDisplay>): it
/// reads as null from the moment the target is destroyed (and after it is freed, whatever
/// takes its memory), so a component never holds a dangling pointer and never has to look a
/// reference up again after a wait. Reads and writes like the pointer.
template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}           // NOLINT(google-explicit-constructor): reads like a pointer
    Ref(T* target) { Set(target); }  // NOLINT(google-explicit-constructor)

    T* Get() const {
        if constexpr (std::is_same_v<std::remove_cv_t<T>, GameObject>) {
            return Object();
        } else if constexpr (std::is_same_v<std::remove_cv_t<T>, Component>) {
            return ComponentInSlot();
        } else {
            return static_cast<T*>(ComponentInSlotOf(std::remove_cv_t<T>::StaticType()));
        }
    }
    void Set(T* target) {
        if constexpr (std::is_same_v<std::remove_cv_t<T>, GameObject>)
            SetObject(target);
        else
            SetComponent(target);
    }
    operator T*() const { return Get(); }  // NOLINT(google-explicit-constructor)
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(T* other) const { return Get() == other; }
};

/// Drops the entries of a list whose target is gone; returns how many are left.
template <class T>
std::size_t EraseFreed(std::vector<Ref<T>>& list) {
    std::erase_if(list, [](const Ref<T>& entry) { return entry.Get() == nullptr; });
    return list.size();
}

}  // namespace cs
