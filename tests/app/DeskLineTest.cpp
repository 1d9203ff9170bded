// A desk line longer than the desk's slots, on the authored clinic with its navigation.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include <glm/geometric.hpp>

#include "clinic/CouchDisplay.hpp"
#include "clinic/LevelManager.hpp"
#include "data/ContentLibrary.hpp"
#include "patients/PatientDisplay.hpp"
#include "patients/ShopDisplay.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/nav/NavAgent.hpp"
#include "platform/nav/NavSystem.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/services/Log.hpp"

namespace cs::test {
namespace {

namespace fs = std::filesystem;

const fs::path kContent = COUCHSIDE_SOURCE_DIR "/content";
constexpr float kDt = 1.0f / 60.0f;

// Eight healed patients join the first desk's line of five slots, nobody at the desk: every one
// reaches a place of its own on the floor. Then the cashier takes them one by one and each
// walks out through the gate.
TEST(DeskLine, EightHealedPatientsAllWaitOnTheFloorAndAllPay) {
    const fs::path save = fs::path(testing::TempDir()) / "couchside_desk_line";
    fs::remove_all(save);
    Log::SetQuiet(true);
    AnimatorController::SetContentRoot(kContent);
    Runtime runtime(RuntimeOptions{.saveDir = save, .seed = 7});
    std::optional<ContentLibrary> library;
    library.emplace(runtime.GetWorld(), kContent);
    ASSERT_TRUE(library->LoadScene(kContent / "clinic/clinic.scene.json").error.empty());
    World& world = runtime.GetWorld();
    world.Start();
    LevelManager& lm = *LevelManager::instance;
    ShopDisplay& desk = *lm.shop;
    ASSERT_EQ(desk.positions.size(), 5u);
    lm.canAutoSpawn = false;

    // They get up where a healed patient does: at the entry of the couch that stands.
    ASSERT_FALSE(lm.CouchesList.empty());
    const glm::vec3 couchEntry =
        lm.CouchesList[0]->Get<CouchDisplay>()->seatEnterPosition->Position();
    std::vector<Ref<PatientDisplay>> line;
    for (int i = 0; i < 8; ++i) {
        GameObject& o =
            world.Instantiate(*lm.patientTemplate.root, couchEntry, glm::quat(1, 0, 0, 0));
        PatientDisplay& p = *o.Get<PatientDisplay>();
        // Healed as a treatment ends: off its couch and the registry, into the desk's line.
        if (p.targetCouch) {
            p.targetCouch->isEmpty = true;
            p.targetCouch = nullptr;
        }
        p.isWaitingForCouch = false;
        p.isHealed = true;
        p.isWaitingInLine = true;
        p.moneyCount = 1;
        std::erase(lm.patientList, &o);
        desk.WaitingPatientsList.push_back(&p);
        line.push_back(&p);
        for (int f = 0; f < 300; ++f) world.Step(kDt);  // a treatment apart
    }
    for (int f = 0; f < 25 * 60; ++f) world.Step(kDt);

    const NavSystem& nav = world.Service<NavSystem>();
    for (std::size_t i = 0; i < line.size(); ++i) {
        SCOPED_TRACE("patient " + std::to_string(i));
        const PatientDisplay& p = *line[i];
        const glm::vec3 at = p.Object().Position();
        // Arrived at its place, which is on the floor: not walking on the spot towards one off it.
        EXPECT_LT(glm::distance(at, p.agent->Destination()), 0.6f);
        EXPECT_LE(nav.FloorDistance(p.agent->Destination()), 0.3f);
        EXPECT_LE(nav.FloorDistance(at), 0.3f);
        EXPECT_NEAR(at.y, 0.0f, 0.05f);
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_GT(glm::distance(at, line[j]->Object().Position()), 0.6f) << "and " << j;
    }

    desk.isHaveCashier = true;
    int frames = 0;
    std::vector<bool> paid(line.size(), false);
    auto allGone = [&] {
        bool gone = true;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (!line[i]) continue;  // out through the gate, and destroyed there
            gone = false;
            paid[i] = line[i]->isGaveMoney;
        }
        return gone;
    };
    while (!allGone() && frames < 120 * 60) {
        world.Step(kDt);
        ++frames;
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
        EXPECT_TRUE(paid[i]) << i;
        EXPECT_EQ(line[i], nullptr) << i << " out through the gate";
    }
    RecordProperty("secondsUntilTheLastLeft", frames / 60);
    library.reset();
    fs::remove_all(save);
}

}  // namespace
}  // namespace cs::test
