// The authored clinic at other frame times than 60 Hz: the battery saver holds a phone at 30 fps,
// and a loaded phone drops frames. Whatever the frame time, play goes on as at 60 Hz.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "GameRun.hpp"

namespace cs::test {
namespace {

namespace fs = std::filesystem;

struct Timing {
    const char* name;
    const char* args;
};
// 60 Hz first: the others are held against it.
const Timing kTimings[] = {
    {"60 Hz", "--dt 0.0166667"},
    {"30 Hz", "--dt 0.0333333"},
    {"20 Hz", "--dt 0.05"},
    {"dropping 60 to 10 Hz", "--dt 0.0166667 --dt-max 0.1"},
};

fs::path Scratch(const std::string& name) {
    const char* tmp = std::getenv("TEST_TMPDIR");
    const fs::path dir = fs::path(tmp ? tmp : "/tmp") / ("frame_rate_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string Command(const fs::path& save, double seconds, const Timing& timing) {
    return kGameBinary + " --headless --seed 3 --content " + kGameContent + " --save-dir " +
           save.string() + " --seconds " + std::to_string(seconds) + " " + timing.args;
}

// Scripted play, from a fresh save. The scripts press, then drag 20 ms later: at 30 Hz and
// below the press and the first drag reach the game in one frame.
TEST(FrameRate, ScriptedPlayEndsTheSameAtEveryFrameTime) {
    struct Case {
        const char* script;
        double seconds;
        std::vector<std::pair<const char*, int>> stored;  // what the store must hold at the end
    };
    const Case cases[] = {
        {"tutorial.json", 32.0, {{"TutorialCompleted", 1}, {"UnlockedCount", 3}}},
        {"starting_money.json", 2.5, {{"Money", 45}, {"StartingMoneyCollected8", 1}}},
    };
    for (const Case& c : cases) {
        for (const Timing& t : kTimings) {
            SCOPED_TRACE(std::string(c.script) + " at " + t.name);
            const fs::path save = Scratch("script");
            const nlohmann::json dump = nlohmann::json::parse(
                RunGame(Command(save, c.seconds, t) + " --input " + kGameScripts + c.script +
                        " --dump-state - 2>/dev/null"),
                nullptr, false);
            ASSERT_FALSE(dump.is_discarded());
            for (const auto& [key, value] : c.stored)
                EXPECT_EQ(dump["prefs"].value(key, 0), value) << key;
        }
    }
}

struct Progress {
    bool tutorialDone = false;
    int purchases = 0;  // zones, hires and upgrade steps
    int healed = 0;
};

// The autoplayer's timeline: one row a game second and one a purchase, hire, upgrade, tutorial
// step and healed patient.
Progress ReadTimeline(const fs::path& csv) {
    Progress p;
    std::ifstream in(csv);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
        if (cells.size() < 6) continue;
        const std::string& kind = cells[1];
        if (kind == "purchase" || kind == "hire" || kind == "upgrade") ++p.purchases;
        if (kind == "tutorial" && cells[2] == "done") p.tutorialDone = true;
        p.healed = std::max(p.healed, std::atoi(cells[5].c_str()));
    }
    return p;
}

// Two game minutes of the autoplayer from a fresh save: the tutorial, the first purchases, the
// first hire and a stream of treatments and payments at every frame time, as at 60 Hz.
TEST(FrameRate, TheAutoplayerProgressesAtEveryFrameTimeAsAt60Hz) {
    std::vector<Progress> seen;
    for (const Timing& t : kTimings) {
        const fs::path save = Scratch("bot");
        const fs::path report = save / "timeline.csv";
        RunGame(Command(save, 120.0, t) + " --bot --report " + report.string() +
                " >/dev/null 2>&1");
        seen.push_back(ReadTimeline(report));
    }
    const Progress& steady = seen.front();
    ASSERT_TRUE(steady.tutorialDone);
    ASSERT_GE(steady.purchases, 4) << "three tutorial purchases and the station";
    ASSERT_GE(steady.healed, 4);
    for (std::size_t i = 1; i < seen.size(); ++i) {
        SCOPED_TRACE(kTimings[i].name);
        EXPECT_TRUE(seen[i].tutorialDone);
        EXPECT_GE(seen[i].purchases, steady.purchases - 1);
        EXPECT_GE(seen[i].healed, steady.healed - 3);
        EXPECT_GE(seen[i].healed, 3);
    }
}

}  // namespace
}  // namespace cs::test
