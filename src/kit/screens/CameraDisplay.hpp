#pragma once
#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"

namespace cs {

/// Moves the camera (this object) between four authored poses over `cameraTransitionDelay`
/// seconds, and leaves it the pose's child so it follows the pose afterwards.
class CameraDisplay : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    float cameraTransitionDelay = 0.0f;  // seconds

    /// Ends where the runner pose was when called.
    void GoToRunnerCamPos();
    /// These three end exactly on their pose, even one that moves meanwhile.
    void GoToMazePos();
    void GoToPlatformerCamPos();
    void GoToFpsCamPos();

private:
    void GoTo(GameObject* pose, bool toWhereItIsNow);

    Ref<GameObject> runnerCamPos;
    Ref<GameObject> mazeCamPos;
    Ref<GameObject> platformerCamPos;
    Ref<GameObject> fpsCamPos;
};

}  // namespace cs
