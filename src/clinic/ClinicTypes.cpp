#include "clinic/ClinicTypes.hpp"

#include "clinic/CanvasManager.hpp"
#include "clinic/CouchDisplay.hpp"
#include "clinic/GameManager.hpp"
#include "clinic/HudControls.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/RewardFeedback.hpp"
#include "clinic/RoomManager.hpp"
#include "clinic/SettingsPanel.hpp"
#include "platform/scene/ComponentType.hpp"

namespace cs {

// Every type of this folder, one line each. A new component adds its line here (and nowhere
// else): types are registered by this explicit call, never by static initialisers, so a
// folder's library links like any other and a missing line shows up as an unknown type.
void RegisterClinicTypes() {
    TypeRegistry::Register(CanvasManager::StaticType());
    TypeRegistry::Register(CouchDisplay::StaticType());
    TypeRegistry::Register(GameManager::StaticType());
    TypeRegistry::Register(HudControls::StaticType());
    TypeRegistry::Register(LevelManager::StaticType());
    TypeRegistry::Register(RewardFeedback::StaticType());
    TypeRegistry::Register(RoomManager::StaticType());
    TypeRegistry::Register(SettingsPanel::StaticType());
}

}  // namespace cs
