#pragma once
#include "platform/scene/Component.hpp"

namespace cs {

class Image;
class TextLabel;

/// The main panels and the finish screen.
class CanvasManager : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    static CanvasManager* instance;

    GameObject* tapToPlayButton = nullptr;
    GameObject* nextLevelButton = nullptr;
    GameObject* retryLevelButton = nullptr;
    GameObject* tutorialRect = nullptr;
    GameObject* mainMenuRect = nullptr;
    GameObject* inGameRect = nullptr;
    GameObject* finishRect = nullptr;
    Image* levelSliderImage = nullptr;
    TextLabel* levelText = nullptr;
    TextLabel* coinText = nullptr;
    TextLabel* finishInfoText = nullptr;

    void TapToPlayButtonClick();
    void NextLevel();
    void RestartGame();
    void OpenFinishRect(bool isSuccess);

    void OnCreate() override;
    void OnFrame() override;
    ~CanvasManager() override;
};

}  // namespace cs
