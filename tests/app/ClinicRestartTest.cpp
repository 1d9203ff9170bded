// What a player carries from one start of the game to the next: where the therapist stands and
// what the starting money paid. Runs the game headless on the authored content.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "clinic/SaveKeys.hpp"
#include "platform/prefs/SqlitePrefs.hpp"

#include "GameRun.hpp"

namespace cs::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct GameRun {
    json dump;
    std::string log;  // what the game wrote besides the dump
};

/// Runs the game headless on `save` for `seconds`, with an input script if one is named.
GameRun Play(const fs::path& save, double seconds, const std::string& script = {}) {
    const fs::path dumpFile = save.parent_path() / (save.filename().string() + "_dump.json");
    std::string command = kGameBinary + " --headless --content " + kGameContent + " --save-dir " +
                          save.string() + " --seconds " + std::to_string(seconds) +
                          " --seed 3 --dump-state " + dumpFile.string();
    if (!script.empty()) command += " --input " + kGameScripts + script;
    GameRun run;
    run.log = RunGame(command + " 2>&1");
    std::ifstream in(dumpFile);
    run.dump = json::parse(in, nullptr, false);
    return run;
}

const json* Player(const json& dump) {
    for (const json& o : dump["objects"])
        if (o["tag"] == "Player") return &o;
    return nullptr;
}

fs::path FreshSave(const std::string& name) {
    const fs::path save = fs::path(testing::TempDir()) / name;
    fs::remove_all(save);
    fs::create_directories(save);
    return save;
}

// Three seconds of dragging south from the start would walk 12 m, through the entrance gap
// (the floor ends at z = -9): the therapist stops at the floor's edge, on the floor, and that
// is the position stored.
TEST(ClinicRestart, DraggingSouthForThreeSecondsStopsAtTheFloorsEdge) {
    const fs::path save = FreshSave("couchside_south_drag");
    const GameRun run = Play(save, 5.0, "south_drag.json");
    ASSERT_FALSE(run.dump.is_discarded()) << run.log;
    const json* player = Player(run.dump);
    ASSERT_NE(player, nullptr);
    const json& p = (*player)["position"];
    EXPECT_GE(p[2].get<float>(), -9.0f);
    EXPECT_LT(p[2].get<float>(), -8.0f) << "it walked all the way to the edge";
    EXPECT_NEAR(p[1].get<float>(), 0.0f, 0.05f) << "standing, not falling";
    EXPECT_GE(run.dump["prefs"]["playerZ"].get<float>(), -9.0f);
    fs::remove_all(save);
}

// A save made while the therapist stood outside the floor (as older builds let it) starts at
// the start position, with a warning; an ordinary stored position is kept.
TEST(ClinicRestart, AStoredPositionOffTheFloorIsReplacedByTheStartPosition) {
    struct Case {
        float x, z;
        bool kept;
    };
    for (const Case c :
         {Case{0.0f, -17.0f, false}, Case{40.0f, 3.0f, false}, Case{-3.0f, -2.0f, true}}) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.z));
        const fs::path save = FreshSave("couchside_off_floor");
        {
            std::string message;
            auto prefs = SqlitePrefs::Open(save, message);
            ASSERT_TRUE(prefs) << message;
            prefs->SetFloat(keys::PlayerX, c.x);
            prefs->SetFloat(keys::PlayerZ, c.z);
            prefs->Flush();
        }
        const GameRun run = Play(save, 1.0);
        ASSERT_FALSE(run.dump.is_discarded()) << run.log;
        const json* player = Player(run.dump);
        ASSERT_NE(player, nullptr);
        const json& p = (*player)["position"];
        const float x = c.kept ? c.x : 0.0f, z = c.kept ? c.z : -5.0f;
        EXPECT_NEAR(p[0].get<float>(), x, 1e-3f);
        EXPECT_NEAR(p[2].get<float>(), z, 1e-3f);
        EXPECT_NEAR(p[1].get<float>(), 0.0f, 0.05f);
        EXPECT_EQ(run.log.find("off the floor") != std::string::npos, !c.kept) << run.log;
        fs::remove_all(save);
    }
}

// Three starts of one save, each walking up the trail of starting money: the bills pay on the
// first start only and are not shown again, so the wallet holds nine bills' worth after all
// three.
TEST(ClinicRestart, EachStartingBillPaysOnceOverThreeStarts) {
    const fs::path save = FreshSave("couchside_starting_money");
    int firstMoney = 0;
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        const GameRun run = Play(save, 2.5, "starting_money.json");
        ASSERT_FALSE(run.dump.is_discarded()) << run.log;
        int dollarAmount = 0, shownBills = 0;
        for (const json& o : run.dump["objects"]) {
            for (const json& c : o["components"])
                if (c["type"] == "LevelManager") dollarAmount = c["dollarAmount"];
            if (o["tag"] == "Money" &&
                o["path"].get<std::string>().rfind("StartingMoney/", 0) == 0 && o["active"] == true)
                ++shownBills;
        }
        ASSERT_GT(dollarAmount, 0);
        EXPECT_EQ(shownBills, 0);  // collected on this start, or hidden since an earlier one
        if (start == 1) firstMoney = run.dump["money"];
        EXPECT_EQ(firstMoney, 9 * dollarAmount);
        EXPECT_EQ(run.dump["money"], firstMoney);
        EXPECT_EQ(run.dump["prefs"]["Money"], firstMoney);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(run.dump["prefs"][keys::StartingMoneyCollected(i)], 1) << i;
    }
    fs::remove_all(save);
}

}  // namespace
}  // namespace cs::test
