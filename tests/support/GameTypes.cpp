// Linked into the test programs that load the game's content.
#include "app/GameTypes.hpp"
#include "support/TypesEnvironment.hpp"

CS_TEST_REGISTERS_TYPES(cs::RegisterGameTypes();)
