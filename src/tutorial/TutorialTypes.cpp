#include "tutorial/TutorialTypes.hpp"

#include "platform/scene/ComponentType.hpp"
#include "tutorial/TapTutorail.hpp"
#include "tutorial/TutorialDisplay.hpp"
#include "tutorial/TutorialManager.hpp"

namespace cs {

// Every type of this folder, one line each. A new component adds its line here (and nowhere
// else): types are registered by this explicit call, never by static initialisers, so a
// folder's library links like any other and a missing line shows up as an unknown type.
void RegisterTutorialTypes() {
    TypeRegistry::Register(TapTutorail::StaticType());
    TypeRegistry::Register(TutorialDisplay::StaticType());
    TypeRegistry::Register(TutorialManager::StaticType());
}

}  // namespace cs
