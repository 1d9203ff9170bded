#include "platform/scene/Ref.hpp"

#include "platform/scene/Component.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs {

namespace {

// One body for the three lookups below, inlined into each: references are read all frame long.
inline GameObject* Live(const World* world, ObjectId id) {
    GameObject* o = world ? world->Get(id) : nullptr;
    // A destroyed object lingers until the frame's end, deactivated; nothing may use it.
    return o && !o->IsDestroyed() ? o : nullptr;
}

inline Component* InSlot(const World* world, ObjectId id, std::uint32_t slot) {
    GameObject* o = Live(world, id);
    if (!o || slot >= o->Components().size()) return nullptr;
    return o->Components()[slot].get();
}

}  // namespace

GameObject* RefBase::Object() const {
    return Live(world_, id_);
}

Component* RefBase::ComponentInSlot() const {
    return InSlot(world_, id_, slot_);
}

Component* RefBase::ComponentInSlotOf(const ComponentType& type) const {
    Component* c = InSlot(world_, id_, slot_);
    if (!c || checkedType_ == &type) return c;
    if (!c->Type().IsA(type)) return nullptr;
    checkedType_ = &type;
    return c;
}

void RefBase::SetObject(const GameObject* object) {
    world_ = object ? &object->GetWorld() : nullptr;
    id_ = object ? object->Id() : ObjectId{};
    slot_ = kNoSlot;
    checkedType_ = nullptr;
}

void RefBase::SetComponent(const Component* component) {
    if (!component) {
        SetObject(nullptr);
        return;
    }
    const GameObject& o = component->Object();
    SetObject(&o);
    const auto& all = o.Components();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].get() == component) slot_ = static_cast<std::uint32_t>(i);
}

}  // namespace cs
