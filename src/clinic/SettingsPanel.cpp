/*
 * Drives the settings panel from the state of the audio, haptics and app services, keeping no copy
 * of its own. A change goes to its service first and then to PrefsStore, and ShowState paints the
 * widgets from what the services report. OnCreate puts back the saved haptics and battery saver
 * choices; the volumes are only read here, from Audio. Closing the panel flushes the store.
 */
#include "clinic/SettingsPanel.hpp"

#include "clinic/SaveKeys.hpp"
#include "platform/prefs/PrefsStore.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/AppControl.hpp"
#include "platform/services/Audio.hpp"
#include "platform/services/Haptics.hpp"
#include "platform/ui/UiElements.hpp"

namespace cs {

const ComponentType& SettingsPanel::StaticType() {
    using S = SettingsPanel;
    static const ComponentType type = DescribeComponent<S>(
        "SettingsPanel",
        {Field<&S::panel>("panel"), Field<&S::musicSlider>("musicSlider"),
         Field<&S::effectsSlider>("effectsSlider"), Field<&S::hapticsText>("hapticsText"),
         Field<&S::hapticsSwitch>("hapticsSwitch"), Field<&S::batterySaverText>("batterySaverText"),
         Field<&S::batterySaverSwitch>("batterySaverSwitch"), Field<&S::onColor>("onColor"),
         Field<&S::offColor>("offColor")},
        {Operation<&S::ToggleSettings>("ToggleSettings"),
         Operation<&S::CloseSettings>("CloseSettings"),
         Operation<&S::ToggleHaptics>("ToggleHaptics"),
         Operation<&S::ToggleBatterySaver>("ToggleBatterySaver"),
         Operation<&S::MusicVolumeChanged>("MusicVolumeChanged"),
         Operation<&S::EffectsVolumeChanged>("EffectsVolumeChanged")});
    return type;
}

void SettingsPanel::OnCreate() {
    // Applied at creation: the cap holds over the game's 60 fps request whichever comes first,
    // and no pulse of the first frame reaches a player who switched them off.
    const PrefsStore& prefs = GetWorld().Service<PrefsStore>();
    // The key holds the "off" state, so a stored 1 disables haptics and other values leave them
    // on.
    GetWorld().Service<Haptics>().SetEnabled(prefs.GetInt(keys::HapticsOff) != 1);
    GetWorld().Service<AppControl>().SetFrameRateCap(
        prefs.GetInt(keys::BatterySaver) == 1 ? kBatterySaverFps : 0);
    // The panel object may be authored active; this hides it at start.
    if (panel) panel->SetActive(false);
    ShowState();
}

bool SettingsPanel::IsOpen() const {
    return panel && panel->ActiveSelf();
}

void SettingsPanel::ToggleSettings() {
    if (!panel) return;
    panel->SetActive(!panel->ActiveSelf());
    ShowState();  // the sliders show the volumes as they are now (mute keeps them)
    // ActiveSelf is read again after the switch, so the flush comes on closing and not on opening.
    if (!panel->ActiveSelf()) GetWorld().Service<PrefsStore>().Flush();
}

void SettingsPanel::CloseSettings() {
    // The IsOpen test matters: toggling a closed panel would open it. Going through ToggleSettings
    // keeps the flush on this way out too.
    if (IsOpen()) ToggleSettings();
}

void SettingsPanel::ToggleHaptics() {
    Haptics& haptics = GetWorld().Service<Haptics>();
    haptics.SetEnabled(!haptics.Enabled());
    // Written inverted and after the switch: haptics now on saves 0, now off saves 1, which is
    // what OnCreate compares with.
    GetWorld().Service<PrefsStore>().SetInt(keys::HapticsOff, haptics.Enabled() ? 0 : 1);
    if (haptics.Enabled()) haptics.HeavyImpact();  // what "on" feels like
    ShowState();
}

void SettingsPanel::ToggleBatterySaver() {
    AppControl& app = GetWorld().Service<AppControl>();
    // `on` is the new state, not the current one. A cap of 0 means the saver is off, so a press
    // gives on = true, cap 30 and a saved 1; the next press finds 30 and gives cap 0 and a saved
    // 0.
    const bool on = app.FrameRateCap() == 0;
    app.SetFrameRateCap(on ? kBatterySaverFps : 0);
    GetWorld().Service<PrefsStore>().SetInt(keys::BatterySaver, on ? 1 : 0);
    ShowState();
}

void SettingsPanel::MusicVolumeChanged(int released) {
    if (!musicSlider) return;
    Audio& audio = GetWorld().Service<Audio>();
    audio.SetMusicVolume(musicSlider->value);
    // While the finger drags, `released` is 0 and just the sound changes; the store is written
    // once at the end, with the volume Audio reports rather than the slider's raw value.
    if (released) GetWorld().Service<PrefsStore>().SetFloat(keys::MusicVolume, audio.MusicVolume());
}

void SettingsPanel::EffectsVolumeChanged(int released) {
    if (!effectsSlider) return;
    Audio& audio = GetWorld().Service<Audio>();
    // The volume has to be set before the coin sound below, or the sample would play at the old
    // level.
    audio.SetEffectsVolume(effectsSlider->value);
    if (!released) return;
    GetWorld().Service<PrefsStore>().SetFloat(keys::EffectsVolume, audio.EffectsVolume());
    audio.Play(Sound::Coin);  // how loud effects now are
}

// Called after each toggle and on opening, so the widgets cannot drift from the services. Every
// widget reference is optional and skipped when unset.
void SettingsPanel::ShowState() {
    const Audio& audio = GetWorld().Service<Audio>();
    if (musicSlider) musicSlider->SetValue(audio.MusicVolume());
    if (effectsSlider) effectsSlider->SetValue(audio.EffectsVolume());
    const bool haptics = GetWorld().Service<Haptics>().Enabled();
    const bool saver = GetWorld().Service<AppControl>().FrameRateCap() > 0;
    if (hapticsText) hapticsText->text = haptics ? "On" : "Off";
    if (hapticsSwitch) hapticsSwitch->color = haptics ? onColor : offColor;
    if (batterySaverText) batterySaverText->text = saver ? "On" : "Off";
    if (batterySaverSwitch) batterySaverSwitch->color = saver ? onColor : offColor;
}

}  // namespace cs
