#pragma once
#include "platform/scene/Component.hpp"

namespace cs {

class PlayerDisplay;

/// The running flag, frame-rate and screen-sleep settings, analytics progression events.
class GameManager : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    static GameManager* instance;

    bool isGameRunning = false;
    bool waitIOPlayer = false;
    PlayerDisplay* player = nullptr;

    void StartGame();
    void NewIslandUnlocked();
    void FinishTheGame();
    void LevelComplete();
    void LevelFail();

    void OnCreate() override;
    ~GameManager() override;
};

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
    class Image* levelSliderImage = nullptr;
    class TextLabel* levelText = nullptr;
    class TextLabel* coinText = nullptr;
    class TextLabel* finishInfoText = nullptr;

    void TapToPlayButtonClick();
    void NextLevel();
    void RestartGame();
    void OpenFinishRect(bool isSuccess);

    void OnCreate() override;
    void OnFrame() override;
    ~CanvasManager() override;
};

}  // namespace cs
