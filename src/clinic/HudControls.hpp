#pragma once
#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"
#include "platform/scene/Template.hpp"

namespace cs {

class Image;

/// The in-game pause and mute buttons, and the sound settings they keep in the store.
/// Pause holds the world (nothing ticks, no routine, no economy) until pressed again; mute
/// silences effects and music at once. Volumes and mute are restored at start.
class HudControls : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }

    Ref<Image> pauseIcon;
    Ref<Image> muteIcon;
    Ref<GameObject> pausedRect;  // shown while paused
    Sprite pauseSprite, resumeSprite, soundOnSprite, soundOffSprite;

    void TogglePause();
    void ToggleMute();
    bool Paused() const;

    void OnCreate() override;

private:
    void ShowState();
};

}  // namespace cs
