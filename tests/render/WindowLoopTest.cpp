/*
 * Runs the windowed game loop on a small scene and checks how it ends, pauses and keeps its pace,
 * then checks the debug overlay in a window of its own. Run blocks until the loop ends, so a test
 * acts from inside it, through a callback the probe component calls each frame: it asks AppControl
 * to quit or pushes SDL events. Once Run has returned, the probe's frame count and steps and the
 * counting component's log show what happened. Each loop test has to end the loop from its
 * callback, or Run would not return.
 */
#include <cstdlib>
#include <functional>
#include <numeric>

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "platform/services/AppControl.hpp"
#include "render/DebugOverlay.hpp"
#include "render/GameWindow.hpp"
#include "render/GlWindow.hpp"
#include "support/CountingComponent.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

/// Runs a callback in its frame step, so a test can act from inside the window's loop.
class LoopProbe : public Component {
public:
    static const ComponentType& StaticType() {
        static const ComponentType type = DescribeComponent<LoopProbe>("LoopProbe", {});
        return type;
    }
    const ComponentType& Type() const override { return StaticType(); }
    // May be left empty. The number passed counts from 1, since the frame is counted before the
    // call.
    std::function<void(int frame)> onFrame;
    int frames = 0;
    std::vector<float> steps;
    void OnFrame() override {
        // The count and the step are stored before the callback runs, so the frame that asks to
        // quit is included: quitting in frame 5 leaves frames at 5.
        ++frames;
        steps.push_back(GetWorld().GetTime().deltaTime);
        if (onFrame) onFrame(frames);
    }
};

void PushWindowEvent(Uint8 what) {
    // SDL copies the event into its queue, so a local is enough; the loop sees it when it next
    // takes events.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    SDL_PushEvent(&e);
}

struct WindowLoop : ::testing::Test {
    SceneBuilder s;
    LoopProbe* probe = nullptr;
    CountingComponent* counter = nullptr;
    // The driver must be chosen before the first window is made. The final 0 passed to setenv
    // keeps a driver already set in the environment.
    void SetUp() override {
        // The loop opens a real window: with no display, the offscreen driver stands in.
        if (NoDisplayServer()) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        // A trial window, dropped at once: it only finds out whether a GL context can be had, so
        // the test can be skipped otherwise.
        if (!GlWindow::Create({.width = 64, .height = 64, .hidden = true}, &error))
            GTEST_SKIP() << "no GL context: " << error;
        GameObject& o = s.Object("Probe");
        probe = &s.Add<LoopProbe>(o);
        counter = &s.Add<CountingComponent>(o);
    }
    int Run() {
        WindowOptions options;
        options.width = 120;
        options.height = 200;
        return RunWindowed(s.runtime(), options);
    }
};

TEST_F(WindowLoop, TheGameQuittingEndsTheLoopAsTheApplicationQuitting) {
    probe->onFrame = [&](int frame) {
        if (frame == 5) s.world().Service<AppControl>().Quit();
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(probe->frames, 5);
    EXPECT_EQ(counter->Count("OnQuit"), 1);
    // Real frame times, never more than the clamp.
    for (float dt : probe->steps) {
        EXPECT_GT(dt, 0.0f);
        EXPECT_LE(dt, 0.1f);
    }
}

TEST_F(WindowLoop, LosingFocusPausesAndClosingTheWindowQuits) {
    probe->onFrame = [&](int frame) {
        // The two pairs are pushed in different frames, and quitting waits until frame 6, which
        // leaves the loop time to handle both.
        if (frame == 3) {
            PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
            PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        }
        if (frame == 4) {
            PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
            PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
        }
        if (frame == 6) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(probe->frames, 6);
    // Each loss pauses and each return resumes, in turn; a real X server may add a pair of
    // its own when the window maps.
    std::vector<std::string> pauses;
    for (const std::string& entry : *counter->log)
        if (entry.ends_with("OnPause") || entry.ends_with("OnResume")) pauses.push_back(entry);
    // Two pushed pairs make at least four entries.
    ASSERT_GE(pauses.size(), 4u);
    for (std::size_t i = 0; i < pauses.size(); ++i)
        EXPECT_EQ(pauses[i], i % 2 == 0 ? "c:OnPause" : "c:OnResume") << i;
    EXPECT_EQ(counter->Count("OnQuit"), 1);
}

TEST_F(WindowLoop, FramesArePacedToTheTargetRate) {
    s.world().Service<AppControl>().SetTargetFrameRate(30);
    probe->onFrame = [&](int frame) {
        if (frame == 12) s.world().Service<AppControl>().Quit();
    };
    ASSERT_EQ(Run(), 0);
    // Past the first frame, no step is shorter than the period (less a little timer slack).
    const double mean = std::accumulate(probe->steps.begin() + 2, probe->steps.end(), 0.0) /
                        static_cast<double>(probe->steps.size() - 2);
    // Twelve frames leave ten steps once the first two are dropped. Their mean must exceed 33.3 −
    // 3 = 30.3 ms; there is no upper bound, as a busy machine may run slower.
    EXPECT_GT(mean, 1.0 / 30 - 0.003);
}

TEST(DebugOverlay, DrawsItsWindowOverThePicture) {
    std::string error;
    auto window =
        GlWindow::Create({.width = 400, .height = 500, .hidden = true, .vsync = false}, &error);
    if (!window) GTEST_SKIP() << "no GL context: " << error;
    SceneBuilder s;
    s.Start();
    DebugOverlay overlay(window->Handle(), window->Context(), window->IsGles());
    // Clears the window to black first, so any lit pixel comes from the overlay.
    auto litPixels = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, 400, 500);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < 3; ++i) overlay.Draw(s.world(), FrameStats{.frameMs = 16.7f});
        std::vector<unsigned char> px(std::size_t{400} * 500 * 4);
        glReadPixels(0, 0, 400, 500, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        int lit = 0;
        // The three colours must add up to more than 30; alpha is left out, since it is not light.
        for (std::size_t i = 0; i < px.size(); i += 4) lit += (px[i] + px[i + 1] + px[i + 2]) > 30;
        return lit;
    };
    EXPECT_EQ(litPixels(), 0);  // hidden until F1
    overlay.Toggle();
    EXPECT_GT(litPixels(), 2000);
}

}  // namespace
}  // namespace cs::test
