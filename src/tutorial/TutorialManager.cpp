/*
 * Holds the tutorial's step panels and the saved step number, and switches panels on and off.
 * OnCreate has to run first, as it claims the shared instance, reads the saved step and collects
 * the panels. There are two separate ways to show a panel: OpenTutorialAction goes by the saved
 * step and leaves the other panels alone, while ShowStep goes by the caller's index, hides the
 * rest and does not touch the saved step.
 */
#include "tutorial/TutorialManager.hpp"

#include "clinic/SaveKeys.hpp"
#include "platform/prefs/PrefsStore.hpp"
#include "platform/scene/ComponentType.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/SingleInstance.hpp"
#include "platform/scene/World.hpp"

namespace cs {

TutorialManager* TutorialManager::instance = nullptr;

const ComponentType& TutorialManager::StaticType() {
    using T = TutorialManager;
    static const ComponentType type = DescribeComponent<T>(
        "TutorialManager",
        {Field<&T::tutorialSteps>("tutorialSteps"), Field<&T::tutorialStepList>("tutorialStepList"),
         Field<&T::totalTutorialStep>("totalTutorialStep"),
         Field<&T::currentTutorialStep>("currentTutorialStep")},
        {Operation<&T::OpenTutorialAction>("OpenTutorialAction"),
         Operation<&T::ComplateTutorialAction>("ComplateTutorialAction")});
    return type;
}

void TutorialManager::OnCreate() {
    ClaimInstance(instance, *this);
    // Read before the early return, so the saved step is known even without a panel parent.
    currentTutorialStep = GetWorld().Service<PrefsStore>().GetInt(keys::TutorialStep);
    if (!tutorialSteps) return;
    totalTutorialStep = static_cast<int>(tutorialSteps->Children().size());
    for (GameObject* step : tutorialSteps->Children()) tutorialStepList.push_back(step);
}

TutorialManager::~TutorialManager() {
    ReleaseInstance(instance, *this);
}

void TutorialManager::OpenTutorialAction() {
    // A stored step past the last panel (the panels were fewer, or all are done) opens nothing.
    if (currentTutorialStep < 0 || currentTutorialStep >= static_cast<int>(tutorialStepList.size()))
        return;
    if (GameObject* panel = tutorialStepList[static_cast<std::size_t>(currentTutorialStep)])
        panel->SetActive(true);
}

void TutorialManager::ComplateTutorialAction() {
    // There is no upper limit: completing the last of three panels stores 3, which
    // OpenTutorialAction then ignores.
    ++currentTutorialStep;
    GetWorld().Service<PrefsStore>().SetInt(keys::TutorialStep, currentTutorialStep);
}

void TutorialManager::ShowStep(int index) {
    // An index of -1 matches no panel and hides them all, which TutorialDisplay uses when the
    // tutorial ends.
    for (std::size_t i = 0; i < tutorialStepList.size(); ++i)
        if (GameObject* panel = tutorialStepList[i]) panel->SetActive(static_cast<int>(i) == index);
}

}  // namespace cs
