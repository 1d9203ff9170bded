#pragma once

namespace cs {

class GameObject;
class Image;

/// The running game as the arcade kit sees it: the running flag, the player's character, level
/// completion and the level progress bar. The game's own state manager implements it and sets
/// `current` while it lives, so kit pieces never name the game's managers. With no session
/// (a scene without that manager) the kit's gated steps do nothing.
class GameSession {
public:
    static GameSession* current;

    virtual bool IsGameRunning() const = 0;
    virtual void StartGame() = 0;
    /// Stops the game and opens the success screen.
    virtual void LevelComplete() = 0;
    /// Set while a lobby's waiting notice and countdown run.
    virtual void SetWaitingForPlayer(bool waiting) = 0;
    virtual bool IsWaitingForPlayer() const = 0;
    /// The player's character as the game state names it; may be null.
    virtual GameObject* Player() const = 0;
    /// The character whose progress along the level counts (the level's own player where the
    /// game has one, else Player()); may be null.
    virtual GameObject* LevelPlayer() const = 0;
    /// The level progress bar (an image with a fill amount); may be null.
    virtual Image* LevelProgressImage() const = 0;

protected:
    ~GameSession() = default;
};

}  // namespace cs
