#pragma once
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace cs {

class World;
class GameObject;

/// What the main camera sees, for one viewport. The world is right-handed, but the screen shows
/// it as a camera looking along +z with +x to the right (the content's convention), so the view
/// matrix mirrors x: triangles wound counter-clockwise appear clockwise on screen.
struct CameraView {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::mat4 viewProjection{1.0f};
    glm::vec3 position{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec2 viewport{540.0f, 960.0f};  // pixels
    float fieldOfView = 50.0f;           // vertical, degrees
    float nearPlane = 0.1f;
    float farPlane = 200.0f;
    glm::vec4 background{0.55f, 0.72f, 0.82f, 1.0f};

    /// The world's main camera (an active Camera component), or the default pose when there is
    /// none: 8 m south of and 11 m above the origin, looking at it.
    static CameraView FromWorld(const World& world, glm::vec2 viewport);
    static CameraView FromPose(glm::vec3 position, glm::quat rotation, glm::vec2 viewport,
                               float fieldOfView = 50.0f, float nearPlane = 0.1f,
                               float farPlane = 200.0f);

    /// Screen pixels, origin bottom-left, and depth in [0, 1]; z < 0 or > 1 is off the view.
    glm::vec3 WorldToScreen(glm::vec3 world) const;
    /// The ray through a screen pixel (origin bottom-left): origin on the near plane, unit dir.
    void ScreenRay(glm::vec2 pixel, glm::vec3& origin, glm::vec3& direction) const;
    /// Metres per screen pixel at `distance` in front of the camera.
    float MetresPerPixel(float distance) const;
};

}  // namespace cs
