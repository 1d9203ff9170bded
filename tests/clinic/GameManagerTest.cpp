/*
 * Drives the clinic's screens and game manager through a small scene built in code, and checks
 * what lands in UI objects, stored preferences, analytics and app settings. Screens wires the
 * objects together; a test may still add components or stored values, then calls Start and moves
 * time on with Frames or Seconds. GameManager and CanvasManager each publish themselves through a
 * static instance, so the last tests cover who holds it when a duplicate appears and when the
 * scene ends.
 */
#include <gtest/gtest.h>

#include "clinic/GameManager.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/SaveKeys.hpp"
#include "platform/services/Analytics.hpp"
#include "platform/services/AppControl.hpp"
#include "platform/services/Log.hpp"
#include "platform/ui/UiElements.hpp"
#include "support/SceneBuilder.hpp"

namespace cs {
namespace {

using test::SceneBuilder;

/// The finish screen as the clinic authors it: text, the two buttons, the in-game panel and a
/// faded-out finish panel.
struct Screens {
    // Members are initialised in declaration order, so the builder has to stay first and the
    // managers and panels have to stay above the canvas that points at them.
    SceneBuilder s;
    GameObject& managers = s.Object("Managers");
    GameManager& game = s.Add<GameManager>(managers);
    GameObject& mainMenu = s.Object("MainMenu").Inactive();
    GameObject& inGame = s.Object("InGame");
    GameObject& tutorialPanel = s.Object("TutorialPanel");
    GameObject& finish = s.Object("Finish").Inactive();
    FadingGroup& fade = s.Add<FadingGroup>(finish, [](FadingGroup& f) { f.alpha = 0; });
    GameObject& next = s.Object("Next", &finish).Inactive();
    GameObject& retry = s.Object("Retry", &finish).Inactive();
    TextLabel& info = s.Add<TextLabel>(s.Object("Info", &finish));
    CanvasManager& canvas = s.Add<CanvasManager>(managers, [this](CanvasManager& m) {
        m.mainMenuRect = &mainMenu;
        m.inGameRect = &inGame;
        m.tutorialRect = &tutorialPanel;
        m.finishRect = &finish;
        m.nextLevelButton = &next;
        m.retryLevelButton = &retry;
        m.finishInfoText = &info;
    });

    // The release is fed only after the frame has run, so that frame sees the key go down.
    void Press(Key key) {
        s.input().FeedKeyDown(key);
        s.Frames(1);
        s.input().FeedKeyUp(key);
    }
};

TEST(CanvasManager, CreationShowsTheMainMenu) {
    Screens sc;
    sc.s.Start();
    EXPECT_EQ(CanvasManager::instance, &sc.canvas);
    EXPECT_TRUE(sc.mainMenu.ActiveSelf());
}

TEST(CanvasManager, DebugKeysOpenTheFinishScreen) {
    struct Case {
        Key key;
        const char* text;
        bool nextShown;
    };
    for (const Case k : {Case{Key::C, "Congratulations", true}, Case{Key::F, "Fail", false}}) {
        // A new scene for each key keeps the finish screen closed and the fade at zero when the
        // second case begins.
        Screens sc;
        sc.s.Start();
        sc.game.isGameRunning = true;
        sc.Press(k.key);

        EXPECT_EQ(sc.info.text, k.text);
        EXPECT_EQ(sc.next.ActiveSelf(), k.nextShown) << k.text;
        EXPECT_EQ(sc.retry.ActiveSelf(), !k.nextShown) << k.text;
        EXPECT_FALSE(sc.inGame.ActiveSelf());
        EXPECT_TRUE(sc.finish.ActiveSelf());
        EXPECT_FALSE(sc.game.isGameRunning);

        sc.s.Seconds(1.0);
        EXPECT_GT(sc.fade.alpha, 0.0f);
        EXPECT_LT(sc.fade.alpha, 1.0f) << "the fade lasts two seconds";
        // 1.0 + 1.05 = 2.05 s, just past the two-second fade, so a frame of rounding cannot leave
        // alpha short of 1.
        sc.s.Seconds(1.05);
        EXPECT_FLOAT_EQ(sc.fade.alpha, 1.0f);
    }
}

TEST(CanvasManager, TapToPlayHidesTheTutorialPanelAndStartsTheGame) {
    Screens sc;
    sc.s.Start();
    sc.canvas.TapToPlayButtonClick();
    EXPECT_FALSE(sc.tutorialPanel.ActiveSelf());
    EXPECT_TRUE(sc.game.isGameRunning);
}

TEST(CanvasManager, NextLevelButtonRaisesTheStoredLevelAndNothingElse) {
    Screens sc;
    LevelManager& lm = sc.s.Add<LevelManager>(sc.managers, [](LevelManager& l) { l.money = 7; });
    // Has to be stored before Start, which loads the level; two clicks then take it from 3 to 5.
    sc.s.runtime().Prefs().SetInt(keys::Level, 3);
    Button& button = sc.s.Add<Button>(sc.next, [&](Button& b) {
        b.onClickTarget = &sc.canvas;
        b.onClick = "NextLevel";
    });
    sc.s.Start();
    sc.canvas.OpenFinishRect(true);  // the button lives on the finish screen
    // Taken after Start and after the finish screen opens, so what those steps write is not blamed
    // on the button.
    const auto before = sc.s.runtime().Prefs().All();

    EXPECT_TRUE(button.Click());
    EXPECT_TRUE(button.Click());
    EXPECT_EQ(sc.s.runtime().Prefs().GetInt(keys::Level), 5);
    EXPECT_EQ(lm.level, 5);
    EXPECT_EQ(lm.money, 7);
    EXPECT_EQ(sc.s.runtime().Prefs().GetInt(keys::Money), 7);
    auto after = sc.s.runtime().Prefs().All();
    EXPECT_EQ(after.size(), before.size());
    // A size mismatch above does not end the test, so the shorter length bounds the loop. Entries
    // are compared by position, which relies on All giving the same order both times.
    for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
        if (after[i].key == keys::Level) continue;
        EXPECT_EQ(after[i].value, before[i].value) << after[i].key;
    }

    sc.canvas.RestartGame();
    EXPECT_EQ(sc.s.runtime().Prefs().GetInt(keys::Level), 5);
}

TEST(GameManager, ProgressionEventsCarryTheirNames) {
    Screens sc;
    sc.s.Start();
    const Analytics& analytics = sc.s.runtime().GetAnalytics();

    sc.game.StartGame();
    // Lowered again so that the check below would notice if the unlock raised it.
    sc.game.isGameRunning = false;
    sc.game.NewIslandUnlocked();

    ASSERT_EQ(analytics.Events().size(), 2u);
    EXPECT_EQ(analytics.Events()[0].status, ProgressionStatus::Start);
    EXPECT_EQ(analytics.Events()[0].name, "Start The Game");
    EXPECT_EQ(analytics.Events()[1].status, ProgressionStatus::Complete);
    EXPECT_EQ(analytics.Events()[1].name, "Complete The Game");
    EXPECT_FALSE(sc.game.isGameRunning) << "an unlocked room only reports";
    ASSERT_FALSE(Log::Recent().empty());
    EXPECT_EQ(Log::Recent().back().message, "<color=#5fe769><b>Game is started!</b> </color>");
}

TEST(GameManager, FinishTheGameOnlyStopsTheRunningFlag) {
    Screens sc;
    sc.s.Start();
    sc.game.isGameRunning = true;
    // Unlike the debug keys, this path leaves the finish screen closed.
    sc.game.FinishTheGame();
    EXPECT_FALSE(sc.game.isGameRunning);
    EXPECT_FALSE(sc.finish.ActiveSelf());
}

TEST(GameManager, DuplicatesDestroyThemselvesWhileSettingsStillApply) {
    Screens sc;
    sc.s.Start();
    AppControl& app = sc.s.runtime().App();
    EXPECT_EQ(app.TargetFrameRate(), 60);
    EXPECT_EQ(app.SleepTimeout(), AppControl::kSleepNever);

    // Someone changed the settings; a late duplicate must still put them back.
    app.SetTargetFrameRate(30);
    app.SetSleepTimeout(15);
    GameObject& copy = sc.s.Object("MoreManagers");
    sc.s.Add<GameManager>(copy);
    sc.s.Add<CanvasManager>(copy);
    sc.s.Start();
    // Read while the duplicate still exists; after the next frame the reference dangles and only
    // the id can be looked up.
    const ObjectId id = copy.Id();
    EXPECT_EQ(app.TargetFrameRate(), 60);
    EXPECT_EQ(app.SleepTimeout(), AppControl::kSleepNever);

    sc.s.Frames(1);
    EXPECT_EQ(sc.s.world().Get(id), nullptr);
    EXPECT_EQ(GameManager::instance, &sc.game);
    EXPECT_EQ(CanvasManager::instance, &sc.canvas);
}

TEST(GameManager, InstancesAreReleasedWithTheirScene) {
    {
        Screens sc;
        sc.s.Start();
        EXPECT_EQ(GameManager::instance, &sc.game);
    }
    // The statics outlive the scene, so a pointer left here would dangle and make the next scene's
    // managers look like duplicates.
    EXPECT_EQ(GameManager::instance, nullptr);
    EXPECT_EQ(CanvasManager::instance, nullptr);
}

}  // namespace
}  // namespace cs
