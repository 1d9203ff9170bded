/*
 * Checks how obstacles are spawned and opened on a road segment, how a row of finish pieces is
 * built, and how the finish line ends a level. A test builds its scene through SceneBuilder, calls
 * Start, then steps frames by hand and reads the components' public fields. KitSession plays the
 * part of the game: tests hand it the player and the progress bar, and read back its completion
 * count and running flag. Work that takes a frame or a fixed step shows only after Frames has run,
 * so the number of frames before an expectation matters.
 */
#include <gtest/gtest.h>

#include "../KitSession.hpp"
#include "kit/runner/AnimatorDisplay.hpp"
#include "kit/runner/FinishPlatform.hpp"
#include "kit/runner/FinishSystem.hpp"
#include "kit/runner/ObstacleDisplay.hpp"
#include "kit/steering/Joystick.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/physics/CharacterMover.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/scene/Renderables.hpp"
#include "platform/ui/UiElements.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

// The segment stands at z = 20 and the points hang under it, so the player's z gives the distance
// directly: z = 9 is 11 m away. The two templates differ in name, which lets a test tell from an
// obstacle which entry it came from.
struct Segment : ::testing::Test {
    KitSession session;
    SceneBuilder s;
    GameObject& cone = s.TemplateObject("Cone");
    GameObject& crate = s.TemplateObject("Crate");
    GameObject& segment = s.Object("Segment").At({0, 0, 20});
    GameObject& points = s.Object("Points", &segment);
    GameObject& player = s.Object("Player").Tag("Player");

    GameObject& Point(glm::vec3 at, float yaw = 0.0f) {
        return s.Object("Point", &points).At(at).Euler({0, yaw, 0});
    }
    // Runs setup last, so a test can override the values given here. It also registers player with
    // the session, so a test that wants no player has to clear session.player after this call.
    ObstacleDisplay& Make(const std::function<void(ObstacleDisplay&)>& setup) {
        session.player = &player;
        return s.Add<ObstacleDisplay>(segment, [&](ObstacleDisplay& o) {
            o.spawnPositions = &points;
            o.spawnObjectTemplateList = {Template{&cone, "template:cone"},
                                         Template{&crate, "template:crate"}};
            o.spawnDetectDistance = 10.0f;
            setup(o);
        });
    }
};

TEST_F(Segment, RandomSpawnFillsOnlyEmptyPointsAndOpensWhenThePlayerComesNear) {
    GameObject& a = Point({-1.5f, 0, 0}, 90);
    GameObject& b = Point({1.5f, 0, 0});
    GameObject& c = Point({0, 0, 3});
    // A child makes point b count as occupied, so only a and c are free.
    s.Object("Already", &b);
    ObstacleDisplay& o = Make([](ObstacleDisplay& d) { d.randomSpawn = true; });
    s.Start();
    s.Frames(1);
    ASSERT_EQ(o.obstacleObjectList.size(), 2u);
    // The list holds spawned obstacles in point order without gaps for skipped points: index 1 is
    // c, the third point.
    EXPECT_EQ(o.obstacleObjectList[0]->Parent(), &a);
    EXPECT_EQ(o.obstacleObjectList[1]->Parent(), &c);
    EXPECT_EQ(b.Children().size(), 1u);
    for (GameObject* obstacle : o.obstacleObjectList) {
        EXPECT_TRUE(obstacle->Name() == "Cone" || obstacle->Name() == "Crate");
        EXPECT_EQ(obstacle->LocalPosition(), glm::vec3(0.0f));
        EXPECT_FALSE(obstacle->ActiveSelf());  // hidden until the player is near
    }
    // A yaw of 90 degrees turns forward from +z to +x, so x near 1 shows that the obstacle took
    // over its point's rotation.
    EXPECT_NEAR(o.obstacleObjectList[0]->Forward().x, 1.0f, 1e-4f);  // the point's rotation

    player.SetPosition({0, 0, 9});  // 11 m away
    s.Frames(2);
    EXPECT_FALSE(o.allObjectOpen);
    // 9.5 m from the segment, just inside the detect distance of 10.
    player.SetPosition({0, 0, 10.5f});
    s.Frames(1);
    EXPECT_TRUE(o.allObjectOpen);
    for (GameObject* obstacle : o.obstacleObjectList) EXPECT_TRUE(obstacle->ActiveSelf());
    player.SetPosition({0, 0, -50});  // opened once, never closed by distance
    s.Frames(2);
    for (GameObject* obstacle : o.obstacleObjectList) EXPECT_TRUE(obstacle->ActiveSelf());
}

// Twelve draws from two templates: a choice stuck on one entry would give 0 or 12 cones, and both
// bounds rule that out.
TEST_F(Segment, RandomSpawnUsesEveryTemplateOverASeededRun) {
    for (int i = 0; i < 12; ++i) Point({0, 0, static_cast<float>(i)});
    ObstacleDisplay& o = Make([](ObstacleDisplay& d) { d.randomSpawn = true; });
    s.Start();
    s.Frames(1);
    ASSERT_EQ(o.obstacleObjectList.size(), 12u);
    int cones = 0;
    // The comparison adds 1 for a cone and 0 for a crate.
    for (GameObject* obstacle : o.obstacleObjectList) cones += obstacle->Name() == "Cone";
    EXPECT_GT(cones, 0);
    EXPECT_LT(cones, 12);
}

TEST_F(Segment, PairedSpawnPutsEntryIOnPointIAndDirectOpenShowsThemAtOnce) {
    GameObject& a = Point({-1, 0, 0});
    GameObject& b = Point({1, 0, 0});
    Point({0, 0, 2});  // more points than entries: the last stays empty
    ObstacleDisplay& o = Make([](ObstacleDisplay& d) { d.directOpenObject = true; });
    // 180 m from the segment, so distance cannot be what shows the obstacles below.
    player.SetPosition({0, 0, 200});
    s.Start();
    s.Frames(1);
    ASSERT_EQ(o.obstacleObjectList.size(), 2u);
    EXPECT_EQ(o.obstacleObjectList[0]->Parent(), &a);
    EXPECT_EQ(o.obstacleObjectList[0]->Name(), "Cone");
    EXPECT_EQ(o.obstacleObjectList[1]->Parent(), &b);
    EXPECT_EQ(o.obstacleObjectList[1]->Name(), "Crate");
    for (GameObject* obstacle : o.obstacleObjectList) EXPECT_TRUE(obstacle->ActiveSelf());
    // Now the player stands on the segment itself. The flag still stays false, so allObjectOpen
    // records opening by distance and not whether the obstacles are visible.
    player.SetPosition({0, 0, 20});
    s.Frames(1);
    EXPECT_FALSE(o.allObjectOpen);  // no distance test at all
}

TEST_F(Segment, FewerPointsThanEntriesPlacesWhatFitsAndNoPlayerKeepsThemShut) {
    Point({0, 0, 0});
    ObstacleDisplay& o = Make([](ObstacleDisplay&) {});
    // Has to follow Make, which sets the session's player. The object tagged "Player" is still in
    // the scene and is moved onto the segment, so the obstacle staying shut shows that the player
    // is taken from the session and not searched for by tag.
    session.player = nullptr;
    player.SetPosition({0, 0, 20});
    s.Start();
    s.Frames(3);
    // One point and two entries: the second entry is dropped without an error.
    ASSERT_EQ(o.obstacleObjectList.size(), 1u);
    EXPECT_FALSE(o.obstacleObjectList[0]->ActiveSelf());
    session.player = &player;  // a player appearing later is picked up
    s.Frames(1);
    EXPECT_TRUE(o.obstacleObjectList[0]->ActiveSelf());
}

// The template needs a renderer for the colour and a label in a child for the text, since each
// piece is checked for both. Pieces are created by a routine that makes one per fixed step, with
// the first made during Start.
TEST(FinishPieces, FiveLabelledPiecesColouredOnePerFixedStep) {
    SceneBuilder s;
    GameObject& piece = s.TemplateObject("Piece");
    s.Add<MeshRenderer>(piece);
    GameObject& labelObject = s.Object("Label", &piece);
    s.Add<TextLabel>(labelObject);
    GameObject& row = s.Object("Row").At({0, 0, 40});
    auto& finish = s.Add<FinishSystem>(row, [&](FinishSystem& f) {
        f.isSpawnOnActivation = true;
        f.spawnAmount = 5;
        f.template_ = Template{&piece, "template:piece"};
        // Offset per piece: piece i stands at i times this from the row, so the last of five is at
        // z = 40 + 4 * 2 = 48.
        f.offset = {0, 0, 2};
        f.rotation = {0, 180, 0};
        // Black at 0 and white at 1, so the red channel of a piece equals the position at which
        // the gradient was sampled.
        f.gradients = {ColorGradient({{0.0f, {0, 0, 0}}, {1.0f, {1, 1, 1}}}, {})};
    });
    s.Start();
    ASSERT_EQ(finish.finishPiecesList.size(), 1u);  // the first at once, in activation
    for (int step = 1; step < 5; ++step) {
        s.Frames(1, 0.02f);  // one fixed step a frame
        EXPECT_EQ(finish.finishPiecesList.size(), static_cast<std::size_t>(step + 1));
    }
    // Extra steps after the fifth piece: the routine has ended and the count must not grow.
    s.Frames(3, 0.02f);
    ASSERT_EQ(finish.finishPiecesList.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        GameObject& p = *finish.finishPiecesList[static_cast<std::size_t>(i)];
        EXPECT_EQ(p.Parent(), &row);
        EXPECT_EQ(p.GetInChildren<TextLabel>()->text, std::to_string(i + 1) + "X");
        // Piece i is sampled at i / 5 and not i / 4: the reds are 0, 0.2, 0.4, 0.6 and 0.8, and
        // the last piece does not reach white.
        EXPECT_NEAR(p.Get<MeshRenderer>()->color.r, 0.2f * static_cast<float>(i), 1e-5f);
        EXPECT_NEAR(
            glm::length(p.Position() - glm::vec3(0, 0, 40.0f + 2.0f * static_cast<float>(i))), 0.0f,
            1e-4f);
        // The 180 degree yaw turns the pieces to face back down the row, towards -z.
        EXPECT_NEAR(p.Forward().z, -1.0f, 1e-4f);
    }
}

TEST(FinishPieces, WithoutGradientsThePiecesKeepTheirColour) {
    SceneBuilder s;
    GameObject& piece = s.TemplateObject("Piece");
    s.Add<MeshRenderer>(piece, [](MeshRenderer& m) { m.color = {0.1f, 0.2f, 0.3f, 1}; });
    // isSpawnOnActivation is left at its default, so Start must create nothing and the routine is
    // started by hand below.
    auto& finish = s.Add<FinishSystem>(s.Object("Row"), [&](FinishSystem& f) {
        f.spawnAmount = 3;
        f.template_ = Template{&piece, "template:piece"};
    });
    s.Start();
    s.Frames(5, 0.02f);
    EXPECT_TRUE(finish.finishPiecesList.empty());  // not spawned on activation
    // The argument sets the number of pieces, not spawnAmount: 2 are made although the field says
    // 3.
    finish.StartRoutine(finish.Create(2));
    s.Frames(3, 0.02f);
    ASSERT_EQ(finish.finishPiecesList.size(), 2u);
    EXPECT_FLOAT_EQ(finish.finishPiecesList[1]->Get<MeshRenderer>()->color.b, 0.3f);
}

// A runner on a floor, walking at 5 m/s towards a finish line at z = 10.
struct FinishLine : ::testing::Test {
    KitSession session;
    SceneBuilder s;
    // The floor box is 1 m high and centred at y = -0.5, so its top lies at y = 0, where the
    // runner starts.
    GameObject& floor = s.Object("Floor").At({0, -0.5f, 0});
    GameObject& runner = s.Object("Runner").Tag("Player");
    GameObject& line = s.Object("Finish").At({0, 0, 10});
    Image& bar = s.Add<Image>(s.Object("Bar"), [](Image& i) { i.fillAmount = 0.0f; });

    void SetUp() override {
        s.Add<BoxCollider>(floor, [](BoxCollider& b) { b.size = {10, 1, 40}; });
        s.Add<CharacterMover>(runner);
        s.Add<BoxCollider>(line, [](BoxCollider& b) {
            // One metre deep around z = 10, so the trigger begins at z = 9.5. It is 6 m wide and
            // reaches from x = -3 to 3.
            b.size = {6, 2, 1};
            b.isTrigger = true;
        });
        s.Add<FinishPlatform>(line);
        session.player = &runner;
        session.bar = &bar;
    }
    // SimpleMove is called again before every frame, as the mover needs a fresh speed for each
    // one. One second of walking covers about 5 m.
    void Walk(double seconds) {
        for (double t = 0; t < seconds; t += SceneBuilder::kFrame) {
            runner.Get<CharacterMover>()->SimpleMove({0, 0, 5});
            s.Frames(1);
        }
    }
};

TEST_F(FinishLine, TheBarFollowsTheRunnerAndTheLineCompletesTheLevelOnce) {
    // Taken while the line exists: the level's completion destroys it, and the reference must not
    // be used after that. The id can still be looked up.
    const ObjectId lineId = line.Id();
    s.Start();
    Walk(1.0);
    // The runner starts at 0 and the line is at 10, so z / 10 is the share covered, about 0.5
    // after one second. The next check makes sure that the runner really moved, since 0 against 0
    // would pass here.
    EXPECT_NEAR(bar.fillAmount, runner.Position().z / 10.0f, 0.02f);
    EXPECT_GT(bar.fillAmount, 0.4f);
    EXPECT_EQ(session.completes, 0);
    Walk(1.5);
    EXPECT_EQ(session.completes, 1);
    EXPECT_FALSE(session.running);
    EXPECT_EQ(s.world().Get(lineId), nullptr);  // gone, and its progress updates with it
    const float fill = bar.fillAmount;
    // The runner walks on past the place of the line. A progress update that was still running
    // would change the bar.
    Walk(0.5);
    EXPECT_EQ(bar.fillAmount, fill);
    EXPECT_EQ(session.completes, 1);
}

TEST_F(FinishLine, TheJoystickRunnerIsStoppedAndOthersEnterWithoutEffect) {
    // Set before the animator is added, because its controller path is relative to this root.
    AnimatorController::SetContentRoot(COUCHSIDE_SOURCE_DIR "/content");
    s.Add<Animator>(runner, [](Animator& a) { a.controller = "anim/runner.json"; });
    auto& display = s.Add<AnimatorDisplay>(runner);
    s.Add<Joystick>(runner);
    GameObject& bystander = s.Object("Bystander").At({3, 0, 8});
    s.Add<CharacterMover>(bystander);
    s.Start();
    // Starts the walking state, so that isIdle at the end proves that the finish line stopped the
    // runner.
    display.ForwardMovement(1.5f);
    for (int i = 0; i < 30; ++i) {
        // Half a second at 60 frames a second moves the bystander from (3, 8) to about (0.5, 10.5)
        // in x and z, well into the trigger.
        bystander.Get<CharacterMover>()->SimpleMove({-5, 0, 5});
        s.Frames(1);
    }
    EXPECT_EQ(session.completes, 0);  // not tagged "Player"
    // Puts the runner on the near edge of the trigger; the short walk then takes it about 1 m
    // further in.
    runner.SetPosition({0, 0, 9.5f});
    Walk(0.2);
    EXPECT_EQ(session.completes, 1);
    EXPECT_TRUE(display.isIdle);
    EXPECT_FLOAT_EQ(display.Controller()->GetFloat("yDir"), 0.0f);
}

}  // namespace
}  // namespace cs::test
