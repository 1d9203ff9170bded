#pragma once
#include <string>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/scene/Component.hpp"

namespace cs {

/// A mesh made from a primitive (box, roundedBox, cylinder, sphere, capsule, plane) with a
/// colour; the renderer draws it, the game never reads it.
class MeshRenderer : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    std::string shape = "box";
    glm::vec3 size{1.0f};
    glm::vec4 color{0.8f, 0.8f, 0.8f, 1.0f};
    std::string material = "matte";  // matte, glossy, unlit
    bool castShadows = true;
};

/// The camera. The one tagged "MainCamera" is the world's main camera.
class Camera : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    float fieldOfView = 50.0f;  // vertical, degrees
    float nearPlane = 0.1f;
    float farPlane = 200.0f;
    glm::vec4 background{0.55f, 0.72f, 0.82f, 1.0f};
    void OnActivate() override;
};

class Light : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    glm::vec4 color{1.0f, 0.97f, 0.9f, 1.0f};
    float intensity = 1.0f;
    glm::vec4 ambient{0.45f, 0.47f, 0.52f, 1.0f};
    bool shadows = true;
};

}  // namespace cs
