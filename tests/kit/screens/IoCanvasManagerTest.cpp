/*
 * Checks the race screen: its single instance, the wait for an opponent with its countdown, the
 * finish panel and the buttons that start a game. The screen's routines run on scene time, so the
 * tests step fixed 0.02 s frames and watch the label text, the session flags and the haptic count
 * change. The number of waiting rounds is random, so one test only bounds it while another runs
 * many seeds. One fixture builds the whole canvas, and each test calls Start itself.
 */
#include <gtest/gtest.h>

#include "../KitSession.hpp"
#include "kit/screens/IoCanvasManager.hpp"
#include "platform/scene/World.hpp"
#include "platform/ui/UiElements.hpp"
#include "support/SceneBuilder.hpp"

namespace cs::test {
namespace {

// Panels begin in the state opposite to the one a test expects, such as Start hidden or Retry
// shown, so a call that does nothing is noticed.
struct RaceScreen : ::testing::Test {
    KitSession session;
    SceneBuilder s;
    GameObject& canvas = s.Object("RaceCanvas");
    GameObject& start = s.Object("Start", &canvas).Inactive();
    GameObject& wait = s.Object("Wait", &canvas).Inactive();
    GameObject& finish = s.Object("Finish", &canvas).Inactive();
    GameObject& inGame = s.Object("InGame", &canvas);
    GameObject& next = s.Object("Next", &canvas).Inactive();
    GameObject& retry = s.Object("Retry", &canvas);
    GameObject& flag = s.Object("Flag", &canvas);
    TextLabel& waitText = s.Add<TextLabel>(wait);
    TextLabel& info = s.Add<TextLabel>(s.Object("Info", &finish));
    TextLabel& name = s.Add<TextLabel>(s.Object("Name", &finish));
    Image& winnerFlag = s.Add<Image>(flag);
    FadingGroup& group = s.Add<FadingGroup>(finish, [](FadingGroup& g) { g.alpha = 0.0f; });
    // Members are initialised in the order of declaration, so the screen has to stay below the
    // objects and labels it points to.
    IoCanvasManager& screen = s.Add<IoCanvasManager>(canvas, [&](IoCanvasManager& m) {
        m.startRect = &start;
        m.inGameRect = &inGame;
        m.finishRect = &finish;
        m.nextLevelButton = &next;
        m.retryLevelButton = &retry;
        m.waitText = &waitText;
        m.finishInfoText = &info;
        m.winnerName = &name;
        m.winnerPlayerFlag = &winnerFlag;
    });

    // A running total and not the pulses since the last call.
    std::size_t Pulses() { return s.runtime().GetHaptics().HeavyImpactCount(); }
};

TEST_F(RaceScreen, TheStartPanelShowsOnceAndTheScreenSurvivesLoads) {
    s.Start();
    s.Frames(1);
    EXPECT_EQ(IoCanvasManager::instance, &screen);
    EXPECT_TRUE(start.ActiveSelf());
    EXPECT_TRUE(s.world().IsKeptAcrossLoads(canvas));
    // The panel is closed by hand, and the following frames must not open it again.
    start.SetActive(false);
    s.Frames(3);
    EXPECT_FALSE(start.ActiveSelf());

    // A later scene's copy removes itself at once; the first stays the instance.
    GameObject& levelRoot = s.Object("LevelUi");
    GameObject& copyObject = s.Object("RaceCanvasCopy", &levelRoot);
    GameObject& copyStart = s.Object("CopyStart", &copyObject).Inactive();
    s.Add<IoCanvasManager>(copyObject, [&](IoCanvasManager& m) { m.startRect = &copyStart; });
    const ObjectId copyId = copyObject.Id();
    s.Start();
    // Checked before any frame runs: the copy is switched off within Start, while the object
    // itself goes in the next frame.
    EXPECT_FALSE(copyObject.ActiveInHierarchy());
    s.Frames(1);
    EXPECT_EQ(s.world().Get(copyId), nullptr);
    EXPECT_EQ(IoCanvasManager::instance, &screen);
    EXPECT_FALSE(s.world().IsKeptAcrossLoads(levelRoot));  // the copy's scene goes on a load
}

TEST_F(RaceScreen, CountdownShowsThreeTwoOneThenGoWithAPulseEach) {
    s.Start();
    s.Frames(1);
    // The routine runs up to its first wait inside this call, so the flag and the panel can be
    // checked without a frame.
    screen.StartRoutine(screen.WaitingForOppenent());
    EXPECT_TRUE(session.waiting);
    EXPECT_TRUE(wait.ActiveSelf());

    // Step in whole fixed steps and note when each label first appears.
    std::vector<std::pair<std::string, double>> seen;
    std::vector<std::size_t> pulses;
    double countdownStart = -1.0;
    // The limit of 500 frames, 10 s, keeps a routine that never ends from hanging the test.
    for (int i = 0; i < 500 && wait.ActiveSelf(); ++i) {
        s.Frames(1, 0.02f);
        const double now = s.world().GetTime().time;
        if (seen.empty() || seen.back().first != waitText.text) {
            seen.emplace_back(waitText.text, now);
            if (waitText.text == "3") countdownStart = now;
            pulses.push_back(Pulses());
        }
    }
    ASSERT_GE(countdownStart, 0.0);
    std::vector<std::string> dots, count;
    std::vector<double> at;
    for (const auto& [text, t] : seen) {
        if (text.starts_with("Waiting For Oppenent")) {
            dots.push_back(text);
        } else {
            count.push_back(text);
            // Times count from the "3", because the random waiting before it has no fixed length.
            at.push_back(t - countdownStart);
        }
    }
    // One to four rounds of dots, each ".", "..", "...".
    ASSERT_FALSE(dots.empty());
    // At most four rounds of three labels each. A round that broke off early would leave a
    // remainder in the next check.
    EXPECT_LE(dots.size(), 12u);
    EXPECT_EQ(dots.size() % 3, 0u);
    EXPECT_EQ(dots[0], "Waiting For Oppenent.");
    EXPECT_EQ(dots[2], "Waiting For Oppenent...");
    EXPECT_EQ(count, (std::vector<std::string>{"3", "2", "1", "GO !"}));
    ASSERT_EQ(at.size(), 4u);
    // "2" comes after 0.5 s, "1" after 1.0 s and "GO !" after 2.0 s, so the last gap is twice as
    // long. A change is seen up to one 0.02 s step late, hence the tolerance.
    EXPECT_NEAR(at[1], 0.5, 0.021);
    EXPECT_NEAR(at[2], 1.0, 0.021);
    EXPECT_NEAR(at[3], 2.0, 0.021);
    EXPECT_EQ(Pulses(), 4u);
    EXPECT_EQ(pulses.back(), 4u);  // the fourth came with "GO !"
    EXPECT_FALSE(session.waiting);
    EXPECT_FALSE(wait.ActiveSelf());  // hidden half a second after "GO !"
}

// The odds match a chance to stop of 1/4, 2/4, 3/4 and 4/4 after successive rounds: two rounds
// have 3/4 * 2/4 = 3/8, three have 3/4 * 2/4 * 3/4 = 9/32.
TEST_F(RaceScreen, TheWaitingRoundsFollowTheirOddsOverManySeeds) {
    // 1/4, 3/8, 9/32, 3/32 for one to four rounds: each count must turn up over 64 runs.
    s.Start();
    // Indexed by the number of rounds, so index 0 stays unused.
    std::array<int, 5> rounds{};
    for (std::uint64_t seed = 1; seed <= 64; ++seed) {
        // A fixed seed for each run makes the tally the same every time the test is run.
        s.runtime().GetRandom().Seed(seed);
        screen.StartRoutine(screen.WaitingForOppenent());
        int dots = 0;
        for (int i = 0; i < 400 && session.waiting; ++i) {
            const std::string before = waitText.text;
            s.Frames(1, 0.02f);
            // Only the label with a single dot ends in "t.", so this counts rounds and not labels.
            if (waitText.text != before && waitText.text.ends_with("t.")) ++dots;
        }
        ASSERT_FALSE(session.waiting);
        ASSERT_GE(dots, 1);
        ASSERT_LE(dots, 4);
        ++rounds[static_cast<std::size_t>(dots)];
    }
    for (int n = 1; n <= 4; ++n) EXPECT_GT(rounds[static_cast<std::size_t>(n)], 0) << n;
    // Over 64 runs about 24 are expected with two rounds and 6 with four.
    EXPECT_GT(rounds[2], rounds[4]);
}

TEST_F(RaceScreen, TheFinishPanelNamesTheWinnerEvenOnFailure) {
    s.Start();
    Image& picture =
        s.Add<Image>(s.Object("Picture"), [](Image& i) { i.sprite = Sprite{"emoji:1F1F9-1F1F7"}; });
    // The first argument reports a lost race. The panel still names the winner and offers Next in
    // place of Retry.
    screen.OpenFinishRect(false, "Ayla", &picture);
    EXPECT_EQ(info.text, "Winner");
    EXPECT_EQ(name.text, "Ayla");
    EXPECT_EQ(winnerFlag.sprite.ref, "emoji:1F1F9-1F1F7");
    EXPECT_FALSE(retry.ActiveSelf());
    EXPECT_TRUE(next.ActiveSelf());
    EXPECT_FALSE(inGame.ActiveSelf());
    EXPECT_TRUE(finish.ActiveSelf());
    // The fade is under way after one second and complete after 2.1 s.
    s.Seconds(1.0);
    EXPECT_GT(group.alpha, 0.3f);
    EXPECT_LT(group.alpha, 1.0f);
    s.Seconds(1.1);
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);
}

TEST_F(RaceScreen, NextAndRestartStartTheGame) {
    s.Start();
    session.running = false;
    // NextLevel already sets the game running, and RestartGame must start it again all the same:
    // two calls, two starts.
    screen.NextLevel();
    screen.RestartGame();
    EXPECT_EQ(session.starts, 2);
    EXPECT_TRUE(session.running);
}

}  // namespace
}  // namespace cs::test
