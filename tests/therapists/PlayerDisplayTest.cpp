/*
 * Drives the player's therapist through simulated touches and whole frames, then reads back
 * position, facing, animator values and money. Each test builds its own PlayerRig, changes
 * settings or stored levels, and then starts the scene, since activation is what reads them. A
 * touch passes from the fed pointer to a press point and a unit drag direction, and from there to
 * walking and to the blended "State" value of the animator. Later tests cover stopping and
 * resuming, the hands' hold on the stack, and pickups that pay into the level's money. Input is
 * fed before the frame that must see it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "clinic/SaveKeys.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/prefs/PrefsStore.hpp"
#include "platform/ui/UiElements.hpp"
#include "therapists/TherapistAnimation.hpp"
#include "therapists/TherapistRig.hpp"

namespace cs {
namespace {

using test::PlayerRig;
using test::SceneBuilder;

// The common press point, in pointer coordinates. The button test centres its button here, so
// moving this point moves both the press and the button.
constexpr glm::vec2 kPress{270.0f, 400.0f};

// Presses at kPress in one frame, then holds the finger at kPress + drag for `frames` frames.
void PressAndDrag(PlayerRig& r, glm::vec2 drag, int frames) {
    // The press needs a frame of its own: that frame records the press point and yields no
    // direction. The move fed afterwards is then measured against it.
    r.s.input().FeedPointerDown(kPress);
    r.s.Frames(1);
    r.s.input().FeedPointerMove(kPress + drag);
    r.s.Frames(frames);
}

TEST(PlayerDisplay, ActivationTakesSpeedAndCapacityFromTheStoredTrackLevels) {
    struct Case {
        int speedLevel, pickupLevel;  // -1: key absent
        float speed;
        int limit;
    };
    // The expected values come from the rig's ladders: speed level 1 reads 5.0 and level 2 reads
    // 6.5, while pickup level 2 reads 5. A stored -4 falls back to the first entry, just as a
    // missing key does.
    const Case cases[] = {
        {-1, -1, 4.0f, 2},  // a new game stands at entry 0
        {1, 2, 5.0f, 5},   {2, 0, 6.5f, 2},
        {40, 9, 6.5f, 5},  // a damaged save reads the last entry, not past the list
        {-4, -1, 4.0f, 2},
    };
    // Levels are written before Start because activation reads them. A level of -1 skips the
    // write, so the key really is absent rather than stored as -1.
    for (const Case& c : cases) {
        PlayerRig r;
        PrefsStore& prefs = r.s.runtime().Prefs();
        if (c.speedLevel != -1) prefs.SetInt(keys::UpgradeSpeed, c.speedLevel);
        if (c.pickupLevel != -1) prefs.SetInt(keys::UpgradePickupCount, c.pickupLevel);
        r.s.Start();
        EXPECT_FLOAT_EQ(r.player->walkSpeed, c.speed) << c.speedLevel;
        EXPECT_EQ(r.player->pickupLimit, c.limit) << c.pickupLevel;
    }
}

// With no ladder entries to read, activation must neither index into the empty lists nor overwrite
// the fields. The 1.0 expected here differs from the 4.0 a filled ladder gives at level 0, so a
// ladder value slipping through would show.
TEST(PlayerDisplay, EmptyLaddersKeepTheAuthoredValues) {
    PlayerRig r;
    r.station.SpeedByLevel.clear();
    r.station.pickupCountLevel.clear();
    r.player->pickupLimit = 3;
    r.s.Start();
    EXPECT_FLOAT_EQ(r.player->walkSpeed, 1.0f);
    EXPECT_EQ(r.player->pickupLimit, 3);
}

TEST(PlayerDisplay, DragDirectionIsTurnedByTheCameraHeadingOnly) {
    struct Case {
        float yaw;
        glm::vec2 drag;
        glm::vec3 walk;
    };
    // Each component of a unit diagonal, about 0.707. A drag of (-50, -50) at yaw 0 therefore
    // walks along (-h, 0, -h), and a straight upward drag at yaw 45 along (h, 0, h).
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {0, {0, 200}, {0, 0, 1}},    {0, {200, 0}, {1, 0, 0}},   {0, {-50, -50}, {-h, 0, -h}},
        {90, {0, 200}, {1, 0, 0}},   {90, {200, 0}, {0, 0, -1}}, {180, {0, 120}, {0, 0, -1}},
        {-90, {0, 300}, {-1, 0, 0}}, {45, {0, 80}, {h, 0, h}},
    };
    for (const Case& c : cases) {
        PlayerRig r;
        r.cameraObject.SetLocalEuler({55, c.yaw, 0});  // the pitch must not tilt the walk
        r.s.Start();
        const glm::vec3 start = r.Position();
        PressAndDrag(r, c.drag, 30);

        // Both vectors have unit length, so a dot product above 0.9999 allows less than one degree
        // between the facing and the expected heading.
        EXPECT_GT(glm::dot(r.playerObject.Forward(), c.walk), 0.9999f) << c.yaw;
        EXPECT_NEAR(r.playerObject.Forward().y, 0.0f, 1e-5f) << "stays upright";
        const glm::vec3 moved = r.Flat(r.Position() - start);
        // Stops the case before the normalize below, which would divide by zero for a therapist
        // that had not moved. Thirty frames at speed 4 cover about 2 units, so 1 leaves ample
        // room.
        ASSERT_GT(glm::length(moved), 1.0f) << c.yaw;
        EXPECT_GT(glm::dot(glm::normalize(moved), c.walk), 0.999f) << c.yaw;
    }
}

// The UI takes the pointer: a press that starts on a button clicks it and never steers, even
// when it is dragged off the button; the next press beside the button steers again.
TEST(PlayerDisplay, APressThatStartsOnAButtonNeverSteers) {
    PlayerRig r;
    GameObject& ui = r.s.Object("UI");
    r.s.Add<Canvas>(ui);
    GameObject& buttonObject = r.s.Object("Hire", &ui);
    r.s.Add<RectTransform>(buttonObject, [](RectTransform& rt) {
        // With anchors and pivot at the corner, the anchored position is the button's lower-left
        // corner. The button spans x 220 to 320 and y 350 to 450, with kPress in the middle.
        rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
        rt.anchoredPosition = kPress - glm::vec2(50, 50);
        rt.sizeDelta = {100, 100};
    });
    Button& button = r.s.Add<Button>(buttonObject);
    r.s.Start();
    r.s.Frames(5);  // settle on the floor
    const glm::vec3 start = r.Position();

    // A plain click comes first, to show that the button really lies under kPress. Otherwise the
    // drag below could pass or fail for the wrong reason.
    r.s.input().FeedPointerDown(kPress);
    r.s.Frames(1);
    r.s.input().FeedPointerUp();
    r.s.Frames(1);
    EXPECT_EQ(button.clickCount, 1);
    PressAndDrag(r, {0, 300}, 30);  // starts on the button, dragged far off it
    EXPECT_LT(glm::length(r.Flat(r.Position() - start)), 1e-3f);
    r.s.input().FeedPointerUp();
    r.s.Frames(1);

    // This press is at y 600, above the button's top edge at 450, so it belongs to steering.
    r.s.input().FeedPointerDown(kPress + glm::vec2(0, 200));
    r.s.Frames(1);
    r.s.input().FeedPointerMove(kPress + glm::vec2(0, 400));
    r.s.Frames(30);
    EXPECT_GT(glm::length(r.Flat(r.Position() - start)), 1.0f);
    // The count is still 1: the drag that was released far off the button did not click it, and
    // neither did the press beside it.
    EXPECT_EQ(button.clickCount, 1);
}

TEST(PlayerDisplay, ShortAndLongDragsWalkAtTheSameSpeed) {
    float distance[2] = {};
    const glm::vec2 drags[2] = {{10, 0}, {500, 0}};
    for (int i = 0; i < 2; ++i) {
        PlayerRig r;
        r.s.Start();
        // The turning frame is left out of the measurement, so both runs are compared over the
        // same 60 frames of steady walking.
        PressAndDrag(r, drags[i], 1);  // one frame to turn, then measure a whole second
        const glm::vec3 start = r.Position();
        r.s.Frames(60);
        distance[i] = glm::length(r.Flat(r.Position() - start));
    }
    EXPECT_NEAR(distance[0], distance[1], 1e-3f);
    EXPECT_NEAR(distance[0], 4.0f, 0.2f) << "walkSpeed from the ladder, per second";
}

TEST(PlayerDisplay, TheFrameOfThePressDoesNotMoveTheTherapist) {
    PlayerRig r;
    r.s.Start();
    r.s.Frames(5);  // settle on the floor
    const glm::vec3 start = r.Position();
    const glm::quat facing = r.playerObject.Rotation();

    r.s.input().FeedPointerDown({400, 700});
    r.s.Frames(1);
    // The frame of the press only stores where the finger landed. With no drag yet, the direction
    // is zero, and so are the walk target and the movement.
    EXPECT_EQ(r.player->firstMousePosition, glm::vec2(400, 700));
    EXPECT_EQ(r.player->deltaMousePosition, glm::vec2(0.0f));
    EXPECT_FLOAT_EQ(r.player->WalkTarget(), 0.0f);
    EXPECT_LT(glm::length(r.Flat(r.Position() - start)), 1e-4f);
    EXPECT_TRUE(test::SameRotation(r.playerObject.Rotation(), facing));

    r.s.input().FeedPointerMove({400, 800});
    r.s.Frames(1);
    EXPECT_FLOAT_EQ(r.player->WalkTarget(), 0.8f);
    // The finger moved 100 units up, yet the stored delta is (0, 1): only the direction is kept,
    // which is why the length of a drag does not change the speed.
    EXPECT_EQ(r.player->deltaMousePosition, glm::vec2(0, 1));
    EXPECT_GT(r.Position().z - start.z, 0.0f);
}

TEST(PlayerDisplay, FingerBackOnThePressPointStandsButKeepsTheWalkValue) {
    PlayerRig r;
    r.s.Start();
    PressAndDrag(r, {0, 150}, 20);
    ASSERT_FLOAT_EQ(r.player->WalkTarget(), 0.8f);

    r.s.input().FeedPointerMove(kPress);
    // These frames let the therapist take in the returned finger before the standing position is
    // sampled. The next 60 must then add no movement.
    r.s.Frames(2);
    const glm::vec3 standing = r.Position();
    r.s.Frames(60);
    EXPECT_LT(glm::length(r.Flat(r.Position() - standing)), 1e-4f);
    EXPECT_FLOAT_EQ(r.player->WalkTarget(), 0.8f);
    // The animator follows the walk target, which a zero direction leaves at 0.8. Only lifting the
    // finger lowers it.
    EXPECT_FLOAT_EQ(r.animator.GetFloat("State"), 0.8f) << "the walk keeps playing";

    r.s.input().FeedPointerUp();
    r.s.Frames(1);
    EXPECT_FLOAT_EQ(r.player->WalkTarget(), 0.0f);
    EXPECT_LT(r.animator.GetFloat("State"), 0.8f);
    r.s.Frames(120);
    // An exact comparison works because the blend snaps once the gap is below 0.01. Shrinking by a
    // share of the gap each frame would only approach 0.
    EXPECT_EQ(r.animator.GetFloat("State"), 0.0f) << "snapped to exactly 0";
}

TEST(PlayerDisplay, StopZeroesTheWalkAtOnceAndFreezesSteering) {
    PlayerRig r;
    r.s.Start();
    PressAndDrag(r, {0, 150}, 10);
    ASSERT_GT(r.animator.GetFloat("State"), 0.1f);

    // No frame runs between this call and the checks below, so Stop itself has to clear the blend,
    // the target and the animator value.
    r.player->Stop();
    EXPECT_EQ(r.animator.GetFloat("State"), 0.0f);
    EXPECT_EQ(r.player->WalkBlend(), 0.0f);
    EXPECT_EQ(r.player->WalkTarget(), 0.0f);

    const glm::vec3 stopped = r.Position();
    // The finger moves while steering is frozen. The new position must cause no walking now, but
    // it gives the direction once Move is called.
    r.s.input().FeedPointerMove(kPress + glm::vec2(300, 0));
    r.s.Frames(20);
    EXPECT_LT(glm::length(r.Flat(r.Position() - stopped)), 1e-4f);
    EXPECT_EQ(r.animator.GetFloat("State"), 0.0f);

    // Move resumes relative to the old press point: off to the right at once.
    r.player->Move();
    r.s.Frames(10);
    EXPECT_GT(r.Position().x - stopped.x, 0.3f);
}

TEST(PlayerDisplay, ResetInputResumesFromAFreshPressPoint) {
    PlayerRig r;
    r.s.Start();
    PressAndDrag(r, {0, 150}, 10);
    r.player->Stop();
    r.s.Frames(1);

    // Unlike Move, this takes the finger's current position as the new press point. The old drag
    // of 150 is forgotten, and the therapist stands until the finger moves again.
    r.player->ResetInput();
    EXPECT_FALSE(r.player->isStopping);
    EXPECT_EQ(r.player->firstMousePosition, kPress + glm::vec2(0, 150));
    EXPECT_EQ(r.player->deltaMousePosition, glm::vec2(0.0f));
    const glm::vec3 held = r.Position();
    r.s.Frames(10);  // the finger still rests where it was: no lurch
    EXPECT_LT(glm::length(r.Flat(r.Position() - held)), 1e-4f);
}

TEST(PlayerDisplay, WhileTheGameIsNotRunningTouchesDoNothing) {
    PlayerRig r;
    r.s.Start();
    r.s.Frames(1);
    EXPECT_TRUE(test::SameRotation(r.ring.Rotation(), r.cameraObject.Rotation()))
        << "the ring faces the camera";

    // The camera turns after the game is halted, so a ring that still followed it would no longer
    // match the saved rotation.
    r.game.isGameRunning = false;
    const glm::quat ringBefore = r.ring.Rotation();
    r.cameraObject.SetLocalEuler({55, 120, 0});
    const glm::vec3 start = r.Position();
    PressAndDrag(r, {0, 200}, 20);
    EXPECT_LT(glm::length(r.Flat(r.Position() - start)), 1e-4f);
    EXPECT_EQ(r.player->WalkTarget(), 0.0f);
    EXPECT_TRUE(test::SameRotation(r.ring.Rotation(), ringBefore));

    // The finger is lifted before the game resumes, so the press made during the halt is not still
    // held in the frame that follows.
    r.s.input().FeedPointerUp();
    r.game.isGameRunning = true;
    r.s.Frames(1);
    EXPECT_TRUE(test::SameRotation(r.ring.Rotation(), r.cameraObject.Rotation()));
}

TEST(PlayerDisplay, WalkBlendStepsAndSnaps) {
    struct Case {
        float current, target, walkValue, expected;
    };
    // dt 0.1, increase 5, decrease 2.
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, 0.5f},    // rises by dt × increase of the gap
        {0.995f, 1.0f, 1.0f, 1.0f},  // gap below 0.01: snaps up
        {0.5f, 0.505f, 0.8f, 0.8f},  // the snap lands on the walking value, not the target
        {1.0f, 0.0f, 1.0f, 0.8f},    // falls by dt × decrease of the gap
        {0.005f, 0.0f, 1.0f, 0.0f},  // gap below 0.01: snaps to 0
        {0.3f, 0.295f, 1.0f, 0.0f},  // the falling snap is 0, not the target
        {1.0f, 2.0f, 1.0f, 1.0f},    // already at the walking value: no rise
        {0.0f, -1.0f, 1.0f, 0.0f},   // already at 0: no fall
        {0.4f, 0.4f, 1.0f, 0.4f},
    };
    // The first row works out as 0 + (1 - 0) × 0.1 × 5 = 0.5, and the falling row as 1 + (0 - 1) ×
    // 0.1 × 2 = 0.8. The row with target 2 would reach 1.5 by the same sum, but a value already at
    // the walking value does not rise.
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(
            TherapistAnimation::BlendStep(c.current, c.target, c.walkValue, 0.1f, 5.0f, 2.0f),
            c.expected)
            << c.current << " -> " << c.target;
}

TEST(PlayerDisplay, HandsHoldTheStackOnlyWhileHolding) {
    PlayerRig r;
    r.s.Start();
    r.playerObject.SetPosition({2, 0, 3});
    r.player->isHolding = true;
    r.s.Frames(1);
    EXPECT_EQ(r.animator.IKPositionWeight(AvatarIKGoal::LeftHand), 1.0f);
    EXPECT_EQ(r.animator.IKRotationWeight(AvatarIKGoal::RightHand), 1.0f);
    EXPECT_LT(glm::distance(r.animator.IKPosition(AvatarIKGoal::LeftHand), r.leftTarget.Position()),
              1e-5f);
    EXPECT_LT(
        glm::distance(r.animator.IKPosition(AvatarIKGoal::RightHand), r.rightTarget.Position()),
        1e-5f);
    EXPECT_TRUE(test::SameRotation(r.animator.IKRotation(AvatarIKGoal::RightHand),
                                   r.rightTarget.Rotation()));

    // Clearing the flag must bring the weights back to 0 within a frame; weights left at 1 would
    // keep the hands on the targets with no stack to hold.
    r.player->isHolding = false;
    r.s.Frames(1);
    for (AvatarIKGoal g : {AvatarIKGoal::LeftHand, AvatarIKGoal::RightHand}) {
        EXPECT_EQ(r.animator.IKPositionWeight(g), 0.0f);
        EXPECT_EQ(r.animator.IKRotationWeight(g), 0.0f);
    }
}

// A money pickup as the cash desk lays it out: a "Money" trigger with a mesh.
GameObject& MoneyPickup(SceneBuilder& s, glm::vec3 at) {
    // The box is 0.3 high and centred at 0.15, so it rests on the object's origin and `at` can be
    // a point on the floor.
    GameObject& money = s.Object("Money").Tag("Money").At(at);
    s.Add<BoxCollider>(money, [](BoxCollider& b) {
        b.isTrigger = true;
        b.size = {0.6f, 0.3f, 0.6f};
        b.center = {0.0f, 0.15f, 0.0f};
    });
    s.Add<MeshRenderer>(money);
    return money;
}

TEST(PlayerDisplay, AMoneyPickupPaysDollarAmountOnceAndGoes) {
    PlayerRig r;
    GameObject& money = MoneyPickup(r.s, {5, 0, 5});
    r.s.Start();
    // The id is taken while the pickup exists. After the destroy the reference must not be used,
    // but the world can still be asked for the id and answers null.
    const ObjectId id = money.Id();
    BoxCollider& volume = *money.Get<BoxCollider>();

    r.player->OnTriggerEnter(volume);
    r.player->OnTriggerEnter(volume);  // reported again before the destroy: still paid once
    // The level's money goes from 20 to 27, one payment of 7. A second payment would make it 34.
    EXPECT_EQ(r.lm->money, 27);
    r.s.Frames(1);
    EXPECT_EQ(r.s.world().Get(id), nullptr);
    EXPECT_EQ(r.lm->money, 27);
}

TEST(PlayerDisplay, WalkingOverTwoPickupsPaysTwice) {
    PlayerRig r;
    const ObjectId a = MoneyPickup(r.s, {0, 0, -3}).Id();
    const ObjectId b = MoneyPickup(r.s, {0, 0, -1}).Id();
    r.s.Start();  // the player starts at (0, 0, -5), walking north crosses both
    // Ninety frames are 1.5 seconds, about 6 units at speed 4. That takes the therapist from z =
    // -5 past the pickups at -3 and -1 to about z = 1, with the trigger events coming from the
    // walk itself.
    PressAndDrag(r, {0, 200}, 90);
    EXPECT_GT(r.Position().z, 0.0f);
    EXPECT_EQ(r.lm->money, 20 + 2 * 7);
    EXPECT_EQ(r.s.world().Get(a), nullptr);
    EXPECT_EQ(r.s.world().Get(b), nullptr);
}

}  // namespace
}  // namespace cs
