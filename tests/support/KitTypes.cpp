// Linked into the kit's test program, which links only kit/, data/ and platform/.
#include "kit/KitTypes.hpp"
#include "data/DataTypes.hpp"
#include "platform/PlatformTypes.hpp"
#include "support/TypesEnvironment.hpp"

CS_TEST_REGISTERS_TYPES(cs::RegisterPlatformTypes(); cs::RegisterDataTypes();
                        cs::RegisterKitTypes();)
