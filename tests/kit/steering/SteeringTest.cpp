/*
 * Checks how pointer and keyboard input turns or moves a body under each steering component. Tests
 * feed an event, run a frame so the component can read it, then compare the body's position or
 * facing with a value worked out from the pixels moved. Side steering converts 100 px to 1 m,
 * while the joystick uses the finger's direction only. Some controllers follow the session's
 * running flag, and tests switch it off to show which ones do.
 */
#include <gtest/gtest.h>

#include "../KitSession.hpp"
#include "kit/runner/AnimatorDisplay.hpp"
#include "kit/steering/Joystick.hpp"
#include "kit/steering/PlayerController.hpp"
#include "kit/steering/SplinePlayerController.hpp"
#include "kit/steering/Swerve.hpp"
#include "kit/steering/Swipe.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/fx/PathFollower.hpp"
#include "platform/physics/CharacterMover.hpp"
#include "platform/scene/Renderables.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

// Each helper feeds one event and runs one frame, so two events never fall into the same frame and
// a component sees them one at a time.
struct Steering : ::testing::Test {
    KitSession session;
    SceneBuilder s;
    GameObject& body = s.Object("Body");

    void Press(glm::vec2 at) {
        s.input().FeedPointerDown(at);
        s.Frames(1);
    }
    void MoveTo(glm::vec2 at) {
        s.input().FeedPointerMove(at);
        s.Frames(1);
    }
    void Release() {
        s.input().FeedPointerUp();
        s.Frames(1);
    }
};

struct JoystickRig : Steering {
    Joystick* joystick = nullptr;
    AnimatorDisplay* display = nullptr;
    GameObject& camera = s.Object("Camera").Tag("MainCamera");

    // The order matters: the content root comes before the animator that loads from it, and the
    // AnimatorDisplay before the Joystick that looks for it on creation. Start is left to the
    // tests, so they can still turn the camera.
    void SetUp() override {
        AnimatorController::SetContentRoot(COUCHSIDE_SOURCE_DIR "/content");
        s.Add<Camera>(camera);
        s.Add<Animator>(body, [](Animator& a) { a.controller = "anim/runner.json"; });
        display = &s.Add<AnimatorDisplay>(body);
        joystick = &s.Add<Joystick>(body, [](Joystick& j) { j.movementSpeed = 1.5f; });
    }
};

TEST_F(JoystickRig, PressStartsTheForwardAnimationDragTurnsReleaseStops) {
    s.Start();
    EXPECT_EQ(joystick->_animatorDisplay, display);  // found on creation
    Press({270, 300});
    EXPECT_TRUE(display->isWalk);
    // The forward value is the joystick's movementSpeed, not a fixed 1.
    EXPECT_FLOAT_EQ(display->Controller()->GetFloat("yDir"), 1.5f);
    const glm::vec3 facing = body.Forward();
    MoveTo({270, 300});  // on the press point: no direction, the facing stays
    EXPECT_NEAR(glm::length(body.Forward() - facing), 0.0f, 1e-5f);

    MoveTo({370, 300});  // right of the press point: face +x
    EXPECT_NEAR(body.Forward().x, 1.0f, 1e-4f);
    // Direction is measured from the press point and not from the last position: from (370, 300)
    // this move would be diagonal, from (270, 300) it is straight down.
    MoveTo({270, 200});  // below it: face the camera (-z)
    EXPECT_NEAR(body.Forward().z, -1.0f, 1e-4f);
    EXPECT_EQ(body.Position(), glm::vec3(0.0f));  // turned, never moved by the joystick
    Release();
    EXPECT_TRUE(display->isIdle);
    EXPECT_FLOAT_EQ(display->Controller()->GetFloat("yDir"), 0.0f);
}

TEST_F(JoystickRig, ScreenUpIsAwayFromTheCameraWhateverItsPitch) {
    // A pitch of 50 degrees would tip the facing into the ground if the camera's forward were used
    // as it is. Only its horizontal part, +x, may count.
    camera.SetLocalEuler({50, 90, 0});  // looking along +x, tilted down
    s.Start();
    Press({100, 100});
    MoveTo({100, 400});
    EXPECT_NEAR(body.Forward().x, 1.0f, 1e-4f);
    EXPECT_NEAR(body.Forward().y, 0.0f, 1e-5f);
}

TEST_F(JoystickRig, WhileTheGameIsNotRunningPressAndReleaseDoNothing) {
    s.Start();
    Press({270, 300});
    // Stopped between press and release, so the walking state is already on when the release is
    // ignored.
    session.running = false;
    MoveTo({370, 300});
    Release();
    EXPECT_TRUE(display->isWalk);  // the release did not stop it
    // Sets the idle state by hand, so that the ignored press below would show as a change.
    display->ForwardMovement(0.0f);
    Press({270, 300});
    EXPECT_TRUE(display->isIdle);  // the press did not start it
    EXPECT_FLOAT_EQ(display->Controller()->GetFloat("yDir"), 0.0f);
}

// The body moves by the finger's travel since the previous frame, so a finger at rest adds
// nothing.
TEST_F(Steering, SwerveFollowsTheFingerWithinTheLane) {
    s.Add<Swerve>(body);
    s.Start();
    Press({100, 100});
    MoveTo({200, 100});  // 100 px right: 1 m
    EXPECT_NEAR(body.Position().x, 1.0f, 1e-5f);
    MoveTo({200, 300});  // vertical finger motion does nothing
    EXPECT_NEAR(body.Position().x, 1.0f, 1e-5f);
    s.Frames(5);  // a still finger: no drift
    EXPECT_NEAR(body.Position().x, 1.0f, 1e-5f);
    // The body is moved from outside: the step is added to where it is now, and 2.4 + 1 is cut to
    // the lane edge at 2.5. Height and z must stay untouched.
    body.SetPosition({2.4f, 0.5f, 3});
    MoveTo({300, 300});
    EXPECT_EQ(body.Position(), glm::vec3(2.5f, 0.5f, 3));
    // Ten steps of 1 m to the left, far more than the 5 m width of the lane.
    for (int i = 0; i < 10; ++i) MoveTo({300.0f - 100.0f * static_cast<float>(i + 1), 300});
    EXPECT_FLOAT_EQ(body.Position().x, -2.5f);
}

// Here the distance from the press point is added again in every frame, unlike Swerve: held 100 px
// to the right, the body goes to 1, then 2, then stops at 2.5.
TEST_F(Steering, SwipeDriftsWhileHeldOffThePressPoint) {
    s.Add<Swipe>(body);
    s.Start();
    Press({100, 100});
    MoveTo({200, 100});
    EXPECT_NEAR(body.Position().x, 1.0f, 1e-5f);
    s.Frames(1);
    EXPECT_NEAR(body.Position().x, 2.0f, 1e-5f);
    s.Frames(1);
    EXPECT_FLOAT_EQ(body.Position().x, 2.5f);
    s.Frames(3);
    EXPECT_FLOAT_EQ(body.Position().x, 2.5f);
    Release();
    s.Frames(3);
    EXPECT_FLOAT_EQ(body.Position().x, 2.5f);
}

TEST_F(Steering, SideControllersWaitForTheGame) {
    s.Add<Swerve>(body);
    GameObject& other = s.Object("Other");
    s.Add<Swipe>(other);
    session.running = false;
    s.Start();
    Press({100, 100});
    // 200 px would move either body by 2 m if the game were running.
    MoveTo({300, 100});
    EXPECT_EQ(body.Position(), glm::vec3(0.0f));
    EXPECT_EQ(other.Position(), glm::vec3(0.0f));
}

// The follower's speed is zero, so nothing but the steering changes its state. The height offset
// starts at 0.7 to show that a press resets it to 0.
TEST_F(Steering, SplineOffsetStaysWithinFiveAndLevelWhilePressed) {
    auto& follower = s.Add<PathFollower>(body, [](PathFollower& p) {
        p.points = {{0, 0, 0}, {0, 0, 100}};
        p.speed = 0.0f;
        p.verticalOffset = 0.7f;
    });
    s.Add<SplinePlayerController>(body);
    session.running = false;  // runs regardless
    s.Start();
    Press({100, 100});
    EXPECT_FLOAT_EQ(follower.verticalOffset, 0.0f);
    MoveTo({300, 400});
    EXPECT_FLOAT_EQ(follower.sidewaysOffset, 2.0f);
    // 600 px from the press point would be 6 m, so the limit of 5 applies. The next move tests the
    // other side the same way.
    MoveTo({700, 400});
    EXPECT_FLOAT_EQ(follower.sidewaysOffset, 5.0f);
    MoveTo({-900, 400});
    EXPECT_FLOAT_EQ(follower.sidewaysOffset, -5.0f);
    Release();
    // Letting go keeps the last offset; the body does not return to the middle of the path.
    EXPECT_FLOAT_EQ(follower.sidewaysOffset, -5.0f);
}

TEST_F(Steering, KeyboardTorqueNeverTurnsAboutTheVerticalAxis) {
    // Without gravity the body cannot fall or touch anything, so its spin comes from the keyboard
    // alone.
    auto& rb = s.Add<RigidBody>(body, [](RigidBody& r) { r.useGravity = false; });
    s.Add<PlayerController>(body, [](PlayerController& p) { p.Speed = 200.0f; });
    s.Start();
    // Both keys stay down for the whole half second, as no key-up is fed. Together they must spin
    // the body about x and z, and y has to stay at zero.
    s.input().FeedKeyDown(Key::RightArrow);
    s.input().FeedKeyDown(Key::UpArrow);
    s.Seconds(0.5);
    const glm::vec3 w = rb.AngularVelocity();
    EXPECT_GT(w.x, 0.1f);
    EXPECT_GT(w.z, 0.1f);
    EXPECT_NEAR(w.y, 0.0f, 1e-4f);
}

}  // namespace
}  // namespace cs::test
