// Runs the built game headless on the authored clinic, as a player's save folder sees it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The build must define both macros as string literals, since each joins the literal after it at
// compile time.
const std::string kBinary = COUCHSIDE_BINARY_DIR "/src/app/couchside";
const std::string kContent = COUCHSIDE_SOURCE_DIR "/content";

// The exit code stays -1 when the command could not be started or its shell was ended by a signal,
// so it matches none of the codes 0, 1 and 2 the tests expect.
struct RunOutput {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, with no error of its own.
std::string Slurp(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

RunOutput RunCommand(const std::string& command) {
    // One file per call: CTest runs these tests in parallel processes.
    static int calls = 0;
    // The process id keeps parallel tests apart and the counter keeps calls within one process
    // apart: the second call in process 4711 writes couchside_stderr_4711_2.txt.
    const fs::path errFile =
        fs::path(testing::TempDir()) /
        ("couchside_stderr_" + std::to_string(getpid()) + "_" + std::to_string(++calls) + ".txt");
    RunOutput r;
    // popen pipes standard output only, so standard error takes the detour through a file. In a
    // chain such as "cd dir && game" the redirection binds to the last command alone.
    FILE* pipe = popen((command + " 2>" + errFile.string()).c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buffer{};
    // Output is drained until end of file before pclose waits for the child. Waiting first could
    // hang, because a child blocks once the pipe is full.
    std::size_t n = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    // pclose returns a wait status, not the exit code, so the code has to be unpacked from it, and
    // only after a normal exit.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = Slurp(errFile);
    fs::remove(errFile);
    return r;
}

/// A fresh, empty save folder per test.
class HeadlessGame : public testing::Test {
protected:
    void SetUp() override {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        // The folder is named after the running test, so tests running in parallel do not share a
        // save. Clearing it first also removes what an aborted run left behind.
        saveDir_ = fs::path(testing::TempDir()) / ("couchside_" + std::string(info->name()));
        fs::remove_all(saveDir_);
        fs::create_directories(saveDir_);
    }
    void TearDown() override { fs::remove_all(saveDir_); }

    /// Runs the game headless with a state dump on standard output and returns the dump.
    json RunDumped(const std::string& extra) {
        // Standard output must hold nothing but the dump, since all of it is parsed as JSON.
        const RunOutput r =
            RunCommand(kBinary + " --headless --content " + kContent + " --save-dir " +
                       saveDir_.string() + " --dump-state - " + extra);
        // EXPECT is used because the fatal ASSERT macros return without a value and do not compile
        // in a function that returns json.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // With exceptions turned off, malformed output gives a discarded value, which the next
        // line reports together with the start of the output.
        json dump = json::parse(r.out, nullptr, false);
        EXPECT_FALSE(dump.is_discarded()) << r.out.substr(0, 400) << "\n" << r.err;
        return dump;
    }

    fs::path WriteScript(const std::string& name, const json& script) {
        const fs::path file = saveDir_ / name;
        // The temporary stream closes at the end of this statement, so the script is fully written
        // before a game is started on it.
        std::ofstream(file) << script.dump();
        return file;
    }

    // Asks the sqlite3 command line tool, which must be installed, so the balance is read from
    // disk independently of the game's own dump. A failed query gives an empty string, which
    // equals no balance.
    std::string StoredMoney() {
        RunOutput r = RunCommand("sqlite3 " + (saveDir_ / "progress.db").string() +
                                 " \"select value from prefs where key='Money'\"");
        while (!r.out.empty() && (r.out.back() == '\n' || r.out.back() == '\r')) r.out.pop_back();
        return r.out;
    }

    fs::path saveDir_;
};

// Takes the balance from the scene itself, so the tests follow a change to the authored money. A
// LevelManager without a money field counts as 0.
int AuthoredStartingBalance() {
    const json scene = json::parse(Slurp(kContent + "/clinic/clinic.scene.json"));
    for (const json& object : scene["objects"])
        for (const json& c : object.value("components", json::array()))
            if (c["type"] == "LevelManager") return c.value("money", 0);
    ADD_FAILURE() << "no LevelManager in the clinic scene";
    return 0;
}

// The result points into the dump, so the dump must outlive it and stay unchanged. The path has to
// match exactly.
const json* FindObject(const json& dump, const std::string& path) {
    for (const json& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

// Presses are 0.2 s apart from 0.1 s on: three fall at 0.1, 0.3 and 0.5 s, inside a one-second
// run.
json DashKeys(int times) {
    json events = json::array();
    for (int i = 0; i < times; ++i) events.push_back({{"t", 0.1 + 0.2 * i}, {"key", "Space"}});
    return {{"events", events}};
}

TEST_F(HeadlessGame, FirstRunOnAnEmptySaveShowsTheStartingBalanceAndSavesThePosition) {
    const int start = AuthoredStartingBalance();
    const json dump = RunDumped("--seconds 1");

    EXPECT_EQ(dump["money"], start);
    EXPECT_EQ(dump["prefs"]["Money"], start);
    // One second at the default step of 1/60 s.
    EXPECT_EQ(dump["frame"], 60);
    EXPECT_NEAR(dump["time"].get<double>(), 1.0, 1e-4);
    const json* player = FindObject(dump, "Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->at("tag"), "Player");
    EXPECT_NEAR(player->at("position")[0].get<double>(), 0.0, 1e-4);
    EXPECT_NEAR(player->at("position")[2].get<double>(), -5.0, 1e-4);
    ASSERT_TRUE(dump["prefs"].contains("playerX")) << "quitting saves the position";
    EXPECT_NEAR(dump["prefs"]["playerX"].get<double>(), 0.0, 1e-4);
    EXPECT_NEAR(dump["prefs"]["playerZ"].get<double>(), -5.0, 1e-4);
    EXPECT_TRUE(fs::exists(saveDir_ / "progress.db"));
}

TEST_F(HeadlessGame, ThreeSpacePressesAddHundredFiftyAndTheStoreAgrees) {
    const int start = AuthoredStartingBalance();
    const fs::path script = WriteScript("space.json", DashKeys(3));
    const json dump = RunDumped("--seconds 1 --input " + script.string());

    // Each press is worth 50, so three add 150.
    EXPECT_EQ(dump["money"], start + 150);
    EXPECT_EQ(dump["prefs"]["Money"], start + 150);
    EXPECT_EQ(StoredMoney(), std::to_string(start + 150));
}

TEST_F(HeadlessGame, SecondRunRestoresMoneyAndPosition) {
    // Three debug dollars, then a drag up the screen walks the therapist north for a second.
    json script = DashKeys(3);
    // The drag starts after the last key press at 0.5 s. The pointer is held 200 units above its
    // start from 0.9 to 1.9 s and released before the run ends at 2 s.
    script["events"].push_back({{"t", 0.8}, {"pointer", "down"}, {"x", 270}, {"y", 300}});
    script["events"].push_back({{"t", 0.9}, {"pointer", "move"}, {"x", 270}, {"y", 500}});
    script["events"].push_back({{"t", 1.9}, {"pointer", "up"}});
    const json first =
        RunDumped("--seconds 2 --input " + WriteScript("walk.json", script).string());
    const double x = first["prefs"]["playerX"].get<double>();
    const double z = first["prefs"]["playerZ"].get<double>();
    EXPECT_GT(z, -4.0) << "the drag should have walked the therapist north";

    // No input this time, so the position must be the one restored from the save.
    const json second = RunDumped("--seconds 0.5");
    EXPECT_GE(first["money"].get<int>(), AuthoredStartingBalance() + 150);
    EXPECT_EQ(second["money"], first["money"]) << "pickups walked over count as well";
    const json* player = FindObject(second, "Player");
    ASSERT_NE(player, nullptr);
    EXPECT_NEAR(player->at("position")[0].get<double>(), x, 1e-3);
    EXPECT_NEAR(player->at("position")[2].get<double>(), z, 1e-3);
}

TEST_F(HeadlessGame, ScriptedQuitEndsTheRunEarlyAndStillSaves) {
    // The extra brace level makes "events" an array holding one object, not an object itself.
    const fs::path script = WriteScript("quit.json", {{"events", {{{"t", 0.5}, {"app", "quit"}}}}});
    const json dump = RunDumped("--seconds 5 --input " + script.string());
    EXPECT_LT(dump["time"].get<double>(), 0.6);
    EXPECT_TRUE(dump["prefs"].contains("playerX"));
}

TEST_F(HeadlessGame, AStoredKeyThatIsNotUtf8IsDumpedWithReplacementCharacters) {
    RunDumped("--seconds 0.1");  // makes the store
    // The bytes FF and FE never occur in UTF-8. The cast stores them as text, as a bare X''
    // literal would be a blob.
    const RunOutput insert =
        RunCommand("sqlite3 " + (saveDir_ / "progress.db").string() +
                   " \"insert into prefs values (CAST(X'FF6B6579FE' AS TEXT), 'int', 7)\"");
    ASSERT_EQ(insert.exitCode, 0) << insert.err;
    const json dump = RunDumped("--seconds 0.1");
    // Each invalid byte becomes U+FFFD, written EF BF BD in UTF-8, and the letters between them
    // survive.
    EXPECT_EQ(dump["prefs"]["\xEF\xBF\xBDkey\xEF\xBF\xBD"], 7) << dump["prefs"].dump();
}

TEST_F(HeadlessGame, BadCommandLinesAndMissingScenesFailWithAMessage) {
    const RunOutput unknown = RunCommand(kBinary + " --headless --frobnicate");
    // A refused command line exits with 2; a script or scene that fails to load, further down,
    // exits with 1.
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("--frobnicate"), std::string::npos) << unknown.err;

    const RunOutput badDt = RunCommand(kBinary + " --headless --dt zero");
    EXPECT_EQ(badDt.exitCode, 2);
    EXPECT_NE(badDt.err.find("--dt"), std::string::npos) << badDt.err;

    // Every refusal comes before anything is loaded; the table of them is the command line's.
    const RunOutput shot = RunCommand(kBinary + " --headless --screenshot shot.png");
    EXPECT_EQ(shot.exitCode, 2);
    EXPECT_EQ(shot.err.substr(0, shot.err.find('\n')),
              "couchside: --screenshot needs a window; it cannot be taken with --headless");

    // 1e39 is a valid JSON number and fits a double, but exceeds the largest float.
    const fs::path script = WriteScript(
        "far.json", {{"events", {{{"t", 0.1}, {"pointer", "down"}, {"x", 1e39}, {"y", 1}}}}});
    const RunOutput far =
        RunCommand(kBinary + " --headless --content " + kContent + " --save-dir " +
                   saveDir_.string() + " --input " + script.string());
    EXPECT_EQ(far.exitCode, 1);
    EXPECT_EQ(far.err, "couchside: " + script.string() +
                           ": input script: /events/0/x: expected a number within the float "
                           "range (about ±3.4e38), found 1e+39\n");
    EXPECT_FALSE(fs::exists(saveDir_ / "progress.db")) << "nothing was played, nothing saved";

    const RunOutput missing =
        RunCommand(kBinary + " --headless --content " + kContent + " --save-dir " +
                   saveDir_.string() + " --scene " + (saveDir_ / "nowhere.scene.json").string());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("nowhere.scene.json"), std::string::npos) << missing.err;
}

// The arcade runner is a scene of the game's own: named inside the content folder (or by the
// path from the source tree) it is found from any working directory, as the content folder is.
TEST_F(HeadlessGame, TheRunnerSceneIsFoundInsideTheContentFromAnyFolder) {
    for (const char* scene : {"runner/runner.scene.json", "content/runner/runner.scene.json"}) {
        SCOPED_TRACE(scene);
        // The working directory is the save folder and no --content is passed, so neither relative
        // scene path can resolve against the current folder.
        const RunOutput r = RunCommand("cd " + saveDir_.string() + " && " + kBinary +
                                       " --headless --seconds 0.5 --save-dir " + saveDir_.string() +
                                       " --scene " + scene + " --dump-state -");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const json dump = json::parse(r.out, nullptr, false);
        ASSERT_FALSE(dump.is_discarded()) << r.err;
        EXPECT_NE(FindObject(dump, "Lobby"), nullptr) << "the runner's lobby is up";
        EXPECT_EQ(FindObject(dump, "Player"), nullptr) << "not the clinic";
    }
    const RunOutput missing =
        RunCommand("cd " + saveDir_.string() + " && " + kBinary + " --headless --save-dir " +
                   saveDir_.string() + " --scene runner/nowhere.scene.json");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("runner/nowhere.scene.json"), std::string::npos) << missing.err;
}

}  // namespace
