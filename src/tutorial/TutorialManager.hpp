#pragma once
#include <vector>

#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"

namespace cs {

/// The step panel manager: the direct children of `tutorialSteps` are the step panels, the
/// current step is kept in the store under "TutorialStep".
class TutorialManager : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    static TutorialManager* instance;

    Ref<GameObject> tutorialSteps;

    /// Shows the current step panel; nothing when the step is past the last panel.
    void OpenTutorialAction();
    /// Moves on to the next step and stores it; shows and hides nothing.
    void ComplateTutorialAction();
    /// Shows panel `index` alone (none when out of range): the arrow's current target's text.
    void ShowStep(int index);

    int CurrentStep() const { return currentTutorialStep; }
    const std::vector<Ref<GameObject>>& Steps() const { return tutorialStepList; }

    void OnCreate() override;
    ~TutorialManager() override;

private:
    std::vector<Ref<GameObject>> tutorialStepList;
    int totalTutorialStep = 0;  // not read by the game
    int currentTutorialStep = 0;
};

}  // namespace cs
