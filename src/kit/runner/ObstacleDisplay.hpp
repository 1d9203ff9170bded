#pragma once
#include <vector>

#include "platform/scene/Component.hpp"
#include "platform/scene/Id.hpp"
#include "platform/scene/Ref.hpp"
#include "platform/scene/Template.hpp"

namespace cs {

/// A track segment: fills its spawn points with obstacles before its first frame and keeps them
/// hidden until the player's character comes within `spawnDetectDistance` (unless
/// `directOpenObject`). The character is the game session's player.
class ObstacleDisplay : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    Ref<GameObject> spawnPositions;  // its direct children are the spawn points
    std::vector<Template> spawnObjectTemplateList;
    std::vector<Ref<GameObject>> obstacleObjectList;  // placed so far
    float spawnDetectDistance = 0.0f;                 // metres
    bool directOpenObject = false;
    bool randomSpawn = false;
    bool allObjectOpen = false;

    void SpawnObject();
    void OpenMyObjects();
    void CloseMyObjects();

    void OnFirstFrame() override;
    void OnFrame() override;

private:
    GameObject& Place(const Template& obstacle, GameObject& spawnPoint);
    GameObject* Player();

    Ref<GameObject> _playerDisplay;  // the character may go before the segment does
};

}  // namespace cs
