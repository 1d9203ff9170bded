#include "therapists/TherapistsTypes.hpp"

#include "platform/scene/ComponentType.hpp"
#include "therapists/AssistanDisplay.hpp"
#include "therapists/PlayerDisplay.hpp"

namespace cs {

// Every type of this folder, one line each. A new component adds its line here (and nowhere
// else): types are registered by this explicit call, never by static initialisers, so a
// folder's library links like any other and a missing line shows up as an unknown type.
void RegisterTherapistsTypes() {
    TypeRegistry::Register(AssistanDisplay::StaticType());
    TypeRegistry::Register(PlayerDisplay::StaticType());
}

}  // namespace cs
