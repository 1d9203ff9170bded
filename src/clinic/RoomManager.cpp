/*
 * Gives an object its room's index by looking for a RoomManager on its direct parent alone, so an
 * object nested one level deeper does not find it.
 */
#include "clinic/RoomManager.hpp"

#include "platform/scene/GameObject.hpp"

namespace cs {

const ComponentType& RoomManager::StaticType() {
    static const ComponentType type = DescribeComponent<RoomManager>(
        "RoomManager", {Field<&RoomManager::roomIndex>("roomIndex")});
    return type;
}

int RoomManager::RoomIndexOf(const GameObject& object) {
    const GameObject* parent = object.Parent();
    const RoomManager* room = parent ? parent->Get<RoomManager>() : nullptr;
    return room ? room->roomIndex : 0;
}

}  // namespace cs
