/*
 * Sends the camera to one of several authored poses by making it the pose's child and tweening it
 * into place. The four public operations differ just in the pose they pass and in whether the
 * target is a fixed world position or the pose itself.
 */
#include "kit/screens/CameraDisplay.hpp"

#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/tween/TweenSystem.hpp"

namespace cs {

const ComponentType& CameraDisplay::StaticType() {
    using M = CameraDisplay;
    static const ComponentType type = DescribeComponent<M>(
        "CameraDisplay",
        {Field<&M::runnerCamPos>("runnerCamPos"), Field<&M::mazeCamPos>("mazeCamPos"),
         Field<&M::platformerCamPos>("platformerCamPos"), Field<&M::fpsCamPos>("fpsCamPos"),
         Field<&M::cameraTransitionDelay>("cameraTransitionDelay")},
        {Operation<&M::GoToRunnerCamPos>("GoToRunnerCamPos"),
         Operation<&M::GoToMazePos>("GoToMazePos"),
         Operation<&M::GoToPlatformerCamPos>("GoToPlatformerCamPos"),
         Operation<&M::GoToFpsCamPos>("GoToFpsCamPos")});
    return type;
}

void CameraDisplay::GoToRunnerCamPos() {
    GoTo(runnerCamPos, true);
}
void CameraDisplay::GoToMazePos() {
    GoTo(mazeCamPos, false);
}
void CameraDisplay::GoToPlatformerCamPos() {
    GoTo(platformerCamPos, false);
}
void CameraDisplay::GoToFpsCamPos() {
    GoTo(fpsCamPos, false);
}

void CameraDisplay::GoTo(GameObject* pose, bool toWhereItIsNow) {
    // An unassigned pose leaves the camera and its parent untouched.
    if (!pose) return;
    GameObject& camera = Object();
    // The parent has to change before the local tweens start, because their targets are measured
    // from it.
    camera.SetParent(pose, true);
    TweenSystem& tweens = GetWorld().Tweens();
    // The runner pose's position is read once here, so its later movement does not shift the
    // target; a local target of zero stays on the pose wherever it goes.
    if (toWhereItIsNow)
        tweens.Move(camera, pose->Position(), cameraTransitionDelay);
    else
        tweens.LocalMove(camera, glm::vec3(0.0f), cameraTransitionDelay);
    // The identity rotation (w comes first) turns the camera to match its new parent in both
    // cases.
    tweens.LocalRotate(camera, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), cameraTransitionDelay);
}

}  // namespace cs
