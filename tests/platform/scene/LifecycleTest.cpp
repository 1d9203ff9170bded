/*
 * Checks when a component's hooks run by having counting components write "label:hook" entries
 * into one shared log and comparing it with the expected sequence. Each test builds its objects,
 * calls Start() to run creation and activation, then advances the world by frames or by explicit
 * time steps. Clearing the log in between leaves only the entries of the step under test. One
 * helper component activates another object from a chosen stage of a frame, to test late arrivals.
 */
#include <gtest/gtest.h>

#include "platform/anim/Animator.hpp"
#include "platform/tween/TweenSystem.hpp"
#include "support/CountingComponent.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

using Log = std::vector<std::string>;

struct Fixture {
    SceneBuilder s;
    // One log for all counters, so that the order between different objects can be checked and not
    // just the count for each.
    std::shared_ptr<Log> log = std::make_shared<Log>();
    CountingComponent& Counter(GameObject& o, const std::string& label) {
        return s.Add<CountingComponent>(o, [&](CountingComponent& c) {
            c.label = label;
            c.log = log;
        });
    }
};

TEST(Lifecycle, EveryCreationRunsBeforeAnyActivation) {
    Fixture f;
    GameObject& a = f.s.Object("A");
    GameObject& b = f.s.Object("B", &a);
    f.Counter(a, "a");
    f.Counter(b, "b");
    f.s.Start();
    // With all creations first, an activation hook can rely on every other starting component
    // having been created, including those on child objects.
    EXPECT_EQ(*f.log, (Log{"a:OnCreate", "b:OnCreate", "a:OnActivate", "b:OnActivate"}));
}

TEST(Lifecycle, InactiveObjectIsCreatedButNotActivated) {
    Fixture f;
    GameObject& a = f.s.Object("A").Inactive();
    CountingComponent& c = f.Counter(a, "a");
    f.s.Start();
    f.s.Frames(1);
    EXPECT_EQ(*f.log, (Log{"a:OnCreate"}));
    a.SetActive(true);
    // Activation and deactivation run inside SetActive itself; no frame passes before the counts
    // are checked.
    EXPECT_EQ(c.Count("OnActivate"), 1);
    a.SetActive(false);
    EXPECT_EQ(c.Count("OnDeactivate"), 1);
}

TEST(Lifecycle, FrameOrderFollowsTheContract) {
    Fixture f;
    GameObject& a = f.s.Object("A");
    f.Counter(a, "a");
    f.s.Start();
    f.log->clear();
    f.s.world().Step(0.02f);
    // 0.02 is one whole fixed step, so each stage shows up once. The first frame hook comes on top
    // of the ordinary frame hook, not in its place.
    EXPECT_EQ(*f.log, (Log{"a:OnFixedStep", "a:OnFirstFrame", "a:OnFrame", "a:OnLateFrame"}));
    f.log->clear();
    f.s.world().Step(0.02f);
    EXPECT_EQ(*f.log, (Log{"a:OnFixedStep", "a:OnFrame", "a:OnLateFrame"}));
}

// Activates a prepared object from one stage of the frame after the first: its frame step, a
// routine resumed in the routine stage, or a routine resumed by a tween's completion.
struct Activator : Component {
    static const ComponentType& StaticType() {
        static const ComponentType t = DescribeComponent<Activator>("LifecycleActivator", {});
        return t;
    }
    const ComponentType& Type() const override { return StaticType(); }
    enum class Stage { Frame, Routine, Tween } stage = Stage::Frame;
    // Not owned; it is set while the component is being added and must stay alive until the chosen
    // stage has run.
    GameObject* target = nullptr;
    void OnFirstFrame() override {
        if (stage == Stage::Routine) StartRoutine(NextFrameThenActivate());
        // The tween has to outlast the first frame and finish within the second, as the test
        // clears the log between the two and expects the activation after that.
        if (stage == Stage::Tween)
            StartRoutine(TweenThenActivate(GetWorld().Tweens().Move(Object(), {1, 0, 0}, 0.025f)));
    }
    void OnFrame() override {
        // Frames are counted from 0, so 1 is the second frame; the exact match also keeps the
        // activation from repeating.
        if (stage == Stage::Frame && GetWorld().GetTime().frame == 1) target->SetActive(true);
    }
    Routine NextFrameThenActivate() {
        co_await NextFrame{};
        target->SetActive(true);
    }
    // The tween handle is taken by value so that it lives in the coroutine's own state; a
    // reference to the caller's temporary would dangle once the routine is suspended.
    Routine TweenThenActivate(TweenRef tween) {
        co_await tween;
        target->SetActive(true);
    }
};

TEST(Lifecycle, AComponentActivatedLateInAFrameGetsItsFirstFrameBeforeAnyOtherFrameHook) {
    for (const Activator::Stage stage :
         {Activator::Stage::Frame, Activator::Stage::Routine, Activator::Stage::Tween}) {
        Fixture f;
        GameObject& target = f.s.Object("Target").Inactive();
        f.s.Add<Animator>(target);  // so the IK pass reaches it
        f.Counter(target, "t");
        f.s.Add<Activator>(f.s.Object("Activator"), [&](Activator& a) {
            a.stage = stage;
            a.target = &target;
        });
        f.s.Start();
        // Lets the activator have its first frame, where it starts its routine, while the target
        // is still inactive.
        f.s.Frames(1);
        f.log->clear();
        f.s.Frames(1);
        const auto at = static_cast<int>(stage);
        // The target has missed this frame's fixed step and ordinary frame step, but its first
        // frame hook still runs ahead of the late one. The next frame brings the full set, without
        // a second OnFirstFrame.
        EXPECT_EQ(*f.log, (Log{"t:OnActivate", "t:OnFirstFrame", "t:OnLateFrame", "t:OnIkPass"}))
            << "activated in stage " << at;
        f.log->clear();
        f.s.Frames(1);
        EXPECT_EQ(*f.log, (Log{"t:OnFixedStep", "t:OnFrame", "t:OnLateFrame", "t:OnIkPass"}))
            << "activated in stage " << at;
    }
}

TEST(Lifecycle, FixedStepsRunAsOftenAsTimeAllows) {
    Fixture f;
    CountingComponent& c = f.Counter(f.s.Object("A"), "a");
    f.s.Start();
    f.s.world().Step(0.05f);  // two whole fixed steps, 0.01 carried
    EXPECT_EQ(c.Count("OnFixedStep"), 2);
    f.s.world().Step(0.01f);  // the carry completes a third
    EXPECT_EQ(c.Count("OnFixedStep"), 3);
}

TEST(Lifecycle, FrameStepsRunInCreationOrderAfterReactivation) {
    Fixture f;
    GameObject& a = f.s.Object("A");
    GameObject& b = f.s.Object("B");
    f.Counter(a, "a");
    f.Counter(b, "b");
    f.s.Start();
    f.s.Frames(1);
    // Switching A off and on would put it behind B if the order followed activation. The expected
    // log keeps A first and has no second OnFirstFrame.
    a.SetActive(false);
    a.SetActive(true);
    f.log->clear();
    f.s.world().Step(0.02f);
    EXPECT_EQ(*f.log, (Log{"a:OnFixedStep", "b:OnFixedStep", "a:OnFrame", "b:OnFrame",
                           "a:OnLateFrame", "b:OnLateFrame"}));
}

TEST(Lifecycle, InstantiateRunsCreationAndActivationInsideTheCall) {
    Fixture f;
    GameObject& tpl = f.s.TemplateObject("Patient");
    f.Counter(tpl, "p");
    f.s.Start();
    EXPECT_TRUE(f.log->empty());  // a template is never live
    GameObject& copy = f.s.world().Instantiate(tpl, {1, 0, 2}, glm::quat(1, 0, 0, 0));
    // Both hooks are in the log as soon as the call returns, without a frame in between.
    EXPECT_EQ(*f.log, (Log{"p:OnCreate", "p:OnActivate"}));
    EXPECT_EQ(copy.Position(), glm::vec3(1, 0, 2));
    EXPECT_TRUE(copy.IsLive());
}

TEST(Lifecycle, DestroyIsDeferredToTheEndOfTheFrameAndDeactivatesAtOnce) {
    Fixture f;
    GameObject& a = f.s.Object("A");
    CountingComponent& c = f.Counter(a, "a");
    f.s.Start();
    const ObjectId id = a.Id();
    f.s.world().Destroy(a);
    // The component may still be read here because memory is freed only at the frame's end; after
    // that only the saved id may be used.
    EXPECT_EQ(c.Count("OnDeactivate"), 1);
    EXPECT_NE(f.s.world().Get(id), nullptr);  // still there until the frame ends
    f.s.Frames(1);
    EXPECT_EQ(f.s.world().Get(id), nullptr);
}

// A destroy takes the tree as it stands when the frame ends: an object moved out after the
// call still goes (it was destroyed at the call), one moved in goes with it, and neither is
// reached again afterwards.
TEST(Lifecycle, DestroyFreesTheTreeAsItStandsAtTheFramesEnd) {
    Fixture f;
    GameObject& doomed = f.s.Object("Doomed");
    GameObject& child = f.s.Object("Child", &doomed);
    GameObject& newcomer = f.s.Object("Newcomer");
    f.Counter(child, "child");
    f.Counter(newcomer, "new");
    f.s.Start();
    f.s.Frames(1);
    // The ids are taken now because the references are invalid once the frame has freed the
    // objects.
    const ObjectId childId = child.Id(), newcomerId = newcomer.Id();
    f.s.world().Destroy(doomed);
    child.SetParent(nullptr);
    newcomer.SetParent(&doomed);
    GameObject& dormant = f.s.Object("Dormant", &doomed);  // never started, goes too
    // Drops what the destroy and the moves have logged, so that any entry found at the end comes
    // from an object that was reached too late.
    f.log->clear();
    f.s.Frames(1);
    EXPECT_EQ(f.s.world().Get(childId), nullptr);
    EXPECT_EQ(f.s.world().Get(newcomerId), nullptr);
    EXPECT_EQ(f.s.world().ObjectCount(), 0u);
    (void)dormant;
    f.s.Start();  // nothing dormant is left to wake
    f.s.Frames(2);
    // The streamed front() is evaluated only when the check fails, so it never runs on an empty
    // log.
    EXPECT_TRUE(f.log->empty()) << f.log->front();
}

TEST(Lifecycle, PauseAndQuitReachActiveComponents) {
    Fixture f;
    CountingComponent& c = f.Counter(f.s.Object("A"), "a");
    f.s.Start();
    f.s.world().SetPaused(true);
    f.s.world().SetPaused(true);  // no second call without a change
    f.s.world().SetPaused(false);
    f.s.world().Quit();
    EXPECT_EQ(c.Count("OnPause"), 1);
    EXPECT_EQ(c.Count("OnResume"), 1);
    EXPECT_EQ(c.Count("OnQuit"), 1);
}

}  // namespace
}  // namespace cs::test
