#include <gtest/gtest.h>

#include "platform/tween/TweenSystem.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

// What a float tween's setter reaches: the value and, for the cases below, the system itself.
struct Sink {
    TweenSystem* tweens = nullptr;
    GameObject* owner = nullptr;
    TweenRef self;
    std::vector<float> seen;
    int spawnOnFirstCall = 0;
    std::vector<float> spawnedValues;
    int callsDone = 0;
};

void Record(void* context, float value) {
    static_cast<Sink*>(context)->seen.push_back(value);
}

void KillSelfAtEnd(void* context, float value) {
    auto* sink = static_cast<Sink*>(context);
    sink->seen.push_back(value);
    if (value == 1.0f) sink->self.Kill();
}

void SpawnOthers(void* context, float value) {
    auto* sink = static_cast<Sink*>(context);
    sink->seen.push_back(value);
    if (sink->seen.size() != 1) return;
    sink->spawnedValues.resize(static_cast<std::size_t>(sink->spawnOnFirstCall), -1.0f);
    for (float& v : sink->spawnedValues)
        sink->tweens->Float(
            *sink->owner, 0.0f, 1.0f, 1.0f, [](void* c, float x) { *static_cast<float*>(c) = x; },
            &v);
}

struct TweenSetterFixture : ::testing::Test {
    SceneBuilder s;
    GameObject* owner = &s.Object("Owner").Get();
    TweenSystem& tweens = s.world().Tweens();
    Sink sink;
    void SetUp() override {
        sink.tweens = &tweens;
        sink.owner = owner;
    }
};

TEST_F(TweenSetterFixture, SetterKillingItsTweenOnTheLastStepEndsItOnce) {
    sink.self = tweens.Float(*owner, 0.0f, 1.0f, 0.5f, &KillSelfAtEnd, &sink);
    s.world().Step(0.25f);
    s.world().Step(0.25f);
    EXPECT_EQ(sink.seen.back(), 1.0f);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
    // Its slot is free once: two new tweens get two slots.
    Sink a, b;
    const TweenRef ta = tweens.Float(*owner, 0.0f, 1.0f, 1.0f, &Record, &a);
    const TweenRef tb = tweens.Float(*owner, 0.0f, 1.0f, 1.0f, &Record, &b);
    EXPECT_NE(ta.handle.index, tb.handle.index);
    s.world().Step(0.1f);
    EXPECT_EQ(a.seen.size(), 1u);
    EXPECT_EQ(b.seen.size(), 1u);
    EXPECT_EQ(tweens.ActiveCount(), 2u);
}

TEST_F(TweenSetterFixture, TweensStartedByASetterWaitForTheNextFrame) {
    sink.spawnOnFirstCall = 200;  // enough to move the tween tables
    tweens.Float(*owner, 0.0f, 2.0f, 1.0f, &SpawnOthers, &sink).SetEase(Ease::Linear);
    s.world().Step(0.25f);
    EXPECT_EQ(sink.seen, (std::vector<float>{0.5f}));
    for (float v : sink.spawnedValues) ASSERT_EQ(v, -1.0f);
    s.world().Step(0.25f);
    EXPECT_EQ(sink.seen.back(), 1.0f);
    for (float v : sink.spawnedValues) ASSERT_NEAR(v, 0.4375f, 1e-6f);  // OutQuad at 0.25
    EXPECT_EQ(tweens.ActiveCount(), 201u);
}

TEST_F(TweenSetterFixture, FunctionSetterThatStartsTweensKeepsWorking) {
    sink.spawnOnFirstCall = 200;
    // One pointer captured: small enough to live inside the std::function, which moves with
    // the tween table when the new tweens grow it.
    Sink* context = &sink;
    tweens
        .Float(
            *owner, [] { return 0.0f; },
            [context](float v) {
                SpawnOthers(context, v);
                ++context->callsDone;  // reads the capture after the table moved
            },
            2.0f, 1.0f)
        .SetEase(Ease::Linear);
    s.world().Step(0.25f);
    s.world().Step(0.25f);
    s.world().Step(0.5f);
    EXPECT_EQ(sink.seen, (std::vector<float>{0.5f, 1.0f, 2.0f}));
    EXPECT_EQ(sink.callsDone, 3);
    EXPECT_EQ(tweens.ActiveCount(), 200u);
}

}  // namespace
}  // namespace cs::test
