#include "render/CharacterRig.hpp"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "platform/scene/Renderables.hpp"

namespace cs {
namespace {

// Joint angles in radians. Hips and shoulders swing forward for positive values, knees bend
// back and elbows forward; body pitch leans forward, -pi/2 lies on the back (head to -z).
struct JointPose {
    float pelvisY = 0.82f;  // in body units (a 1.7 m character)
    float bodyPitch = 0.0f;
    float hip[2] = {0, 0};
    float knee[2] = {0, 0};
    float shoulder[2] = {0, 0};
    float roll[2] = {0.08f, 0.08f};
    float elbow[2] = {0.15f, 0.15f};
};

JointPose Mix(const JointPose& a, const JointPose& b, float t) {
    auto m = [t](float x, float y) { return x + (y - x) * t; };
    JointPose p;
    p.pelvisY = m(a.pelvisY, b.pelvisY);
    p.bodyPitch = m(a.bodyPitch, b.bodyPitch);
    for (int i = 0; i < 2; ++i) {
        p.hip[i] = m(a.hip[i], b.hip[i]);
        p.knee[i] = m(a.knee[i], b.knee[i]);
        p.shoulder[i] = m(a.shoulder[i], b.shoulder[i]);
        p.roll[i] = m(a.roll[i], b.roll[i]);
        p.elbow[i] = m(a.elbow[i], b.elbow[i]);
    }
    return p;
}

float Approach(float value, float target, float dt, float rate = 7.0f) {
    return target + (value - target) * std::exp(-rate * dt);
}

// A linear progress towards `target` (0 or 1) taking `duration` seconds end to end.
float Ramp(float value, float target, float dt, float duration) {
    const float step = dt / duration;
    return value < target ? std::min(target, value + step) : std::max(target, value - step);
}

float EaseOut(float t) {
    return 1.0f - (1.0f - t) * (1.0f - t);
}

// Proportions of a 1.7 m character, scaled by height.
constexpr float kHip = 0.82f, kThigh = 0.40f, kShin = 0.36f;
constexpr float kUpperArm = 0.27f, kForearm = 0.25f;
constexpr float kShoulderY = 0.44f, kHeadY = 0.67f, kHead = 0.30f;
// A patient's couch stay holds its model this many metres higher while it sits on the couch's
// edge than once it lies (the lying jump drops it by as much): sat, the pelvis hangs that much
// lower than a lying one, so it sits on the cushion and not in the air.
constexpr float kEdgeLift = 0.316f;
// The lying model is tilted head up by this much (radians) for the pillow; the hips take it
// back, so the legs lie along the cushion.
constexpr float kLyingTilt = 0.35f;
// Sitting on and lying down on a couch are moves of this long (seconds), eased out: the couch
// poses blend over the same time along the same curve, so the body and its pose arrive together
// and the pelvis neither dips nor bobs on the way.
constexpr float kCouchMove = 0.6f;

const glm::vec3 kDown(0.0f, -1.0f, 0.0f);

glm::vec3 SwingDir(float pitch, float roll) {
    return glm::angleAxis(roll, glm::vec3(0, 0, 1)) *
           (glm::angleAxis(-pitch, glm::vec3(1, 0, 0)) * kDown);
}

// The two-bone answer for a limb from `root` reaching `target`: directions of both segments.
void SolveTwoBone(glm::vec3 root, glm::vec3 target, float l1, float l2, glm::vec3 pole,
                  glm::vec3& upper, glm::vec3& lower) {
    glm::vec3 toTarget = target - root;
    float d = glm::length(toTarget);
    const glm::vec3 u = d > 1e-5f ? toTarget / d : glm::vec3(0, -1, 0);
    d = std::clamp(d, std::abs(l1 - l2) + 1e-3f, l1 + l2 - 1e-3f);
    const float cosA = std::clamp((l1 * l1 + d * d - l2 * l2) / (2.0f * l1 * d), -1.0f, 1.0f);
    glm::vec3 w = pole - u * glm::dot(pole, u);
    w = glm::length(w) > 1e-5f ? glm::normalize(w) : glm::vec3(0, -1, 0);
    const glm::vec3 elbow = root + l1 * (cosA * u + std::sqrt(1.0f - cosA * cosA) * w);
    upper = glm::normalize(elbow - root);
    lower = glm::normalize(root + u * d - elbow);
}

class PartWriter {
public:
    PartWriter(std::vector<RigPart>& out, const glm::mat4& frame) : out_(out), frame_(frame) {}
    void Ball(glm::vec3 centre, glm::vec3 size, glm::vec4 color, bool unlit = false) {
        out_.push_back(
            {"sphere", size, frame_ * glm::translate(glm::mat4(1.0f), centre), color, unlit});
    }
    void Block(glm::vec3 centre, glm::vec3 size, glm::vec4 color,
               const glm::quat& q = glm::quat(1, 0, 0, 0)) {
        out_.push_back({"roundedBox", size,
                        frame_ * glm::translate(glm::mat4(1.0f), centre) * glm::mat4_cast(q), color,
                        false});
    }
    // A capsule from `from` along `dir` for `length`, reaching a little past both joints.
    void Limb(glm::vec3 from, glm::vec3 dir, float length, float radius, glm::vec4 color) {
        const glm::quat q = glm::rotation(glm::vec3(0, 1, 0), dir);
        const glm::mat4 m =
            glm::translate(glm::mat4(1.0f), from + dir * (length * 0.5f)) * glm::mat4_cast(q);
        out_.push_back(
            {"capsule", {2 * radius, length + radius, 2 * radius}, frame_ * m, color, false});
    }

private:
    std::vector<RigPart>& out_;
    glm::mat4 frame_;
};

}  // namespace

void CharacterRig::Pose(const CharacterBody& body, const RigInputs& in, const glm::mat4& world,
                        float dt, std::vector<RigPart>& out) {
    const float k = std::max(body.height, 0.2f) / 1.7f;
    const float girth = std::clamp(body.build, 0.5f, 2.0f);
    dt = std::clamp(dt, 0.0f, 0.25f);
    clock_ += dt;

    // Blends towards the pose the parameters ask for.
    const float seatTarget = in.seated ? 1.0f : 0.0f;
    const float lieTarget = in.lying ? 1.0f : 0.0f;
    const float edgeTarget = (in.lying || in.sittingOnEdge) && !in.seated ? 1.0f : 0.0f;
    if (!hasLast_) {
        sit_ = seatTarget, lie_ = lieTarget, edge_ = edgeTarget;
    } else {
        sit_ = Approach(sit_, seatTarget, dt);
        lie_ = Ramp(lie_, lieTarget, dt, kCouchMove);
        edge_ = Ramp(edge_, edgeTarget, dt, kCouchMove);
    }
    const float lie = EaseOut(lie_), edge = EaseOut(edge_);
    const float still = std::max({sit_, lie, edge});
    walk_ = Approach(walk_, std::clamp(in.walk, 0.0f, 1.0f) * (1.0f - still), dt, 10.0f);

    // Stride from the distance actually covered, so feet do not slide; the blend alone keeps a
    // walk in place going (a character held on a treadmill by its animation).
    const glm::vec3 pos(world[3]);
    float speed = 0.0f;
    if (hasLast_ && dt > 0.0f)
        speed = glm::length(glm::vec2(pos.x - lastPosition_.x, pos.z - lastPosition_.z)) / dt;
    lastPosition_ = pos;
    hasLast_ = true;
    const float strideRate = std::max(std::min(speed, 8.0f) / (1.5f * k), 1.6f * walk_);
    phase_ = std::fmod(phase_ + glm::two_pi<float>() * strideRate * dt, glm::two_pi<float>());

    // Standing and walking.
    JointPose stand;
    const float breath = 0.006f * std::sin(clock_ * 2.2f);
    stand.pelvisY = kHip + breath + walk_ * 0.03f * std::abs(std::cos(phase_));
    stand.bodyPitch = 0.08f * walk_;
    for (int i = 0; i < 2; ++i) {
        const float ph = phase_ + (i == 0 ? 0.0f : glm::pi<float>());
        stand.hip[i] = walk_ * 0.5f * std::sin(ph);
        stand.knee[i] = walk_ * (0.12f + 0.7f * std::max(0.0f, std::cos(ph)));
        stand.shoulder[i] = -walk_ * 0.45f * std::sin(ph);
        stand.elbow[i] = 0.15f + 0.35f * walk_;
    }
    JointPose seat;
    seat.pelvisY = 0.46f;
    for (int i = 0; i < 2; ++i) {
        seat.hip[i] = glm::half_pi<float>();
        seat.knee[i] = glm::half_pi<float>();
        seat.shoulder[i] = 0.45f, seat.elbow[i] = 0.9f, seat.roll[i] = 0.05f;
    }
    JointPose lying;  // on the back, head propped on the pillow
    lying.pelvisY = 0.12f;
    lying.bodyPitch = -glm::half_pi<float>();
    for (int i = 0; i < 2; ++i) {
        lying.hip[i] = kLyingTilt, lying.knee[i] = 0.05f;
        lying.shoulder[i] = 0.05f, lying.elbow[i] = 0.2f, lying.roll[i] = 0.12f;
    }
    JointPose onEdge = seat;  // sat on the couch's front edge, feet down, before lying back
    onEdge.pelvisY = lying.pelvisY - kEdgeLift / k + 0.02f;
    for (int i = 0; i < 2; ++i) onEdge.shoulder[i] = 0.25f, onEdge.elbow[i] = 0.6f;

    JointPose p = Mix(Mix(Mix(stand, seat, sit_), onEdge, edge), lying, lie);
    // Lying back, the body turns from facing the room to lying along the seat. The thighs stay
    // level through it (the hips unbend as the back goes down); the knees straighten first, so
    // the feet come up off the floor before they swing round over the cushion, not through it.
    const JointPose legs =
        Mix(Mix(Mix(stand, seat, sit_), onEdge, edge), lying, EaseOut(std::min(1.0f, 2.0f * lie_)));
    for (int i = 0; i < 2; ++i) p.knee[i] = legs.knee[i];

    // Pelvis frame, in body units (scaled by k through the matrix).
    const glm::mat4 pelvis = world *
                             glm::translate(glm::mat4(1.0f), glm::vec3(0, p.pelvisY * k, 0)) *
                             glm::rotate(glm::mat4(1.0f), p.bodyPitch, glm::vec3(1, 0, 0)) *
                             glm::scale(glm::mat4(1.0f), glm::vec3(k));
    PartWriter parts(out, pelvis);

    // Legs: index 0 left (-x), 1 right (+x).
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        const glm::vec3 hip(side * 0.085f * girth, 0.0f, 0.0f);
        const glm::vec3 thighDir = SwingDir(p.hip[i], 0.0f);
        const glm::vec3 knee = hip + thighDir * kThigh;
        const float shinPitch = p.hip[i] - p.knee[i];
        const glm::vec3 shinDir = SwingDir(shinPitch, 0.0f);
        const glm::vec3 ankle = knee + shinDir * kShin;
        parts.Limb(hip, thighDir, kThigh, 0.072f * girth, body.trouserColor);
        parts.Limb(knee, shinDir, kShin, 0.062f * girth, body.trouserColor);
        const glm::quat footQ = glm::angleAxis(-shinPitch, glm::vec3(1, 0, 0));
        parts.Block(ankle + footQ * glm::vec3(0, -0.025f, 0.045f), {0.11f, 0.07f, 0.21f},
                    body.shoeColor, footQ);
    }

    // Trunk and head.
    parts.Block({0, 0.04f, 0}, {0.30f * girth, 0.17f, 0.19f * girth}, body.trouserColor);
    parts.Block({0, 0.28f, 0}, {0.36f * girth, 0.44f, 0.22f * girth}, body.shirtColor);
    parts.Limb({0, 0.46f, 0}, {0, 1, 0}, 0.07f, 0.05f, body.skinColor);
    const glm::vec3 head(0, kHeadY, 0);
    parts.Ball(head, glm::vec3(kHead, kHead, kHead * 0.96f), body.skinColor);
    const glm::vec4 eye(0.16f, 0.13f, 0.16f, 1.0f);
    const glm::vec4 blush(0.98f, 0.62f, 0.62f, 1.0f);
    for (float side : {-1.0f, 1.0f}) {
        parts.Ball(head + glm::vec3(side * 0.055f, 0.015f, 0.135f),
                   glm::vec3(0.038f, 0.045f, 0.03f), eye, true);
        parts.Ball(head + glm::vec3(side * 0.088f, -0.035f, 0.118f),
                   glm::vec3(0.05f, 0.028f, 0.03f), glm::mix(body.skinColor, blush, 0.55f));
    }
    if (body.hairStyle != "none") {
        parts.Ball(head + glm::vec3(0, 0.075f, -0.03f), {0.325f, 0.23f, 0.33f}, body.hairColor);
        if (body.hairStyle == "long")
            parts.Block(head + glm::vec3(0, -0.08f, -0.1f), {0.30f, 0.32f, 0.12f}, body.hairColor);
        else if (body.hairStyle == "bun")
            parts.Ball(head + glm::vec3(0, 0.17f, -0.09f), glm::vec3(0.13f), body.hairColor);
    }

    // Arms, reaching for their IK goals where weighted.
    const glm::mat4 toPelvis = glm::inverse(pelvis);
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        const glm::vec3 shoulder(side * (0.18f * girth + 0.04f), kShoulderY, 0.0f);
        glm::vec3 upper = SwingDir(p.shoulder[i], side * p.roll[i]);
        glm::vec3 lower = SwingDir(p.shoulder[i] + p.elbow[i], side * p.roll[i]);
        const float w = std::clamp(in.hands[i].weight, 0.0f, 1.0f);
        if (w > 0.0f) {
            const glm::vec3 target(toPelvis * glm::vec4(in.hands[i].target, 1.0f));
            glm::vec3 ikUpper, ikLower;
            SolveTwoBone(shoulder, target, kUpperArm, kForearm,
                         glm::vec3(side * 0.6f, -1.0f, -0.4f), ikUpper, ikLower);
            upper = glm::normalize(glm::mix(upper, ikUpper, w));
            lower = glm::normalize(glm::mix(lower, ikLower, w));
        }
        const glm::vec3 elbow = shoulder + upper * kUpperArm;
        const glm::vec3 wrist = elbow + lower * kForearm;
        parts.Limb(shoulder, upper, kUpperArm, 0.052f * girth, body.shirtColor);
        parts.Limb(elbow, lower, kForearm, 0.045f, body.skinColor);
        parts.Ball(wrist, glm::vec3(0.085f), body.skinColor);
        handWorld_[i] = glm::vec3(pelvis * glm::vec4(wrist, 1.0f));
    }
}

}  // namespace cs
