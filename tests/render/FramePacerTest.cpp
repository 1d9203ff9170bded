#include <gtest/gtest.h>

#include "render/FramePacer.hpp"

namespace cs::test {
namespace {

constexpr double kPeriod = 1.0 / 60;

TEST(FramePacer, WaitsOutTheRestOfThePeriodFromTheFramesStart) {
    FramePacer p;
    // A frame that took 5 ms waits out the rest of its period.
    EXPECT_NEAR(p.Next(60, 10.0, 10.005), kPeriod - 0.005, 1e-9);
    // 30 fps waits twice as long; no target caps at 240.
    FramePacer slow;
    EXPECT_NEAR(slow.Next(30, 0.0, 0.0), 1.0 / 30, 1e-9);
    FramePacer uncapped;
    EXPECT_NEAR(uncapped.Next(0, 1.0, 1.0), 1.0 / 240, 1e-9);
}

TEST(FramePacer, AFrameThatStartsOnItsDeadlineKeepsThePhase) {
    FramePacer p;
    p.Next(60, 0.0, 0.004);
    // The wait overshot by 0.3 ms: the next deadline is still two periods from the first start.
    EXPECT_NEAR(p.Next(60, kPeriod + 0.0003, kPeriod + 0.006), 2 * kPeriod - kPeriod - 0.006,
                1e-9);
}

TEST(FramePacer, ALateFrameNeitherSleepsNorRushesTheNextOnes) {
    FramePacer p;
    p.Next(60, 0.0, 0.002);
    // This frame ran 30 ms from its start: no sleep at all.
    EXPECT_EQ(p.Next(60, kPeriod, kPeriod + 0.030), 0.0);
    // The next frame starts at once, late; its period runs from its own start.
    const double start = kPeriod + 0.030;
    EXPECT_NEAR(p.Next(60, start, start + 0.004), kPeriod - 0.004, 1e-9);
    // Half a second late: still one ordinary period, no burst of zero-wait frames.
    EXPECT_NEAR(p.Next(60, 1.0, 1.001), kPeriod - 0.001, 1e-9);
}

}  // namespace
}  // namespace cs::test
