// Content rules for the runtime's own components. The runtime cannot see the loader, so its
// rules live here, beside the other rules of the data layer.
#include <fstream>
#include <iterator>
#include <string>

#include "data/ContentPath.hpp"
#include "data/ContentRules.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/fx/ParticleEffect.hpp"
#include "platform/nav/NavAgent.hpp"
#include "platform/physics/CharacterMover.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/scene/Renderables.hpp"

namespace cs {
namespace {

// The walkable mesh is built in tiles over the surfaces' extent, so its cost grows with the
// area: a clinic is tens of metres across, and the mesh holds a 200 m square (4096 tiles).
constexpr float kMaxSurfaceSide = 200.0f;

void RequireSize(glm::vec3 size, float most, std::string_view field, const RuleCheck& check) {
    const bool ok = size.x > 0.0f && size.y > 0.0f && size.z > 0.0f && size.x <= most &&
                    size.y <= most && size.z <= most;
    check.Require(
        ok, field,
        "three sizes above 0 and at most " + std::to_string(static_cast<int>(most)) + " m");
}

void CheckNavSurface(const NavSurface& s, const RuleCheck& check) {
    RequireSize(s.size, kMaxSurfaceSide, "size", check);
}

void CheckCamera(const Camera& c, const RuleCheck& check) {
    check.Require(c.fieldOfView > 0.0f && c.fieldOfView < 180.0f, "fieldOfView",
                  "an angle above 0 and below 180 degrees");
    check.Require(c.nearPlane > 0.0f, "nearPlane", "a distance above 0");
    check.Require(c.farPlane > c.nearPlane, "farPlane", "a distance beyond nearPlane");
}

void CheckMesh(const MeshRenderer& m, const RuleCheck& check) {
    RequireSize(m.size, 1000.0f, "size", check);
}

void CheckBox(const BoxCollider& b, const RuleCheck& check) {
    RequireSize(b.size, 1000.0f, "size", check);
}

void CheckSphere(const SphereCollider& s, const RuleCheck& check) {
    check.Require(s.radius > 0.0f, "radius", "a radius above 0");
}

void CheckCapsule(const CapsuleCollider& c, const RuleCheck& check) {
    check.Require(c.radius > 0.0f, "radius", "a radius above 0");
    check.Require(c.height >= 2.0f * c.radius, "height", "a height of at least twice the radius");
}

void CheckMover(const CharacterMover& m, const RuleCheck& check) {
    check.Require(m.radius > 0.0f, "radius", "a radius above 0");
    check.Require(m.height >= 2.0f * m.radius, "height", "a height of at least twice the radius");
    check.Require(m.stepOffset >= 0.0f, "stepOffset", "a height of at least 0");
}

void CheckAgent(const NavAgent& a, const RuleCheck& check) {
    check.Require(a.speed >= 0.0f, "speed", "a speed of at least 0");
    check.Require(a.acceleration > 0.0f, "acceleration", "an acceleration above 0");
    check.Require(a.radius > 0.0f, "radius", "a radius above 0");
    check.Require(a.height > 0.0f, "height", "a height above 0");
    check.Require(a.stoppingDistance >= 0.0f, "stoppingDistance", "a distance of at least 0");
}

// Every live particle is simulated and drawn each frame.
void CheckParticles(const ParticleEffect& p, const RuleCheck& check) {
    check.Require(p.duration > 0.0f, "duration", "a duration above 0 seconds");
    check.Require(p.lifetime > 0.0f, "lifetime", "a lifetime above 0 seconds");
    check.Require(p.emissionRate >= 0.0f && p.emissionRate <= 10000.0f, "emissionRate",
                  "a rate from 0 to 10000 per second");
    check.Require(p.burst >= 0 && p.burst <= 10000, "burst", "a count from 0 to 10000");
    check.Require(p.maxParticles >= 1 && p.maxParticles <= 10000, "maxParticles",
                  "a count from 1 to 10000");
    check.Require(p.startSize > 0.0f, "startSize", "a size above 0");
}

// The controller is read when the animator starts; a broken one must stop the load instead,
// with its own file's message.
void CheckAnimator(const Animator& a, const RuleCheck& check) {
    if (a.controller.empty()) return;
    std::string problem;
    const std::filesystem::path file =
        ContentPath::Resolve(check.ContentDir(), a.controller, problem);
    if (file.empty()) return;  // the loader names the missing or escaping file
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof())
        check.Fail("controller", "a readable controller file", check.Found("controller"));
    const AnimatorController::LoadResult r =
        AnimatorController::Parse(text, ContentPath::Display(check.ContentDir(), file));
    if (!r.controller) check.FailWith(r.error);
}

}  // namespace

void AddRuntimeContentRules() {
    static const bool added = [] {
        ContentRules::Add(&CheckAnimator);
        ContentRules::Add(&CheckNavSurface);
        ContentRules::Add(&CheckCamera);
        ContentRules::Add(&CheckMesh);
        ContentRules::Add(&CheckBox);
        ContentRules::Add(&CheckSphere);
        ContentRules::Add(&CheckCapsule);
        ContentRules::Add(&CheckMover);
        ContentRules::Add(&CheckAgent);
        ContentRules::Add(&CheckParticles);
        return true;
    }();
    (void)added;
}

}  // namespace cs
