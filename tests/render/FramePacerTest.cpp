#include <gtest/gtest.h>

#include "platform/services/AppControl.hpp"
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
    EXPECT_NEAR(p.Next(60, kPeriod + 0.0003, kPeriod + 0.006), 2 * kPeriod - kPeriod - 0.006, 1e-9);
}

TEST(FramePacer, ALateFrameIsMadeUpByTheNextOnesWithinAPeriod) {
    FramePacer p;
    p.Next(60, 0.0, 0.002);
    // This frame ran 20 ms from its start: no sleep at all.
    EXPECT_EQ(p.Next(60, kPeriod, kPeriod + 0.020), 0.0);
    // The next one starts 3.3 ms late and keeps the chain: it is due three periods in.
    const double start = kPeriod + 0.020;
    EXPECT_NEAR(p.Next(60, start, start + 0.004), 3 * kPeriod - start - 0.004, 1e-9);
}

TEST(FramePacer, FramesOfVaryingCostAverageTheWholeRate) {
    // 13 ms of work with every tenth frame at 19 ms: on average well inside the period, so
    // 600 frames must take 600 periods, not a period plus each late frame's lateness.
    FramePacer p;
    double t = 0.0;
    for (int i = 0; i < 600; ++i) {
        const double work = i % 10 == 4 ? 0.019 : 0.013;
        t += work + p.Next(60, t, t + work);
    }
    EXPECT_NEAR(t, 600 * kPeriod, 0.002);
}

TEST(FramePacer, AStallRestartsThePaceWithoutABurst) {
    FramePacer p;
    p.Next(60, 0.0, 0.002);
    // Half a second late: one ordinary period from its start, no run of zero-wait frames.
    EXPECT_NEAR(p.Next(60, 0.5, 0.501), kPeriod - 0.001, 1e-9);
    EXPECT_NEAR(p.Next(60, 0.5 + kPeriod, 0.5 + kPeriod + 0.004), kPeriod - 0.004, 1e-9);
}

// The battery saver caps the game's 60 fps request at 30, also over vsync (which alone would
// hold the display's 60): the window paces what the cap and the request leave.
TEST(FramePacer, TheBatterySaversCapIsPacedOverTheGamesRequestAndVsync) {
    struct Case {
        int requested, cap;
        bool vsync;
        int refresh, paced;
    };
    const Case cases[] = {
        {60, 0, true, 60, 0},    // vsync holds 60 by itself
        {60, 30, true, 60, 30},  // saver on: paced at 30 over vsync
        {60, 30, false, 0, 30},  // no vsync: paced at 30
        {60, 0, false, 0, 60},  {0, 30, true, 60, 30},
        {0, 0, false, 0, 60},   {20, 30, true, 60, 20},  // a request below the cap stands
        {60, 30, true, 0, 30},                           // refresh unknown
    };
    for (const Case& c : cases) {
        AppControl app;
        app.SetTargetFrameRate(c.requested);
        app.SetFrameRateCap(c.cap);
        SCOPED_TRACE(testing::Message() << c.requested << " fps asked, cap " << c.cap);
        EXPECT_EQ(FramePacer::Rate(app.PacedFrameRate(), c.vsync, c.refresh), c.paced);
    }
    // Whichever comes first: the game's request after the cap still paces at the cap.
    AppControl app;
    app.SetFrameRateCap(30);
    app.SetTargetFrameRate(60);
    EXPECT_EQ(app.PacedFrameRate(), 30);
    app.SetFrameRateCap(0);
    EXPECT_EQ(app.PacedFrameRate(), 60);
}

}  // namespace
}  // namespace cs::test
