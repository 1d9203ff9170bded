/*
 * Registers the platform types, the data types and the probe types, in that order.
 */
#include "ProbeComponents.hpp"
#include "data/DataTypes.hpp"
#include "platform/PlatformTypes.hpp"
#include "support/TypesEnvironment.hpp"

CS_TEST_REGISTERS_TYPES(cs::RegisterPlatformTypes(); cs::RegisterDataTypes();
                        cs::test::RegisterProbeTypes();)
