#pragma once
#include <string>
#include <vector>

#include "platform/routine/Routine.hpp"
#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"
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
    Ref<Dropdown> countryDropDown;
    Ref<GameObject> mainMenuRect;
    Ref<GameObject> startRect;
    Ref<GameObject> inGameRect;
    Ref<GameObject> finishRect;  // with a FadingGroup
    Ref<GameObject> tapToPlayButton;
    Ref<GameObject> nextLevelButton;
    Ref<GameObject> retryLevelButton;
    Ref<Image> winnerPlayerFlag;
    Ref<Slider> playerSlider;
    Ref<Slider> enemySlider;
    Ref<Slider> enemySlider02;
    Ref<Slider> sensivitySlider;
    Ref<TextLabel> levelText;
    Ref<TextLabel> coinText;
    Ref<TextLabel> nickInputFieldText;
    Ref<TextLabel> finishInfoText;
    Ref<TextLabel> waitText;
    Ref<TextLabel> sensivitySliderText;
    Ref<TextLabel> winnerName;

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
