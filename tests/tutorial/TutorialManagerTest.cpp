/*
 * Checks how the tutorial manager picks a panel from the step number kept in preferences, and that
 * completing a step changes the number but not the panels. Each test builds its own scene, starts
 * it, then calls the manager directly.
 */
#include <gtest/gtest.h>

#include "clinic/SaveKeys.hpp"
#include "platform/prefs/PrefsStore.hpp"
#include "support/SceneBuilder.hpp"
#include "tutorial/TutorialManager.hpp"

namespace cs {
namespace {

struct Panels {
    test::SceneBuilder s;
    GameObject& steps = s.Object("Steps");
    GameObject& a = s.Object("A", &steps).Inactive();
    GameObject& b = s.Object("B", &steps).Inactive();
    GameObject& root = s.Object("Tutorial");
    TutorialManager& manager =
        s.Add<TutorialManager>(root, [this](TutorialManager& m) { m.tutorialSteps = &steps; });
    PrefsStore& Prefs() { return s.runtime().Prefs(); }
};

TEST(TutorialManager, TakesTheStoredStepAndItsPanelsOnCreation) {
    Panels p;
    // Written before Start so that the stored step is there when the scene begins; as a zero-based
    // index, 1 selects panel b.
    p.Prefs().SetInt(keys::TutorialStep, 1);
    GameObject& second = p.s.Object("Second");
    p.s.Add<TutorialManager>(second);
    // The id is taken while the object still exists, since the reference must not be used once it
    // is destroyed.
    const ObjectId secondId = second.Id();
    p.s.Start();
    p.s.Frames(1);
    EXPECT_EQ(TutorialManager::instance, &p.manager);
    EXPECT_EQ(p.s.world().Get(secondId), nullptr);  // the copy destroyed its own object
    EXPECT_EQ(p.manager.CurrentStep(), 1);
    EXPECT_EQ(p.manager.Steps(), (std::vector<Ref<GameObject>>{&p.a, &p.b}));
    p.manager.OpenTutorialAction();
    EXPECT_FALSE(p.a.ActiveSelf());
    EXPECT_TRUE(p.b.ActiveSelf());
}

TEST(TutorialManager, CompletingAStepStoresItAndShowsNothing) {
    Panels p;
    p.s.Start();
    p.manager.OpenTutorialAction();
    p.manager.ComplateTutorialAction();
    EXPECT_EQ(p.Prefs().GetInt(keys::TutorialStep), 1);
    EXPECT_TRUE(p.a.ActiveSelf());  // neither hidden nor moved on
    EXPECT_FALSE(p.b.ActiveSelf());
    // Past the last panel there is nothing to open.
    p.manager.ComplateTutorialAction();
    // Completing left this panel visible, so it is hidden by hand; otherwise the check below could
    // not show that opening at step 2, with panels only at 0 and 1, activates nothing.
    p.a.SetActive(false);
    p.manager.OpenTutorialAction();
    EXPECT_FALSE(p.a.ActiveSelf());
    EXPECT_FALSE(p.b.ActiveSelf());
}

}  // namespace
}  // namespace cs
