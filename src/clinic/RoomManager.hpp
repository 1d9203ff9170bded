#pragma once
#include "platform/scene/Component.hpp"

namespace cs {

/// The room record on a room's root object; couches, shelves and zones are its direct children.
class RoomManager : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    int roomIndex = 0;

    /// Room index of the RoomManager on `object`'s parent; 0 when there is none.
    static int RoomIndexOf(const GameObject& object);
};

}  // namespace cs
