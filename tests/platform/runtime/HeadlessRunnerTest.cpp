#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/input/InputScript.hpp"
#include "platform/runtime/HeadlessRunner.hpp"
#include "support/CountingComponent.hpp"
#include "support/SceneBuilder.hpp"

namespace cs {
namespace {

using test::CountingComponent;
using test::SceneBuilder;

/// Counts the frames in which Space went down.
class SpaceCounter : public Component {
public:
    static const ComponentType& StaticType() {
        static const ComponentType type = DescribeComponent<SpaceCounter>(
            "SpaceCounter", {Field<&SpaceCounter::presses>("presses")});
        return type;
    }
    const ComponentType& Type() const override { return StaticType(); }
    int presses = 0;
    void OnFrame() override {
        if (GetWorld().Service<Input>().KeyDown(Key::Space)) ++presses;
    }
};

/// The frame time of every frame.
class FrameTimes : public Component {
public:
    static const ComponentType& StaticType() {
        static const ComponentType type = DescribeComponent<FrameTimes>("FrameTimes", {});
        return type;
    }
    const ComponentType& Type() const override { return StaticType(); }
    std::vector<float> seen;
    void OnFrame() override { seen.push_back(GetWorld().GetTime().deltaTime); }
};

InputScript Script(const std::string& json) {
    std::string error;
    std::optional<InputScript> s = InputScript::Parse(json, error);
    EXPECT_TRUE(s) << error;
    return std::move(*s);
}

TEST(HeadlessRunner, StartsTheSceneRunsWholeFramesAndQuitsAtTheEnd) {
    SceneBuilder s;
    CountingComponent& c = s.Add<CountingComponent>(s.Object("Counter"));
    const HeadlessRunner::Result r =
        HeadlessRunner(s.runtime(), {.seconds = 1.0, .dt = 0.1f}).Run();

    EXPECT_EQ(r.frames, 10u);
    EXPECT_NEAR(r.time, 1.0, 1e-5);
    EXPECT_FALSE(r.quitEarly);
    EXPECT_EQ(c.Count("OnCreate"), 1);
    EXPECT_EQ(c.Count("OnFrame"), 10);
    EXPECT_EQ(c.Count("OnQuit"), 1);
    EXPECT_EQ(c.log->back(), "c:OnQuit");
}

// A window drops fixed steps beyond eight a frame after a hitch; a headless run picks its frame
// time, so every fixed step runs and physics keeps its rate whatever --dt is.
TEST(HeadlessRunner, ALongFrameTimeStillRunsEveryFixedStep) {
    // Float frame times may round a step either way; capped, 2 s frames would run 16 steps.
    for (const float dt : {1.0f / 60.0f, 0.1f, 0.5f, 2.0f}) {
        SceneBuilder s;
        CountingComponent& c = s.Add<CountingComponent>(s.Object("Counter"));
        HeadlessRunner(s.runtime(), {.seconds = 4.0, .dt = dt}).Run();
        EXPECT_NEAR(c.Count("OnFixedStep"), 200, 1) << "dt " << dt;
        EXPECT_NEAR(s.world().GetTime().fixedTime, 4.0, 0.021) << "dt " << dt;
    }
}

// A varying frame time stands in for a device that drops frames: each frame between the two
// bounds, the run as long as asked, the same seed the same frames.
TEST(HeadlessRunner, AVaryingFrameTimeStaysInItsBoundsAndRepeatsFromItsSeed) {
    auto run = [](std::uint64_t seed) {
        SceneBuilder s;
        FrameTimes& times = s.Add<FrameTimes>(s.Object("Clock"));
        const HeadlessRunner::Result r =
            HeadlessRunner(s.runtime(), {.seconds = 10.0, .dt = 0.01f, .dtMax = 0.1f, .seed = seed})
                .Run();
        EXPECT_GE(r.time, 10.0 - 1e-5);
        EXPECT_LT(r.time, 10.1);
        EXPECT_EQ(r.frames, times.seen.size());
        EXPECT_NEAR(s.world().GetTime().fixedTime, 10.0, 0.1) << "every fixed step runs";
        return times.seen;
    };
    const std::vector<float> first = run(7);
    ASSERT_GT(first.size(), 100u);
    ASSERT_LT(first.size(), 1000u);
    for (float dt : first) {
        EXPECT_GE(dt, 0.01f);
        EXPECT_LE(dt, 0.1f);
    }
    const auto [shortest, longest] = std::minmax_element(first.begin(), first.end());
    EXPECT_LT(*shortest, 0.02f);
    EXPECT_GT(*longest, 0.09f);
    EXPECT_EQ(run(7), first);
    EXPECT_NE(run(8), first);
}

TEST(HeadlessRunner, ZeroSecondsStillRestoresAndSaves) {
    SceneBuilder s;
    CountingComponent& c = s.Add<CountingComponent>(s.Object("Counter"));
    const HeadlessRunner::Result r = HeadlessRunner(s.runtime(), {.seconds = 0.0}).Run();
    EXPECT_EQ(r.frames, 0u);
    EXPECT_EQ(c.Count("OnActivate"), 1);
    EXPECT_EQ(c.Count("OnQuit"), 1);
}

TEST(HeadlessRunner, ReplaysTheScriptAndStopsWhenItAsksToQuit) {
    SceneBuilder s;
    SpaceCounter& counter = s.Add<SpaceCounter>(s.Object("Keys"));
    CountingComponent& c = s.Add<CountingComponent>(s.Object("Counter"));
    InputScript script =
        Script(R"({"events": [{"t": 0.1, "key": "Space"}, {"t": 0.3, "key": "Space"},
                                               {"t": 0.5, "app": "quit"}, {"t": 0.7, "key": "Space"}]})");
    const HeadlessRunner::Result r =
        HeadlessRunner(s.runtime(), {.seconds = 10.0, .dt = 0.05f, .input = &script}).Run();

    EXPECT_TRUE(r.quitEarly);
    EXPECT_NEAR(r.time, 0.5, 0.051);
    EXPECT_EQ(counter.presses, 2);
    EXPECT_EQ(c.Count("OnQuit"), 1) << "an early quit saves once, like any other";
}

TEST(HeadlessRunner, ApplicationQuitRequestStopsTheLoop) {
    SceneBuilder s;
    s.Start();
    s.runtime().App().Quit();
    const HeadlessRunner::Result r = HeadlessRunner(s.runtime(), {.seconds = 5.0}).Run();
    EXPECT_EQ(r.frames, 0u);
    EXPECT_TRUE(r.quitEarly);
}

}  // namespace
}  // namespace cs
