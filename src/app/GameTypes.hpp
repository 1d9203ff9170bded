#pragma once
#include "buildout/BuildoutTypes.hpp"
#include "clinic/ClinicTypes.hpp"
#include "data/DataTypes.hpp"
#include "kit/KitTypes.hpp"
#include "patients/PatientsTypes.hpp"
#include "platform/PlatformTypes.hpp"
#include "therapists/TherapistsTypes.hpp"
#include "tutorial/TutorialTypes.hpp"

namespace cs {

/// Every type the game's content may name: one call per folder. A new folder adds its call.
inline void RegisterGameTypes() {
    RegisterPlatformTypes();
    RegisterDataTypes();
    RegisterKitTypes();
    RegisterClinicTypes();
    RegisterPatientsTypes();
    RegisterTherapistsTypes();
    RegisterBuildoutTypes();
    RegisterTutorialTypes();
}

}  // namespace cs
