#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "TutorialFixture.hpp"
#include "platform/services/Log.hpp"

namespace cs {
namespace {

using test::TutorialFixture;

TEST(TutorialDisplay, OnlyThePlayerWalkingInAdvancesAndTheVolumeSleepsOnTheBoughtTargets) {
    TutorialFixture t;
    GameObject& visitor = t.f.s.Object("Visitor").Tag("Patient").At({0, 0, 20});
    t.f.s.Add<CharacterMover>(visitor);
    t.f.s.Start();
    visitor.SetPosition(TutorialFixture::TargetAt(0));
    t.f.s.Frames(3);
    EXPECT_EQ(t.display->indexOfNext, 0);
    EXPECT_TRUE(t.volume.Enabled());

    Log::ClearRecent();
    t.Walk(0);
    EXPECT_EQ(t.display->indexOfNext, 1);
    EXPECT_FALSE(t.volume.Enabled());
    EXPECT_EQ(t.guide.Position(), TutorialFixture::TargetAt(1));  // the marker goes with it
    EXPECT_EQ(t.ShownStep(), 1);
    const auto& log = Log::Recent();
    EXPECT_TRUE(
        std::any_of(log.begin(), log.end(), [](const Log::Entry& e) { return e.message == "0"; }));

    t.Walk(1);  // a bought target is not walked to
    EXPECT_EQ(t.display->indexOfNext, 1);
}

TEST(TutorialDisplay, TheFirstThreePurchasesAdvanceAndTheFourthIsIgnored) {
    TutorialFixture t;
    t.f.s.Start();
    const int expected[] = {1, 2, 3, 3, 3};
    for (int i = 0; i < 5; ++i) {
        t.f.lm->NewItemUnlocked();
        EXPECT_EQ(t.display->indexOfNext, expected[i]) << "after purchase " << i + 1;
        EXPECT_EQ(t.display->PurchasedCount(), i + 1);
    }
    EXPECT_FALSE(t.volume.Enabled());

    // From target 3 the player walks on: the volume wakes at 4 and follows each target.
    t.Walk(3);
    EXPECT_EQ(t.display->indexOfNext, 3);
    t.display->NextTarget();
    EXPECT_TRUE(t.volume.Enabled());
    for (int i = 4; i < TutorialFixture::kTargets - 1; ++i) {
        t.Walk(i);
        EXPECT_EQ(t.display->indexOfNext, i + 1);
        EXPECT_EQ(t.guide.Position(), TutorialFixture::TargetAt(i + 1));
    }
}

TEST(TutorialDisplay, AnUnlockWhileInactiveIsNotCounted) {
    TutorialFixture t;
    t.f.s.Start();
    t.guide.SetActive(false);
    t.f.lm->NewItemUnlocked();
    EXPECT_EQ(t.display->PurchasedCount(), 0);
    EXPECT_EQ(t.display->indexOfNext, 0);
    t.guide.SetActive(true);
    t.f.lm->NewItemUnlocked();
    EXPECT_EQ(t.display->PurchasedCount(), 1);  // subscribed once again, not twice
    EXPECT_EQ(t.display->indexOfNext, 1);
}

// Reaching target 3 sends one patient 0.5 s later at the first gate with the first registered
// shelf's sickness, past the spawner's switch and with no couch to cap it.
TEST(TutorialDisplay, TargetThreeSendsExactlyOnePatientHalfASecondLater) {
    TutorialFixture t(2);
    const SicknessObject* first = t.f.Sickness("Anxiety");
    const SicknessObject* second = t.f.Sickness("Insomnia");
    t.f.Shelf(t.room, first, {-6, 0, 0});
    t.f.Shelf(t.room, second, {-6, 0, 3});
    t.f.s.Start();
    t.f.lm->NewItemUnlocked();
    ASSERT_EQ(t.display->indexOfNext, 3);
    t.f.s.Seconds(0.45);
    EXPECT_TRUE(t.f.lm->patientList.empty());
    t.f.s.Seconds(0.1);
    ASSERT_EQ(t.f.Patients().size(), 1u);
    const PatientDisplay* p = t.f.Patients()[0];
    EXPECT_EQ(p->Object().Position(), t.f.gate0->Position());
    EXPECT_EQ(p->SicknessObject, first);
    t.f.s.Seconds(3.0);
    EXPECT_EQ(t.f.Patients().size(), 1u);
}

TEST(TutorialDisplay, WithNoShelfTheFirstPatientKeepsItsOwnSickness) {
    TutorialFixture t(2);
    const SicknessObject* own = t.f.Sickness("Heartbreak");
    t.f.patientTemplate->Get<PatientDisplay>()->SicknessObject = own;
    t.f.s.Start();
    t.f.lm->NewItemUnlocked();
    t.f.s.Seconds(0.6);
    ASSERT_EQ(t.f.Patients().size(), 1u);
    EXPECT_EQ(t.f.Patients()[0]->SicknessObject, own);
}

TEST(TutorialDisplay, TheLastTargetCompletesWithoutMovingTheVolume) {
    TutorialFixture t(TutorialFixture::kTargets - 1);
    t.f.Couch(t.room, {0, 0, 30});
    t.f.lm->canAutoSpawn = true;
    t.f.s.Start();
    t.PlayerTo(TutorialFixture::TargetAt(TutorialFixture::kTargets - 1));
    EXPECT_EQ(t.Prefs().GetInt(keys::TutorialCompleted), 1);
    EXPECT_FALSE(t.guide.ActiveSelf());
    EXPECT_EQ(t.guide.Position(), TutorialFixture::TargetAt(TutorialFixture::kTargets - 1));
    EXPECT_EQ(t.ShownStep(), -1);
    EXPECT_EQ(t.f.Patients().size(), 1u);  // the spawner runs
}

TEST(TutorialDisplay, TheArrowStandsAtThePlayerFacingTheTargetAndTheMarkerBobs) {
    TutorialFixture t(1);
    t.f.s.Start();
    t.f.s.Seconds(1.5);
    EXPECT_EQ(t.arrow.Position(), t.playerObject.Position());
    const glm::vec3 forward = t.arrow.Rotation() * glm::vec3(0, 0, 1);
    const glm::vec3 toTarget =
        glm::normalize(TutorialFixture::TargetAt(1) - t.playerObject.Position());
    EXPECT_NEAR(glm::dot(forward, toTarget), 1.0f, 1e-4f);
    const float expected =
        t.display->curve.Evaluate(static_cast<float>(t.f.s.world().GetTime().time));
    EXPECT_NEAR(t.marker.LocalPosition().y, expected, 1e-5f);
    EXPECT_GT(expected, 0.1f);  // ping-pong: on its way down again at 1.5 s
    EXPECT_LT(expected, 0.9f);
}

// While the player stands, the arrow still turns to its target when the target moves or the
// volume it hangs from turns or moves.
TEST(TutorialDisplay, TheArrowFacesItsTargetAgainWhenTheTargetOrItsVolumeMoves) {
    TutorialFixture t(1);
    t.f.s.Start();
    t.f.s.Seconds(0.5);
    GameObject& target = *t.targets[1];
    struct Case {
        const char* name;
        std::function<void()> move;
    };
    const Case cases[] = {
        {"target moved",
         [&] {
             target.SetPosition({10, 0, 15});
         }},
        {"volume turned", [&] { t.guide.SetRotation(glm::angleAxis(1.2f, glm::vec3(0, 1, 0))); }},
        {"volume moved", [&] { t.guide.SetPosition(t.guide.Position() + glm::vec3(3, 0, 2)); }},
        {"target moved back", [&] { target.SetPosition(TutorialFixture::TargetAt(1)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.move();
        t.f.s.Frames(2);
        EXPECT_LT(glm::distance(t.arrow.Position(), t.playerObject.Position()), 1e-4f);
        const glm::vec3 forward = t.arrow.Rotation() * glm::vec3(0, 0, 1);
        const glm::vec3 toTarget = glm::normalize(target.Position() - t.arrow.Position());
        EXPECT_NEAR(glm::dot(forward, toTarget), 1.0f, 1e-4f);
    }
}

// A player who quits mid-tutorial goes on where they left, with the volume as the steps left it
// and, from target 3 on, the first patient sent again unless one is already there.
TEST(TutorialDisplay, ProgressIsSavedAndRestored) {
    {
        TutorialFixture t;
        t.f.s.Start();
        t.Walk(0);
        t.f.lm->NewItemUnlocked();
        EXPECT_EQ(t.Prefs().GetInt(keys::TutorialIndexOfNext), 2);
        EXPECT_EQ(t.Prefs().GetInt(keys::TutorialPurchasedCount), 1);
        EXPECT_TRUE(t.startingMoney.ActiveSelf());
    }
    struct Case {
        int index, purchases;
        bool patientThere;
        bool volumeEnabled;
        std::size_t patients;
    };
    const Case cases[] = {
        {0, 0, false, true, 0}, {2, 1, false, false, 0}, {3, 2, false, false, 1},
        {5, 3, false, true, 1}, {4, 3, true, true, 1},   {6, 3, false, true, 1},
    };
    for (const Case& c : cases) {
        TutorialFixture t;
        t.f.Shelf(t.room, t.f.Sickness("Anxiety"), {-6, 0, 0});
        t.Prefs().SetInt(keys::TutorialIndexOfNext, c.index);
        t.Prefs().SetInt(keys::TutorialPurchasedCount, c.purchases);
        t.f.s.Start();
        if (c.patientThere) t.f.Spawn({3, 0, -8});
        EXPECT_EQ(t.display->indexOfNext, c.index);
        EXPECT_EQ(t.display->PurchasedCount(), c.purchases);
        EXPECT_EQ(t.volume.Enabled(), c.volumeEnabled) << c.index;
        EXPECT_EQ(t.guide.Position(), TutorialFixture::TargetAt(c.index));
        EXPECT_EQ(t.ShownStep(), c.index);
        // Pickups are not saved: past target 0 the money was collected before the quit.
        EXPECT_EQ(t.startingMoney.ActiveSelf(), c.index == 0) << c.index;
        t.f.s.Seconds(1.0);
        EXPECT_EQ(t.f.Patients().size(), c.patients) << c.index;
        // A purchase counted before the quit still counts towards the three.
        t.f.lm->NewItemUnlocked();
        EXPECT_EQ(t.display->indexOfNext, c.purchases < 3 ? c.index + 1 : c.index) << c.index;
    }
}

}  // namespace
}  // namespace cs
