/*
 * Runs the panels and the pre-race wait of a canvas that outlives scene loads. The first frame
 * opens the start panel, the two button operations start the game through the current session, and
 * OpenFinishRect swaps the in-game panel for the winner's. WaitingForOppenent flags the session as
 * waiting, animates the notice, runs TimeCounter to its end and then clears the flag. Since
 * sessions may come and go while the canvas stays, the current one is looked up at each use.
 */
#include "kit/screens/IoCanvasManager.hpp"

#include "platform/scene/GameObject.hpp"
#include "platform/scene/SingleInstance.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/GameSession.hpp"
#include "platform/services/Haptics.hpp"
#include "platform/services/Random.hpp"
#include "platform/ui/UiElements.hpp"

namespace cs {

IoCanvasManager* IoCanvasManager::instance = nullptr;

namespace {
constexpr float kFinishFadeSeconds = 2.0f;
constexpr float kDotSeconds = 0.3f;
// Used for each countdown number, for the extra pause before "GO !" and for how long "GO !" stays
// up.
constexpr float kCountSeconds = 0.5f;
constexpr int kMaxWaitRounds = 4;
}  // namespace

const ComponentType& IoCanvasManager::StaticType() {
    using M = IoCanvasManager;
    static const ComponentType type = DescribeComponent<M>(
        "IoCanvasManager",
        {Field<&M::flagsImageList>("flagsImageList"),
         Field<&M::nickList>("nickList"),
         Field<&M::countryDropDown>("countryDropDown"),
         Field<&M::mainMenuRect>("mainMenuRect"),
         Field<&M::startRect>("startRect"),
         Field<&M::inGameRect>("inGameRect"),
         Field<&M::finishRect>("finishRect"),
         Field<&M::tapToPlayButton>("tapToPlayButton"),
         Field<&M::nextLevelButton>("nextLevelButton"),
         Field<&M::retryLevelButton>("retryLevelButton"),
         Field<&M::winnerPlayerFlag>("winnerPlayerFlag"),
         Field<&M::playerSlider>("playerSlider"),
         Field<&M::enemySlider>("enemySlider"),
         Field<&M::enemySlider02>("enemySlider02"),
         Field<&M::sensivitySlider>("sensivitySlider"),
         Field<&M::levelText>("levelText"),
         Field<&M::coinText>("coinText"),
         Field<&M::nickInputFieldText>("nickInputFieldText"),
         Field<&M::finishInfoText>("finishInfoText"),
         Field<&M::waitText>("waitText"),
         Field<&M::sensivitySliderText>("sensivitySliderText"),
         Field<&M::winnerName>("winnerName"),
         Field<&M::nickWrited>("nickWrited")},
        {Operation<&M::NextLevel>("NextLevel"), Operation<&M::RestartGame>("RestartGame")});
    return type;
}

void IoCanvasManager::OnCreate() {
    // A copy goes at once; keeping its tree would keep whatever else that tree holds.
    if (ClaimInstance(instance, *this)) GetWorld().KeepAcrossLoads(Object());
}

IoCanvasManager::~IoCanvasManager() {
    ReleaseInstance(instance, *this);
}

void IoCanvasManager::OnFirstFrame() {
    // The flag is also a registered field, so a scene that sets it to true never sees the start
    // panel opened here.
    if (nickWrited) return;
    if (startRect) startRect->SetActive(true);
    nickWrited = true;
}

void IoCanvasManager::NextLevel() {
    // Without a current session the button does nothing.
    if (GameSession::current) GameSession::current->StartGame();
}

void IoCanvasManager::RestartGame() {
    if (GameSession::current) GameSession::current->StartGame();
}

void IoCanvasManager::OpenFinishRect(bool /*isSuccess*/, const std::string& playerName,
                                     const Image* playerImage) {
    if (retryLevelButton) retryLevelButton->SetActive(false);
    if (nextLevelButton) nextLevelButton->SetActive(true);
    if (finishInfoText) finishInfoText->text = "Winner";
    if (winnerName) winnerName->text = playerName;
    // Without a player image the flag keeps whatever sprite it showed before.
    if (winnerPlayerFlag && playerImage) winnerPlayerFlag->sprite = playerImage->sprite;
    if (inGameRect) inGameRect->SetActive(false);
    // The texts, buttons and in-game panel are already updated by now, so a missing finish panel
    // only skips the fade and the showing.
    if (!finishRect) return;
    // A panel without a fading group still opens, just without the fade.
    if (auto* group = finishRect->Get<FadingGroup>()) group->FadeTo(1.0f, kFinishFadeSeconds);
    finishRect->SetActive(true);
}

Routine IoCanvasManager::WaitingForOppenent() {
    if (GameSession::current) GameSession::current->SetWaitingForPlayer(true);
    if (waitText) waitText->Object().SetActive(true);
    // With a fresh draw per test, the first round is certain, the second needs a draw of 2 or
    // more, the third 3 or more and the fourth a 4, so every further round is harder to reach.
    Random& random = GetWorld().Service<Random>();
    // The bound is drawn anew at every test, so the rounds run one to four times.
    for (int i = 0; i < random.RangeInclusive(1, kMaxWaitRounds); ++i) {
        co_await NextFixedStep{};
        // One round takes about 0.9 seconds, three texts of 0.3 each. The label is tested again
        // after each wait because it may be gone by then.
        for (const char* dots : {".", "..", "..."}) {
            if (waitText) waitText->text = std::string("Waiting For Oppenent") + dots;
            co_await WaitSeconds{kDotSeconds};
        }
    }
    // The countdown must finish before the session stops waiting, so the flag clears when "GO !"
    // appears, not when the numbers start.
    co_await Until(StartRoutine(TimeCounter()));
    if (GameSession::current) GameSession::current->SetWaitingForPlayer(false);
    // Keeps "GO !" readable for half a second after the session is released.
    co_await WaitSeconds{kCountSeconds};
    if (waitText) waitText->Object().SetActive(false);
}

Routine IoCanvasManager::TimeCounter() {
    Haptics& haptics = GetWorld().Service<Haptics>();
    // The numbers appear at 0, 0.5 and 1 second; the loop's last wait ends at 1.5.
    for (int counter = 3; counter > 0; --counter) {
        if (waitText) waitText->text = std::to_string(counter);
        haptics.HeavyImpact();
        co_await WaitSeconds{kCountSeconds};
    }
    // This second pause keeps "1" up for a full second, so "GO !" comes about 2 seconds after "3".
    co_await WaitSeconds{kCountSeconds};
    if (waitText) waitText->text = "GO !";
    haptics.HeavyImpact();
}

}  // namespace cs
