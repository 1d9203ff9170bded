#include "clinic/GameManager.hpp"

#include "platform/scene/SingleInstance.hpp"
#include "platform/services/Analytics.hpp"
#include "platform/services/AppControl.hpp"
#include "platform/services/Log.hpp"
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

namespace {
const TypeRegistration registration{GameManager::StaticType()};
}  // namespace

void GameManager::OnCreate() {
    ClaimInstance(instance, *this);
    // A duplicate applies these too: they are application-wide and idempotent.
    AppControl& app = GetWorld().Service<AppControl>();
    app.SetTargetFrameRate(60);
    app.SetSleepTimeout(AppControl::kSleepNever);
}

GameManager::~GameManager() {
    ReleaseInstance(instance, *this);
}

void GameManager::StartGame() {
    Log::Info("<color=#5fe769><b>Game is started!</b> </color>");
    GetWorld().Service<Analytics>().ProgressionEvent(ProgressionStatus::Start, "Start The Game");
    isGameRunning = true;
}

void GameManager::NewIslandUnlocked() {
    GetWorld().Service<Analytics>().ProgressionEvent(ProgressionStatus::Complete,
                                                     "Complete The Game");
}

void GameManager::FinishTheGame() {
    isGameRunning = false;
}

void GameManager::LevelComplete() {
    isGameRunning = false;
    if (CanvasManager::instance) CanvasManager::instance->OpenFinishRect(true);
}

void GameManager::LevelFail() {
    isGameRunning = false;
    if (CanvasManager::instance) CanvasManager::instance->OpenFinishRect(false);
}

}  // namespace cs
