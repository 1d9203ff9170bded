// The clinic's loop from end to end on the authored content, driven as a player would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "GameRun.hpp"
#include "clinic/SaveKeys.hpp"
#include "platform/prefs/SqlitePrefs.hpp"

namespace cs::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kBinary = kGameBinary;
const std::string kContent = kGameContent;
const std::string kScripts = kGameScripts;

// The script walks to both shelves (one book of each room sickness, so the right one is carried
// whichever the patient has), into the middle couch once its patient lies there, to the desk
// while that patient pays, and over the pickups.
TEST(ClinicLoop, APatientIsTreatedPaysAndLeavesAndTheWalletGrowsByItsMoney) {
    const fs::path save = fs::path(testing::TempDir()) / "couchside_clinic_loop";
    fs::remove_all(save);
    fs::create_directories(save);
    {
        // A returning player: the tutorial is behind them, so the patient stream runs.
        std::string message;
        auto prefs = SqlitePrefs::Open(save, message);
        prefs->SetInt(keys::TutorialCompleted, 1);
        prefs->Flush();
    }
    const std::string out = RunGame(kBinary + " --headless --content " + kContent + " --save-dir " +
                                    save.string() + " --seconds 34 --seed 3 --input " + kScripts +
                                    "clinic_loop.json" + " --dump-state - 2>/dev/null");
    const json dump = json::parse(out, nullptr, false);
    ASSERT_FALSE(dump.is_discarded()) << out.substr(0, 300);

    int dollarAmount = 0, moneyCount = 0, healed = 0;
    for (const json& o : dump["objects"]) {
        if (const json* lm = FindComponent(o, "LevelManager")) dollarAmount = (*lm)["dollarAmount"];
        if (o["path"] == "Room0/CouchB")
            moneyCount = (*FindComponent(o, "CouchDisplay"))["moneyCount"];
        if (const json* p = FindComponent(o, "PatientDisplay"); p && (*p)["isHealed"] == true)
            ++healed;
    }
    ASSERT_GT(dollarAmount, 0);
    ASSERT_GT(moneyCount, 0);
    // Paid: the wallet holds its money. Gone through the exit gate: no healed patient is left.
    EXPECT_EQ(dump["money"], moneyCount * dollarAmount);
    EXPECT_EQ(dump["prefs"]["Money"], moneyCount * dollarAmount);
    EXPECT_EQ(healed, 0);
    fs::remove_all(save);
}

// A new player walks over the starting money, then stands at the Anxiety shelf until the stack
// refuses more: pickupLimit + 1 books.
TEST(ClinicLoop, ANewPlayerCollectsTheStartingMoneyAndFillsTheStackAtAShelf) {
    const fs::path save = fs::path(testing::TempDir()) / "couchside_first_books";
    fs::remove_all(save);
    const std::string out = RunGame(kBinary + " --headless --content " + kContent + " --save-dir " +
                                    save.string() + " --seconds 12 --seed 3 --input " + kScripts +
                                    "first_books.json --dump-state - 2>/dev/null");
    const json dump = json::parse(out, nullptr, false);
    ASSERT_FALSE(dump.is_discarded()) << out.substr(0, 300);
    int dollarAmount = 0, pickups = 0;
    const json* player = nullptr;
    for (const json& o : dump["objects"]) {
        if (const json* lm = FindComponent(o, "LevelManager")) dollarAmount = (*lm)["dollarAmount"];
        if (o["tag"] == "Money" && o["path"].get<std::string>().rfind("StartingMoney/", 0) == 0)
            ++pickups;
        if (const json* p = FindComponent(o, "PlayerDisplay")) player = p;
    }
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(pickups, 0);  // every bill collected (and destroyed)
    EXPECT_EQ(dump["money"], 9 * dollarAmount);
    EXPECT_EQ(dump["prefs"]["Money"], 9 * dollarAmount);
    const json& books = (*player)["pickedUpBooks"];
    ASSERT_EQ(books.size(), static_cast<std::size_t>((*player)["pickupLimit"].get<int>() + 1));
    for (const json& b : books) EXPECT_NE(b.get<std::string>().find("/Anxiety"), std::string::npos);
    fs::remove_all(save);
}

}  // namespace
}  // namespace cs::test
