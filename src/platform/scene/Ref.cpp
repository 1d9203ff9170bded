#include "platform/scene/Ref.hpp"

#include "platform/scene/Component.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs {

GameObject* RefBase::Object() const {
    GameObject* o = world_ ? world_->Get(id_) : nullptr;
    // A destroyed object lingers until the frame's end, deactivated; nothing may use it.
    return o && !o->IsDestroyed() ? o : nullptr;
}

Component* RefBase::ComponentInSlot() const {
    GameObject* o = Object();
    if (!o || slot_ >= o->Components().size()) return nullptr;
    return o->Components()[slot_].get();
}

Component* RefBase::ComponentInSlotOf(const ComponentType& type) const {
    Component* c = ComponentInSlot();
    return c && c->Type().IsA(type) ? c : nullptr;
}

void RefBase::SetObject(const GameObject* object) {
    world_ = object ? &object->GetWorld() : nullptr;
    id_ = object ? object->Id() : ObjectId{};
    slot_ = kNoSlot;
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
