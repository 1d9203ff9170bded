/*
 * Opens a room by switching off its wall and switching on its floor and content, each only where
 * set; a buy zone calls it through Purchase, both when bought and at later activations.
 */
#include "buildout/RoomDisplay.hpp"

#include "clinic/LevelManager.hpp"
#include "platform/scene/GameObject.hpp"

namespace cs {

void RoomDisplay::OpenRoom() {
    if (wall) wall->SetActive(false);
    if (ground) ground->SetActive(true);
    if (roomObject) roomObject->SetActive(true);
    // Kept on the level, not on the room.
    if (LevelManager::instance) LevelManager::instance->secondRoomUnlocked = true;
}

const ComponentType& RoomDisplay::StaticType() {
    static const ComponentType type = DescribeComponent<RoomDisplay>(
        "RoomDisplay",
        {Field<&RoomDisplay::wall>("wall"), Field<&RoomDisplay::ground>("ground"),
         Field<&RoomDisplay::roomObject>("roomObject")},
        {Operation<&RoomDisplay::OpenRoom>("OpenRoom")});
    return type;
}

}  // namespace cs
