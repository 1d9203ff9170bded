/*
 * Declares the component that holds the panel, button and label references and handles their
 * presses; GameManager reaches it through the static instance to show how a level ended.
 */
#pragma once
#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"

namespace cs {

class Image;
class TextLabel;

/// The main panels and the finish screen.
class CanvasManager : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    // Null before a canvas claims it in OnCreate, so callers test it before each use.
    static CanvasManager* instance;

    Ref<GameObject> tapToPlayButton;
    Ref<GameObject> nextLevelButton;
    Ref<GameObject> retryLevelButton;
    Ref<GameObject> tutorialRect;
    Ref<GameObject> mainMenuRect;
    Ref<GameObject> inGameRect;
    Ref<GameObject> finishRect;
    Ref<Image> levelSliderImage;
    Ref<TextLabel> levelText;
    Ref<TextLabel> coinText;
    Ref<TextLabel> finishInfoText;

    void TapToPlayButtonClick();
    void NextLevel();
    void RestartGame();
    void OpenFinishRect(bool isSuccess);

    void OnCreate() override;
    void OnFrame() override;
    ~CanvasManager() override;
};

}  // namespace cs
