/*
 * Runs particle effects for set times and checks how many particles are alive, where they go and
 * when the effect ends. The counts follow from burst, emission rate, lifetime and cycle duration,
 * so each expected number can be worked out by hand from the setup. The fixture configures the
 * effect before starting the scene, because playing, and with it the first burst, begins at the
 * start and not with the first frame.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/fx/ParticleEffect.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

struct ParticleFixture : ::testing::Test {
    SceneBuilder s;
    GameObject& emitter = s.Object("Fx").At({0, 1, 0});

    ParticleEffect& Make(const std::function<void(ParticleEffect&)>& setup) {
        ParticleEffect& fx = s.Add<ParticleEffect>(emitter, setup);
        s.Start();
        return fx;
    }
};

TEST_F(ParticleFixture, BurstOnPlayThenTheRateOverTime) {
    ParticleEffect& fx = Make([](ParticleEffect& p) {
        p.emissionRate = 10;
        p.burst = 3;
        p.lifetime = 5;
        p.duration = 1.5f;
    });
    EXPECT_TRUE(fx.IsPlaying());
    ASSERT_EQ(fx.AliveCount(), 3u);
    for (const auto& p : fx.Particles()) EXPECT_EQ(p.position, glm::vec3(0, 1, 0));
    s.Seconds(0.5);
    EXPECT_EQ(fx.AliveCount(), 8u);
    // At 2.0 s: 3 from the first burst, 20 from the rate and 3 from the second burst. The 5 s
    // lifetime means none has died yet.
    s.Seconds(1.5);
    EXPECT_EQ(fx.AliveCount(), 26u);  // the second cycle burst again at 1.5 s
}

TEST_F(ParticleFixture, SteadyStateKeepsRateTimesLifetimeAliveWithoutReallocating) {
    ParticleEffect& fx = Make([](ParticleEffect& p) {
        p.emissionRate = 4;
        p.lifetime = 1;
    });
    // Eight steps of 0.25 s let the count settle. From then on each step adds one particle and
    // ends one, so 4 stay alive and the storage must not move.
    s.Frames(8, 0.25f);
    const auto* storage = fx.Particles().data();
    for (int i = 0; i < 40; ++i) {
        s.Frames(1, 0.25f);
        ASSERT_EQ(fx.AliveCount(), 4u);
    }
    EXPECT_EQ(fx.Particles().data(), storage);
}

TEST_F(ParticleFixture, LoopingBurstsAtEveryCycleAndMaxParticlesCaps) {
    ParticleEffect& fx = Make([](ParticleEffect& p) {
        p.emissionRate = 0;
        p.duration = 0.5f;
        p.burst = 2;
        p.lifetime = 100;
    });
    s.Seconds(1.2);
    EXPECT_EQ(fx.AliveCount(), 6u);  // cycles starting at 0, 0.5 and 1.0 s
    fx.maxParticles = 7;
    // The burst at 1.5 s falls in this span and would make 8; the cap lets just one of its two
    // particles in.
    s.Seconds(0.5);
    EXPECT_EQ(fx.AliveCount(), 7u);
}

TEST_F(ParticleFixture, OneShotEmitsForItsDurationThenStopsByItself) {
    ParticleEffect& fx = Make([](ParticleEffect& p) {
        p.looping = false;
        p.duration = 1;
        p.emissionRate = 10;
        p.lifetime = 0.5f;
    });
    s.Seconds(1.0);
    EXPECT_FALSE(fx.IsPlaying());
    s.Seconds(0.25);
    EXPECT_EQ(fx.AliveCount(), 3u);  // born at 0.8, 0.9 and 1.0 s
    s.Seconds(0.5);
    EXPECT_EQ(fx.AliveCount(), 0u);
    EXPECT_FALSE(emitter.IsDestroyed());  // not asked to remove itself
}

TEST_F(ParticleFixture, StopEndsEmissionAndParticlesRunOut) {
    ParticleEffect& fx = Make([](ParticleEffect& p) {
        p.emissionRate = 20;
        p.lifetime = 0.52f;
    });
    s.Seconds(1);
    // One particle every 0.05 s: those born from 0.50 to 1.00 s make 11. A lifetime of 0.52 s
    // keeps deaths off the 0.05 s birth grid, so the count does not hang on rounding.
    ASSERT_EQ(fx.AliveCount(), 11u);  // born at 0.50 s and later
    fx.Stop();
    EXPECT_FALSE(fx.IsPlaying());
    s.Seconds(0.25);
    // At 1.25 s those born from 0.75 to 1.00 s are left; the last dies at 1.52 s.
    EXPECT_EQ(fx.AliveCount(), 6u);
    s.Seconds(0.3);
    EXPECT_EQ(fx.AliveCount(), 0u);
    fx.burst = 4;
    fx.Play();
    EXPECT_EQ(fx.AliveCount(), 4u);
}

TEST_F(ParticleFixture, StopAndRemoveDestroysItsObjectOnceStoppedAndEmpty) {
    ParticleEffect& oneShot = Make([](ParticleEffect& p) {
        p.looping = false;
        p.duration = 0.5f;
        p.emissionRate = 10;
        p.lifetime = 1;
        p.stopAndRemoveWhenDone = true;
    });
    // Kept because the effect's reference is no longer valid once its object is destroyed; looking
    // up the id then gives null.
    const ObjectId oneShotId = oneShot.Object().Id();
    GameObject& loop = s.Object("Loop");
    ParticleEffect& looping = s.Add<ParticleEffect>(loop, [](ParticleEffect& p) {
        p.lifetime = 0.5f;
        p.stopAndRemoveWhenDone = true;
    });
    const ObjectId loopId = loop.Id();
    GameObject& idle = s.Object("Idle");
    s.Add<ParticleEffect>(idle, [](ParticleEffect& p) {
        p.playOnActivate = false;
        p.stopAndRemoveWhenDone = true;
    });
    s.Start();

    s.Seconds(1.4);  // last particle born at 0.5 s lives until 1.5 s
    EXPECT_NE(s.world().Get(oneShotId), nullptr);
    s.Seconds(0.2);
    EXPECT_EQ(s.world().Get(oneShotId), nullptr);

    s.Seconds(3);
    ASSERT_NE(s.world().Get(loopId), nullptr);  // looping never stops by itself
    looping.Stop();
    s.Seconds(0.6);
    EXPECT_EQ(s.world().Get(loopId), nullptr);
    EXPECT_FALSE(idle.IsDestroyed());  // never played, so never done
}

TEST_F(ParticleFixture, ParticlesLeaveAlongTheAxisWithinTheSpreadAndFall) {
    emitter.SetLocalEuler({0, 0, -90});  // the up axis now points along +x
    ParticleEffect& fx = Make([](ParticleEffect& p) {
        p.emissionRate = 0;
        p.burst = 200;
        p.lifetime = 10;
        p.startSpeed = 2;
        p.spreadAngle = 10;
        p.gravity = 9.8f;
    });
    const glm::vec3 axis = emitter.Rotation() * glm::vec3(0, 1, 0);
    // Checked before a frame runs, so gravity has not yet changed the start velocities.
    for (const auto& p : fx.Particles()) {
        EXPECT_NEAR(glm::length(p.velocity), 2.0f, 1e-4f);
        EXPECT_GE(glm::dot(p.velocity / 2.0f, axis), std::cos(glm::radians(10.0f)) - 1e-5f);
    }
    const glm::vec3 before = fx.Particles()[0].velocity;
    // The 10 s lifetime keeps particle 0 the same one across this second. Gravity acts along world
    // y, not along the tilted axis, so x is unchanged.
    s.Seconds(1);
    EXPECT_NEAR(fx.Particles()[0].velocity.y, before.y - 9.8f, 1e-3f);
    EXPECT_NEAR(fx.Particles()[0].velocity.x, before.x, 1e-5f);
}

TEST_F(ParticleFixture, DeactivatingClearsAndReactivatingPlaysAgain) {
    ParticleEffect& fx = Make([](ParticleEffect& p) { p.lifetime = 5; });
    s.Seconds(1);
    ASSERT_GT(fx.AliveCount(), 0u);
    emitter.SetActive(false);
    EXPECT_EQ(fx.AliveCount(), 0u);
    EXPECT_FALSE(fx.IsPlaying());
    // Play has no effect while the object is inactive; reactivating it is what starts the effect
    // again.
    fx.Play();
    EXPECT_FALSE(fx.IsPlaying());
    EXPECT_EQ(fx.AliveCount(), 0u);
    emitter.SetActive(true);
    EXPECT_TRUE(fx.IsPlaying());
}

}  // namespace
}  // namespace cs::test
