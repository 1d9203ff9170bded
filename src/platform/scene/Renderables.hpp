#pragma once
#include <string>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/scene/Component.hpp"

namespace cs {

/// A mesh made from a primitive (box, roundedBox, cylinder, sphere, capsule, plane) with a
/// colour; the renderer draws it, the game never reads it. The shape is centred on the object's
/// origin plus `center`; `size` is its full extents in metres before the object's scale
/// (cylinders and capsules stand along y, a plane lies in xz facing +y).
class MeshRenderer : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    std::string shape = "box";
    glm::vec3 size{1.0f};
    glm::vec3 center{0.0f};
    float cornerRadius = 0.0f;  // roundedBox, metres; 0 picks one from the size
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

/// A directional light shining along its object's forward, with the ambient light of the scene.
class Light : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    glm::vec4 color{1.0f, 0.97f, 0.9f, 1.0f};
    float intensity = 1.0f;
    glm::vec4 ambient{0.45f, 0.47f, 0.52f, 1.0f};
    bool shadows = true;
};

/// The looks of a character the renderer builds from primitives: feet at the object's origin,
/// facing its forward. Posed by the Animator on this object or its nearest ancestor (walk blend
/// "State", "Sit"/"SitNext" lying down, "SitPlayer" seated, hand IK goals). An object with an
/// Animator and nothing drawn in its subtree (no CharacterBody, no MeshRenderer) is drawn with
/// the default looks.
class CharacterBody : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    glm::vec4 skinColor{0.96f, 0.80f, 0.69f, 1.0f};
    glm::vec4 hairColor{0.36f, 0.25f, 0.20f, 1.0f};
    glm::vec4 shirtColor{0.55f, 0.75f, 0.85f, 1.0f};
    glm::vec4 trouserColor{0.35f, 0.40f, 0.55f, 1.0f};
    glm::vec4 shoeColor{0.30f, 0.28f, 0.30f, 1.0f};
    float height = 1.7f;              // metres, feet to crown
    float build = 1.0f;               // girth: 1 average, above 1 broader
    std::string hairStyle = "short";  // short, long, bun, none
};

}  // namespace cs
