/*
 * Takes patients through their stay: getting a couch and a sickness, lying down with Sit, showing
 * a complaint, asking for an assistant and leaving with GetUp. The tests furnish a scene, start
 * it, spawn patients, then advance it with Seconds or Frames and read the components' public
 * fields. Couch assignment is read straight after Spawn with no frame between, while lying down
 * and the balloon text need time to pass. The patients have no agent to walk them to the couch, so
 * most stays begin with a hand-started Sit.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <functional>
#include <set>
#include <string>

#include "patients/ClinicFixture.hpp"
#include "platform/physics/CharacterMover.hpp"
#include "platform/services/Log.hpp"
#include "platform/services/Random.hpp"
#include "therapists/AssistanDisplay.hpp"

namespace cs::test {
namespace {

// The scene has no couch at all, which leaves a patient waiting just as a full clinic would. It is
// still registered in patientList while it waits.
TEST(Patient, WaitsAtTheEntranceWhenEveryCouchIsTaken) {
    ClinicFixture f;
    f.s.Start();
    PatientDisplay& p = f.Spawn({0, 0, -8});
    EXPECT_TRUE(p.isWaitingForCouch);
    EXPECT_EQ(p.targetCouch, nullptr);
    EXPECT_EQ(f.lm->patientList.size(), 1u);
}

// The balloon is turned to the camera only when what its turn is worked out from changed: the
// camera turning, the patient turning, or its own rotation set by something else, each shows
// in the next frame.
TEST(Patient, TheBalloonFacesTheCameraWhateverTurnedSinceTheLastFrame) {
    ClinicFixture f;
    GameObject& camera = f.s.Object("Camera").At({0, 8, -12});
    f.s.world().SetMainCamera(&camera);
    f.s.Start();
    PatientDisplay& p = f.Spawn({2, 0, -8});
    GameObject& balloon = *p.TextBallonObject;
    // A quaternion and its negative are the same rotation, hence the absolute value. The limit of
    // 0.99999 allows about half a degree between balloon and camera.
    auto facing = [&] {
        return std::abs(glm::dot(balloon.Rotation(), camera.Rotation())) > 0.99999f;
    };
    struct Turn {
        const char* what;
        std::function<void()> turn;
    };
    // The turns add up: each starts from the state the one before left. The balloon's own turn is
    // a half turn about y, and the last entry brings back camera angles used earlier, which must
    // count as a change too.
    const Turn turns[] = {
        {"nothing", [] {}},
        {"the camera",
         [&] {
             camera.SetEuler({35, 10, 0});
         }},
        {"the patient",
         [&] {
             p.Object().SetEuler({0, 120, 0});
         }},
        {"the camera and the patient",
         [&] {
             camera.SetEuler({40, -20, 0});
             p.Object().SetEuler({0, -45, 0});
         }},
        {"the balloon itself", [&] { balloon.SetLocalRotation(glm::quat(0, 0, 1, 0)); }},
        {"the camera back",
         [&] {
             camera.SetEuler({35, 10, 0});
         }},
    };
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.what);
        t.turn();
        f.s.Frames(1);
        EXPECT_TRUE(facing());
        // One frame had to be enough to follow the turn; two more with nothing changed show that
        // the balloon stays there.
        f.s.Frames(2);
        EXPECT_TRUE(facing());
    }
}

TEST(Patient, EarliestWaitingPatientTakesTheNewCouch) {
    ClinicFixture f;
    GameObject& room = f.Room(0);
    CouchDisplay& couch = f.Couch(room, {0, 0, 6});
    // Inactive at Start, the couch is not yet on offer when the patients spawn, so both end up
    // waiting.
    couch.Object().SetActive(false);
    f.s.Start();
    PatientDisplay& first = f.Spawn({6, 0, -8});
    PatientDisplay& second = f.Spawn({0, 0, 5});  // nearer, but registered later
    couch.Object().SetActive(true);  // registers and re-dispatches the waiting patients
    // The first patient is about 15.2 m from the couch and the second 1 m, so order of
    // registration outweighs distance here.
    EXPECT_EQ(first.targetCouch, &couch);
    EXPECT_FALSE(first.isWaitingForCouch);
    EXPECT_TRUE(second.isWaitingForCouch);
    EXPECT_FALSE(couch.isEmpty);
}

// A waiting patient standing in a couch's volume (a real trigger) when that couch frees up
// reserves it and lies down without walking out and in again; it lies down only once.
TEST(Patient, ReservingTheCouchItStandsByLiesDownWithoutReEntering) {
    ClinicFixture f;
    GameObject& room = f.Room(0);
    CouchDisplay& couch = f.Couch(room, {0, 0, 6});
    BoxCollider& volume = couch.Object().Find("Volume")->Add<BoxCollider>();
    volume.isTrigger = true;
    // Around the couch at (0, 0, 6) this covers x from -1.5 to 1.5 and z from 4 to 8, so the point
    // (1, 0, 5) used below lies inside.
    volume.size = {3.0f, 2.0f, 4.0f};
    f.s.Start();
    PatientDisplay& first = f.Spawn({0, 0, -8});
    first.StartRoutine(first.Sit());
    f.s.Seconds(1.7);
    ASSERT_TRUE(first.isLaying);

    PatientDisplay& second = f.Spawn({1, 0, 5});  // beside the couch, inside its volume
    // The template has neither collider nor mover; this gives the patient a body for the trigger
    // to meet.
    f.s.Add<CharacterMover>(second.Object());
    f.s.Seconds(0.5);
    ASSERT_TRUE(second.isWaitingForCouch);
    second.Object().SetPosition({1, 0, 5});  // no agent here: stay by the couch
    first.StartRoutine(first.GetUp());
    // A single frame must do for the reservation. Lying down takes longer and is checked after the
    // next wait.
    f.s.Frames(1);
    ASSERT_EQ(second.targetCouch, &couch);
    f.s.Seconds(1.5);
    EXPECT_TRUE(second.isLaying);
    EXPECT_EQ(couch.patient, &second);
    EXPECT_EQ(second.Object().Find("Balloon")->ActiveSelf(), true);
}

// Both couches are 3 m from the patient in x. The one made first must win, so a search that
// replaced its best on an equal distance would fail here.
TEST(Patient, EqualDistancesKeepListOrder) {
    ClinicFixture f;
    GameObject& room = f.Room(0);
    CouchDisplay& left = f.Couch(room, {-3, 0, 0});
    f.Couch(room, {3, 0, 0});
    f.s.Start();
    EXPECT_EQ(f.Spawn({0, 0, 0}).targetCouch, &left);
}

TEST(Patient, TakesTheSicknessOfAShelfInItsCouchsRoom) {
    ClinicFixture f;
    const SicknessObject* a = f.Sickness("A");
    const SicknessObject* b = f.Sickness("B");
    GameObject& room0 = f.Room(0);
    GameObject& room1 = f.Room(1);
    // Shelf A is made first and stands in the other room, so simply taking the first shelf would
    // give the wrong sickness. The only couch is in room 1, which fixes the patient's room.
    f.Shelf(room0, a, {-6, 0, 0});
    f.Shelf(room1, b, {10, 0, 0});
    f.Couch(room1, {12, 0, 6});
    f.s.Start();
    for (int i = 0; i < 1; ++i) {
        PatientDisplay& p = f.Spawn({12, 0, -8});
        EXPECT_EQ(p.roomIndex, 1);
        EXPECT_EQ(p.SicknessObject, b);
        EXPECT_EQ(p.sicknessName->text, "B name");
    }
}

// The only shelf is in room 0 and the only couch in room 1. The patient must fall back to that
// shelf rather than stay without a sickness.
TEST(Patient, DrawsFromAllShelvesWhenItsRoomHasNone) {
    ClinicFixture f;
    const SicknessObject* a = f.Sickness("A");
    GameObject& room0 = f.Room(0);
    GameObject& room1 = f.Room(1);
    f.Shelf(room0, a, {-6, 0, 0});
    f.Couch(room1, {12, 0, 6});
    f.s.Start();
    EXPECT_EQ(f.Spawn({12, 0, -8}).SicknessObject, a);
}

// Members initialise in the order they are declared, so f must stay first: the others are built
// from it. That also puts the couch and shelf in place before SetUp starts the scene.
struct StayFixture : ::testing::Test {
    ClinicFixture f;
    const SicknessObject* sickness = f.Sickness("Anxiety", 3);
    GameObject& room = f.Room(0);
    CouchDisplay& couch = f.Couch(room, {0, 0, 6});
    BookShelfDisplay& shelf = f.Shelf(room, sickness, {-6, 0, 0});
    PatientDisplay* p = nullptr;

    void SetUp() override {
        f.s.Start();
        p = &f.Spawn({0, 0, -8});
        ASSERT_EQ(p->targetCouch, &couch);
    }
    // Lying down and opening the balloon take less than 1.35 s in the staged test below, so 1.7 s
    // leaves some margin.
    void LieDown() {
        p->StartRoutine(p->Sit());
        f.s.Seconds(1.7);
    }
};

TEST_F(StayFixture, LiesDownInTwoStagesThenShowsItsLine) {
    p->useRandomDialog = false;
    p->dialogIndex = 2;
    p->StartRoutine(p->Sit());
    // No frame has run yet: Sit does this part inside StartRoutine, before its first wait.
    EXPECT_TRUE(couch.waitingBook);
    EXPECT_EQ(couch.patient, p);
    EXPECT_FALSE(p->isLaying);
    f.s.Seconds(0.65);  // first stage done, in the 0.1 s pause
    EXPECT_NEAR(glm::distance(p->Object().Position(), couch.seatPointFirst->Position()), 0.0f,
                1e-4f);
    EXPECT_FALSE(p->isLaying);
    f.s.Seconds(0.1);
    EXPECT_TRUE(p->isLaying);  // second stage under way
    EXPECT_FALSE(p->TextBallonObject->ActiveSelf());
    f.s.Seconds(0.6);
    EXPECT_TRUE(p->TextBallonObject->ActiveSelf());
    EXPECT_EQ(p->sicknessName->text, "Anxiety complaint 2");
    // A valid index must not log the message about a missing line.
    EXPECT_EQ(Log::CountAtLeast(LogLevel::Info), 0u);
}

TEST_F(StayFixture, IndexOutsideTheLinesLogsAndDrawsARandomLine) {
    // With three lines the valid indices are 0 to 2, so 3 is just past the end and -1 just below
    // the start.
    struct Case {
        int index;
    } cases[] = {{5}, {3}, {-1}};
    for (const Case& c : cases) {
        // front() below must be this round's message, not one left by an earlier index.
        Log::ClearRecent();
        p->useRandomDialog = false;
        p->dialogIndex = c.index;
        p->StartRoutine(p->Sit());
        f.s.Seconds(1.4);
        ASSERT_FALSE(Log::Recent().empty()) << c.index;
        EXPECT_EQ(Log::Recent().front().message,
                  "!!! dialog yok !!!   / index:" + std::to_string(c.index));
        // The patient writes the drawn index back to dialogIndex, so the expected text can be
        // built from it although the draw is random.
        EXPECT_GE(p->dialogIndex, 0);
        EXPECT_LT(p->dialogIndex, 3);
        EXPECT_EQ(p->sicknessName->text, "Anxiety complaint " + std::to_string(p->dialogIndex));
    }
}

TEST(PatientStay, PatientsOfOneSicknessShowDifferentLinesWhileTheLinesLast) {
    // Over many draws: three lines, four couches. The first three patients lying at once show
    // the three lines; the fourth, with none left, shows one of them. A patient of another
    // sickness showing line 0 takes nothing from them.
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        ClinicFixture f;
        const SicknessObject* anxiety = f.Sickness("Anxiety", 3);
        const SicknessObject* insomnia = f.Sickness("Insomnia", 3);
        GameObject& room = f.Room(0);
        // Five couches serve one Insomnia patient and four Anxiety patients. Nobody gets up within
        // a seed, so each needs its own.
        for (int i = 0; i < 5; ++i) f.Couch(room, {3.0f * static_cast<float>(i), 0, 6});
        f.Shelf(room, anxiety, {-6, 0, 0});
        f.s.Start();
        // Seeded before the first spawn, so the patients' draws repeat from run to run.
        f.s.world().Service<Random>().Seed(seed);
        PatientDisplay& other = f.Spawn({0, 0, -8});
        other.GiveSickness(insomnia);
        other.useRandomDialog = false;
        other.dialogIndex = 0;
        other.StartRoutine(other.Sit());
        f.s.Seconds(1.4);
        std::set<std::string> shown;
        for (int i = 0; i < 4; ++i) {
            PatientDisplay& p = f.Spawn({0, 0, -8});
            ASSERT_NE(p.targetCouch, nullptr) << seed;
            p.GiveSickness(anxiety);
            p.StartRoutine(p.Sit());
            f.s.Seconds(1.4);
            ASSERT_TRUE(p.TextBallonObject->ActiveSelf());
            ASSERT_GE(p.dialogIndex, 0);
            ASSERT_LT(p.dialogIndex, 3);
            EXPECT_EQ(p.sicknessName->text, "Anxiety complaint " + std::to_string(p.dialogIndex));
            shown.insert(p.sicknessName->text);
            // The set grows only when a text is new, so sizes 1, 2 and 3 mean three different
            // lines. The fourth patient has to repeat one and is left out.
            if (i < 3) {
                EXPECT_EQ(shown.size(), static_cast<std::size_t>(i + 1)) << "seed " << seed;
            }
        }
    }
}

TEST_F(StayFixture, EmptyLineListShowsAnEmptyLine) {
    // This is the fixture's Anxiety object, reached through its owner because Sickness returns a
    // pointer to const.
    SicknessObject* empty = f.sicknesses.back().get();
    empty->sicknessDialogs.clear();
    p->SicknessObject = empty;
    LieDown();
    EXPECT_TRUE(p->TextBallonObject->ActiveSelf());
    EXPECT_EQ(p->sicknessName->text, "");
}

TEST_F(StayFixture, GetUpFreesTheCouchAndLeavesTheRegistry) {
    LieDown();
    // Spawned while the couch is occupied, so it has to wait and can show that GetUp passes the
    // couch on.
    PatientDisplay& waiter = f.Spawn({0, 0, -8});
    EXPECT_TRUE(waiter.isWaitingForCouch);
    p->StartRoutine(p->GetUp());
    // Everything from here on is read without advancing a frame, so GetUp must do it all before
    // its first wait. The 3 is the couch's default moneyCount.
    EXPECT_TRUE(p->isHealed);
    EXPECT_TRUE(p->isWaitingInLine);
    EXPECT_EQ(p->moneyCount, 3);
    EXPECT_EQ(p->targetCouch, nullptr);
    EXPECT_EQ(waiter.targetCouch, &couch);  // re-dispatched at once
    EXPECT_EQ(std::count(f.lm->patientList.begin(), f.lm->patientList.end(), &p->Object()), 0);
}

TEST_F(StayFixture, GetUpOnAPatientWithoutACouchDoesNothing) {
    p->targetCouch = nullptr;
    // Set by hand as a marker: a GetUp that freed the couch anyway would turn it back to true.
    couch.isEmpty = false;
    p->StartRoutine(p->GetUp());
    EXPECT_FALSE(p->isHealed);
    EXPECT_FALSE(couch.isEmpty);
    EXPECT_EQ(f.lm->patientList.size(), 1u);
}

TEST_F(StayFixture, CallAgainAsksUntilAnAssistantIsFree) {
    GameObject& helperObject = f.s.Object("Assistant");
    AssistanDisplay& assistant = f.s.Add<AssistanDisplay>(helperObject);
    helperObject.SetActive(false);  // not hired yet
    f.lm->AssistantsList.push_back(&assistant);
    LieDown();
    // The assistant is in the list but inactive, so the requests made so far must have passed it
    // over.
    EXPECT_EQ(assistant.lastCouchDisplay, nullptr);
    helperObject.SetActive(true);
    f.s.Seconds(1.1);  // the next request finds it
    EXPECT_TRUE(assistant.isBusy);
    EXPECT_EQ(assistant.lastCouchDisplay, &couch);
}

TEST_F(StayFixture, CallAgainEndsAfterGetUp) {
    GameObject& helperObject = f.s.Object("Assistant");
    AssistanDisplay& assistant = f.s.Add<AssistanDisplay>(helperObject);
    assistant.isBusy = true;  // every request fails while it is busy
    f.lm->AssistantsList.push_back(&assistant);
    LieDown();
    f.s.Seconds(2.0);
    p->StartRoutine(p->GetUp());
    // Freed only after GetUp, so a request still running would now succeed and show in
    // lastCouchDisplay. The 2.5 s wait spans two request intervals.
    assistant.isBusy = false;
    f.s.Seconds(2.5);
    EXPECT_EQ(assistant.lastCouchDisplay, nullptr);  // nobody asked any more
}

}  // namespace
}  // namespace cs::test
