/*
 * Runs the pause and mute buttons and keeps the sound settings in the store. The pause state lives
 * in the world and the mute state in the audio service; this class holds no copy of either. Each
 * handler therefore changes the service first and then calls ShowState, which reads both back and
 * redraws the icons and the paused panel.
 */
#include "clinic/HudControls.hpp"

#include "clinic/SaveKeys.hpp"
#include "platform/prefs/PrefsStore.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Audio.hpp"
#include "platform/ui/UiElements.hpp"

namespace cs {

const ComponentType& HudControls::StaticType() {
    static const ComponentType type = DescribeComponent<HudControls>(
        "HudControls",
        {Field<&HudControls::pauseIcon>("pauseIcon"), Field<&HudControls::muteIcon>("muteIcon"),
         Field<&HudControls::pausedRect>("pausedRect"),
         Field<&HudControls::pauseSprite>("pauseSprite"),
         Field<&HudControls::resumeSprite>("resumeSprite"),
         Field<&HudControls::soundOnSprite>("soundOnSprite"),
         Field<&HudControls::soundOffSprite>("soundOffSprite")},
        {Operation<&HudControls::TogglePause>("TogglePause"),
         Operation<&HudControls::ToggleMute>("ToggleMute")});
    return type;
}

void HudControls::OnCreate() {
    // Restored before anything plays, so a muted player never hears the first frame.
    const PrefsStore& prefs = GetWorld().Service<PrefsStore>();
    Audio& audio = GetWorld().Service<Audio>();
    // Without a stored key the audio service keeps the volume it already has; the same goes for
    // effects below.
    if (prefs.HasKey(keys::MusicVolume)) audio.SetMusicVolume(prefs.GetFloat(keys::MusicVolume));
    if (prefs.HasKey(keys::EffectsVolume))
        audio.SetEffectsVolume(prefs.GetFloat(keys::EffectsVolume));
    // Only a stored 1 mutes; any other value leaves the sound on.
    audio.SetMuted(prefs.GetInt(keys::SoundMuted) == 1);
    ShowState();
}

bool HudControls::Paused() const {
    return GetWorld().Held();
}

void HudControls::TogglePause() {
    World& world = GetWorld();
    world.SetHeld(!world.Held());
    if (world.Held()) world.Service<PrefsStore>().Flush();  // a paused phone may be put away
    ShowState();
}

void HudControls::ToggleMute() {
    Audio& audio = GetWorld().Service<Audio>();
    audio.SetMuted(!audio.Muted());
    PrefsStore& prefs = GetWorld().Service<PrefsStore>();
    // Read after the toggle, so the new state is stored: muting writes 1, unmuting 0. OnCreate
    // reads these same three keys at the next start.
    prefs.SetInt(keys::SoundMuted, audio.Muted() ? 1 : 0);
    prefs.SetFloat(keys::MusicVolume, audio.MusicVolume());
    prefs.SetFloat(keys::EffectsVolume, audio.EffectsVolume());
    ShowState();
}

void HudControls::ShowState() {
    const bool paused = GetWorld().Held();
    // The icon shows what a press will do, so a paused game displays the resume sprite.
    if (pauseIcon) pauseIcon->sprite = paused ? resumeSprite : pauseSprite;
    if (muteIcon)
        muteIcon->sprite = GetWorld().Service<Audio>().Muted() ? soundOffSprite : soundOnSprite;
    if (pausedRect) pausedRect->SetActive(paused);
}

}  // namespace cs
