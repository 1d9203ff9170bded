/*
 * Checks how LevelManager brings patients in and hands them to assistants. The spawner routine
 * makes passes over the gates and stops when there is a patient for each couch, while SpawnBySick
 * adds one directly. NewPatientSit looks through AssistantsList for somebody free. Rooms, couches
 * and shelves are built before Start, and results are read from patientList and the assistants'
 * lastCouchDisplay.
 */
#include <gtest/gtest.h>

#include "patients/ClinicFixture.hpp"
#include "therapists/AssistanDisplay.hpp"

namespace cs::test {
namespace {

TEST(Spawner, MakesNoPatientWithoutACouch) {
    ClinicFixture f;
    f.s.Start();
    f.lm->StartRoutine(f.lm->SpawnPatient());
    f.s.Seconds(5.0);
    EXPECT_TRUE(f.lm->patientList.empty());
}

TEST(Spawner, OnePassWithTwoGatesFillsTheOneFreePlaceAtTheFirstGate) {
    ClinicFixture f;
    GameObject& room = f.Room(0);
    for (float x : {-4.0f, 0.0f, 4.0f}) f.Couch(room, {x, 0, 6});
    f.lm->secondRoomUnlocked = true;
    f.lm->canSpawnOnSecondRoom = true;
    f.s.Start();
    // Two hand-made patients against three couches leave room for one, so the pass must stop after
    // the first gate although both are open.
    f.Spawn({0, 0, -8});
    f.Spawn({0, 0, -8});
    f.lm->StartRoutine(f.lm->SpawnPatient());  // its first pass runs at once
    ASSERT_EQ(f.lm->patientList.size(), 3u);
    EXPECT_EQ(f.lm->patientList.back()->Position(), f.gate0->Position());
    f.s.Seconds(3.0);
    EXPECT_EQ(f.lm->patientList.size(), 3u);  // capped by the couches
}

TEST(Spawner, SecondGateJoinsAndSwitchIsReadEachPass) {
    ClinicFixture f;
    GameObject& room = f.Room(0);
    for (float x : {-4.0f, 0.0f, 4.0f, 8.0f}) f.Couch(room, {x, 0, 6});
    // Only one of the second gate's two switches is on, so the first pass makes a single patient;
    // once secondRoomUnlocked is set as well, a pass adds two, 1 + 2 = 3.
    f.lm->canSpawnOnSecondRoom = true;
    f.s.Start();
    f.lm->StartRoutine(f.lm->SpawnPatient());
    EXPECT_EQ(f.lm->patientList.size(), 1u);
    f.lm->canAutoSpawn = false;
    f.s.Seconds(1.05);
    EXPECT_EQ(f.lm->patientList.size(), 1u);
    f.lm->canAutoSpawn = true;
    f.lm->secondRoomUnlocked = true;
    f.s.Seconds(1.0);
    ASSERT_EQ(f.lm->patientList.size(), 3u);
    EXPECT_EQ(f.lm->patientList[2]->Position(), f.gate1->Position());
}

TEST(Spawner, SpawnBySickIgnoresTheCapAndFixesTheDialog) {
    ClinicFixture f;
    const SicknessObject* a = f.Sickness("A");
    GameObject& room = f.Room(0);
    f.Shelf(room, a, {-6, 0, 0});
    // Neither the closed spawner switch nor the lack of couches may hold this patient back.
    f.lm->canAutoSpawn = false;
    f.s.Start();
    f.lm->SpawnBySick(2);
    ASSERT_EQ(f.lm->patientList.size(), 1u);
    PatientDisplay* p = f.Patients()[0];
    EXPECT_TRUE(p->isWaitingForCouch);
    EXPECT_EQ(p->SicknessObject, a);
    EXPECT_FALSE(p->useRandomDialog);
    EXPECT_EQ(p->dialogIndex, 2);
}

TEST(Spawner, SpawnBySickWithoutShelvesKeepsThePatientsOwnSickness) {
    ClinicFixture f;
    const SicknessObject* own = f.Sickness("Own");
    // Set on the template before any patient is made from it; with no shelf to pick a sickness
    // from, the patient must keep it.
    f.patientTemplate->Get<PatientDisplay>()->SicknessObject = own;
    f.s.Start();
    f.lm->SpawnBySick(0);
    ASSERT_EQ(f.lm->patientList.size(), 1u);
    EXPECT_EQ(f.Patients()[0]->SicknessObject, own);
}

TEST(Dispatch, NewPatientSitSkipsUnhiredAndBusyAssistants) {
    ClinicFixture f;
    const SicknessObject* a = f.Sickness("A");
    GameObject& room = f.Room(0);
    CouchDisplay& couch = f.Couch(room, {0, 0, 6});
    GameObject& unhired = f.s.Object("Unhired");
    GameObject& busy = f.s.Object("Busy");
    GameObject& free = f.s.Object("Free");
    AssistanDisplay& u = f.s.Add<AssistanDisplay>(unhired);
    AssistanDisplay& b = f.s.Add<AssistanDisplay>(busy);
    AssistanDisplay& fr = f.s.Add<AssistanDisplay>(free);
    unhired.SetActive(false);
    b.isBusy = true;
    // The free assistant is last, so the inactive and the busy one both have to be passed over
    // first.
    f.lm->AssistantsList = {&u, &b, &fr};
    f.s.Start();
    EXPECT_TRUE(f.lm->NewPatientSit(couch, a));
    EXPECT_EQ(fr.lastCouchDisplay, &couch);
    EXPECT_EQ(u.lastCouchDisplay, nullptr);
    EXPECT_EQ(b.lastCouchDisplay, nullptr);
    // The free one found no shelf of the sickness, so it stays free: the next call takes it
    // again, and with it busy nobody is left.
    fr.isBusy = true;
    EXPECT_FALSE(f.lm->NewPatientSit(couch, a));
}

}  // namespace
}  // namespace cs::test
