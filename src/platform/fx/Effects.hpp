#pragma once
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/scene/Component.hpp"
#include "platform/scene/Template.hpp"

namespace cs {

/// A particle effect. Emission and lifetime come from content; the simulation is headless
/// (particles are plain data the renderer draws). With stopAndRemoveWhenDone the effect destroys
/// its own object once it has stopped and every particle has died.
class ParticleEffect : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    bool playOnActivate = true;
    bool looping = true;
    float duration = 1.0f;        // seconds of emission per cycle
    float emissionRate = 10.0f;   // particles per second
    int burst = 0;                // particles emitted at once on play
    float lifetime = 1.0f;        // seconds
    float startSpeed = 1.0f;
    float startSize = 0.2f;
    glm::vec4 startColor{1.0f};
    float gravity = 0.0f;
    bool stopAndRemoveWhenDone = false;
    Sprite sheetSprite;           // texture-sheet animation sprite (emoji or file)

    void Play();
    void Stop();
    bool IsPlaying() const { return playing_; }
    /// Particles alive now.
    std::size_t AliveCount() const { return particles_.size(); }
    void SetSheetSprite(Sprite sprite) { sheetSprite = std::move(sprite); }

    struct Particle {
        glm::vec3 position;
        glm::vec3 velocity;
        float age;
    };
    const std::vector<Particle>& Particles() const { return particles_; }

    void OnActivate() override;
    void OnDeactivate() override;
    void OnFrame() override;

private:
    std::vector<Particle> particles_;
    bool playing_ = false;
    float clock_ = 0.0f;
    float emitCarry_ = 0.0f;
};

/// The main camera's parent: follows `target` at `moveSpeed` (a smoothed approach).
class FollowCamera : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    GameObject* target = nullptr;
    float moveSpeed = 6.0f;
    glm::vec3 offset{0.0f};

    void SetTarget(GameObject* t) { target = t; }
    void SetMoveSpeed(float s) { moveSpeed = s; }
    void OnLateFrame() override;
};

/// Moves its object along an authored polyline at `speed`, with a sideways and vertical offset.
class PathFollower : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    std::vector<glm::vec3> points;  // world positions
    float speed = 1.0f;
    bool loop = false;
    float sidewaysOffset = 0.0f;   // metres to the right of the path
    float verticalOffset = 0.0f;
    float distance = 0.0f;         // run-time: metres travelled

    void OnFrame() override;
};

/// A polyline drawn through a list of world points.
class Polyline : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    std::vector<glm::vec3> points;
    float width = 0.05f;
    glm::vec4 color{1.0f};
};

}  // namespace cs
