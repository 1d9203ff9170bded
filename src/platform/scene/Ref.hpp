#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/scene/Id.hpp"

namespace cs {

class Component;
class GameObject;
class World;
struct ComponentType;

/// The untyped part of a Ref: an object's id and, for a component, its slot on that object.
class RefBase {
public:
    /// The object, or null once it has been freed (or never was set).
    GameObject* Object() const;
    /// The component in the slot, or null once its object has been freed.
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
};

/// A weak reference to an object (Ref<GameObject>) or a component (Ref<CouchDisplay>): it
/// reads as null once the target is gone, so a component never holds a dangling pointer and
/// never has to look a reference up again after a wait. Reads and writes like the pointer.
template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): reads like a pointer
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

}  // namespace cs
