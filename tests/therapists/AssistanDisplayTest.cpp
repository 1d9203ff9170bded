#include <gtest/gtest.h>

#include "patients/ClinicFixture.hpp"
#include "platform/physics/CharacterMover.hpp"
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
        std::vector<Ref<GameObject>> slots;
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

    /// The anxiety shelf given a reach of `radius` and a pickup of half a second.
    BookShelfDisplay& AnxietyShelfWithReach(float radius) {
        BookShelfDisplay& shelf = *f.lm->BookShelfDisplays.at(0);
        CapsuleCollider& reach = f.s.Add<CapsuleCollider>(shelf.Object());
        reach.isTrigger = true;
        reach.radius = radius;
        shelf.collider = &reach;
        shelf.pickupDuration = 0.5f;
        return shelf;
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
    f.Shelf(room, insomnia, {-6, 0, 3});
    f.s.Start();
    assistant->AddBook(anxiety);
    patient = &LieDown(anxiety);
    HealedBySomeoneElse(*patient);
    // The errand is over as soon as its patient is healed, without walking to the couch.
    EXPECT_FALSE(assistant->isBusy);
    PatientDisplay& newcomer = LieDown(insomnia);
    EXPECT_EQ(assistant->lastSicknesObject, insomnia);  // the newcomer's first call takes it
    EXPECT_TRUE(assistant->isBusy);

    assistant->OnTriggerEnter(volume);  // no Insomnia book yet: passing by keeps the errand
    EXPECT_TRUE(assistant->isBusy);
    EXPECT_FALSE(couch.isHaveTherapsyt);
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

// After a treatment the assistant stands in its couch's volume (a real trigger). The next
// patient there sends it to that same couch: it treats without walking out and in again.
TEST_F(AssistantFixture, SentToTheCouchWhoseVolumeItStandsInItTreatsFromWhereItStands) {
    volume.size = {4.0f, 2.0f, 4.0f};
    CharacterMover& mover = f.s.Add<CharacterMover>(helperObject);
    assistant->_characterController = &mover;
    helperObject.SetPosition({0, 0, 5});
    f.s.Start();
    assistant->pickupLimit = 3;
    for (int i = 0; i < 3; ++i) assistant->AddBook(anxiety);
    patient = &LieDown(anxiety);
    f.s.Seconds(3.5);  // treated from the volume it stood in; cooled down
    ASSERT_TRUE(patient->isHealed);
    ASSERT_FALSE(assistant->isBusy);
    ASSERT_LT(glm::distance(helperObject.Position(), couch.seatEnterPosition->Position()), 0.1f);

    PatientDisplay& next = LieDown(anxiety);
    EXPECT_EQ(assistant->lastCouchDisplay, &couch);
    f.s.Seconds(3.5);
    EXPECT_TRUE(next.isHealed);
    EXPECT_FALSE(assistant->isBusy);
}

// Standing in its couch's volume on the way to the shelf, with no book yet, keeps the errand
// however long it stays.
TEST_F(AssistantFixture, StandingInItsCouchVolumeWithoutTheBookKeepsTheErrand) {
    volume.size = {4.0f, 2.0f, 4.0f};
    f.s.Add<CharacterMover>(helperObject);
    helperObject.SetPosition({0, 0, 5});
    f.s.Start();
    patient = &LieDown(anxiety);
    ASSERT_TRUE(assistant->isBusy);
    f.s.Seconds(2.0);
    EXPECT_TRUE(assistant->isBusy);
    EXPECT_EQ(assistant->lastCouchDisplay, &couch);
    EXPECT_FALSE(couch.isHaveTherapsyt);
}

// A stack full of other sicknesses can never take the errand's book: the assistant is free
// again at the shelf, and its patient asks again later.
TEST_F(AssistantFixture, AStackFullOfOtherSicknessesAtTheShelfSetsItFree) {
    f.s.Start();
    for (int i = 0; i < 3; ++i) assistant->AddBook(insomnia);  // pickupLimit 2: full at 3
    patient = &LieDown(anxiety);
    ASSERT_TRUE(assistant->isBusy);
    assistant->AddBook(anxiety);  // the shelf's offer, refused
    EXPECT_FALSE(assistant->isBusy);
    EXPECT_EQ(assistant->pickedUpBooks.size(), 3u);
    f.s.Seconds(1.1);
    EXPECT_TRUE(assistant->isBusy) << "the patient asked again";
}

// The shelf's timed pickup ends because the assistant stands out of its reach: without a book
// of the sickness the errand is over; with one it takes what it has to the couch.
TEST_F(AssistantFixture, APickupEndingOutOfReachSetsItFreeOrSendsItOnWithItsBooks) {
    f.s.Start();
    BookShelfDisplay* anxietyShelf = &AnxietyShelfWithReach(0.8f);
    patient = &LieDown(anxiety);
    ASSERT_TRUE(assistant->isBusy);
    // It stopped 2 m short of the shelf (pushed off by the crowd, say).
    helperObject.SetPosition(anxietyShelf->Object().Position() + glm::vec3(2, 0, 0));
    anxietyShelf->StartRoutine(anxietyShelf->TakeBookForAi(helperObject));
    f.s.Seconds(0.6);
    EXPECT_FALSE(assistant->isBusy);
    EXPECT_TRUE(assistant->pickedUpBooks.empty());

    f.s.Seconds(1.0);  // asked again
    ASSERT_TRUE(assistant->isBusy);
    assistant->AddBook(anxiety);  // one of its two books, then out of reach again
    anxietyShelf->StartRoutine(anxietyShelf->TakeBookForAi(helperObject));
    f.s.Seconds(0.6);
    EXPECT_TRUE(assistant->isBusy) << "on its way to the couch with one book";
}

// Its pickup ended with the assistant inside the shelf's volume but out of its reach (the
// volumes touch before the centres are a radius apart); it then stepped closer. Sent to the same
// shelf again, it gets no new enter event, yet is served where it stands.
TEST_F(AssistantFixture, SentToTheShelfWhoseVolumeItStandsInItIsServedThere) {
    f.s.Start();
    BookShelfDisplay* anxietyShelf = &AnxietyShelfWithReach(1.0f);
    CapsuleCollider& body = f.s.Add<CapsuleCollider>(helperObject);
    patient = &LieDown(anxiety);
    ASSERT_TRUE(assistant->isBusy);
    helperObject.SetPosition(anxietyShelf->Object().Position() + glm::vec3(1.15f, 0, 0));
    anxietyShelf->OnTriggerEnter(body);
    f.s.Seconds(0.6);
    ASSERT_FALSE(assistant->isBusy) << "out of reach: the errand was given up";
    helperObject.SetPosition(anxietyShelf->Object().Position() + glm::vec3(0.3f, 0, 0));
    f.s.Seconds(1.0);  // the patient asks again
    ASSERT_TRUE(assistant->isBusy);
    f.s.Seconds(1.1);
    EXPECT_EQ(assistant->pickedUpBooks.size(), 2u) << "served at the shelf it stands at";

    // Away from the volume it is not served from afar.
    anxietyShelf->OnTriggerLeave(body);
    EXPECT_FALSE(anxietyShelf->ServeAssistant(helperObject));
}

}  // namespace
}  // namespace cs::test
