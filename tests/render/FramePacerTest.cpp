#include <gtest/gtest.h>

#include "render/FramePacer.hpp"

namespace cs::test {
namespace {

TEST(FramePacer, KeepsDeadlinesOnePeriodApart) {
    FramePacer p;
    EXPECT_NEAR(p.Next(60, 10.0), 1.0 / 60, 1e-9);
    // A frame that took 5 ms waits out the rest of its period.
    EXPECT_NEAR(p.Next(60, 10.0 + 1.0 / 60 + 0.005), 1.0 / 60 - 0.005, 1e-9);
    // 30 fps waits twice as long.
    FramePacer slow;
    EXPECT_NEAR(slow.Next(30, 0.0), 1.0 / 30, 1e-9);
}

TEST(FramePacer, ALateFrameMovesTheDeadlinesOnInsteadOfRushing) {
    FramePacer p;
    p.Next(60, 0.0);
    // Half a second late: no burst of zero-wait frames to catch up.
    EXPECT_NEAR(p.Next(60, 0.5), 1.0 / 60, 1e-9);
    EXPECT_NEAR(p.Next(60, 0.5 + 1.0 / 60), 1.0 / 60, 1e-9);
}

TEST(FramePacer, NoTargetCapsAt240) {
    FramePacer p;
    EXPECT_NEAR(p.Next(0, 1.0), 1.0 / 240, 1e-9);
}

}  // namespace
}  // namespace cs::test
