#include <gtest/gtest.h>

#include "patients/ClinicFixture.hpp"
#include "platform/anim/Animator.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/input/Input.hpp"
#include "platform/physics/CharacterMover.hpp"
#include "therapists/PlayerDisplay.hpp"

namespace cs::test {
namespace {

// A patient lying on couch A, and the player therapist beside it with a stack, a hand, a
// balloon and a dialog label.
struct TreatmentFixture : ::testing::Test {
    ClinicFixture f;
    const SicknessObject* anxiety = f.Sickness("Anxiety", 3);
    const SicknessObject* insomnia = f.Sickness("Insomnia", 3);
    GameObject& room = f.Room(0);
    CouchDisplay& couch = f.Couch(room, {0, 0, 6});
    GameObject& gameManager = f.s.Object("GameManager");
    GameObject& playerObject = f.s.Object("Player").Tag("Player").At({0, 0, 4});
    PlayerDisplay* player = nullptr;
    GameObject* balloon = nullptr;
    TextLabel* dialog = nullptr;
    PatientDisplay* patient = nullptr;

    TreatmentFixture() {
        f.Shelf(room, anxiety, {-6, 0, 0});
        f.s.Add<GameManager>(gameManager);
        f.lm->healParticle.root = &f.s.TemplateObject("Heal").Get();
        f.lm->typeWriterEffectDuration = 0.5f;
        auto controller = std::make_shared<AnimatorController>();
        controller->name = "test/therapist";
        controller->parameters = {{"State", AnimParameterType::Float, 0.0f},
                                  {"SitPlayer", AnimParameterType::Bool, 0.0f}};
        controller->states = {{"Idle", {}}};
        Animator& animator = f.s.Add<Animator>(playerObject);
        animator.SetController(controller);
        CharacterMover& mover = f.s.Add<CharacterMover>(playerObject);
        std::vector<Ref<GameObject>> slots;
        for (int i = 0; i < 4; ++i)
            slots.push_back(&f.s.Object("Slot", &playerObject)
                                 .At({0, 1.0f + 0.1f * static_cast<float>(i), 0.4f})
                                 .Get());
        GameObject& hand = f.s.Object("Hand", &playerObject).At({0.3f, 1.2f, 0.3f});
        balloon = &f.s.Object("Balloon", &playerObject).At({0, 2.4f, 0}).Inactive().Get();
        dialog = &f.s.Add<TextLabel>(*balloon);
        player = &f.s.Add<PlayerDisplay>(playerObject, [&](PlayerDisplay& p) {
            p.bookPositions = slots;
            p.pickupLimit = 3;
            p.anmtr = &animator;
            p._characterController = &mover;
            p.bookOndHandPosition = &hand;
            p.BallonEntity = balloon;
            p.dialogText = dialog;
            p.talkingDuration = 2.0f;
            p.delay = 1.0f;
            p.canSit = true;
        });
        f.lm->player = player;
    }

    void SetUp() override {
        f.s.Start();
        player->pickupLimit = 3;  // no upgrade station here: keep the authored capacity
        patient = &f.Spawn({0, 0, -8});
        ASSERT_EQ(patient->targetCouch, &couch);
        patient->SicknessObject = anxiety;
        patient->useRandomDialog = false;
        patient->dialogIndex = 1;
        patient->StartRoutine(patient->Sit());
        f.s.Seconds(1.7);
        ASSERT_TRUE(patient->isLaying);
    }

    std::vector<std::string> StackNames() const {
        std::vector<std::string> out;
        for (GameObject* b : player->pickedUpBooks) out.push_back(b->Name());
        return out;
    }
    bool SitPlayer() const { return player->anmtr->GetBool("SitPlayer"); }
};

TEST_F(TreatmentFixture, WithoutAMatchingBookNothingChanges) {
    player->AddBook(insomnia);
    const glm::vec3 before = playerObject.Position();
    player->StartRoutine(player->SitAndTalkWithPatient(couch));
    f.s.Seconds(0.5);
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"Insomnia"}));
    EXPECT_TRUE(player->canSit);
    EXPECT_FALSE(couch.isHaveTherapsyt);
    EXPECT_FALSE(player->isStopping);
    EXPECT_EQ(playerObject.Position(), before);
}

TEST_F(TreatmentFixture, RunsSeatTalkJumpBackGetUpAndCoolDown) {
    player->AddBook(anxiety);
    player->AddBook(insomnia);
    player->StartRoutine(player->SitAndTalkWithPatient(couch));
    // At once: the seat is taken.
    EXPECT_FALSE(player->canSit);
    EXPECT_TRUE(couch.isHaveTherapsyt);
    EXPECT_TRUE(player->isStopping);
    EXPECT_TRUE(SitPlayer());
    EXPECT_FALSE(player->isHolding);
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"Insomnia"}));
    EXPECT_FALSE(player->pickedUpBooks[0]->ActiveSelf());  // the rest is hidden while seated

    f.s.Seconds(0.85);  // landed on the seat: talking
    EXPECT_NEAR(glm::distance(playerObject.Position(), couch.playerSeatPoint->Position()), 0,
                1e-3f);
    EXPECT_TRUE(balloon->ActiveSelf());
    EXPECT_FALSE(patient->TextBallonObject->ActiveSelf());
    f.s.Seconds(0.6);                             // the 0.5 s typewriter is done
    EXPECT_EQ(dialog->text, "Anxiety answer 1");  // the answer to the line the patient shows

    f.s.Seconds(1.5);  // talk over (0.8 + 2.0 s): standing up, jumping back
    EXPECT_FALSE(SitPlayer());
    EXPECT_FALSE(balloon->ActiveSelf());
    EXPECT_TRUE(player->isHolding);
    EXPECT_TRUE(player->pickedUpBooks[0]->ActiveSelf());
    EXPECT_FALSE(patient->isHealed);

    f.s.Seconds(0.8);  // landed at the couch's entry: the patient gets up
    EXPECT_NEAR(glm::distance(playerObject.Position(), couch.seatEnterPosition->Position()), 0,
                1e-3f);
    EXPECT_FALSE(player->isStopping);
    EXPECT_TRUE(patient->isHealed);
    EXPECT_TRUE(couch.isEmpty);
    EXPECT_FALSE(couch.isHaveTherapsyt);
    EXPECT_FALSE(player->canSit);

    f.s.Seconds(0.4);  // the patient's own hop off the couch is over: it stands beside, not inside
    EXPECT_GE(glm::distance(patient->Object().Position(), playerObject.Position()), 0.8f);

    f.s.Seconds(0.6);  // cool-down
    EXPECT_TRUE(player->canSit);
}

// Presses and drags made during the treatment are never seen by the stopped therapist: after it
// stands up it waits for a fresh press instead of steering from the press point before.
TEST_F(TreatmentFixture, AfterATreatmentSteeringWaitsForAFreshPress) {
    Input& input = f.s.input();
    for (bool liftedDuringTreatment : {false, true}) {
        SCOPED_TRACE(liftedDuringTreatment ? "pressed again while seated" : "held throughout");
        if (liftedDuringTreatment) {
            patient = &f.Spawn({0, 0, -8});
            patient->SicknessObject = anxiety;
            patient->StartRoutine(patient->Sit());
            f.s.Seconds(1.7);
            ASSERT_TRUE(patient->isLaying);
        }
        input.FeedPointerDown({270, 400});
        f.s.Frames(1);
        input.FeedPointerMove({270, 500});
        player->AddBook(anxiety);
        player->StartRoutine(player->SitAndTalkWithPatient(couch));
        f.s.Seconds(1.0);
        if (liftedDuringTreatment) {
            input.FeedPointerUp();
            f.s.Frames(2);
            input.FeedPointerDown({100, 300});
            f.s.Frames(1);
            input.FeedPointerMove({400, 300});
        }
        f.s.Seconds(2.8);  // stood up and back on the floor, the finger still down
        ASSERT_FALSE(player->isStopping);
        ASSERT_TRUE(patient->isHealed);
        const glm::vec3 stood = playerObject.Position();
        f.s.Seconds(1.0);
        EXPECT_LT(glm::distance(playerObject.Position(), stood), 1e-3f);
        EXPECT_EQ(player->WalkTarget(), 0.0f);

        input.FeedPointerUp();
        f.s.Frames(1);
        input.FeedPointerDown({270, 400});
        f.s.Frames(1);
        input.FeedPointerMove({270, 300});  // a fresh press steers again
        f.s.Seconds(0.5);
        EXPECT_GT(glm::distance(playerObject.Position(), stood), 0.3f);
        input.FeedPointerUp();
        f.s.Seconds(1.0);
    }
}

TEST_F(TreatmentFixture, APatientOnlyClaimingTheCouchIsNotTreatedInItsPredecessorsPlace) {
    // Heal the lying patient, then let a new one claim the couch: the couch still names the old
    // patient until the newcomer lies down.
    player->AddBook(anxiety);
    player->StartRoutine(player->SitAndTalkWithPatient(couch));
    f.s.Seconds(4.0);
    ASSERT_TRUE(patient->isHealed);
    PatientDisplay& newcomer = f.Spawn({0, 0, -8});
    ASSERT_EQ(newcomer.targetCouch, &couch);
    ASSERT_EQ(couch.patient, patient);
    f.s.Seconds(1.0);  // cool-down over

    player->AddBook(anxiety);
    const int healedBefore = patient->moneyCount;
    player->StartRoutine(player->SitAndTalkWithPatient(couch));
    EXPECT_TRUE(player->canSit);
    EXPECT_FALSE(couch.isHaveTherapsyt);
    EXPECT_EQ(StackNames(), (std::vector<std::string>{"Anxiety"}));
    EXPECT_EQ(newcomer.targetCouch, &couch);
    EXPECT_FALSE(couch.isEmpty);
    EXPECT_EQ(patient->moneyCount, healedBefore);
}

TEST_F(TreatmentFixture, AnIndexWithoutATreatmentLineFallsBackToARandomOne) {
    patient->dialogIndex = 7;
    player->AddBook(anxiety);
    player->StartRoutine(player->SitAndTalkWithPatient(couch));
    f.s.Seconds(1.5);
    EXPECT_EQ(dialog->text.rfind("Anxiety answer ", 0), 0u) << dialog->text;
}

TEST_F(TreatmentFixture, EnteringTheCouchVolumeStartsTheTreatment) {
    player->AddBook(anxiety);
    GameObject& volume = *couch.Object().Find("Volume");
    BoxCollider& trigger = volume.Add<BoxCollider>();
    trigger.isTrigger = true;
    player->OnTriggerEnter(trigger);
    EXPECT_TRUE(couch.isHaveTherapsyt);
    EXPECT_FALSE(player->canSit);
}

// The therapist waits inside the couch's volume (a real trigger) while the next patient lies
// down: refused while it is still lying down, treated as soon as it lies there.
TEST_F(TreatmentFixture, StandingInTheCouchVolumeWhileItsPatientLiesDownStartsTheTreatment) {
    GameObject& volume = *couch.Object().Find("Volume");
    BoxCollider& trigger = volume.Add<BoxCollider>();
    trigger.isTrigger = true;
    trigger.size = {3.0f, 2.0f, 6.0f};  // reaches the player at z = 4
    playerObject.SetPosition({0, 0, 4});
    patient->StartRoutine(patient->GetUp());
    f.s.Frames(2);
    ASSERT_TRUE(couch.isEmpty);

    PatientDisplay& next = f.Spawn({0, 0, -8});
    ASSERT_EQ(next.targetCouch, &couch);
    next.SicknessObject = anxiety;
    player->AddBook(anxiety);
    f.s.Seconds(0.5);  // the player's enter came and went: nobody lies there yet
    ASSERT_FALSE(couch.isHaveTherapsyt);
    next.StartRoutine(next.Sit());
    f.s.Seconds(0.3);
    EXPECT_FALSE(couch.isHaveTherapsyt) << "still lying down";
    f.s.Seconds(1.0);
    EXPECT_TRUE(couch.isHaveTherapsyt);
    EXPECT_FALSE(player->canSit);
    f.s.Seconds(4.0);
    EXPECT_TRUE(next.isHealed);
}

TEST_F(TreatmentFixture, RepeatedDeskEntriesStartOnePaymentRun) {
    GameObject& deskObject = f.s.Object("Desk").At({5, 0, -3});
    ShopDisplay& shop = f.s.Add<ShopDisplay>(deskObject);
    f.lm->shop = &shop;
    GameObject& volume = f.s.Object("ShopVolume", &deskObject).Tag("Shop");
    BoxCollider& trigger = volume.Add<BoxCollider>();
    trigger.isTrigger = true;
    const std::size_t before = f.s.world().Routines().RunningCount();
    for (int i = 0; i < 5; ++i) player->OnTriggerEnter(trigger);
    EXPECT_EQ(f.s.world().Routines().RunningCount(), before + 1);
}

}  // namespace
}  // namespace cs::test
