// The guided tutorial from a fresh save to its end on the authored content, played by a new
// player who walks where the arrow points, then the next start of the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "GameRun.hpp"

namespace cs::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json Play(const fs::path& save, double seconds, const std::string& script = "") {
    std::string command = kGameBinary + " --headless --content " + kGameContent + " --save-dir " +
                          save.string() + " --seconds " + std::to_string(seconds) + " --seed 5";
    if (!script.empty()) command += " --input " + kGameScripts + script;
    command += " --dump-state - 2>/dev/null";
    return json::parse(RunGame(command), nullptr, false);
}

struct Seen {
    const json* guide = nullptr;
    const json* tutorial = nullptr;
    const json* startingMoney = nullptr;
    int patients = 0, healed = 0, stepsShown = 0;
};

Seen Look(const json& dump) {
    Seen s;
    for (const json& o : dump["objects"]) {
        const std::string path = o["path"];
        if (path == "Tutorial") s.tutorial = &o;
        if (path == "Tutorial/Guide") s.guide = &o;
        if (path == "StartingMoney") s.startingMoney = &o;
        // A step panel's text shows while its panel does.
        if (path.starts_with("Tutorial/StepCanvas/Steps/") && path.ends_with("/Text") &&
            o["active"] == true)
            ++s.stepsShown;
        for (const json& c : o["components"]) {
            if (c["type"] != "PatientDisplay") continue;
            ++s.patients;
            if (c["isHealed"] == true) ++s.healed;
        }
    }
    return s;
}

TEST(TutorialPlay, ANewPlayerFollowingTheArrowFinishesItAndTheNextStartHasNoTutorial) {
    const fs::path save = fs::path(testing::TempDir()) / "couchside_tutorial_play";
    fs::remove_all(save);
    const json dump = Play(save, 32, "tutorial.json");
    ASSERT_FALSE(dump.is_discarded());
    EXPECT_EQ(dump["prefs"]["TutorialCompleted"], 1);
    EXPECT_EQ(dump["prefs"]["UnlockedCount"], 3);
    const Seen end = Look(dump);
    ASSERT_NE(end.guide, nullptr);
    EXPECT_EQ((*end.guide)["activeSelf"], false);
    EXPECT_EQ(end.stepsShown, 0);
    // The first patient was treated; the spawner, started at the end, has sent the next one.
    EXPECT_GE(end.healed, 1);
    EXPECT_GE(end.patients, 2);

    const json again = Play(save, 4);  // past the spawner's first delay
    ASSERT_FALSE(again.is_discarded());
    const Seen start = Look(again);
    ASSERT_NE(start.tutorial, nullptr);
    EXPECT_EQ((*start.tutorial)["active"], false);
    ASSERT_NE(start.startingMoney, nullptr);
    EXPECT_EQ((*start.startingMoney)["active"], false);
    EXPECT_GE(start.patients, 1);  // the spawner runs from the start
    fs::remove_all(save);
}

// Quitting after the second pad (the first patient on its way) and starting again: the arrow
// goes on at the third pad, the first patient is sent again, the money is not laid out twice.
TEST(TutorialPlay, QuittingMidwayGoesOnWhereItLeft) {
    const fs::path save = fs::path(testing::TempDir()) / "couchside_tutorial_restart";
    fs::remove_all(save);
    const json before = Play(save, 10, "tutorial.json");
    ASSERT_FALSE(before.is_discarded());
    ASSERT_EQ(before["prefs"]["TutorialIndexOfNext"], 3);
    const int money = before["money"];

    const json after = Play(save, 2);
    ASSERT_FALSE(after.is_discarded());
    EXPECT_EQ(after["money"], money);
    const Seen start = Look(after);
    ASSERT_NE(start.guide, nullptr);
    EXPECT_EQ(start.patients, 1);
    ASSERT_NE(start.startingMoney, nullptr);
    EXPECT_EQ((*start.startingMoney)["active"], false);
    EXPECT_EQ(start.stepsShown, 1);
    for (const json& o : after["objects"])
        if (o["path"] == "Tutorial/Guide") {
            EXPECT_EQ(o["activeSelf"], true);
            EXPECT_EQ(o["components"][0]["indexOfNext"], 3);
        }
    fs::remove_all(save);
}

}  // namespace
}  // namespace cs::test
