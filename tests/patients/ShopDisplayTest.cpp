#include <gtest/gtest.h>

#include "clinic/SaveKeys.hpp"
#include "data/StateDump.hpp"
#include "patients/ClinicFixture.hpp"
#include "patients/MoneyDisplay.hpp"
#include "platform/nav/NavAgent.hpp"
#include "platform/nav/NavSystem.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/prefs/PrefsStore.hpp"
#include "support/CountingComponent.hpp"

namespace cs::test {
namespace {

// A desk at (5, 0, -3) with line slots running south 1.2 m apart, slot 0 0.95 m from the desk,
// on a walkable floor so that patients' destinations can be read back from their agents.
struct DeskFixture : ::testing::Test {
    ClinicFixture f;
    const SicknessObject* sickness = f.Sickness("Anxiety");
    GameObject& desk = f.s.Object("Desk").At({5, 0, -3});
    GameObject& money = f.s.TemplateObject("Money").Tag("Money");
    ShopDisplay* shop = nullptr;
    GameObject* player = nullptr;
    std::vector<Ref<GameObject>> moneySlots;

    DeskFixture() {
        GameObject& floor = f.s.Object("Floor").At({0, -0.1f, 0});
        f.s.Add<NavSurface>(floor, [](NavSurface& n) { n.size = {30, 0.2f, 30}; });
        f.s.Add<MoneyDisplay>(money);
        f.s.Add<SphereCollider>(money, [](SphereCollider& c) {
            c.isTrigger = true;
            c.radius = 0.3f;
        });
        std::vector<Ref<GameObject>> slots;
        for (int i = 0; i < 3; ++i)
            slots.push_back(&f.s.Object("Line" + std::to_string(i), &desk)
                                 .At({0, 0, -0.95f - 1.2f * static_cast<float>(i)})
                                 .Get());
        for (int i = 0; i < 2; ++i)
            moneySlots.push_back(&f.s.Object("Money" + std::to_string(i), &desk)
                                      .At({-1.5f - 0.5f * static_cast<float>(i), 0, 0})
                                      .Get());
        BoxCollider& counter = f.s.Add<BoxCollider>(desk, [](BoxCollider& b) {
            b.size = {1.6f, 1.0f, 0.8f};
            b.center = {0, 0.5f, 0};
        });
        shop = &f.s.Add<ShopDisplay>(desk, [&](ShopDisplay& s) {
            s.positions = slots;
            s.MoneyPositions = moneySlots;
            s.collider = &counter;
            s.moneyTemplate.root = &money;
            s.happyEmoji.ref = "emoji:1F60A";
        });
        f.lm->shop = shop;
        player = &f.s.Object("Player").Tag("Player").At({20, 0, 20}).Get();
        f.s.Add<CapsuleCollider>(*player, [](CapsuleCollider& c) {
            c.radius = 0.35f;
            c.height = 1.8f;
            c.center = {0, 0.9f, 0};
        });
    }

    /// A healed patient standing at `at`, appended to the desk's line. Without `walking` it has
    /// no agent and stays where it is put.
    PatientDisplay& Queue(glm::vec3 at, bool walking = true) {
        PatientDisplay& p = f.Spawn(at);
        p.Object().Add<CapsuleCollider>();
        auto* body = p.Object().Get<CapsuleCollider>();
        body->radius = 0.3f;
        body->center = {0, 0.9f, 0};
        if (walking) p.agent = &p.Object().Add<NavAgent>();
        p.SicknessObject = sickness;
        p.isHealed = true;
        p.isWaitingInLine = true;
        p.moneyCount = 3;
        shop->WaitingPatientsList.push_back(&p);
        return p;
    }

    int Pickups() const {
        int n = 0;
        for (GameObject* slot : moneySlots) n += static_cast<int>(slot->Children().size());
        return n;
    }
    void PlayerAtDesk() { player->SetPosition({5, 0, -2.05f}); }
};

TEST_F(DeskFixture, ReEnablingTheDeskKeepsOnePaymentLoop) {
    f.s.Start();
    f.s.Frames(2);
    const std::size_t running = f.s.world().Routines().RunningCount();
    for (int i = 0; i < 3; ++i) {
        shop->SetEnabled(false);
        f.s.Frames(2);
        shop->SetEnabled(true);
        f.s.Frames(2);
    }
    EXPECT_EQ(f.s.world().Routines().RunningCount(), running);
    // Deactivated, the loop stops with its object; activated again, it runs once more.
    shop->Object().SetActive(false);
    f.s.Frames(2);
    shop->Object().SetActive(true);
    f.s.Frames(2);
    EXPECT_EQ(f.s.world().Routines().RunningCount(), running);
}

TEST_F(DeskFixture, TherapistAloneAtTheDeskTakesNoPayment) {
    f.s.Start();
    PatientDisplay& p = Queue({5, 0, -4.6f}, false);  // 1.6 m: within 2.0, outside the reach
    PlayerAtDesk();
    f.s.Seconds(1.0);
    EXPECT_FALSE(p.isGaveMoney);
}

TEST_F(DeskFixture, FrontPatientStillWalkingDoesNotPayYet) {
    f.s.Start();
    PatientDisplay& front = Queue({5, 0, -5.2f}, false);  // 2.2 m: too far to pay
    Queue({4.3f, 0, -3.6f}, false);                       // another patient inside the reach
    PlayerAtDesk();
    f.s.Seconds(1.0);
    EXPECT_FALSE(front.isGaveMoney);
}

TEST_F(DeskFixture, PaymentThanksLeavesPickupsAndSendsThePatientOut) {
    f.s.Start();
    PatientDisplay& p = Queue({5, 0, -3.95f});
    PlayerAtDesk();
    f.s.Seconds(0.25);
    ASSERT_TRUE(p.isGaveMoney);
    EXPECT_FALSE(p.isWaitingInLine);
    EXPECT_TRUE(p.TextBallonObject->ActiveSelf());
    EXPECT_EQ(p.sicknessEmoji->sprite.ref, "emoji:1F60A");
    f.s.Seconds(1.0);
    EXPECT_EQ(p.sicknessName->text, "Anxiety thanks");
    EXPECT_EQ(Pickups(), 0);
    f.s.Seconds(2.0);
    EXPECT_FALSE(p.TextBallonObject->ActiveSelf());
    EXPECT_EQ(Pickups(), 3);  // two slots: the third pickup stacks instead of getting lost
    EXPECT_TRUE(shop->WaitingPatientsList.empty());
}

TEST_F(DeskFixture, TheLargestPaymentLandsWholeInEvenPiles) {
    f.s.Start();
    PatientDisplay& p = Queue({5, 0, -3.95f});
    p.moneyCount = 100;  // the most a couch may pay
    PlayerAtDesk();
    f.s.Seconds(3.5);
    EXPECT_EQ(Pickups(), 100);
    for (GameObject* slot : moneySlots) EXPECT_EQ(slot->Children().size(), 50u);
    // The pile's top coin stands where the stack height puts it.
    EXPECT_NEAR(moneySlots[0]->Children().back()->LocalPosition().y, 49 * 0.12f, 1e-4f);
}

TEST_F(DeskFixture, CashierTakesPaymentsWithNobodyAtTheDesk) {
    f.s.runtime().Prefs().SetInt(keys::HaveCashier, 1);
    f.s.Start();
    EXPECT_TRUE(shop->isHaveCashier);
    Queue({5, 0, -3.95f});
    f.s.Seconds(3.5);
    EXPECT_EQ(Pickups(), 3);
}

TEST_F(DeskFixture, EachPatientPaysOnceWithTwoPaymentRuns) {
    f.s.Start();
    player->Add<CountingComponent>();  // a second owner for a second run
    player->Get<CountingComponent>()->StartRoutine(shop->TakeMoney());
    Queue({5, 0, -3.95f});
    PlayerAtDesk();
    f.s.Seconds(3.5);
    EXPECT_EQ(Pickups(), 3);
}

TEST_F(DeskFixture, ALineOfThreeMovesUpWhenTheFrontPatientLeaves) {
    f.s.Start();
    PatientDisplay& a = Queue({5, 0, -3.95f});
    PatientDisplay& b = Queue({5, 0, -5.15f});
    PatientDisplay& c = Queue({5, 0, -6.35f});
    PlayerAtDesk();
    f.s.Seconds(3.3);
    ASSERT_EQ(shop->WaitingPatientsList, (std::vector<Ref<PatientDisplay>>{&b, &c}));
    EXPECT_NEAR(glm::distance(a.agent->Destination(), f.gate0->Position()), 0.0f, 0.3f);
    EXPECT_NEAR(glm::distance(b.agent->Destination(), desk.Find("Line0")->Position()), 0.0f, 0.3f);
    EXPECT_NEAR(glm::distance(c.agent->Destination(), desk.Find("Line1")->Position()), 0.0f, 0.3f);
}

// Past the last slot the line bends away from the exit gate into a row two spacings out (a
// walkway between), which runs back towards the desk; the next row bends at the desk's end.
// A row that would leave the floor goes to the other side.
TEST_F(DeskFixture, ALineLongerThanTheSlotsQueuesInARowBesideIt) {
    f.s.Start();
    std::vector<PatientDisplay*> line;
    for (int i = 0; i < 9; ++i)
        line.push_back(&Queue({8, 0, -4.0f - 0.5f * static_cast<float>(i)}));
    shop->NextPatientFromLine();
    const glm::vec3 across{1.2f, 0.0f, 0.0f};  // the gate is at x = 0: rows grow towards +x
    auto slot = [&](const char* name) { return desk.Find(name)->Position(); };
    const glm::vec3 expected[] = {
        slot("Line2") + across,        slot("Line2") + 2.0f * across, slot("Line1") + 2.0f * across,
        slot("Line0") + 2.0f * across, slot("Line0") + 3.0f * across, slot("Line0") + 4.0f * across,
    };
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(glm::distance(line[3 + i]->agent->Destination(), expected[i]), 0.0f, 0.3f) << i;
    EXPECT_EQ(shop->WaitingPatientsList.size(), 9u);

    // Near the floor's east edge (x = 15) the rows beside the line fit on the west side only.
    desk.SetPosition({14, 0, -3});
    shop->NextPatientFromLine();
    for (int i = 3; i < 9; ++i) {
        const glm::vec3 d = line[i]->agent->Destination();
        EXPECT_LT(d.x, 14.0f - 1.0f) << i;
        EXPECT_LE(f.s.world().Service<NavSystem>().FloorDistance(d), 0.3f) << i;
    }
}

// Patients destroyed through ResetList: the couch one of them lay on, the desk's line and the
// registry name neither of them any more (the dump shows null), the couch is free again, and
// the patients made afterwards into the freed slots are never taken for the old ones.
TEST_F(DeskFixture, ResetListLeavesNoReferenceToAFreedPatient) {
    GameObject& room = f.Room(0);
    CouchDisplay& couch = f.Couch(room, {0, 0, 6});
    f.s.Start();
    PatientDisplay& lying = f.Spawn({0, 0, -8});
    ASSERT_EQ(lying.targetCouch, &couch);
    lying.StartRoutine(lying.Sit());
    PatientDisplay& inLine = Queue({5, 0, -5}, false);
    f.s.Seconds(2.0);
    ASSERT_EQ(couch.patient, &lying);
    ASSERT_EQ(f.lm->patientList.size(), 2u);
    const Ref<PatientDisplay> oldLying = &lying, oldInLine = &inLine;

    std::vector<Ref<GameObject>> both{&lying.Object(), &inLine.Object()};
    f.lm->ResetList(both);
    EXPECT_EQ(couch.patient, nullptr);
    EXPECT_TRUE(couch.isEmpty) << "a patient gone before its treatment gives its couch back";
    EXPECT_EQ(StateDump::Object(couch.Object())["components"][0]["patient"], nullptr);
    ASSERT_EQ(shop->WaitingPatientsList.size(), 1u);
    EXPECT_EQ(shop->WaitingPatientsList[0], nullptr);
    EXPECT_EQ(StateDump::Object(desk)["components"][1]["WaitingPatientsList"],
              nlohmann::json::array({nullptr}));
    f.s.Frames(1);  // freed
    EXPECT_EQ(f.Patients().size(), 0u);

    // The spawner counts only the living: one new patient for the one couch, which it takes.
    f.lm->StartRoutine(f.lm->SpawnPatient());
    ASSERT_EQ(f.Patients().size(), 1u);
    PatientDisplay& next = *f.Patients()[0];
    EXPECT_EQ(next.targetCouch, &couch);
    for (int i = 0; i < 3; ++i) f.Spawn({0, 0, -8});  // more objects into the freed slots
    const std::vector<ObjectId> freed{oldLying.Id(), oldInLine.Id()};
    const bool reused = std::any_of(freed.begin(), freed.end(), [&](ObjectId id) {
        return f.s.world().Get(ObjectId{id.index, id.generation + 1}) != nullptr;
    });
    EXPECT_TRUE(reused) << "the test needs a freed slot taken again";
    EXPECT_EQ(oldLying.Get(), nullptr);
    EXPECT_EQ(oldInLine.Get(), nullptr);
    EXPECT_NE(couch.patient, &next) << "nothing on the couch until the new patient lies down";
    shop->NextPatientFromLine();
    EXPECT_TRUE(shop->WaitingPatientsList.empty());
}

TEST_F(DeskFixture, AnInactivePatientIsDroppedFromTheLine) {
    f.s.Start();
    PatientDisplay& a = Queue({5, 0, -6});
    PatientDisplay& b = Queue({5, 0, -7});
    a.Object().SetActive(false);
    shop->NextPatientFromLine();
    EXPECT_EQ(shop->WaitingPatientsList, (std::vector<Ref<PatientDisplay>>{&b}));
}

}  // namespace
}  // namespace cs::test
