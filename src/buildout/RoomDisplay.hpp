#pragma once
#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"

namespace cs {

/// The pieces a room zone opens: the wall that closes the room off, its floor and its content.
class RoomDisplay : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    Ref<GameObject> wall;
    Ref<GameObject> ground;
    Ref<GameObject> roomObject;

    /// Hides the wall, shows the floor and the content, and lets the spawner use the second gate.
    void OpenRoom();
};

}  // namespace cs
