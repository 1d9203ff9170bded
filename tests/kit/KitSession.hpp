#pragma once
#include "platform/services/GameSession.hpp"

namespace cs::test {

/// The game session as the kit sees it, without the game behind it: a test sets the flags and
/// the player and reads what the kit asked for.
struct KitSession final : GameSession {
    bool running = true;
    bool waiting = false;
    int starts = 0;
    int completes = 0;
    GameObject* player = nullptr;
    GameObject* levelPlayer = nullptr;
    Image* bar = nullptr;

    KitSession() { current = this; }
    ~KitSession() {
        if (current == this) current = nullptr;
    }
    KitSession(const KitSession&) = delete;
    KitSession& operator=(const KitSession&) = delete;

    bool IsGameRunning() const override { return running; }
    void StartGame() override {
        ++starts;
        running = true;
    }
    void LevelComplete() override {
        ++completes;
        running = false;
    }
    void SetWaitingForPlayer(bool w) override { waiting = w; }
    bool IsWaitingForPlayer() const override { return waiting; }
    GameObject* Player() const override { return player; }
    GameObject* LevelPlayer() const override { return levelPlayer ? levelPlayer : player; }
    Image* LevelProgressImage() const override { return bar; }
};

}  // namespace cs::test
