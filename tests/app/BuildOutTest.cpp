// The clinic built out as a player would, then run on its own after a restart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "GameRun.hpp"
#include "buildout/PurchasableItem.hpp"
#include "clinic/LevelManager.hpp"
#include "clinic/SaveKeys.hpp"
#include "data/ContentLibrary.hpp"
#include "patients/PatientDisplay.hpp"
#include "patients/ShopDisplay.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/prefs/SqlitePrefs.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/services/Log.hpp"
#include "therapists/AssistanDisplay.hpp"

namespace cs::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kContent = kGameContent;
const std::string kScript = kGameScripts + "build_out.json";

// The script buys, in order: the zones up to the station, the first assistant and the cashier
// on its panel, then the room. The prices are the scene's, so that tuning them keeps this test.
constexpr int kStartingMoney = 1000;

/// The authored component of `type` on the scene object named `name`.
const json* Authored(const json& scene, const std::string& name, const std::string& type) {
    if (scene.is_object()) {
        if (scene.value("name", "") == name && scene.contains("components"))
            if (const json* c = FindComponent(scene, type)) return c;
        for (const auto& [key, value] : scene.items())
            if (const json* c = Authored(value, name, type)) return c;
    } else if (scene.is_array()) {
        for (const json& value : scene)
            if (const json* c = Authored(value, name, type)) return c;
    }
    return nullptr;
}

struct ScriptPrices {
    int spent = 0;  // everything the script buys
    int room = 0;   // the last stand, which sets how long the run must last
};

ScriptPrices Prices() {
    std::ifstream in(kContent / "clinic/clinic.scene.json");
    const json scene = json::parse(in);
    ScriptPrices p;
    for (const char* zone : {"CouchAZone", "Shelf2Zone", "CouchCZone", "UpgradeStation", "Room2"})
        p.spent += (*Authored(scene, zone, "PurchasableItem"))["price"].get<int>();
    p.room = (*Authored(scene, "Room2", "PurchasableItem"))["price"].get<int>();
    const json& station = *Authored(scene, "UpgradeStation", "UpgradePointDisplay");
    p.spent += station["prices"][0].get<int>() + station["CasierPrice"].get<int>();
    return p;
}

const char* const kBoughtZones[] = {"Room0/CouchAZone", "Room0/Shelf2Zone", "Room0/CouchCZone",
                                    "Room0/UpgradeStation", "Room0/Room2"};

TEST(BuildOut, ThePlayerBuysTheClinicOutAndAfterARestartTheAssistantWorksAlone) {
    const ScriptPrices prices = Prices();
    ASSERT_LE(prices.spent, kStartingMoney);
    const fs::path save = fs::path(testing::TempDir()) / "couchside_build_out";
    fs::remove_all(save);
    fs::create_directories(save);
    {
        std::string message;
        auto prefs = SqlitePrefs::Open(save, message);
        prefs->SetInt(keys::Money, kStartingMoney);
        prefs->SetInt(keys::TutorialCompleted, 1);
        prefs->Flush();
    }

    // --- Played: the script stands on each zone, then taps the station panel's buttons. ----
    const std::string out = RunGame(kGameBinary + " --headless --content " + kContent.string() +
                                    " --save-dir " + save.string() + " --seconds " +
                                    // the room's stand starts at 28 s and takes 0.1 s a unit
                                    std::to_string(32 + prices.room / 10) + " --seed 5" +
                                    " --input " + kScript + " --dump-state - 2>/dev/null");
    const json dump = json::parse(out, nullptr, false);
    ASSERT_FALSE(dump.is_discarded()) << out.substr(0, 300);
    EXPECT_EQ(dump["money"], kStartingMoney - prices.spent);
    std::map<std::string, const json*> byPath;
    for (const json& o : dump["objects"]) byPath[o["path"]] = &o;
    for (const char* path : kBoughtZones) {
        ASSERT_TRUE(byPath.count(path)) << path;
        const json& zone = *FindComponent(*byPath[path], "PurchasableItem");
        EXPECT_EQ(zone["isPurchased"], true) << path;
        EXPECT_EQ(dump["prefs"][zone["objectName"].get<std::string>() + "/isPurchased"], 1) << path;
    }
    EXPECT_EQ(dump["prefs"]["UnlockedCount"], 5);
    EXPECT_EQ(dump["prefs"][keys::AssistantUnlocked(0)], 1);
    EXPECT_FALSE(dump["prefs"].contains(keys::AssistantUnlocked(1)));
    EXPECT_EQ(dump["prefs"]["HaveCashier"], 1);
    EXPECT_EQ((*byPath["Assistants/Assistant0"])["active"], true);
    EXPECT_EQ((*byPath["Assistants/Assistant1"])["active"], false);
    EXPECT_EQ((*byPath["Room1"])["active"], true);
    EXPECT_EQ((*byPath["Canvas/StationPanel"])["active"], false) << "closed with its control";

    // --- Restarted on the same save, nobody steering, for ten minutes. ---------------------
    Log::SetQuiet(true);
    Log::ClearRecent();
    AnimatorController::SetContentRoot(kContent);
    std::optional<ContentLibrary> library;
    Runtime runtime(RuntimeOptions{.saveDir = save, .seed = 11});
    library.emplace(runtime.GetWorld(), kContent);
    ASSERT_TRUE(library->LoadScene(kContent / "clinic/clinic.scene.json").error.empty());
    World& world = runtime.GetWorld();
    world.Start();
    LevelManager& lm = *LevelManager::instance;
    auto find = [&](const std::string& path) {
        for (GameObject* o : world.AllObjects())
            if (!o->IsTemplate() && o->Path() == path) return o;
        return static_cast<GameObject*>(nullptr);
    };
    for (const char* path : kBoughtZones) {
        ASSERT_NE(find(path), nullptr) << path;
        EXPECT_TRUE(find(path)->Get<PurchasableItem>()->isPurchased) << path;
    }
    EXPECT_TRUE(find("Room0/CouchA")->ActiveSelf());
    EXPECT_TRUE(find("Room1")->ActiveSelf());
    EXPECT_FALSE(find("Room0/Walls/East")->ActiveSelf());
    EXPECT_TRUE(lm.secondRoomUnlocked);
    EXPECT_EQ(lm.CouchesList.size(), 5u) << "three in room 0, two come with room 1";
    AssistanDisplay& assistant = *lm.AssistantsList[0];
    ASSERT_TRUE(assistant.Object().ActiveSelf());
    EXPECT_FALSE(lm.AssistantsList[1]->Object().ActiveSelf());

    const glm::vec3 gate2 = lm.exitGate2->Position();
    // By id, not address: a patient that left is destroyed, and a new one may take its memory.
    auto key = [](const GameObject& o) {
        return (std::uint64_t{o.Id().index} << 32) | o.Id().generation;
    };
    std::map<std::uint64_t, bool> seen;  // patient → spawned at gate 2
    std::set<std::uint64_t> healedSeen;  // healed patients, seen in a desk's line
    int fromGate2 = 0;
    int busyFrames = 0, longestBusy = 0, errands = 0;
    constexpr float kDt = 1.0f / 60.0f;
    for (int frame = 0; frame < 600 * 60; ++frame) {
        world.Step(kDt);
        for (GameObject* o : lm.patientList) {
            if (!o || seen.count(key(*o))) continue;
            const bool atGate2 = glm::distance(o->Position(), gate2) < 1.5f;
            seen[key(*o)] = atGate2;
            fromGate2 += atGate2 ? 1 : 0;
        }
        for (const ShopDisplay* desk : {lm.shop.Get(), lm.Shop2.Get()})
            if (desk)
                for (const PatientDisplay* p : desk->WaitingPatientsList)
                    if (p && p->isHealed) healedSeen.insert(key(p->Object()));
        if (assistant.isBusy) {
            if (busyFrames == 0) ++errands;
            longestBusy = std::max(longestBusy, ++busyFrames);
        } else {
            busyFrames = 0;
        }
    }
    const int healed = static_cast<int>(healedSeen.size());

    RecordProperty("fromGate2", fromGate2);
    RecordProperty("errands", errands);
    RecordProperty("healed", healed);
    RecordProperty("longestBusyFrames", longestBusy);
    EXPECT_GT(fromGate2, 0) << "the second gate spawns once room 1 is open";
    EXPECT_GT(errands, 5);
    EXPECT_GT(healed, 5) << "the player never moved: every patient healed is the assistant's";
    // An errand is a walk to a shelf, a few pickups, a walk to the couch and a treatment.
    EXPECT_LT(static_cast<float>(longestBusy) * kDt, 60.0f)
        << "an assistant never stays busy for good";
    EXPECT_EQ(Log::CountAtLeast(LogLevel::Error), 0u);
    library.reset();
    fs::remove_all(save);
}

}  // namespace
}  // namespace cs::test
