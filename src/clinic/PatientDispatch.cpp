// LevelManager's patient spawner and the dispatch of couches and assistants.
#include <algorithm>

#include "buildout/BookShelfDisplay.hpp"
#include "clinic/CouchDisplay.hpp"
#include "clinic/LevelManager.hpp"
#include "patients/PatientDisplay.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/scene/World.hpp"
#include "platform/services/Random.hpp"
#include "therapists/AssistanDisplay.hpp"

namespace cs {

Routine LevelManager::SpawnPatient() {
    for (;;) {
        const int gates = (secondRoomUnlocked && canSpawnOnSecondRoom) ? 2 : 1;
        for (int i = 0; i < gates; ++i) {
            // Re-read each gate: the patient made at gate 0 registers inside Instantiate. A
            // destroyed patient or couch no longer counts.
            if (EraseFreed(patientList) >= EraseFreed(CouchesList) || !canAutoSpawn) continue;
            GameObject* gate = i == 0 ? exitGate : exitGate2;
            if (!gate || !patientTemplate) continue;
            GetWorld().Instantiate(*patientTemplate.root, gate->Position(), glm::quat(1, 0, 0, 0));
        }
        co_await WaitSeconds{SpawnPatientDelay};
    }
}

void LevelManager::SpawnBySick(int dialogIndex) {
    if (!patientTemplate || !exitGate) return;
    GameObject& o =
        GetWorld().Instantiate(*patientTemplate.root, exitGate->Position(), glm::quat(1, 0, 0, 0));
    PatientDisplay* patient = o.Get<PatientDisplay>();
    if (!patient) return;
    // Without any shelf the patient keeps the sickness it chose for itself.
    if (!BookShelfDisplays.empty()) {
        Random& random = GetWorld().Service<Random>();
        const int i = random.RangeInclusive(0, static_cast<int>(BookShelfDisplays.size()) - 1);
        patient->GiveSickness(BookShelfDisplays[i]->sickType);
    }
    patient->useRandomDialog = false;
    patient->dialogIndex = dialogIndex;
}

void LevelManager::NewEmptyCouch() {
    // Index loop: FindNewCouch never changes the list, but stay safe against it anyway.
    EraseFreed(patientList);
    for (std::size_t i = 0; i < patientList.size(); ++i) {
        GameObject* o = patientList[i];
        PatientDisplay* p = o ? o->Get<PatientDisplay>() : nullptr;
        if (p && p->isWaitingForCouch) p->FindNewCouch();
    }
}

bool LevelManager::NewPatientSit(CouchDisplay& couch, const SicknessObject* sickness) {
    for (AssistanDisplay* a : AssistantsList) {
        if (!a || !a->Object().ActiveSelf() || a->isBusy) continue;
        a->GoTo(couch, sickness);
        return true;
    }
    return false;
}

}  // namespace cs
