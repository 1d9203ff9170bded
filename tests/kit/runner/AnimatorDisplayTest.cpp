/*
 * Checks the runner's animation helpers against the authored controller file. AnimatorDisplay
 * turns calls into flags, triggers and variant parameters on the Animator. AnimationSystem reads
 * keys and lets actions through only while its gate is open, and TriggerCleaner, a hook on
 * controller states, connects the two sides. Parameters can be read straight after a call, but
 * state changes need frames to be stepped.
 */
#include <gtest/gtest.h>

#include "kit/runner/AnimationSystem.hpp"
#include "kit/runner/AnimatorDisplay.hpp"
#include "kit/runner/TriggerCleaner.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

// The runner's authored controller, with the parameters the switcher names.
struct RunnerCharacter : ::testing::Test {
    SceneBuilder s;
    GameObject& body = s.Object("Runner");
    Animator* animator = nullptr;
    AnimatorDisplay* display = nullptr;

    void SetUp() override {
        // Set before the animator is added, since its controller path is relative to this folder.
        AnimatorController::SetContentRoot(COUCHSIDE_SOURCE_DIR "/content");
        animator = &s.Add<Animator>(body, [](Animator& a) { a.controller = "anim/runner.json"; });
        display = &s.Add<AnimatorDisplay>(body);
    }
    // Collects the names of the raised flags in a fixed order, so one comparison catches a missing
    // flag as well as one left over.
    std::vector<std::string> Flags() const {
        const AnimatorDisplay& d = *display;
        std::vector<std::string> on;
        const std::pair<bool, const char*> all[] = {
            {d.isIdle, "idle"},   {d.isWalk, "walk"},     {d.isRun, "run"},
            {d.isJump, "jump"},   {d.isAttack, "attack"}, {d.isSlide, "slide"},
            {d.isDodge, "dodge"}, {d.isBlock, "block"},   {d.isFly, "fly"}};
        for (const auto& [flag, name] : all)
            if (flag) on.push_back(name);
        return on;
    }
};

TEST_F(RunnerCharacter, ForwardMovementFiresRunSetsTheSpeedAndFlagsItsBand) {
    s.Start();
    const struct {
        // Zero is idle, and 1.5, 1.999 and -1 all walk, so direction does not matter there. Run is
        // flagged at exactly 2, and 3 raises no flag although the trigger and speed are still set.
        float speed;
        std::vector<std::string> flags;
    } cases[] = {{0.0f, {"idle"}}, {1.5f, {"walk"}}, {-1.0f, {"walk"}},
                 {2.0f, {"run"}},  {3.0f, {}},       {1.999f, {"walk"}}};
    for (const auto& c : cases) {
        display->StartFly(0.3f);  // a flag set before is always cleared
        // Cleared first, so the check below can only pass through this call and not the previous
        // case.
        animator->ResetTrigger("Run");
        display->ForwardMovement(c.speed);
        EXPECT_EQ(Flags(), c.flags) << c.speed;
        EXPECT_TRUE(animator->GetBool("Run")) << c.speed;
        EXPECT_FLOAT_EQ(animator->GetFloat("yDir"), c.speed);
    }
}

TEST_F(RunnerCharacter, EachActionSetsItsFlagTriggerAndVariant) {
    s.Start();
    using Start = void (*)(AnimatorDisplay&, float);
    // The unary plus turns each captureless lambda into a plain function pointer, which the table
    // can store.
    const struct {
        Start start;
        const char* name;
        const char* flag;
    } actions[] = {{+[](AnimatorDisplay& d, float i) { d.StartJump(i); }, "Jump", "jump"},
                   {+[](AnimatorDisplay& d, float i) { d.StartAttack(i); }, "Attack", "attack"},
                   {+[](AnimatorDisplay& d, float i) { d.StartSlide(i); }, "Slide", "slide"},
                   {+[](AnimatorDisplay& d, float i) { d.StartDodge(i); }, "Dodge", "dodge"},
                   {+[](AnimatorDisplay& d, float i) { d.StartBlock(i); }, "Block", "block"},
                   {+[](AnimatorDisplay& d, float i) { d.StartFly(i); }, "Fly", "fly"}};
    for (const auto& a : actions) {
        a.start(*display, 0.25f);
        // Exactly one flag is expected, so each action must also clear the flag of the one before.
        EXPECT_EQ(Flags(), std::vector<std::string>{a.flag});
        EXPECT_TRUE(animator->GetBool(a.name));
        // The variant parameter is the trigger's name with "Float" added, as in "JumpFloat".
        EXPECT_FLOAT_EQ(animator->GetFloat(std::string(a.name) + "Float"), 0.25f);
        // No frame has run to consume the trigger. Left set, it would compete with "Jump" when the
        // animator is stepped at the end.
        animator->ResetTrigger(a.name);
    }
    // The generic form sets no flag at all.
    display->StartState("Jump", 0.5f);
    EXPECT_TRUE(Flags().empty());
    EXPECT_TRUE(animator->GetBool("Jump"));
    EXPECT_FLOAT_EQ(animator->GetFloat("JumpFloat"), 0.5f);
    s.Frames(1);
    EXPECT_EQ(animator->CurrentState(), "Jump");
}

TEST_F(RunnerCharacter, TheGateOpensInHookedStatesAndClosesInActions) {
    // Added before Start(), so that the hook finds it when the first state is entered.
    auto& gate = s.Add<AnimationSystem>(body);
    s.Start();
    s.Frames(1);
    ASSERT_EQ(animator->CurrentState(), "Locomotion");
    EXPECT_TRUE(gate.canDoAction);
    ASSERT_EQ(animator->GetHooks<TriggerCleaner>().size(), 1u);
    EXPECT_EQ(animator->GetHooks<TriggerCleaner>()[0]->_AnimationSystem, &gate);
    // Entering picked variants in 0..1 for the next attack, jump and slide.
    for (const char* f : {"AttackFloat", "JumpFloat", "SlideFloat"}) {
        EXPECT_GE(animator->GetFloat(f), 0.0f);
        EXPECT_LE(animator->GetFloat(f), 1.0f);
    }
    // Kept to show later that coming back picks a new variant.
    const float jumpVariant = animator->GetFloat("JumpFloat");

    s.input().FeedKeyDown(Key::UpArrow);
    s.Frames(1);  // the gate fires "Jump"
    s.input().FeedKeyUp(Key::UpArrow);
    s.Frames(1);  // the controller takes it: the hooked state is left
    EXPECT_EQ(animator->CurrentState(), "Jump");
    EXPECT_FALSE(gate.canDoAction);

    // Closed: keys are ignored and a character past z = 50 stays where it is.
    body.SetPosition({0, 0, 60});
    s.input().FeedKeyDown(Key::Space);
    s.Frames(1);
    s.input().FeedKeyUp(Key::Space);
    EXPECT_FALSE(animator->GetBool("Attack"));
    EXPECT_EQ(body.Position().z, 60.0f);

    // Back in locomotion the gate reopens with fresh variants and puts the runner back.
    s.Seconds(1.0);
    EXPECT_EQ(animator->CurrentState(), "Locomotion");
    EXPECT_TRUE(gate.canDoAction);
    EXPECT_NE(animator->GetFloat("JumpFloat"), jumpVariant);
    // The position is corrected on a frame with the gate open: z = 60 is past 50, so the runner
    // goes back to the origin.
    s.Frames(1);
    EXPECT_EQ(body.Position(), glm::vec3(0.0f));
}

TEST_F(RunnerCharacter, AHookWithoutItsSystemDoesNothing) {
    // No AnimationSystem is added here, so the hook is entered and left with a null pointer.
    s.Start();
    s.Frames(1);  // entered with no system bound
    display->StartAttack(0.5f);
    s.Frames(1);  // and left
    EXPECT_EQ(animator->CurrentState(), "Attack");
    EXPECT_FLOAT_EQ(animator->GetFloat("JumpFloat"), 0.0f);  // no variants were picked
    EXPECT_EQ(animator->GetHooks<TriggerCleaner>()[0]->_AnimationSystem, nullptr);
}

TEST_F(RunnerCharacter, ForwardMovementCarriesTheRunnerByRootMotion) {
    animator->applyRootMotion = true;
    s.Start();
    display->ForwardMovement(1.5f);  // 4 m/s of root motion per unit: 6 m/s
    s.Seconds(1.0);
    EXPECT_NEAR(body.Position().z, 6.0f, 0.15f);
    display->ForwardMovement(0.0f);
    s.Frames(1);
    // Taken one frame after the speed drops to zero; from then on the position must not change at
    // all.
    const glm::vec3 stopped = body.Position();
    s.Seconds(0.5);
    EXPECT_EQ(body.Position(), stopped);
}

}  // namespace
}  // namespace cs::test
