#pragma once
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace cs {

class CharacterBody;

/// What the rig is posed from: the character's animation parameters and hand IK goals.
struct RigInputs {
    float walk = 0.0f;           // "State": 0 idle, 1 full walk
    bool lying = false;          // "Sit" and "SitNext"
    bool sittingOnEdge = false;  // "Sit" alone: sat down, not lying yet
    bool seated = false;         // "SitPlayer": on a chair
    struct Hand {
        glm::vec3 target{0.0f};  // world position
        float weight = 0.0f;
    };
    Hand hands[2];  // left, right
};

/// One primitive of a posed character, in world space.
struct RigPart {
    std::string_view shape;  // "sphere", "capsule", "roundedBox"
    glm::vec3 size{1.0f};
    glm::mat4 world{1.0f};
    glm::vec4 color{1.0f};
    bool unlit = false;
};

/// A procedural rig for one character: a low-poly body of primitives posed from its
/// parameters. Keeps the small state a pose needs between frames (walk phase, blends between
/// standing, sitting and lying), so there is one per drawn character.
class CharacterRig {
public:
    /// Advances the pose by `dt` seconds and appends the body's parts. `world` is the
    /// character's transform (feet at its origin, facing +z).
    void Pose(const CharacterBody& body, const RigInputs& in, const glm::mat4& world, float dt,
              std::vector<RigPart>& out);

    /// Where a hand ended up (world), after the last Pose; for tests of the IK reach.
    glm::vec3 HandPosition(int hand) const { return handWorld_[hand]; }

private:
    float phase_ = 0.0f;
    float walk_ = 0.0f;
    float sit_ = 0.0f;
    float lie_ = 0.0f;
    float edge_ = 0.0f;
    bool hasLast_ = false;
    glm::vec3 lastPosition_{0.0f};
    float clock_ = 0.0f;
    glm::vec3 handWorld_[2]{};
};

}  // namespace cs
