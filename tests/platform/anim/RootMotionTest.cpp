/*
 * Checks that an animator's current state can move its object. Each test builds a scene, sets the
 * "yDir" scale, fires the "Run" trigger, advances time and compares positions; the last one
 * instead checks that a wrong scale parameter is refused at parsing. Nothing leads out of Run, so
 * a runner is stopped by setting the scale to 0.
 */
#include <gtest/gtest.h>

#include "../physics/PhysicsFixture.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/AnimatorController.hpp"

namespace cs::test {
namespace {

// Idle has no root motion; Run moves forward at 1 m/s times "yDir".
constexpr std::string_view kRunner = R"({
  "parameters": [ { "name": "yDir", "type": "float" }, { "name": "Run", "type": "trigger" } ],
  "states": [ { "name": "Idle" },
              { "name": "Run", "rootMotion": { "speed": 1.0, "scaleBy": "yDir" } } ],
  "transitions": [ { "from": "any", "to": "Run", "conditions": [ { "parameter": "Run" } ] } ] })";

struct RootMotionScene : PhysicsFixture {
    Animator& Runner(GameObject& o, bool rootMotion = true) {
        auto r = AnimatorController::Parse(kRunner, "runner.json");
        EXPECT_TRUE(r.controller) << r.error;
        Animator& a = s.Add<Animator>(o, [&](Animator& x) { x.applyRootMotion = rootMotion; });
        a.SetController(r.controller);
        return a;
    }
};

TEST(RootMotion, StateSpeedTimesItsParameterMovesTheObjectAlongItsForward) {
    RootMotionScene m;
    GameObject& o = m.s.Object("Runner").Euler({0, 90, 0});  // forward is +x
    Animator& a = m.Runner(o);
    m.s.Start();
    a.SetFloat("yDir", 3.0f);
    m.s.Frames(30);  // still idle: no root motion
    EXPECT_EQ(o.Position(), glm::vec3(0.0f));

    a.SetTrigger("Run");
    m.s.Frames(1);
    EXPECT_NEAR(glm::length(a.RootVelocity() - glm::vec3(3, 0, 0)), 0.0f, 1e-5f);
    m.s.Seconds(1.0);
    // 3 m/s for 1 s gives 3 m; the tolerance leaves room for the single frame run before it, worth
    // 3/60 = 0.05 m.
    EXPECT_NEAR(o.Position().x, 3.0f, 0.1f);
    EXPECT_NEAR(o.Position().z, 0.0f, 1e-4f);

    // Still in Run, but 1.0 times 0 is no speed, so the position must stay exactly equal.
    a.SetFloat("yDir", 0.0f);
    const glm::vec3 stopped = o.Position();
    m.s.Frames(10);
    EXPECT_EQ(o.Position(), stopped);
}

TEST(RootMotion, SwitchedOffLeavesTheObjectWhereItIs) {
    RootMotionScene m;
    GameObject& o = m.s.Object("Runner");
    Animator& a = m.Runner(o, false);
    m.s.Start();
    a.SetFloat("yDir", 2.0f);
    a.SetTrigger("Run");
    m.s.Seconds(1.0);
    // Shows that the trigger worked, so the object stays put because of the flag and not because
    // Run was never reached.
    EXPECT_EQ(a.CurrentState(), "Run");
    EXPECT_EQ(o.Position(), glm::vec3(0.0f));
}

TEST(RootMotion, GoesThroughTheCharacterMoverSoWallsStopIt) {
    RootMotionScene m;
    m.Box("Floor", {0, -0.5f, 0}, {40, 1, 40}, false);
    m.Box("Wall", {0, 1.5f, 3}, {10, 3, 0.2f}, false);  // face at z = 2.9
    GameObject& o = m.Walker("Runner", {0, 0, 0});
    Animator& a = m.Runner(o);
    m.s.Start();
    a.SetFloat("yDir", 4.0f);
    a.SetTrigger("Run");
    m.s.Seconds(2.0);
    // Unhindered, 4 m/s for 2 s would reach z = 8. Passing 2 shows that the runner did walk up to
    // the wall before being held.
    EXPECT_GT(o.Position().z, 2.0f);
    EXPECT_LE(o.Position().z, 2.9f - 0.35f + 1e-3f);
    EXPECT_NEAR(o.Position().y, 0.0f, 0.05f);
}

TEST(RootMotion, ScaleMustNameAFloatParameter) {
    const auto r = AnimatorController::Parse(R"({
      "parameters": [ { "name": "Run", "type": "trigger" } ],
      "states": [ { "name": "Run", "rootMotion": { "speed": 1.0, "scaleBy": "Run" } } ] })",
                                             "bad.json");
    EXPECT_FALSE(r.controller);
    // "Run" exists but is a trigger. The message gives the file name, then the path to the
    // offending value, with states counted from 0.
    EXPECT_EQ(r.error,
              "bad.json: /states/0/rootMotion/scaleBy: expected a float parameter, "
              "found \"Run\"");
}

}  // namespace
}  // namespace cs::test
