/*
 * Checks that GameManager serves as the current GameSession in a scene without a LevelManager. The
 * scene holds a bare player character, a canvas with three references set and a second
 * GameManager; calls then go in through the session pointer, and their effects are read from the
 * manager's fields and the canvas. Destroying the managers must clear the pointer.
 */
#include <gtest/gtest.h>

#include "clinic/CanvasManager.hpp"
#include "clinic/GameManager.hpp"
#include "platform/scene/PlayerCharacter.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/GameSession.hpp"
#include "platform/ui/UiElements.hpp"
#include "support/SceneBuilder.hpp"

namespace cs {
namespace {

using test::SceneBuilder;

// An arcade level's managers: no LevelManager, a runner that is only a player character.
TEST(GameSession, TheGameManagerIsTheSessionAndMeasuresItsOwnPlayerWithoutTheClinic) {
    SceneBuilder s;
    GameObject& runner = s.Object("Runner");
    auto& character = s.Add<PlayerCharacter>(runner);
    GameObject& managers = s.Object("Managers");
    GameManager& game =
        s.Add<GameManager>(managers, [&](GameManager& g) { g.player = &character; });
    Image& bar = s.Add<Image>(s.Object("Bar"));
    GameObject& finish = s.Object("Finish").Inactive();
    TextLabel& info = s.Add<TextLabel>(s.Object("Info", &finish));
    s.Add<CanvasManager>(managers, [&](CanvasManager& c) {
        c.levelSliderImage = &bar;
        c.finishRect = &finish;
        c.finishInfoText = &info;
    });
    GameObject& second = s.Object("SecondManagers");
    s.Add<GameManager>(second);
    s.Start();

    GameSession* session = GameSession::current;
    // Stops the test on failure, because the pointer is used from here on.
    ASSERT_EQ(session, static_cast<GameSession*>(&game));  // the duplicate did not take it
    EXPECT_EQ(session->Player(), &runner);
    EXPECT_EQ(session->LevelPlayer(), &runner);
    EXPECT_EQ(session->LevelProgressImage(), &bar);
    EXPECT_FALSE(session->IsGameRunning());
    session->SetWaitingForPlayer(true);
    EXPECT_TRUE(game.waitIOPlayer);
    EXPECT_TRUE(session->IsWaitingForPlayer());
    session->StartGame();
    EXPECT_TRUE(game.isGameRunning);
    // Reaches past the manager to the canvas: the flag drops, the win text is set and the finish
    // panel opens.
    session->LevelComplete();
    EXPECT_FALSE(game.isGameRunning);
    EXPECT_EQ(info.text, "Congratulations");
    EXPECT_TRUE(finish.ActiveSelf());

    // The pointer is checked a frame later, when the destruction has gone through.
    s.world().Destroy(managers);
    s.Frames(1);
    EXPECT_EQ(GameSession::current, nullptr);
}

}  // namespace
}  // namespace cs
