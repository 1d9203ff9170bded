/*
 * Keeps the running flag, sends progression events and serves as the current GameSession, through
 * which other code asks for the player and the progress image. StartGame raises the flag;
 * finishing, completing or failing lowers it, and the last two also open the canvas's finish
 * screen. The canvas and the level manager are looked up through their static instances at each
 * call, so either may be absent.
 */
#include "clinic/GameManager.hpp"

#include "clinic/LevelManager.hpp"
#include "platform/scene/PlayerCharacter.hpp"
#include "platform/scene/SingleInstance.hpp"
#include "platform/services/Analytics.hpp"
#include "platform/services/AppControl.hpp"
#include "platform/services/Log.hpp"
#include "platform/ui/UiElements.hpp"
#include "therapists/PlayerDisplay.hpp"

namespace cs {

GameManager* GameManager::instance = nullptr;

const ComponentType& GameManager::StaticType() {
    static const ComponentType type = DescribeComponent<GameManager>(
        "GameManager",
        {Field<&GameManager::isGameRunning>("isGameRunning"),
         Field<&GameManager::waitIOPlayer>("waitIOPlayer"), Field<&GameManager::player>("player")},
        {Operation<&GameManager::StartGame>("StartGame"),
         Operation<&GameManager::NewIslandUnlocked>("NewIslandUnlocked"),
         Operation<&GameManager::FinishTheGame>("FinishTheGame"),
         Operation<&GameManager::LevelComplete>("LevelComplete"),
         Operation<&GameManager::LevelFail>("LevelFail")});
    return type;
}

void GameManager::OnCreate() {
    // Only the object that wins the instance becomes the session, which keeps the two pointers on
    // the same manager.
    if (ClaimInstance(instance, *this)) GameSession::current = this;
    // A duplicate applies these too: they are application-wide and idempotent.
    AppControl& app = GetWorld().Service<AppControl>();
    app.SetTargetFrameRate(60);
    app.SetSleepTimeout(AppControl::kSleepNever);
}

GameManager::~GameManager() {
    // The test matters when a duplicate is destroyed: it must not clear the session that the real
    // instance still serves.
    if (GameSession::current == this) GameSession::current = nullptr;
    ReleaseInstance(instance, *this);
}

GameObject* GameManager::Player() const {
    return player ? &player->Object() : nullptr;
}

// The level manager's player takes precedence over this component's own, and the result is null
// when neither is set.
GameObject* GameManager::LevelPlayer() const {
    // A level without the clinic's manager (an arcade level) measures the game's own player.
    if (LevelManager::instance && LevelManager::instance->player)
        return &LevelManager::instance->player->Object();
    return Player();
}

Image* GameManager::LevelProgressImage() const {
    return CanvasManager::instance ? CanvasManager::instance->levelSliderImage : nullptr;
}

void GameManager::StartGame() {
    Log::Info("<color=#5fe769><b>Game is started!</b> </color>");
    GetWorld().Service<Analytics>().ProgressionEvent(ProgressionStatus::Start, "Start The Game");
    isGameRunning = true;
}

// Only reports the event; the running flag stays as it is.
void GameManager::NewIslandUnlocked() {
    GetWorld().Service<Analytics>().ProgressionEvent(ProgressionStatus::Complete,
                                                     "Complete The Game");
}

void GameManager::FinishTheGame() {
    isGameRunning = false;
}

void GameManager::LevelComplete() {
    // Lowered before the canvas is looked up, so the game stops even without a finish screen.
    isGameRunning = false;
    if (CanvasManager::instance) CanvasManager::instance->OpenFinishRect(true);
}

void GameManager::LevelFail() {
    isGameRunning = false;
    if (CanvasManager::instance) CanvasManager::instance->OpenFinishRect(false);
}

}  // namespace cs
