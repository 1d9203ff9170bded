#pragma once
#include <string>
#include <vector>

#include "platform/routine/Routine.hpp"
#include "platform/scene/Component.hpp"
#include "platform/scene/Template.hpp"

namespace cs {

class Dropdown;
class Image;
class Slider;
class TextLabel;

/// The screen of a head-to-head race: nickname start panel (shown once per run), the waiting
/// notice with its dots, the 3-2-1 countdown to "GO !" with a haptic pulse on each, and the
/// winner panel. One instance survives scene loads; a later scene's copy removes itself.
class IoCanvasManager : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    static IoCanvasManager* instance;

    std::vector<Sprite> flagsImageList;
    std::vector<std::string> nickList;
    Dropdown* countryDropDown = nullptr;
    GameObject* mainMenuRect = nullptr;
    GameObject* startRect = nullptr;
    GameObject* inGameRect = nullptr;
    GameObject* finishRect = nullptr;  // with a FadingGroup
    GameObject* tapToPlayButton = nullptr;
    GameObject* nextLevelButton = nullptr;
    GameObject* retryLevelButton = nullptr;
    Image* winnerPlayerFlag = nullptr;
    Slider* playerSlider = nullptr;
    Slider* enemySlider = nullptr;
    Slider* enemySlider02 = nullptr;
    Slider* sensivitySlider = nullptr;
    TextLabel* levelText = nullptr;
    TextLabel* coinText = nullptr;
    TextLabel* nickInputFieldText = nullptr;
    TextLabel* finishInfoText = nullptr;
    TextLabel* waitText = nullptr;
    TextLabel* sensivitySliderText = nullptr;
    TextLabel* winnerName = nullptr;

    void NextLevel();
    void RestartGame();
    /// The winner panel with `playerName` and the sprite of `playerImage`; `isSuccess` is not
    /// read (the panel names a winner either way).
    void OpenFinishRect(bool isSuccess, const std::string& playerName, const Image* playerImage);
    /// Waiting notice (one to four rounds of dots), then the countdown; run it on this
    /// component so it survives the scene that asked for it.
    Routine WaitingForOppenent();

    void OnCreate() override;
    void OnFirstFrame() override;
    ~IoCanvasManager() override;

private:
    Routine TimeCounter();

    bool nickWrited = false;
};

}  // namespace cs
