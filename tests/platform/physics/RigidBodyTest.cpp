/*
 * Puts a ball with a RigidBody through spinning, falling, crossing a trigger and being placed by
 * hand as a kinematic body. Each test builds its scene, starts it and steps it, then reads the
 * result from the body, its object or the trigger log. Torques and moves made between steps take
 * effect in the steps that follow.
 */
#include <gtest/gtest.h>

#include "PhysicsFixture.hpp"

namespace cs::test {
namespace {

GameObject& Ball(PhysicsFixture& f, glm::vec3 at, bool gravity) {
    GameObject& o = f.s.Object("Ball").At(at);
    f.s.Add<SphereCollider>(o, [](SphereCollider& c) { c.radius = 0.5f; });
    f.s.Add<RigidBody>(o, [&](RigidBody& b) {
        b.useGravity = gravity;
        // With no drag the spin stays constant; the torque test expects the same 0.2 rad/s fifty
        // steps later.
        b.angularDrag = 0.0f;
    });
    return o;
}

TEST(PhysicsRigidBody, TorqueActsOverTheStepNotAsAnImpulse) {
    PhysicsFixture f;
    GameObject& ball = Ball(f, {0, 5, 0}, false);
    RigidBody& body = *ball.Get<RigidBody>();
    f.s.Start();
    f.Steps(1);
    // A solid 1 kg ball of radius 0.5 has I = 0.1; 1 N·m for one 0.02 s step gives 0.2 rad/s.
    body.AddTorque({0, 0, 0.5f});
    body.AddTorque({0, 0, 0.5f});  // torques add up until the step
    f.Steps(1);
    EXPECT_NEAR(body.AngularVelocity().z, 0.2f, 0.002f);
    EXPECT_NEAR(body.AngularVelocity().x, 0.0f, 1e-5f);
    f.Steps(50);  // no further torque: it keeps spinning, and the object turns with it
    EXPECT_NEAR(body.AngularVelocity().z, 0.2f, 0.002f);
    // 0.2 rad/s over 50 steps of 0.02 s is 0.2 rad, about 11.5 degrees; the tolerance also covers
    // the turn made in the step that applied the torque.
    EXPECT_NEAR(ball.Euler().z, glm::degrees(0.2f * 50 * 0.02f), 1.0f);
    EXPECT_EQ(ball.Position(), glm::vec3(0, 5, 0));
}

TEST(PhysicsRigidBody, FallsOntoAFloorAndRestsThere) {
    PhysicsFixture f;
    // The floor's top is at y = 0, so the ball rests with its centre at its radius, 0.5.
    f.Box("Floor", {0, -0.5f, 0}, {20, 1, 20}, false);
    GameObject& ball = Ball(f, {0, 3, 0}, true);
    f.s.Start();
    f.s.Seconds(0.3);
    EXPECT_LT(ball.Position().y, 3.0f - 0.3f);
    f.s.Seconds(3.0);
    EXPECT_NEAR(ball.Position().y, 0.5f, 0.05f);
}

TEST(PhysicsRigidBody, CountsAsAMovingBodyForTriggers) {
    PhysicsFixture f;
    // The zone spans y -0.5 to 0.5, so the ball overlaps it while its centre is between 1 and -1.
    GameObject& zone = f.Box("Zone", {0, 0, 0}, {4, 1, 4}, true);
    f.Counter(zone, "zone");
    GameObject& ball = Ball(f, {0, 3, 0}, true);
    f.Counter(ball, "ball");
    f.s.Start();
    f.s.Seconds(1.5);  // falls through the volume and out of it
    EXPECT_EQ(f.Triggers(),
              (std::vector<std::string>{"zone:OnTriggerEnter:Ball", "ball:OnTriggerEnter:Zone",
                                        "zone:OnTriggerLeave:Ball", "ball:OnTriggerLeave:Zone"}));
    EXPECT_LT(ball.Position().y, -1.0f);
}

TEST(PhysicsRigidBody, KinematicBodyFollowsItsObject) {
    PhysicsFixture f;
    GameObject& ball = Ball(f, {0, 3, 0}, true);
    // Gravity stays on, so holding at y = 3 shows that a kinematic body does not fall.
    ball.Get<RigidBody>()->isKinematic = true;
    f.s.Start();
    f.Steps(20);
    EXPECT_EQ(ball.Position(), glm::vec3(0, 3, 0));
    ball.SetPosition({1, 3, 0});
    f.Steps(5);
    EXPECT_EQ(ball.Position(), glm::vec3(1, 3, 0));
}

}  // namespace
}  // namespace cs::test
