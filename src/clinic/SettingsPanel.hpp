#pragma once
#include <glm/vec4.hpp>

#include "platform/scene/Component.hpp"
#include "platform/scene/Ref.hpp"

namespace cs {

class Image;
class Slider;
class TextLabel;

/// The settings panel opened from the HUD: music and effects volume, haptics on or off, and a
/// battery saver that holds the frame rate at 30 over the game's own request. Each setting is
/// saved under its own key when it changes and applied again at start.
class SettingsPanel : public Component {
public:
    static const ComponentType& StaticType();
    const ComponentType& Type() const override { return StaticType(); }
    static constexpr int kBatterySaverFps = 30;

    Ref<GameObject> panel;  // hidden until opened
    Ref<Slider> musicSlider;
    Ref<Slider> effectsSlider;
    Ref<TextLabel> hapticsText;       // "On" or "Off"
    Ref<Image> hapticsSwitch;         // coloured onColor or offColor
    Ref<TextLabel> batterySaverText;  // "On" or "Off"
    Ref<Image> batterySaverSwitch;
    glm::vec4 onColor{0.45f, 0.8f, 0.5f, 1.0f};
    glm::vec4 offColor{0.45f, 0.5f, 0.56f, 1.0f};

    // Operations for the panel's buttons and sliders.
    void ToggleSettings();
    void CloseSettings();
    void ToggleHaptics();
    void ToggleBatterySaver();
    /// Slider reports: the volume follows the finger; `released` 1 saves it.
    void MusicVolumeChanged(int released);
    void EffectsVolumeChanged(int released);
    bool IsOpen() const;

    void OnCreate() override;

private:
    void ShowState();
};

}  // namespace cs
