// The autoplayer plays the authored clinic from a fresh save: the tutorial, the second room and
// an assistant, with the game's invariants checked every game second; the built game plays the
// same way twice from one seed and goes on after a restart from its save.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "GameRun.hpp"
#include "PatientInvariants.hpp"
#include "bot/Autoplayer.hpp"
#include "bot/Timeline.hpp"
#include "buildout/PurchasableItem.hpp"
#include "clinic/CouchDisplay.hpp"
#include "clinic/LevelManager.hpp"
#include "data/ContentLibrary.hpp"
#include "patients/PatientDisplay.hpp"
#include "platform/anim/AnimatorController.hpp"
#include "platform/input/Input.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/scene/GameObject.hpp"
#include "platform/services/Log.hpp"

namespace cs::test {
namespace {

namespace fs = std::filesystem;
constexpr float kDt = 1.0f / 60.0f;
// Game seconds the bot gets for the three milestones; the room comes at about twelve minutes.
constexpr double kBudget = 1080.0;

bool Reached(const Autoplayer& bot, const std::string& kind, const std::string& prefix) {
    for (const Autoplayer::Event& e : bot.Events())
        if (e.kind == kind && e.name.rfind(prefix, 0) == 0) return true;
    return false;
}

TEST(Autoplayer, FromAFreshSaveFinishesTheTutorialBuysTheRoomAndHiresWithInvariantsHeld) {
    Log::SetQuiet(true);
    const fs::path content = COUCHSIDE_SOURCE_DIR "/content";
    AnimatorController::SetContentRoot(content);
    std::optional<ContentLibrary> library;
    Runtime runtime(RuntimeOptions{.saveDir = {}, .seed = 5});
    library.emplace(runtime.GetWorld(), content);
    ASSERT_EQ(library->LoadScene(content / "clinic/clinic.scene.json").error, "");
    World& world = runtime.GetWorld();
    Autoplayer bot;
    world.Service<Input>().SetSource(&bot);
    world.Start();
    LevelManager& lm = *LevelManager::instance;

    // The wallet's ledger, kept frame by frame from what can be seen apart from the wallet:
    // coins that vanished, zone prices that went down; what is left over is the station's.
    const int start = lm.money;
    long long collected = 0, zonesPaid = 0, panelPaid = 0;
    int lastMoney = lm.money;
    std::set<std::uint64_t> coins;
    std::map<std::uint64_t, int> owed;
    for (GameObject* o : world.AllObjects())
        if (const PurchasableItem* z = o->IsTemplate() ? nullptr : o->Get<PurchasableItem>())
            owed[Key(o->Id())] = z->price;
    PatientInvariants patients;
    auto done = [&] {
        return bot.TutorialDone() && Reached(bot, "purchase", "room") &&
               Reached(bot, "hire", "hire assistant");
    };
    for (int frame = 1; frame <= static_cast<int>(kBudget / kDt) && !done(); ++frame) {
        world.Step(kDt);
        std::set<std::uint64_t> live;
        for (GameObject* o : world.AllObjects())
            if (!o->IsTemplate() && !o->IsDestroyed() && o->Tag() == "Money")
                live.insert(Key(o->Id()));
        int picked = 0, paid = 0;
        for (std::uint64_t id : coins) picked += live.contains(id) ? 0 : 1;
        coins = std::move(live);
        for (GameObject* o : world.AllObjects())
            if (const PurchasableItem* z = o->IsTemplate() ? nullptr : o->Get<PurchasableItem>()) {
                int& before = owed[Key(o->Id())];
                paid += std::max(0, before - z->price);
                before = z->price;
            }
        const int station = picked * lm.dollarAmount - paid - (lm.money - lastMoney);
        lastMoney = lm.money;
        ASSERT_GE(station, 0) << "money that no coin brought at frame " << frame;
        collected += picked * lm.dollarAmount;
        zonesPaid += paid;
        panelPaid += station;
        if (frame % 60 != 0) continue;
        SCOPED_TRACE("at " + std::to_string(world.GetTime().time) + " s");
        ASSERT_EQ(lm.money, start + collected - zonesPaid - panelPaid);
        ASSERT_GE(lm.money, 0);

        ASSERT_NO_FATAL_FAILURE(patients.Check(world, lm));
    }
    EXPECT_TRUE(bot.TutorialDone());
    EXPECT_TRUE(Reached(bot, "purchase", "room")) << "the second room";
    EXPECT_TRUE(Reached(bot, "hire", "hire assistant"));
    EXPECT_GT(bot.Healed(), 0);
    // What left the wallet beside the zones is what the station's buttons were logged to cost,
    // and the zones bought cost what the bot read on their pads.
    long long hires = 0, zones = 0;
    for (const Autoplayer::Event& e : bot.Events()) {
        if (e.kind == "purchase") {
            zones += e.price;
        } else {
            hires += e.price;
        }
    }
    EXPECT_GT(hires, 0);
    EXPECT_EQ(hires, panelPaid);
    EXPECT_LE(zones, zonesPaid);

    // The timeline has a row per second and per event, each with every column.
    const std::string csv = Timeline::Csv(bot);
    EXPECT_EQ(csv.rfind("time,kind,name,price,money,healed,step\n", 0), 0u);
    EXPECT_NE(csv.find(",purchase,room "), std::string::npos);
    std::size_t rows = 0;
    for (std::size_t at = csv.find('\n'); at + 1 < csv.size(); at = csv.find('\n', at + 1)) ++rows;
    EXPECT_EQ(rows, bot.Samples().size() + bot.Events().size());
    world.Service<Input>().SetSource(nullptr);
    library.reset();
}

// The built game with the bot, its state dump parsed; the dump's run-time figures stay.
nlohmann::json Play(const fs::path& saves, double seconds, const std::string& extra = "") {
    const std::string out =
        RunGame(kGameBinary + " --headless --bot --seed 3 --seconds " + std::to_string(seconds) +
                " --content " + kGameContent + " --save-dir " + saves.string() +
                " --dump-state - " + extra + " 2>/dev/null");
    return nlohmann::json::parse(out, nullptr, false);
}

fs::path Scratch(const std::string& name) {
    const char* tmp = std::getenv("TEST_TMPDIR");
    const fs::path dir = fs::path(tmp ? tmp : "/tmp") / ("autoplayer_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

TEST(Autoplayer, OneSeedPlaysTheSameGameTwice) {
    const nlohmann::json a = Play(Scratch("same_a"), 90.0);
    const nlohmann::json b = Play(Scratch("same_b"), 90.0);
    ASSERT_FALSE(a.is_discarded());
    ASSERT_TRUE(a.contains("prefs"));
    EXPECT_EQ(a["prefs"].value("TutorialCompleted", 0), 1);
    EXPECT_EQ(a, b);
}

TEST(Autoplayer, ARestartFromTheSaveGoesOnToTheSameMilestones) {
    // One long run, and the same length in two with the game quit and started again between.
    const nlohmann::json whole = Play(Scratch("whole"), 240.0);
    const fs::path saves = Scratch("halves");
    const nlohmann::json first = Play(saves, 135.0);
    const nlohmann::json second = Play(saves, 105.0);
    ASSERT_FALSE(whole.is_discarded());
    ASSERT_FALSE(second.is_discarded());
    // The tutorial and the first hire come before the quit, the first walking-speed step after.
    for (const char* key : {"TutorialCompleted", "AssistantUnlocked0", "UpgradeSpeed"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(whole["prefs"].value(key, 0), 1);
        EXPECT_EQ(second["prefs"].value(key, 0), 1);
    }
    EXPECT_EQ(first["prefs"].value("AssistantUnlocked0", 0), 1);
    EXPECT_EQ(first["prefs"].value("UpgradeSpeed", 0), 0);
    // The second half started where the first left off, not afresh.
    EXPECT_EQ(first["prefs"].value("TutorialCompleted", 0), 1);
    EXPECT_EQ(second["prefs"].value("TutorialIndexOfNext", 0),
              first["prefs"].value("TutorialIndexOfNext", 0));
}

}  // namespace
}  // namespace cs::test
