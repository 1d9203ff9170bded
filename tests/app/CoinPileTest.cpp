// The largest payment the content allows, laid out at the authored desk and walked through by
// the therapist under real navigation and physics: every coin is picked up once and the wallet
// gains exactly what the coins are worth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "clinic/CouchDisplay.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/SaveKeys.hpp"
#include "data/ContentLibrary.hpp"
#include "patients/PatientDisplay.hpp"
#include "patients/ShopDisplay.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/input/Input.hpp"
#include "platform/nav/NavAgent.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/services/Log.hpp"
#include "therapists/PlayerDisplay.hpp"

namespace cs::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;
const std::filesystem::path kContent = COUCHSIDE_SOURCE_DIR "/content";

struct PaidDesk {
    Runtime runtime{RuntimeOptions{.saveDir = {}, .seed = 5}};
    std::optional<ContentLibrary> library;
    LevelManager* lm = nullptr;
    ShopDisplay* shop = nullptr;

    PaidDesk() {
        Log::SetQuiet(true);
        AnimatorController::SetContentRoot(kContent);
        runtime.Prefs().SetInt(keys::TutorialCompleted, 1);
        library.emplace(runtime.GetWorld(), kContent);
        EXPECT_EQ(library->LoadScene(kContent / "clinic/clinic.scene.json").error, "");
        World& world = runtime.GetWorld();
        world.Start();
        world.Step(kDt);
        lm = LevelManager::instance;
        lm->canAutoSpawn = false;
        shop = lm->shop;
        shop->isHaveCashier = true;
    }
    World& GetWorld() { return runtime.GetWorld(); }

    /// A healed patient at the front of the desk's line who owes `coins` coins.
    void Owes(int coins) {
        GameObject& patient = GetWorld().Instantiate(*lm->patientTemplate.root, nullptr);
        PatientDisplay& p = *patient.Get<PatientDisplay>();
        if (p.targetCouch) p.targetCouch->isEmpty = true;  // it pays and leaves
        p.targetCouch = nullptr;
        p.isHealed = true;
        p.isWaitingInLine = true;
        p.moneyCount = coins;
        patient.SetPosition(shop->positions[0]->Position());
        if (p.agent) p.agent->Warp(shop->positions[0]->Position());
        shop->WaitingPatientsList.push_back(&p);
    }
    std::size_t Coins() const {
        std::size_t n = 0;
        for (const GameObject* slot : shop->MoneyPositions) n += slot->Children().size();
        return n;
    }
    void Seconds(float s) {
        for (float t = 0.0f; t < s; t += kDt) GetWorld().Step(kDt);
    }

    /// Holds a finger off-centre towards `target` until the therapist stands within `near`.
    bool WalkTo(glm::vec3 target, float near, float seconds) {
        Input& input = GetWorld().Service<Input>();
        const glm::vec2 home{270.0f, 480.0f};
        input.FeedPointerDown(home);
        GetWorld().Step(kDt);
        for (float t = 0.0f; t < seconds; t += kDt) {
            const glm::vec3 at = lm->player->Object().Position();
            glm::vec2 d{target.x - at.x, target.z - at.z};
            if (glm::length(d) < near) break;
            d = glm::normalize(d);
            // The walk turns the drag by the camera's heading; undo that.
            const GameObject* camera = GetWorld().MainCamera();
            const float yaw = glm::radians(camera ? camera->Euler().y : 0.0f);
            const glm::vec2 screen{d.x * std::cos(yaw) - d.y * std::sin(yaw),
                                   d.x * std::sin(yaw) + d.y * std::cos(yaw)};
            input.FeedPointerMove(home + 120.0f * screen);
            GetWorld().Step(kDt);
        }
        input.FeedPointerUp();
        GetWorld().Step(kDt);
        const glm::vec3 at = lm->player->Object().Position();
        return glm::length(glm::vec2(target.x - at.x, target.z - at.z)) < near;
    }
};

TEST(CoinPile, TheLargestPaymentIsPickedUpWholeByWalkingThroughIt) {
    PaidDesk desk;
    ASSERT_NE(desk.shop, nullptr);
    desk.Owes(100);  // the most a couch may pay
    desk.Seconds(5.0f);
    ASSERT_EQ(desk.Coins(), 100u);
    // Nine piles, each as high as its coins stack.
    for (const GameObject* slot : desk.shop->MoneyPositions)
        EXPECT_GE(slot->Children().size(), 11u);

    // Every coin is there for the physics world as well.
    PhysicsWorld& physics = desk.GetWorld().Service<PhysicsWorld>();
    for (const GameObject* slot : desk.shop->MoneyPositions)
        for (const GameObject* coin : slot->Children()) {
            const auto hits = physics.OverlapSphere(coin->Position(), 0.01f);
            EXPECT_NE(std::find_if(hits.begin(), hits.end(),
                                   [&](const Collider* c) { return &c->Object() == coin; }),
                      hits.end())
                << coin->Path();
        }

    const int before = desk.lm->money;
    // Up and down the three rows of piles, as a player sweeps a pile up.
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const GameObject* first = desk.shop->MoneyPositions[static_cast<std::size_t>(3 * row)];
        const GameObject* last = desk.shop->MoneyPositions[static_cast<std::size_t>(3 * row + 2)];
        ASSERT_TRUE(desk.WalkTo(first->Position(), 0.2f, 8.0f));
        ASSERT_TRUE(desk.WalkTo(last->Position(), 0.2f, 8.0f));
    }
    desk.Seconds(0.5f);
    EXPECT_EQ(desk.Coins(), 0u);
    EXPECT_EQ(desk.lm->money, before + 100 * desk.lm->dollarAmount);
}

}  // namespace
}  // namespace cs::test
