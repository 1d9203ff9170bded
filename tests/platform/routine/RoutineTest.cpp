/*
 * Runs routines inside a whole world and checks when each kind of wait resumes and what ends a
 * routine. The test components hold coroutines that record their progress in fields of the
 * component or in a counter passed in. A test starts the scene, starts a routine on a component,
 * advances the world by frames or seconds, and then reads what was recorded. Starting a routine
 * runs it straight to its first wait, so expected counts include one run before the first frame.
 */
#include <gtest/gtest.h>

#include "platform/tween/TweenSystem.hpp"
#include "support/CountingComponent.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

struct Host : Component {
    // The function-local static is built once, on the first call, so every call returns the same
    // object and the reference stays valid.
    static const ComponentType& StaticType() {
        static const ComponentType t = DescribeComponent<Host>("RoutineHost", {});
        return t;
    }
    const ComponentType& Type() const override { return StaticType(); }
    std::vector<std::string> steps;

    // Each step is pushed just after a wait ends, so steps.back() names the last wait passed.
    Routine Sequence() {
        steps.push_back("start");
        co_await NextFrame{};
        steps.push_back("frame");
        co_await WaitSeconds{0.5};
        steps.push_back("seconds");
        co_await NextFixedStep{};
        steps.push_back("fixed");
    }
    // Counts before it waits, so the counter reads one for the start plus one for each resume. The
    // pointer is held across the waits, so the int has to outlive every resume.
    Routine Forever(int* counter) {
        for (;;) {
            ++*counter;
            co_await NextFrame{};
        }
    }
    // The name is taken by value so that the coroutine keeps its own copy; a reference to the
    // caller's temporary would dangle after the first wait.
    Routine Child(std::string name, double seconds) {
        co_await WaitSeconds{seconds};
        steps.push_back(name);
    }
    // The child pushes its name before it ends, and only its end wakes this routine, so "child"
    // always precedes "parent".
    Routine Parent() {
        const RoutineHandle child = StartRoutine(Child("child", 0.1));
        co_await Until(child);
        steps.push_back("parent");
    }
    Routine WaitFor(RoutineHandle other) {
        co_await Until(other);
        steps.push_back("target ended");
    }
    Routine AwaitTween(TweenRef tween) {
        co_await tween;
        steps.push_back("tween done");
    }
};

// Makes a next-fixed-step wait from its first fixed step and notes the fixed time then and when
// the wait resumes.
struct FixedStarter : Component {
    static const ComponentType& StaticType() {
        static const ComponentType t = DescribeComponent<FixedStarter>("RoutineFixedStarter", {});
        return t;
    }
    const ComponentType& Type() const override { return StaticType(); }
    // Negative means not reached yet; OnFixedStep also relies on this to start the wait only once.
    double madeAt = -1.0, resumedAt = -1.0;
    void OnFixedStep() override {
        if (madeAt >= 0.0) return;
        madeAt = GetWorld().GetTime().fixedTime;
        StartRoutine(Wait());
    }
    Routine Wait() {
        co_await NextFixedStep{};
        resumedAt = GetWorld().GetTime().fixedTime;
    }
};

// The members are initialised in the order declared, and each initialiser uses the ones above it,
// so the order matters. SetUp starts the scene only after the host has been added.
struct RoutineFixture : ::testing::Test {
    SceneBuilder s;
    GameObject* object = &s.Object("Host").Get();
    Host* host = &s.Add<Host>(*object);
    void SetUp() override { s.Start(); }
};

TEST_F(RoutineFixture, RunsEagerlyToItsFirstWaitAndResumesAfterEachKind) {
    host->StartRoutine(host->Sequence());
    EXPECT_EQ(host->steps, (std::vector<std::string>{"start"}));
    s.Frames(1);
    EXPECT_EQ(host->steps.back(), "frame");
    // The half-second wait began at 1/60 s and ends near 0.517 s; this brings the clock only to
    // about 0.467 s.
    s.Seconds(0.45);
    EXPECT_EQ(host->steps.back(), "frame");
    while (host->steps.back() == "frame") s.Frames(1);
    EXPECT_EQ(host->steps.back(), "seconds");
    EXPECT_NEAR(s.world().GetTime().time, 1.0 / 60 + 0.5, 1e-6);
    s.Frames(2);  // 1/30 s holds at least one fixed step
    EXPECT_EQ(host->steps.back(), "fixed");
    EXPECT_EQ(s.world().Routines().RunningCount(), 0u);
}

// Thirty frames of 1/60 s add up to 0.5 s only to within rounding, so this also guards against the
// wait slipping to frame 31.
TEST_F(RoutineFixture, WaitOfHalfASecondEndsOnTheThirtiethFrame) {
    host->StartRoutine(host->Child("done", 0.5));
    s.Frames(29);
    EXPECT_TRUE(host->steps.empty());
    s.Frames(1);
    EXPECT_EQ(host->steps, (std::vector<std::string>{"done"}));
}

TEST_F(RoutineFixture, WaitsForAnotherRoutine) {
    host->StartRoutine(host->Parent());
    s.Seconds(0.2);
    EXPECT_EQ(host->steps, (std::vector<std::string>{"child", "parent"}));
}

// A routine waiting on another goes on at once when that one is stopped or its owner goes
// inactive or is destroyed, in the same call, whatever else is running.
TEST(RoutineWaiters, AWaiterResumesAtOnceWhenItsTargetEndsByAnyMeans) {
    enum class End { Stop, DeactivateOwner, DestroyOwner, DisableAndDeactivateOwner };
    for (const End end :
         {End::Stop, End::DeactivateOwner, End::DestroyOwner, End::DisableAndDeactivateOwner}) {
        SceneBuilder s;
        Host& waiter = s.Add<Host>(s.Object("Waiter"));
        GameObject& targetObject = s.Object("Target");
        Host& target = s.Add<Host>(targetObject);
        s.Start();
        int ticks = 0;
        RoutineHandle endless = target.StartRoutine(target.Forever(&ticks));
        waiter.StartRoutine(waiter.WaitFor(endless));
        s.Frames(2);
        // Shows that the waiter really is suspended before its target ends.
        ASSERT_TRUE(waiter.steps.empty());
        switch (end) {
            case End::Stop:
                target.StopRoutine(endless);
                break;
            case End::DeactivateOwner:
                targetObject.SetActive(false);
                break;
            case End::DestroyOwner:
                s.world().Destroy(targetObject);
                break;
            // Disabling alone leaves routines running, so deactivating the object must still end
            // those of a component that is already disabled.
            case End::DisableAndDeactivateOwner:
                target.SetEnabled(false);
                targetObject.SetActive(false);
                break;
        }
        // No frame runs after the switch, so the waiter must have resumed inside the call that
        // ended its target.
        EXPECT_EQ(waiter.steps, (std::vector<std::string>{"target ended"}))
            << "end " << static_cast<int>(end);
    }
}

// Next fixed step means the following one, also for a wait made inside a fixed step.
TEST(RoutineFixedSteps, AWaitMadeInAFixedStepResumesInTheFollowingOne) {
    SceneBuilder s;
    FixedStarter& c = s.Add<FixedStarter>(s.Object("O"));
    s.Start();
    s.Frames(4, 0.02f);
    ASSERT_GE(c.madeAt, 0.0);
    // Resuming in the same step would give a difference of 0, and missing one step would give
    // 0.04.
    EXPECT_NEAR(c.resumedAt, c.madeAt + 0.02, 1e-9);
}

TEST_F(RoutineFixture, WaitsForATweenToComplete) {
    GameObject& target = s.Object("T");
    TweenRef t = s.world().Tweens().Move(target, {1, 0, 0}, 0.25f);
    host->StartRoutine(host->AwaitTween(t));
    s.Seconds(0.2);
    EXPECT_TRUE(host->steps.empty());
    s.Seconds(0.1);
    EXPECT_EQ(host->steps, (std::vector<std::string>{"tween done"}));
}

TEST_F(RoutineFixture, DeactivatingTheOwnerDestroysItsRoutines) {
    int counter = 0;
    host->StartRoutine(host->Forever(&counter));
    s.Frames(3);
    // One run at the start plus three frames.
    EXPECT_EQ(counter, 4);
    object->SetActive(false);
    // Activating the object again does not bring its routines back, so the counter stays at 4.
    object->SetActive(true);
    s.Frames(3);
    EXPECT_EQ(counter, 4);
    EXPECT_EQ(s.world().Routines().RunningCount(), 0u);
}

TEST_F(RoutineFixture, DisablingTheComponentKeepsItsRoutines) {
    int counter = 0;
    host->StartRoutine(host->Forever(&counter));
    host->SetEnabled(false);
    s.Frames(2);
    // One run at the start plus two frames while disabled.
    EXPECT_EQ(counter, 3);
}

TEST_F(RoutineFixture, DestroyingTheOwnerDestroysItsRoutines) {
    int counter = 0;
    host->StartRoutine(host->Forever(&counter));
    s.world().Destroy(*object);
    s.Frames(3);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(s.world().Routines().RunningCount(), 0u);
}

TEST_F(RoutineFixture, AStoppedRoutineNeverResumes) {
    int counter = 0;
    RoutineHandle h = host->StartRoutine(host->Forever(&counter));
    host->StopRoutine(h);
    s.Frames(3);
    EXPECT_EQ(counter, 1);
    EXPECT_FALSE(host->IsRunning(h));
}

TEST_F(RoutineFixture, StaleHandleDoesNotStopTheRoutineThatReusedItsSlot) {
    int a = 0, b = 0;
    RoutineHandle first = host->StartRoutine(host->Forever(&a));
    // Copied before the stop, so it still holds the old value whatever happens to the handle
    // passed in.
    RoutineHandle stale = first;
    host->StopRoutine(first);
    host->StartRoutine(host->Forever(&b));  // takes the freed slot
    host->StopRoutine(stale);
    s.Frames(2);
    // One run at the start plus two frames; had the stale handle matched the reused slot, b would
    // have stayed at 1.
    EXPECT_EQ(b, 3);
}

TEST_F(RoutineFixture, RoutineOnAnInactiveObjectDoesNotStart) {
    object->SetActive(false);
    int counter = 0;
    EXPECT_FALSE(host->StartRoutine(host->Forever(&counter)));
    // Calling Forever only creates the coroutine; its body has not run even up to the first wait.
    EXPECT_EQ(counter, 0);
}

}  // namespace
}  // namespace cs::test

namespace cs::test {
namespace {

struct Chain : Component {
    static const ComponentType& StaticType() {
        static const ComponentType t = DescribeComponent<Chain>("RoutineChain", {});
        return t;
    }
    const ComponentType& Type() const override { return StaticType(); }
    double resumedAt = -1.0;
    Routine TweenThenWait(TweenRef tween) {
        co_await tween;
        co_await WaitSeconds{0.1};
        resumedAt = GetWorld().GetTime().time;
    }
};

// A routine woken by a tween that then waits for time must not be resumed again by the same
// wake-up pass.
TEST(RoutineWake, WaitAfterATweenCompletionStillWaits) {
    SceneBuilder s;
    GameObject& o = s.Object("O");
    Chain& c = s.Add<Chain>(o);
    s.Start();
    c.StartRoutine(c.TweenThenWait(s.world().Tweens().Move(o, {1, 0, 0}, 0.5f)));
    s.Seconds(0.55);
    // The tween ends at about 0.5 s and the wait at about 0.6 s, so at 0.55 s a resume could only
    // have come from the tween's own wake-up.
    EXPECT_LT(c.resumedAt, 0.0);
    s.Seconds(0.1);
    // Accepts a resume from 0.6 s to two frames later, since the tween's end and the wait's end
    // each fall on a frame boundary.
    EXPECT_NEAR(c.resumedAt, 0.6 + 1.0 / 60, 1.0 / 60 + 1e-6);
}

}  // namespace
}  // namespace cs::test

namespace cs::test {
namespace {

// Starts a routine from its frame step: the routine's waits count from that frame.
struct FrameStarter : Component {
    static const ComponentType& StaticType() {
        static const ComponentType t = DescribeComponent<FrameStarter>("RoutineFrameStarter", {});
        return t;
    }
    const ComponentType& Type() const override { return StaticType(); }
    bool startNextFrameWait = true;
    std::uint64_t startedIn = 0, resumedIn = 0;
    bool started = false;
    void OnFrame() override {
        if (started) return;
        // Set first so that later frames do not start a second routine and overwrite startedIn.
        started = true;
        startedIn = GetWorld().GetTime().frame;
        StartRoutine(startNextFrameWait ? WaitNext() : WaitZeroSeconds());
    }
    Routine WaitNext() {
        co_await NextFrame{};
        resumedIn = GetWorld().GetTime().frame;
    }
    Routine WaitZeroSeconds() {
        // A zero wait is already over by the clock when it is made, yet it must still hold until
        // the next frame.
        co_await WaitSeconds{0.0};
        resumedIn = GetWorld().GetTime().frame;
    }
};

TEST(RoutineFrames, AWaitMadeInAFrameStepResumesInTheNextFrame) {
    for (bool nextFrame : {true, false}) {
        SceneBuilder s;
        FrameStarter& c = s.Add<FrameStarter>(s.Object("O"));
        c.startNextFrameWait = nextFrame;
        s.Start();
        s.Frames(3);
        // Fails for a resume in the same frame or a later one, and also for none at all, as
        // resumedIn would then still be 0.
        EXPECT_EQ(c.resumedIn, c.startedIn + 1) << (nextFrame ? "NextFrame" : "WaitSeconds{0}");
    }
}

}  // namespace
}  // namespace cs::test
