/*
 * Steps Animators through small scenes and checks their parameters, transitions, state hooks and
 * IK goals. Controllers come from inline JSON, or in one test from a content path; a test sets
 * parameters and then runs frames, because transitions are taken while a frame runs. Hook calls
 * and IK passes are recorded as strings in call order, and refused parameter writes are counted
 * through the log. The hook record outlives a single test, so the fixture empties it before each
 * one.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "platform/anim/AnimSystem.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/services/Log.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

// Records hook calls as "enter:<state>" / "exit:<state>", with the state the animator reports.
std::vector<std::string> hookLog;

// Each entry asks the animator for its state during the call, so "exit:A" also shows that A is
// still current while its exit hook runs, and "enter:B" that the switch is already made.
class RecordingHook : public StateHook {
public:
    // Built on first call, so the registration below can use it during static initialisation,
    // before a test parses JSON that names this hook.
    static const StateHookType& StaticType() {
        static const StateHookType type = DescribeStateHook<RecordingHook>("RecordingHook");
        return type;
    }
    const StateHookType& Type() const override { return StaticType(); }
    void OnStateEnter(Animator& a) override { hookLog.push_back("enter:" + a.CurrentState()); }
    void OnStateExit(Animator& a) override { hookLog.push_back("exit:" + a.CurrentState()); }
    int id = 0;
};
const StateHookRegistration recordingReg{RecordingHook::StaticType()};

// EXPECT_TRUE is non-fatal: a failed parse reports the parser's message, and the test goes on with
// a null controller.
std::shared_ptr<const AnimatorController> Controller(std::string_view json) {
    auto r = AnimatorController::Parse(json, "test.json");
    EXPECT_TRUE(r.controller) << r.error;
    return r.controller;
}

// Tests compare this with absolute numbers, so an expected count includes the warnings raised
// earlier in the same test.
std::size_t Warnings() {
    std::size_t n = 0;
    for (const Log::Entry& e : Log::Recent()) n += e.level == LogLevel::Warning;
    return n;
}

struct AnimatorFixture : ::testing::Test {
    SceneBuilder s;
    GameObject& character = s.Object("Character");

    Animator& Make(std::string_view json) {
        Animator& a = s.Add<Animator>(character);
        a.SetController(Controller(json));
        return a;
    }
    void SetUp() override { hookLog.clear(); }
};

// The defaults are non-zero, so a parameter that took its default can be told from one that was
// merely zeroed.
constexpr std::string_view kParams = R"({
  "parameters": [ { "name": "State", "type": "float", "default": 0.25 },
                  { "name": "Sit", "type": "bool", "default": true },
                  { "name": "Go", "type": "trigger" } ],
  "states": [ { "name": "A" } ] })";

TEST_F(AnimatorFixture, ParametersStartAtDefaultsAndReadBack) {
    Animator& a = Make(kParams);
    EXPECT_FLOAT_EQ(a.GetFloat("State"), 0.25f);
    EXPECT_TRUE(a.GetBool("Sit"));
    EXPECT_FALSE(a.GetBool("Go"));
    a.SetFloat("State", -3.5f);
    a.SetBool("Sit", false);
    a.SetTrigger("Go");
    EXPECT_FLOAT_EQ(a.GetFloat("State"), -3.5f);
    EXPECT_FALSE(a.GetBool("Sit"));
    EXPECT_TRUE(a.GetBool("Go"));
    a.ResetTrigger("Go");
    EXPECT_FALSE(a.GetBool("Go"));
    // The first state is reported as soon as the controller is set, without Start or a frame; its
    // enter hook waits for the first frame.
    EXPECT_EQ(a.CurrentState(), "A");
    EXPECT_EQ(Warnings(), 0u);
}

TEST_F(AnimatorFixture, UnknownOrMistypedNameWarnsOncePerNameAndChangesNothing) {
    s.Start();
    Animator& a = Make(kParams);
    a.SetFloat("Speed", 2.0f);
    a.SetFloat("Speed", 3.0f);
    EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 0.0f);
    EXPECT_EQ(Warnings(), 1u);
    EXPECT_NE(Log::Recent().back().message.find("\"Speed\""), std::string::npos);
    EXPECT_NE(Log::Recent().back().message.find("Character"), std::string::npos);

    a.SetBool("State", true);  // a float, not a bool
    a.SetTrigger("Sit");       // a bool, not a trigger
    a.SetTrigger("Sit");
    // One each for "Speed", "State" and "Sit"; the repeated SetTrigger is silent. The refused
    // writes leave 0.25 and true in place.
    EXPECT_EQ(Warnings(), 3u);
    EXPECT_FLOAT_EQ(a.GetFloat("State"), 0.25f);
    EXPECT_TRUE(a.GetBool("Sit"));

    // Warnings are per animator.
    Animator& other = s.Add<Animator>(s.Object("Other"));
    other.SetFloat("Speed", 1.0f);
    EXPECT_EQ(Warnings(), 4u);
}

// A name written every frame is found without a search; names taken in turn, and a controller
// swapped for one with the same names in other places, still reach their own parameters.
TEST_F(AnimatorFixture, EachNameReachesItsOwnParameterThroughTurnsAndControllerSwaps) {
    Animator& a = Make(kParams);
    a.SetFloat("State", 1.0f);
    a.SetFloat("State", 2.0f);
    a.SetBool("Sit", false);
    a.SetFloat("State", 3.0f);
    a.SetBool("State", true);  // the one found last, but a float: refused as before
    EXPECT_FLOAT_EQ(a.GetFloat("State"), 3.0f);
    EXPECT_FALSE(a.GetBool("Sit"));
    EXPECT_EQ(Warnings(), 1u);
    // "State" moves from first place to third and "Speed" takes the first, so a remembered
    // position would reach the wrong parameter. Values are not carried over either: "State" reads
    // the new default 0.5, not the 3.0 written before.
    a.SetController(Controller(R"({
      "parameters": [ { "name": "Speed", "type": "float", "default": 7 },
                      { "name": "Sit", "type": "bool" },
                      { "name": "State", "type": "float", "default": 0.5 } ],
      "states": [ { "name": "B" } ] })"));
    EXPECT_FLOAT_EQ(a.GetFloat("State"), 0.5f);
    a.SetFloat("State", 4.0f);
    EXPECT_FLOAT_EQ(a.GetFloat("State"), 4.0f);
    EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 7.0f);
    a.SetController(Controller(R"({ "parameters": [ { "name": "Speed", "type": "float" } ],
                                    "states": [ { "name": "C" } ] })"));
    a.SetFloat("State", 5.0f);  // gone with the controller
    EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 0.0f);
    // The second warning is for "State" again: having warned under the first controller does not
    // silence the name under this one.
    EXPECT_EQ(Warnings(), 2u);
}

TEST_F(AnimatorFixture, WithoutControllerEverythingIsUnknownButSafe) {
    Animator& a = s.Add<Animator>(character);
    s.Start();
    a.SetFloat("State", 1.0f);
    a.SetTrigger("Go");
    s.Frames(2);
    EXPECT_EQ(a.CurrentState(), "");
    EXPECT_FLOAT_EQ(a.GetFloat("State"), 0.0f);
    EXPECT_EQ(Warnings(), 2u);
}

TEST_F(AnimatorFixture, EachConditionKindDecidesTheTransition) {
    // F defaults to 0.5, equal to both thresholds, and setting exactly 0.5 must not fire: the
    // comparisons are strict. 0.6 passes "greater" and 0.4 passes "less".
    struct Case {
        const char* condition;
        std::function<void(Animator&)> set;
        bool fires;
    } cases[] = {
        {R"({"parameter": "F", "greater": 0.5})", [](Animator& a) { a.SetFloat("F", 0.6f); }, true},
        {R"({"parameter": "F", "greater": 0.5})", [](Animator& a) { a.SetFloat("F", 0.5f); },
         false},
        {R"({"parameter": "F", "less": 0.5})", [](Animator& a) { a.SetFloat("F", 0.4f); }, true},
        {R"({"parameter": "F", "less": 0.5})", [](Animator& a) { a.SetFloat("F", 0.5f); }, false},
        {R"({"parameter": "B", "is": true})", [](Animator& a) { a.SetBool("B", true); }, true},
        {R"({"parameter": "B", "is": true})", [](Animator&) {}, false},
        {R"({"parameter": "B", "is": false})", [](Animator&) {}, true},
        {R"({"parameter": "B", "is": false})", [](Animator& a) { a.SetBool("B", true); }, false},
        {R"({"parameter": "T"})", [](Animator& a) { a.SetTrigger("T"); }, true},
        {R"({"parameter": "T"})", [](Animator&) {}, false},
    };
    for (const Case& c : cases) {
        // A scene per case, because a state or parameter left over from the case before would
        // change the result.
        SceneBuilder scene;
        Animator& a = scene.Add<Animator>(scene.Object("X"));
        a.SetController(Controller(std::string(R"({
          "parameters": [ { "name": "F", "type": "float", "default": 0.5 },
                          { "name": "B", "type": "bool" }, { "name": "T", "type": "trigger" } ],
          "states": [ { "name": "A" }, { "name": "B" } ],
          "transitions": [ { "from": "A", "to": "B", "conditions": [)") +
                                   c.condition + "] } ] }"));
        scene.Start();
        // Set between Start and the only frame, so that single frame has to be enough to take the
        // transition.
        c.set(a);
        scene.Frames(1);
        EXPECT_EQ(a.CurrentState(), c.fires ? "B" : "A") << c.condition;
    }
}

// Both transitions use "Go", so a trigger that outlived the step from A to B would at once satisfy
// the way back.
constexpr std::string_view kGated = R"({
  "parameters": [ { "name": "Go", "type": "trigger" }, { "name": "Open", "type": "bool" } ],
  "states": [ { "name": "A", "hooks": ["RecordingHook"] }, { "name": "B", "hooks": ["RecordingHook"] } ],
  "transitions": [
    { "from": "A", "to": "B", "conditions": [ { "parameter": "Go" }, { "parameter": "Open", "is": true } ] },
    { "from": "B", "to": "A", "conditions": [ { "parameter": "Go" } ] } ] })";

TEST_F(AnimatorFixture, TriggerWaitsForTheOtherConditionsAndIsConsumedByTheTransition) {
    Animator& a = Make(kGated);
    s.Start();
    a.SetTrigger("Go");
    s.Frames(3);
    EXPECT_EQ(a.CurrentState(), "A");
    EXPECT_TRUE(a.GetBool("Go"));  // still waiting for "Open"
    a.SetBool("Open", true);
    s.Frames(1);
    EXPECT_EQ(a.CurrentState(), "B");
    EXPECT_FALSE(a.GetBool("Go"));
    s.Frames(3);  // consumed: it does not carry B straight back to A
    EXPECT_EQ(a.CurrentState(), "B");
}

TEST_F(AnimatorFixture, HooksAreToldOfEntryAndExitInOrder) {
    Animator& a = Make(kGated);
    s.Start();
    EXPECT_TRUE(hookLog.empty());  // the default state is entered with the first frame
    s.Frames(1);
    a.SetBool("Open", true);
    a.SetTrigger("Go");
    s.Frames(1);
    // The step from A to B consumed the trigger, so it must be set again; the way back does not
    // look at "Open".
    a.SetTrigger("Go");
    s.Frames(1);
    EXPECT_EQ(hookLog,
              (std::vector<std::string>{"enter:A", "exit:A", "enter:B", "exit:B", "enter:A"}));
    // A was entered again in the frame just run, so its time restarts at 0; six frames of 1/60 s
    // then make 0.1 s.
    EXPECT_FLOAT_EQ(a.StateTime(), 0.0f);
    s.Frames(6);
    EXPECT_NEAR(a.StateTime(), 6.0f / 60.0f, 1e-5f);
}

// The condition is a bool, which unlike a trigger stays true after the transition, so it holds
// throughout the ten frames. A single "enter:Sit" shows that Sit was not entered again.
TEST_F(AnimatorFixture, AnyTransitionDoesNotReenterItsOwnTarget) {
    Animator& a = Make(R"({
      "parameters": [ { "name": "Sit", "type": "bool" } ],
      "states": [ { "name": "Idle" }, { "name": "Sit", "hooks": ["RecordingHook"] } ],
      "transitions": [ { "from": "any", "to": "Sit", "conditions": [ { "parameter": "Sit", "is": true } ] } ] })");
    s.Start();
    a.SetBool("Sit", true);
    s.Frames(10);
    EXPECT_EQ(a.CurrentState(), "Sit");
    EXPECT_EQ(hookLog, std::vector<std::string>{"enter:Sit"});
}

TEST_F(AnimatorFixture, ExampleControllerFromContent) {
    // The content root is static, not part of one animator: it must be set before the relative
    // path is loaded, and is put back at the end.
    AnimatorController::SetContentRoot(COUCHSIDE_SOURCE_DIR "/content");
    Animator& a =
        s.Add<Animator>(character, [](Animator& x) { x.controller = "anim/example.json"; });
    s.Start();
    ASSERT_EQ(a.CurrentState(), "Idle");
    a.SetFloat("State", 0.5f);
    s.Frames(1);
    EXPECT_EQ(a.CurrentState(), "Walk");
    a.SetFloat("State", 0.0f);
    s.Frames(1);
    a.SetTrigger("Wave");
    s.Frames(1);
    EXPECT_EQ(a.CurrentState(), "Wave");
    // 0.9 s stays short of the exit time; the next 0.2 s brings the total to 1.1 s, past it.
    s.Seconds(0.9);
    EXPECT_EQ(a.CurrentState(), "Wave");
    s.Seconds(0.2);  // exit time 1 s
    EXPECT_EQ(a.CurrentState(), "Idle");
    a.SetBool("SitPlayer", true);
    s.Frames(1);
    EXPECT_EQ(a.CurrentState(), "Sit");
    EXPECT_NE(Log::Recent().back().message.find("entered \"Sit\""), std::string::npos);
    EXPECT_EQ(Warnings(), 0u);
    AnimatorController::SetContentRoot("content");
}

TEST_F(AnimatorFixture, ClonesGetTheirOwnParametersAndHooks) {
    GameObject& proto = s.TemplateObject("Proto");
    Animator& protoAnimator = s.Add<Animator>(proto);
    protoAnimator.SetController(Controller(kGated));
    s.Start();
    GameObject& first = s.world().Instantiate(proto);
    GameObject& second = s.world().Instantiate(proto);
    Animator& a = *first.Get<Animator>();
    Animator& b = *second.Get<Animator>();
    a.SetBool("Open", true);
    EXPECT_FALSE(b.GetBool("Open"));
    // kGated puts one hook on each of its two states, hence two per animator, and clones must not
    // share them.
    ASSERT_EQ(a.GetHooks<RecordingHook>().size(), 2u);
    EXPECT_NE(a.GetHooks<RecordingHook>()[0], b.GetHooks<RecordingHook>()[0]);
    s.Frames(1);
    // Two entries, not three: the template has an animator too, but its state is not entered.
    EXPECT_EQ(hookLog, (std::vector<std::string>{"enter:A", "enter:A"}));
}

// --- IK pass ---------------------------------------------------------------------------------

struct HandPoser : Component {
    static const ComponentType& StaticType() {
        static const ComponentType t = DescribeComponent<HandPoser>("TestHandPoser", {});
        return t;
    }
    const ComponentType& Type() const override { return StaticType(); }
    glm::vec3 target{1, 2, 3};
    // Shared, so that several posers can write to one list and show the order in which the pass
    // reached them.
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    void OnFrame() override {
        // Outside the pass: cleared before the pass, so it never leaks into the pose.
        if (Animator* a = Object().Get<Animator>())
            a->SetIKPositionWeight(AvatarIKGoal::RightHand, 1.0f);
    }
    // The animator is dereferenced without a null check, which relies on the pass skipping objects
    // that have none, like "Plain" below.
    void OnIkPass() override {
        log->push_back(Object().Name());
        Animator& a = *Object().Get<Animator>();
        a.SetIKPosition(AvatarIKGoal::LeftHand, target);
        a.SetIKRotation(AvatarIKGoal::LeftHand, glm::angleAxis(1.0f, glm::vec3(0, 1, 0)));
        a.SetIKPositionWeight(AvatarIKGoal::LeftHand, 1.0f);
        a.SetIKRotationWeight(AvatarIKGoal::LeftHand, 2.0f);  // clamped
    }
};

TEST_F(AnimatorFixture, GoalsSetInTheIkPassAreReadableAfterTheFrame) {
    Animator& a = s.Add<Animator>(character);
    HandPoser& poser = s.Add<HandPoser>(character);
    s.Start();
    s.Frames(1);
    EXPECT_EQ(a.IKPosition(AvatarIKGoal::LeftHand), glm::vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(a.IKPositionWeight(AvatarIKGoal::LeftHand), 1.0f);
    EXPECT_FLOAT_EQ(a.IKRotationWeight(AvatarIKGoal::LeftHand), 1.0f);
    EXPECT_NEAR(glm::angle(a.IKRotation(AvatarIKGoal::LeftHand)), 1.0f, 1e-5f);
    // OnFrame gave this hand weight 1 in the same frame, so 0 shows it was cleared afterwards. Its
    // position was never set.
    EXPECT_FLOAT_EQ(a.IKPositionWeight(AvatarIKGoal::RightHand), 0.0f);
    EXPECT_EQ(a.IKPosition(AvatarIKGoal::RightHand), glm::vec3(0));
    poser.target = {4, 5, 6};
    s.Frames(1);
    EXPECT_EQ(a.IKPosition(AvatarIKGoal::LeftHand), glm::vec3(4, 5, 6));
}

TEST_F(AnimatorFixture, IkPassRunsOnlyWithAnEnabledAnimatorOnAnActiveObject) {
    auto log = std::make_shared<std::vector<std::string>>();
    auto rig = [&](const char* name) -> GameObject& {
        GameObject& o = s.Object(name);
        s.Add<HandPoser>(o, [&](HandPoser& p) { p.log = log; });
        return o;
    };
    rig("Plain");  // no animator
    GameObject& second = rig("Second");
    GameObject& first = rig("First");
    GameObject& disabled = rig("Disabled");
    GameObject& hidden = rig("Hidden");
    s.Start();
    // Added to live objects out of object order: the pass follows the animators' creation.
    s.Add<Animator>(first);
    s.Add<Animator>(second);
    s.Add<Animator>(disabled).SetEnabled(false);
    s.Add<Animator>(hidden);
    hidden.SetActive(false);
    s.Frames(1);
    EXPECT_EQ(*log, (std::vector<std::string>{"First", "Second"}));
    // Counts First and Second: Plain has no animator, Disabled's is switched off, and Hidden's
    // object is inactive.
    EXPECT_EQ(s.world().Service<AnimSystem>().Count(), 2u);
    hidden.SetActive(true);
    log->clear();
    s.Frames(1);
    EXPECT_EQ(*log, (std::vector<std::string>{"First", "Second", "Hidden"}));
}

}  // namespace
}  // namespace cs::test
