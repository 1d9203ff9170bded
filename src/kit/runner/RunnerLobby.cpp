/*
 * Loads the level scene on request, hiding the start panel first. The checks run before either
 * step, so a second press during a pending load changes nothing, and a missing race screen does
 * not stop the load.
 */
#include "kit/runner/RunnerLobby.hpp"

#include "kit/screens/IoCanvasManager.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"

namespace cs {

const ComponentType& RunnerLobby::StaticType() {
    static const ComponentType type = DescribeComponent<RunnerLobby>(
        "RunnerLobby", {Field<&RunnerLobby::levelScene>("levelScene")},
        {Operation<&RunnerLobby::Race>("Race")});
    return type;
}

void RunnerLobby::Race() {
    if (levelScene.empty() || !GetWorld().PendingScene().empty()) return;  // one load at a time
    if (IoCanvasManager* screen = IoCanvasManager::instance; screen && screen->startRect)
        screen->startRect->SetActive(false);
    GetWorld().LoadScene(levelScene);
}

}  // namespace cs
