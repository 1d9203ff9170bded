/*
 * Places obstacles under the spawn points on the first frame, then measures the distance to the
 * player until they are shown. SpawnObject chooses the templates, Place instantiates and records
 * each one in obstacleObjectList, and OpenMyObjects and CloseMyObjects switch that whole list.
 * allObjectOpen ends the measuring once the list has been opened; directOpenObject skips both the
 * hiding and the measuring.
 */
#include "kit/runner/ObstacleDisplay.hpp"

#include <glm/geometric.hpp>

#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/GameSession.hpp"
#include "platform/services/Random.hpp"

namespace cs {

const ComponentType& ObstacleDisplay::StaticType() {
    using M = ObstacleDisplay;
    static const ComponentType type = DescribeComponent<M>(
        "ObstacleDisplay",
        {Field<&M::spawnPositions>("spawnPositions"),
         Field<&M::spawnObjectTemplateList>("spawnObjectTemplateList"),
         Field<&M::obstacleObjectList>("obstacleObjectList"),
         Field<&M::spawnDetectDistance>("spawnDetectDistance"),
         Field<&M::directOpenObject>("directOpenObject"), Field<&M::randomSpawn>("randomSpawn"),
         Field<&M::allObjectOpen>("allObjectOpen")},
        {Operation<&M::OpenMyObjects>("OpenMyObjects"),
         Operation<&M::CloseMyObjects>("CloseMyObjects")});
    return type;
}

void ObstacleDisplay::OnFirstFrame() {
    SpawnObject();
}

// The caller must pass a template that is set, as SpawnObject checks before each call, because its
// root is dereferenced here.
GameObject& ObstacleDisplay::Place(const Template& obstacle, GameObject& spawnPoint) {
    GameObject& o = GetWorld().Instantiate(*obstacle.root, &spawnPoint);
    o.SetLocalPosition(glm::vec3(0.0f));
    o.SetRotation(spawnPoint.Rotation());
    obstacleObjectList.push_back(&o);
    o.SetActive(true);
    return o;
}

void ObstacleDisplay::SpawnObject() {
    if (spawnObjectTemplateList.empty() || !spawnPositions) return;
    // A copy: placing an obstacle adds children under the spawn points, not under the list.
    const std::vector<GameObject*> points(spawnPositions->Children().begin(),
                                          spawnPositions->Children().end());
    if (randomSpawn) {
        Random& random = GetWorld().Service<Random>();
        // The range includes both ends, so three templates give indices 0 to 2. The early return
        // above keeps this from going below 0.
        const int last = static_cast<int>(spawnObjectTemplateList.size()) - 1;
        for (GameObject* point : points) {
            if (!point->Children().empty()) continue;  // already holds something
            const Template& t = spawnObjectTemplateList[random.RangeInclusive(0, last)];
            // Drawing an unset entry leaves this point empty.
            if (t) Place(t, *point);
        }
    } else {
        // Pairs entry i with spawn point i; entries past the last point have nowhere to go.
        for (std::size_t i = 0; i < spawnObjectTemplateList.size() && i < points.size(); ++i)
            if (spawnObjectTemplateList[i]) Place(spawnObjectTemplateList[i], *points[i]);
    }
    // Hiding comes after all placing, since Place activates what it makes.
    if (!directOpenObject) CloseMyObjects();
}

GameObject* ObstacleDisplay::Player() {
    // Looked up again whenever the reference is empty, so a session or character that appears
    // after this segment is still found.
    if (!_playerDisplay && GameSession::current) _playerDisplay = GameSession::current->Player();
    return _playerDisplay;
}

void ObstacleDisplay::OnFrame() {
    if (directOpenObject || allObjectOpen) return;
    GameObject* player = Player();
    if (!player) return;
    // The comparison is strict, so a distance setting of 0 never opens the segment.
    if (glm::distance(Object().Position(), player->Position()) < spawnDetectDistance)
        OpenMyObjects();
}

void ObstacleDisplay::OpenMyObjects() {
    // Set even when the list is empty, so OnFrame stops measuring after the first opening.
    allObjectOpen = true;
    for (GameObject* o : obstacleObjectList)
        if (o) o->SetActive(true);
}

void ObstacleDisplay::CloseMyObjects() {
    for (GameObject* o : obstacleObjectList)
        if (o) o->SetActive(false);
}

}  // namespace cs
