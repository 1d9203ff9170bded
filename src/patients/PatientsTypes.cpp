#include "patients/PatientsTypes.hpp"

#include "patients/ModelDisplay.hpp"
#include "patients/MoneyDisplay.hpp"
#include "patients/PatientDisplay.hpp"
#include "patients/ShopDisplay.hpp"
#include "platform/scene/ComponentType.hpp"

namespace cs {

// Every type of this folder, one line each. A new component adds its line here (and nowhere
// else): types are registered by this explicit call, never by static initialisers, so a
// folder's library links like any other and a missing line shows up as an unknown type.
void RegisterPatientsTypes() {
    TypeRegistry::Register(ModelDisplay::StaticType());
    TypeRegistry::Register(MoneyDisplay::StaticType());
    TypeRegistry::Register(PatientDisplay::StaticType());
    TypeRegistry::Register(ShopDisplay::StaticType());
}

}  // namespace cs
