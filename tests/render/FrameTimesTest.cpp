#include <gtest/gtest.h>

#include "render/FrameTimes.hpp"

namespace cs::test {
namespace {

TEST(FrameTimes, PercentilesReadToATenthOfAMillisecondAndTheWorstIsExact) {
    FrameTimes t;
    EXPECT_EQ(t.Percentile(0.5), 0.0);
    // 98 frames of 16.65 ms, one of 20 ms and one hitch of 450 ms (past the histogram).
    for (int i = 0; i < 98; ++i) t.Add(16.65);
    t.Add(20.0);
    t.Add(450.0);
    EXPECT_EQ(t.Count(), 100u);
    EXPECT_NEAR(t.Percentile(0.5), 16.7, 1e-9);
    EXPECT_NEAR(t.Percentile(0.98), 16.7, 1e-9);
    EXPECT_NEAR(t.Percentile(0.99), 20.1, 1e-9);
    EXPECT_EQ(t.Percentile(1.0), 450.0);
    EXPECT_EQ(t.Worst(), 450.0);
}

TEST(FrameTimes, APercentileNeverReadsAboveTheWorstFrame) {
    FrameTimes t;
    t.Add(3.04);
    t.Add(-1.0);  // a clock step back counts as an instant frame
    EXPECT_EQ(t.Percentile(1.0), 3.04);
    EXPECT_NEAR(t.Percentile(0.5), 0.1, 1e-9);
}

}  // namespace
}  // namespace cs::test
