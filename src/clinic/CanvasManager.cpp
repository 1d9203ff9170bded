/*
 * Shows the start, play and finish panels and passes button presses and two keys on to the game
 * and level managers. Starting hides the tutorial panel and calls GameManager; the end of a level
 * travels the other way, with GameManager calling OpenFinishRect with the result. Panel and
 * manager references are tested before use, so a scene may leave some out.
 */
#include "clinic/CanvasManager.hpp"

#include "clinic/GameManager.hpp"
#include "clinic/LevelManager.hpp"
#include "platform/input/Input.hpp"
#include "platform/scene/SingleInstance.hpp"
#include "platform/ui/UiElements.hpp"

namespace cs {

CanvasManager* CanvasManager::instance = nullptr;

namespace {
constexpr float kFinishFadeSeconds = 2.0f;
}  // namespace

const ComponentType& CanvasManager::StaticType() {
    static const ComponentType type = DescribeComponent<CanvasManager>(
        "CanvasManager",
        {Field<&CanvasManager::tapToPlayButton>("tapToPlayButton"),
         Field<&CanvasManager::nextLevelButton>("nextLevelButton"),
         Field<&CanvasManager::retryLevelButton>("retryLevelButton"),
         Field<&CanvasManager::tutorialRect>("tutorialRect"),
         Field<&CanvasManager::mainMenuRect>("mainMenuRect"),
         Field<&CanvasManager::inGameRect>("inGameRect"),
         Field<&CanvasManager::finishRect>("finishRect"),
         Field<&CanvasManager::levelSliderImage>("levelSliderImage"),
         Field<&CanvasManager::levelText>("levelText"), Field<&CanvasManager::coinText>("coinText"),
         Field<&CanvasManager::finishInfoText>("finishInfoText")},
        {Operation<&CanvasManager::TapToPlayButtonClick>("TapToPlayButtonClick"),
         Operation<&CanvasManager::NextLevel>("NextLevel"),
         Operation<&CanvasManager::RestartGame>("RestartGame")});
    return type;
}

void CanvasManager::OnCreate() {
    ClaimInstance(instance, *this);
    if (mainMenuRect) mainMenuRect->SetActive(true);
}

CanvasManager::~CanvasManager() {
    ReleaseInstance(instance, *this);
}

// Both keys go through GameManager, which clears its running flag before opening the finish
// screen. If C and F go down in the same frame, the failure is handled last and its text and
// buttons remain.
void CanvasManager::OnFrame() {
    const Input& input = GetWorld().Service<Input>();
    if (!GameManager::instance) return;
    if (input.KeyDown(Key::C)) GameManager::instance->LevelComplete();
    if (input.KeyDown(Key::F)) GameManager::instance->LevelFail();
}

void CanvasManager::TapToPlayButtonClick() {
    if (tutorialRect) tutorialRect->SetActive(false);
    if (GameManager::instance) GameManager::instance->StartGame();
}

void CanvasManager::NextLevel() {
    if (LevelManager::instance) LevelManager::instance->IncreaseLevel();
}

void CanvasManager::RestartGame() {}

void CanvasManager::OpenFinishRect(bool isSuccess) {
    if (finishInfoText) finishInfoText->text = isSuccess ? "Congratulations" : "Fail";
    if (retryLevelButton) retryLevelButton->SetActive(!isSuccess);
    if (nextLevelButton) nextLevelButton->SetActive(isSuccess);
    if (inGameRect) inGameRect->SetActive(false);
    // Text, buttons and the in-game panel are already switched by now, so a missing finish panel
    // skips just the fade and the activation.
    if (!finishRect) return;
    if (auto* group = finishRect->Get<FadingGroup>()) group->FadeTo(1.0f, kFinishFadeSeconds);
    finishRect->SetActive(true);
}

}  // namespace cs
