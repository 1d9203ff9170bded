#pragma once
#include "clinic/CanvasManager.hpp"
#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"
#include "platform/services/GameSession.hpp"

namespace cs {

class PlayerCharacter;

/// The running flag, frame-rate and screen-sleep settings, analytics progression events.
/// It is also the arcade kit's GameSession while it is the instance.
class GameManager : public Component, public GameSession {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    static GameManager* instance;

    bool isGameRunning = false;
    bool waitIOPlayer = false;
    Ref<PlayerCharacter> player;  // the therapist, or any other player character

    void StartGame() override;
    void NewIslandUnlocked();
    void FinishTheGame();
    void LevelComplete() override;
    void LevelFail();

    // --- GameSession ----------------------------------------------------------------------
    bool IsGameRunning() const override { return isGameRunning; }
    void SetWaitingForPlayer(bool waiting) override { waitIOPlayer = waiting; }
    bool IsWaitingForPlayer() const override { return waitIOPlayer; }
    GameObject* Player() const override;
    GameObject* LevelPlayer() const override;
    Image* LevelProgressImage() const override;

    void OnCreate() override;
    ~GameManager() override;
};

}  // namespace cs
