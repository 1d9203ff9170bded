#include "data/DataTypes.hpp"

#include "data/ContentRules.hpp"
#include "data/SicknessObject.hpp"
#include "platform/scene/ComponentType.hpp"

namespace cs {

// Every type of this folder, one line each. A new component adds its line here (and nowhere
// else): types are registered by this explicit call, never by static initialisers, so a
// folder's library links like any other and a missing line shows up as an unknown type.
void RegisterDataTypes() {
    TypeRegistry::Register(SicknessObject::StaticType());
    AddRuntimeContentRules();
}

}  // namespace cs
