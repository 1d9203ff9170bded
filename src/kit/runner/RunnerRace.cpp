/*
 * Takes a race from countdown to running to recorded. The first frame starts the Countdown
 * routine, which sets `started` once it has asked the session to start the game. From then on
 * OnFrame adds up raceTime while the session reports a running game, and the first frame on which
 * it does not sets `finished` and stores the result.
 */
#include "kit/runner/RunnerRace.hpp"

#include "kit/screens/AimLineManager.hpp"
#include "kit/screens/CameraDisplay.hpp"
#include "kit/screens/ConfettiManager.hpp"
#include "kit/screens/IoCanvasManager.hpp"
#include "platform/prefs/PrefsStore.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/GameSession.hpp"

namespace cs {

const ComponentType& RunnerRace::StaticType() {
    static const ComponentType type = DescribeComponent<RunnerRace>(
        "RunnerRace",
        {Field<&RunnerRace::cameraRig>("cameraRig"), Field<&RunnerRace::started>("started"),
         Field<&RunnerRace::finished>("finished"), Field<&RunnerRace::raceTime>("raceTime")});
    return type;
}

void RunnerRace::OnFirstFrame() {
    if (cameraRig) cameraRig->GoToRunnerCamPos();
    StartRoutine(Countdown());
}

Routine RunnerRace::Countdown() {
    // Without a race screen there is no wait, and the game starts at once.
    if (IoCanvasManager* screen = IoCanvasManager::instance) {
        // Owned by the screen, which outlives this level if another one is loaded.
        screen->StartRoutine(screen->WaitingForOppenent());
        while (GameSession::current && GameSession::current->IsWaitingForPlayer()) {
            if (AimLineManager::instance) AimLineManager::instance->SetLine();
            co_await NextFrame{};
        }
    }
    if (AimLineManager::instance) AimLineManager::instance->HideLine();
    if (GameSession::current) GameSession::current->StartGame();
    // Set after StartGame, because OnFrame takes a started race whose game is not running as
    // ended.
    started = true;
}

void RunnerRace::OnFrame() {
    GameSession* session = GameSession::current;
    if (!started || finished || !session) return;
    if (session->IsGameRunning()) {
        raceTime += GetWorld().GetTime().deltaTime;
        return;
    }
    // Set before saving so the block below runs once per race; a stored count of 4 becomes 5.
    finished = true;
    if (ConfettiManager::instance) ConfettiManager::instance->Play();
    PrefsStore& prefs = GetWorld().Service<PrefsStore>();
    prefs.SetInt(kRacesKey, prefs.GetInt(kRacesKey) + 1);
    prefs.SetFloat(kLastKey, raceTime);
}

}  // namespace cs
