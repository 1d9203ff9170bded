#include <gtest/gtest.h>

#include "patients/ClinicFixture.hpp"
#include "platform/physics/Collider.hpp"
#include "therapists/AssistanDisplay.hpp"

namespace cs::test {
namespace {

// A patient of Anxiety lying on a couch that asks for help, and one hired assistant that the
// patient's first call sends there.
struct AssistantFixture : ::testing::Test {
    ClinicFixture f;
    const SicknessObject* anxiety = f.Sickness("Anxiety");
    const SicknessObject* insomnia = f.Sickness("Insomnia");
    GameObject& room = f.Room(0);
    CouchDisplay& couch = f.Couch(room, {0, 0, 6});
    BoxCollider& volume = couch.Object().Find("Volume")->Add<BoxCollider>();
    GameObject& helperObject = f.s.Object("Assistant").Tag("Assistant").At({6, 0, 0});
    AssistanDisplay* assistant = nullptr;
    PatientDisplay* patient = nullptr;

    AssistantFixture() {
        volume.isTrigger = true;
        f.Shelf(room, anxiety, {-6, 0, 0});
        f.s.Add<GameManager>(f.s.Object("GameManager"));
        f.lm->healParticle.root = &f.s.TemplateObject("Heal").Get();
        std::vector<GameObject*> slots;
        for (int i = 0; i < 4; ++i) slots.push_back(&f.s.Object("Slot", &helperObject).Get());
        GameObject& hand = f.s.Object("Hand", &helperObject);
        assistant = &f.s.Add<AssistanDisplay>(helperObject, [&](AssistanDisplay& a) {
            a.bookPositions = slots;
            a.bookOndHandPosition = &hand;
            a.pickupLimit = 2;
            a.talkingDuration = 1.0f;
            a.delay = 0.5f;
        });
        f.lm->AssistantsList = {assistant};
    }

    /// Lies a new patient of `sickness` down on the couch; its first call goes out at once.
    PatientDisplay& LieDown(const SicknessObject* sickness) {
        PatientDisplay& p = f.Spawn({0, 0, -8});
        EXPECT_EQ(p.targetCouch, &couch);
        p.SicknessObject = sickness;
        p.StartRoutine(p.Sit());
        f.s.Seconds(1.7);
        EXPECT_TRUE(p.isLaying);
        return p;
    }

    /// Heals the lying patient the way another therapist's treatment ends.
    void HealedBySomeoneElse(PatientDisplay& p) {
        p.StartRoutine(p.GetUp());
        f.s.Frames(1);
        ASSERT_TRUE(couch.isEmpty);
    }
};

TEST_F(AssistantFixture, ArrivingWithTheBookTreatsThePatientItWasSentTo) {
    f.s.Start();
    assistant->AddBook(anxiety);
    patient = &LieDown(anxiety);
    ASSERT_TRUE(assistant->isBusy);
    ASSERT_EQ(assistant->lastCouchDisplay, &couch);
    assistant->OnTriggerEnter(volume);
    EXPECT_TRUE(couch.isHaveTherapsyt);
    EXPECT_FALSE(assistant->canSit);
    f.s.Seconds(3.2);  // seat, talk, jump back, cool-down
    EXPECT_TRUE(patient->isHealed);
    EXPECT_FALSE(assistant->isBusy);
}

TEST_F(AssistantFixture, APatientHealedBeforeItArrivesSetsTheAssistantFree) {
    f.s.Start();
    assistant->AddBook(anxiety);
    patient = &LieDown(anxiety);
    ASSERT_TRUE(assistant->isBusy);
    HealedBySomeoneElse(*patient);

    assistant->OnTriggerEnter(volume);
    EXPECT_FALSE(assistant->isBusy) << "nobody to treat: it must be free for the next call";
    EXPECT_EQ(assistant->pickedUpBooks.size(), 1u);  // keeps its book for later
    EXPECT_FALSE(couch.isHaveTherapsyt);
    EXPECT_TRUE(assistant->canSit);
}

TEST_F(AssistantFixture, ANewPatientOfAnotherSicknessOnItsCouchSetsItFreeForTheirCall) {
    f.s.Start();
    assistant->AddBook(anxiety);
    patient = &LieDown(anxiety);
    HealedBySomeoneElse(*patient);
    PatientDisplay& newcomer = LieDown(insomnia);
    ASSERT_EQ(assistant->lastSicknesObject, anxiety);  // still on the old errand

    assistant->OnTriggerEnter(volume);
    EXPECT_FALSE(assistant->isBusy);
    EXPECT_FALSE(couch.isHaveTherapsyt);
    f.s.Seconds(1.1);  // the newcomer asks again and gets it
    EXPECT_EQ(assistant->lastSicknesObject, insomnia);
    EXPECT_FALSE(newcomer.isHealed);
}

TEST_F(AssistantFixture, PassingItsCouchOnTheWayToTheShelfKeepsTheErrand) {
    f.s.Start();
    patient = &LieDown(anxiety);
    ASSERT_TRUE(assistant->isBusy);  // sent to the shelf, no book yet
    assistant->OnTriggerEnter(volume);
    EXPECT_TRUE(assistant->isBusy);
    EXPECT_EQ(assistant->lastCouchDisplay, &couch);
    EXPECT_FALSE(couch.isHaveTherapsyt);
}

}  // namespace
}  // namespace cs::test
