#pragma once
#include "clinic/CanvasManager.hpp"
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

}  // namespace cs
