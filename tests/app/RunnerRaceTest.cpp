// The runner level from end to end: the lobby, the countdown, a joystick run to the finish line,
// driven as a player would, on a save folder the clinic has already written to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/prefs/SqlitePrefs.hpp"

#include "GameRun.hpp"

namespace cs::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::map<std::string, std::string> Stored(const fs::path& save) {
    std::string message;
    auto prefs = SqlitePrefs::Open(save, message);
    std::map<std::string, std::string> out;
    if (!prefs) {
        ADD_FAILURE() << message;
        return out;
    }
    for (const PrefsStore::Entry& e : prefs->All())
        out[e.key] = std::visit([](auto v) { return std::to_string(v); }, e.value);
    return out;
}

const json* Find(const json& dump, const std::string& path) {
    for (const json& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

const json* Component(const json* object, const std::string& type) {
    if (!object) return nullptr;
    for (const json& c : object->at("components"))
        if (c["type"] == type) return &c;
    return nullptr;
}

TEST(RunnerRace, FromTheLobbyToTheFinishLineWithTheClinicsSaveUntouched) {
    const fs::path save = fs::path(testing::TempDir()) / "couchside_runner_race";
    fs::remove_all(save);
    fs::create_directories(save);
    // The clinic plays first: starting money, two debug dollars, the position on quitting.
    const fs::path dash = save / "dash.json";
    std::ofstream(dash)
        << R"({"events": [{"t": 0.1, "key": "Space"}, {"t": 0.3, "key": "Space"}]})";
    RunGame(kGameBinary + " --headless --content " + kGameContent + " --save-dir " + save.string() +
            " --seconds 1 --input " + dash.string() + " 2>/dev/null");
    const std::map<std::string, std::string> clinic = Stored(save);
    ASSERT_TRUE(clinic.contains("Money"));
    ASSERT_TRUE(clinic.contains("playerZ"));

    const std::string out = RunGame(kGameBinary + " --headless --content " + kGameContent +
                                    " --scene " + kGameContent + "/runner/runner.scene.json" +
                                    " --save-dir " + save.string() + " --seconds 20 --input " +
                                    kGameScripts + "runner_race.json --dump-state - 2>/dev/null");
    const json dump = json::parse(out, nullptr, false);
    ASSERT_FALSE(dump.is_discarded()) << out.substr(0, 400);

    // The lobby went, its race screen stayed and counted down into the level.
    EXPECT_EQ(Find(dump, "Lobby"), nullptr);
    const json* waitText = Find(dump, "RaceCanvas/WaitText");
    ASSERT_NE(waitText, nullptr);
    EXPECT_EQ(Component(waitText, "TextLabel")->at("text"), "GO !");
    EXPECT_TRUE(Component(Find(dump, "RaceCanvas"), "IoCanvasManager")->at("nickWrited"));

    // The runner ran the track and stopped on the finish line, which completed the level.
    const json* runner = Find(dump, "Runner");
    ASSERT_NE(runner, nullptr);
    EXPECT_GT(runner->at("position")[2].get<double>(), 43.0);
    EXPECT_LT(runner->at("position")[2].get<double>(), 46.0);
    EXPECT_TRUE(Component(runner, "AnimatorDisplay")->at("isIdle").get<bool>());
    EXPECT_FALSE(Component(Find(dump, "GameManager"), "GameManager")->at("isGameRunning"));
    EXPECT_EQ(Find(dump, "FinishLine"), nullptr);
    EXPECT_EQ(Component(Find(dump, "Canvas/Finish/FinishText"), "TextLabel")->at("text"),
              "Congratulations");
    EXPECT_TRUE(Find(dump, "Canvas/Finish")->at("active").get<bool>());
    EXPECT_FALSE(Find(dump, "Canvas/InGame")->at("active").get<bool>());
    EXPECT_GT(Component(Find(dump, "Canvas/InGame/LevelBar"), "Image")->at("fillAmount"), 0.97);
    EXPECT_NE(Component(Find(dump, "Canvas/InGame/TimerBox/Seconds"), "TextLabel")->at("text"),
              "0");

    // The finish pieces along the gradient, 1X to 6X.
    const json* pieces = Component(Find(dump, "FinishPieces"), "FinishSystem");
    ASSERT_NE(pieces, nullptr);
    EXPECT_EQ(pieces->at("finishPiecesList").size(), 6u);

    // The clinic's save is exactly as the clinic left it; the runner kept its own keys.
    const std::map<std::string, std::string> after = Stored(save);
    for (const auto& [key, value] : clinic) EXPECT_EQ(after.at(key), value) << key;
    std::map<std::string, std::string> added;
    for (const auto& [key, value] : after)
        if (!clinic.contains(key)) added[key] = value;
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added["RunnerRaces"], "1");
    EXPECT_GT(std::stod(added["RunnerLastSeconds"]), 5.0);
    fs::remove_all(save);
}

}  // namespace
}  // namespace cs::test
