#include "buildout/BuildoutTypes.hpp"

#include "buildout/BookReturnDisplay.hpp"
#include "buildout/BookShelfDisplay.hpp"
#include "buildout/PurchasableItem.hpp"
#include "buildout/RoomDisplay.hpp"
#include "buildout/UpgradePointDisplay.hpp"
#include "platform/scene/ComponentType.hpp"

namespace cs {

// Every type of this folder, one line each. A new component adds its line here (and nowhere
// else): types are registered by this explicit call, never by static initialisers, so a
// folder's library links like any other and a missing line shows up as an unknown type.
void RegisterBuildoutTypes() {
    TypeRegistry::Register(BookShelfDisplay::StaticType());
    TypeRegistry::Register(UpgradePointDisplay::StaticType());
    TypeRegistry::Register(PurchasableItem::StaticType());
    TypeRegistry::Register(RoomDisplay::StaticType());
    TypeRegistry::Register(BookReturnDisplay::StaticType());
}

}  // namespace cs
