/*
 * Checks the on-screen helpers: confetti, the elapsed time label, the quit key, the aiming arc and
 * the camera moves. Each test builds its own scene, starts it and steps frames of known length, so
 * times and positions can be worked out by hand. Log messages are the exception: they are read
 * from a log that does not belong to the scene, so they are compared with a count taken
 * beforehand. The arc and camera tests share fixtures that put objects at round coordinates.
 */
#include <gtest/gtest.h>

#include "../KitSession.hpp"
#include "kit/screens/AimLineManager.hpp"
#include "kit/screens/CameraDisplay.hpp"
#include "kit/screens/ConfettiManager.hpp"
#include "kit/screens/Quit.hpp"
#include "kit/screens/Timer.hpp"
#include "platform/fx/ParticleEffect.hpp"
#include "platform/fx/Polyline.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Log.hpp"
#include "platform/ui/UiElements.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

// Compared as a whole with the logged text, markup included, so any change to the message has to
// be made here too.
constexpr std::string_view kNoConfetti =
    "<color=white><b>(!) Couldn't find confetti in the Confetti List.</b> </color>";

// Counts exact matches among the recent entries. Earlier tests may have logged the same text, so
// callers compare two counts instead of expecting a fixed number.
std::size_t Said(std::string_view message) {
    std::size_t n = 0;
    for (const Log::Entry& e : Log::Recent()) n += e.message == message;
    return n;
}

TEST(Confetti, PlayAndStopDriveEveryEffectAndAnEmptyListSaysSo) {
    SceneBuilder s;
    GameObject& a = s.Object("A");
    GameObject& b = s.Object("B");
    // With playOnActivate off, the effects can only be running because Play was called.
    auto& fa = s.Add<ParticleEffect>(a, [](ParticleEffect& p) { p.playOnActivate = false; });
    auto& fb = s.Add<ParticleEffect>(b, [](ParticleEffect& p) { p.playOnActivate = false; });
    auto& confetti = s.Add<ConfettiManager>(s.Object("Confetti"), [&](ConfettiManager& c) {
        c.confettiParticlesList = {&fa, &fb};
    });
    GameObject& second = s.Object("Second");
    s.Add<ConfettiManager>(second);
    // The id outlives the object, which the first frame after Start removes because another
    // manager already holds instance.
    const ObjectId secondId = second.Id();
    s.Start();
    EXPECT_EQ(ConfettiManager::instance, &confetti);
    s.Frames(1);
    EXPECT_EQ(s.world().Get(secondId), nullptr);  // the second one went

    confetti.Play();
    EXPECT_TRUE(fa.IsPlaying());
    EXPECT_TRUE(fb.IsPlaying());
    confetti.Stop();
    EXPECT_FALSE(fa.IsPlaying());
    EXPECT_FALSE(fb.IsPlaying());

    const std::size_t before = Said(kNoConfetti);
    confetti.confettiParticlesList.clear();
    confetti.Play();
    confetti.Stop();
    confetti.Toggle();  // says nothing
    // One message from Play and one from Stop.
    EXPECT_EQ(Said(kNoConfetti), before + 2);
}

TEST(Confetti, ToggleUnderAnInactiveParentKeepsSwitchingItOn) {
    SceneBuilder s;
    // A child of an inactive parent is inactive in the hierarchy whatever its own flag says, which
    // is the case this test is about.
    GameObject& parent = s.Object("Parent").Inactive();
    GameObject& effect = s.Object("Effect", &parent);
    GameObject& free = s.Object("Free");
    auto& inside = s.Add<ParticleEffect>(effect);
    auto& outside = s.Add<ParticleEffect>(free);
    auto& confetti = s.Add<ConfettiManager>(s.Object("Confetti"), [&](ConfettiManager& c) {
        c.confettiParticlesList = {&inside, &outside};
    });
    s.Start();
    // The new state is the opposite of the state in the hierarchy. The effect counts as inactive
    // there and is switched on, though its own flag is on already; the free one is active and goes
    // off.
    confetti.Toggle();
    EXPECT_TRUE(effect.ActiveSelf());
    EXPECT_FALSE(free.ActiveSelf());
    // Clears the child's own flag, so that the second Toggle has something visible to switch on.
    effect.SetActive(false);
    confetti.Toggle();
    EXPECT_TRUE(effect.ActiveSelf());  // never active in the scene, so always switched on
    EXPECT_TRUE(free.ActiveSelf());
}

TEST(ElapsedTime, ShowsWholeSecondsOfRunningGameOnly) {
    KitSession session;
    SceneBuilder s;
    GameObject& label = s.Object("Label");
    auto& text = s.Add<TextLabel>(label, [](TextLabel& t) { t.text = "-"; });
    auto& timer = s.Add<Timer>(s.Object("Timer"), [&](Timer& t) {
        t.timerText = &text;
        t.time = 99.0f;  // reset before the first frame
    });
    s.Start();
    s.Frames(1, 0.1f);
    EXPECT_EQ(text.text, "0");
    s.Frames(9, 0.1f);  // 1.0 s, short of a whole second in float steps or just on it
    // 128 frames of 0.1 s so far, which makes 12.8 s. The label cuts the fraction off and does not
    // round, so it shows 12 and not 13.
    s.Frames(118, 0.1f);
    EXPECT_NEAR(timer.time, 12.8f, 1e-3f);
    EXPECT_EQ(text.text, "12");
    s.Frames(1, 0.1f);  // 12.9 s
    session.running = false;
    // Three seconds pass with the game stopped, and none of them may be added.
    s.Frames(30, 0.1f);
    EXPECT_EQ(text.text, "12");
    EXPECT_NEAR(timer.time, 12.9f, 1e-3f);
    session.running = true;
    // Counting goes on from 12.9 s, so a single frame brings it to 13.
    s.Frames(1, 0.1f);
    EXPECT_EQ(text.text, "13");
}

TEST(QuitKey, EscapeQuitsTheApplication) {
    SceneBuilder s;
    s.Add<Quit>(s.Object("Quit"));
    s.Start();
    // Another key first, to show that quitting depends on Escape and not on just any key press.
    s.input().FeedKeyDown(Key::Space);
    s.Frames(1);
    EXPECT_FALSE(s.runtime().App().QuitRequested());
    s.input().FeedKeyDown(Key::Escape);
    s.Frames(1);
    EXPECT_TRUE(s.runtime().App().QuitRequested());
}

// Start and peak both lie at the origin and the end at x = 4. The peak's place here does not
// matter, since SetLine moves it above the middle of the other two.
struct AimArc : ::testing::Test {
    SceneBuilder s;
    GameObject& sphere = s.TemplateObject("Sphere");
    GameObject& owner = s.Object("Aim");
    GameObject& start = s.Object("Start");
    GameObject& peak = s.Object("Peak");
    GameObject& end = s.Object("End").At({4, 0, 0});
    Polyline& line = s.Add<Polyline>(s.Object("Line"));

    // vertexCount is a float on purpose: the tests pass both a whole and a fractional number of
    // segments.
    AimLineManager& Make(float vertexCount) {
        return s.Add<AimLineManager>(owner, [&](AimLineManager& a) {
            a.startPoint = &start;
            a.peakPoint = &peak;
            a.endPoint = &end;
            a._lineRenderer = &line;
            a.vertexCount = vertexCount;
            a.point2YPosition = 2.0f;
            a.sphereTemplate = Template{&sphere, "template:sphere"};
        });
    }
};

// Compares by distance, so the tolerance covers the three axes together. A failure prints only the
// first argument, so pass the measured value there.
void ExpectNear(glm::vec3 a, glm::vec3 b) {
    EXPECT_NEAR(glm::length(a - b), 0.0f, 1e-5f) << a.x << "," << a.y << "," << a.z;
}

TEST_F(AimArc, FourSegmentsGiveFivePointsAndFourMarkers) {
    AimLineManager& aim = Make(4.0f);
    s.Start();
    s.Frames(1);
    // The markers are created once, ahead of the first SetLine, and stay hidden until then.
    ASSERT_EQ(aim.sphereList.size(), 4u);
    for (GameObject* m : aim.sphereList) EXPECT_FALSE(m->ActiveSelf());
    aim.SetLine();
    // Halfway between x = 0 and x = 4, at the height given by point2YPosition.
    ExpectNear(peak.Position(), {2, 2, 0});
    // A quadratic Bezier curve with the peak as its control point, at t = 0, 0.25, 0.5, 0.75 and
    // 1. The height is 2 * t * (1 - t) * 2, which gives 0.75 at a quarter and 1 in the middle, so
    // the curve reaches only half the peak's height.
    const std::vector<glm::vec3> expected = {
        {0, 0, 0}, {1, 0.75f, 0}, {2, 1, 0}, {3, 0.75f, 0}, {4, 0, 0}};
    ASSERT_EQ(aim.pointList.size(), 5u);
    ASSERT_EQ(line.PointCount(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        ExpectNear(aim.pointList[i], expected[i]);
        ExpectNear(line.points[i], expected[i]);
    }
    // Four markers for five points: the end point has none.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(aim.sphereList[i]->ActiveSelf());
        ExpectNear(aim.sphereList[i]->Position(), expected[i]);
    }

    aim.HideLine();
    EXPECT_EQ(line.PointCount(), 0u);
    for (GameObject* m : aim.sphereList) EXPECT_FALSE(m->ActiveSelf());
    end.SetPosition({0, 0, 8});  // read afresh: the arc follows its points
    aim.SetLine();
    EXPECT_EQ(line.PointCount(), 5u);
    // The peak moves to (0, 2, 4), and the middle of the curve lies at half its height.
    ExpectNear(line.points[2], {0, 1, 4});
    for (GameObject* m : aim.sphereList) EXPECT_TRUE(m->ActiveSelf());
}

TEST_F(AimArc, AFractionalCountStopsShortOfTheEndWithAMarkerOnEveryPoint) {
    AimLineManager& aim = Make(10.5f);
    s.Start();
    s.Frames(1);
    // Indices 0 to 10 are below 10.5, which makes 11 markers.
    EXPECT_EQ(aim.sphereList.size(), 11u);
    aim.SetLine();
    ASSERT_EQ(aim.pointList.size(), 11u);
    EXPECT_LT(aim.pointList.back().x, 4.0f);
    // x grows evenly with t here, and the last step is t = 10 / 10.5, about 0.952, so x ends near
    // 3.81 and the end point is never reached.
    EXPECT_NEAR(aim.pointList.back().x, 4.0f * 10.0f / 10.5f, 1e-4f);
    for (std::size_t i = 0; i < 11; ++i)
        ExpectNear(aim.sphereList[i]->Position(), aim.pointList[i]);
}

// Camera and poses start at different places and pitches, so that both position and rotation have
// to change. A transition takes one second.
struct CameraPoses : ::testing::Test {
    SceneBuilder s;
    GameObject& camera = s.Object("Camera").At({0, 10, -10}).Euler({40, 0, 0});
    GameObject& runner = s.Object("RunnerPose").At({0, 3, -4}).Euler({20, 0, 0});
    GameObject& maze = s.Object("MazePose").At({5, 12, 0}).Euler({90, 0, 0});
    CameraDisplay& rig =
        s.Add<CameraDisplay>(camera, [](CameraDisplay& c) { c.cameraTransitionDelay = 1.0f; });

    void SetUp() override {
        // The poses are private authored references: set them as the loader does.
        auto set = [&](const char* field, GameObject* pose) {
            const FieldInfo* f = CameraDisplay::StaticType().FindField(field);
            f->SetObjectAt(f->Address(static_cast<Component*>(&rig)), pose);
        };
        set("runnerCamPos", &runner);
        set("mazeCamPos", &maze);
        // Comes after both poses are set, so the component starts with its references in place.
        s.Start();
    }
};

// The camera becomes a child of the pose at once and its local position and rotation run to zero.
// The pose may therefore move during the transition without leaving an error at the end.
TEST_F(CameraPoses, TheLocalPoseEndsExactlyOnAMovingPose) {
    rig.GoToMazePos();
    EXPECT_EQ(camera.Parent(), &maze);
    ExpectNear(camera.Position(), {0, 10, -10});  // the world pose is kept at first
    // 70 frames are about 1.17 s, a little more than the transition needs, while the pose moves
    // 3.5 m.
    for (int i = 0; i < 70; ++i) {
        maze.SetPosition(maze.Position() + glm::vec3(0.05f, 0, 0));
        s.Frames(1);
    }
    ExpectNear(camera.Position(), maze.Position());
    EXPECT_NEAR(glm::length(camera.LocalEuler()), 0.0f, 1e-3f);
}

// Unlike the maze move, this one aims at the world position that the pose had when it was called.
// A pose that moves meanwhile leaves a lasting local offset, here about 3 m.
TEST_F(CameraPoses, TheRunnerPoseEndsWhereThePoseWasAndThenFollowsIt) {
    const glm::vec3 calledAt = runner.Position();
    rig.GoToRunnerCamPos();
    // Moving 3 m during the one-second transition; the camera still lands where it was.
    for (int i = 0; i < 60; ++i) {
        runner.SetPosition(runner.Position() + glm::vec3(0, 0, 0.05f));
        s.Frames(1);
    }
    // One more frame with the pose at rest, in case 60 frame times add up to slightly less than
    // one second.
    s.Frames(1);
    EXPECT_NEAR(glm::length(camera.Position() - calledAt), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::length(camera.LocalEuler()), 0.0f, 1e-3f);
    EXPECT_EQ(camera.Parent(), &runner);
    const glm::vec3 local = camera.LocalPosition();
    // After the transition only the parent link moves the camera: the local offset stays and the
    // world position shifts with the pose.
    runner.SetPosition(runner.Position() + glm::vec3(0, 0, 5));
    ExpectNear(camera.LocalPosition(), local);
    ExpectNear(camera.Position(), runner.TransformPoint(local));
}

}  // namespace
}  // namespace cs::test
