#pragma once
#include "platform/scene/Component.hpp"

namespace cs {

/// The pieces a room zone opens: the wall that closes the room off, its floor and its content.
class RoomDisplay : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    GameObject* wall = nullptr;
    GameObject* ground = nullptr;
    GameObject* roomObject = nullptr;

    /// Hides the wall, shows the floor and the content, and lets the spawner use the second gate.
    void OpenRoom();
};

}  // namespace cs
