// The game killed with SIGKILL at random moments of a seeded headless session: after each kill
// the store passes SQLite's full integrity check, and the next start restores exactly what it
// holds. COUCHSIDE_KILLS sets the number of kills (a short run by default).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <nlohmann/json.hpp>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::string kBinary = COUCHSIDE_BINARY_DIR "/src/app/couchside";
const std::string kContent = COUCHSIDE_SOURCE_DIR "/content";
const std::string kScript = COUCHSIDE_SOURCE_DIR "/tests/app/scripts/build_out.json";

int Kills() {
    const char* n = std::getenv("COUCHSIDE_KILLS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 12;
}

/// Starts the game with `args`, its output thrown away; returns its pid.
pid_t Spawn(const std::vector<std::string>& args, const fs::path& out) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(kBinary.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, kBinary.c_str(), &files, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

std::vector<std::string> Session(const fs::path& save, std::uint64_t seed) {
    return {"--headless",         "--content", kContent, "--save-dir",
            save.string(),        "--seconds", "60",     "--seed",
            std::to_string(seed), "--input",   kScript};
}

struct Held {
    std::string integrity;
    std::map<std::string, double> values;
    std::map<std::string, bool> isFloat;
};

/// What the store holds, read as another program would, without changing it.
Held ReadStore(const fs::path& file) {
    Held held;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        held.integrity = sqlite3_errmsg(db);
        sqlite3_close(db);
        return held;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check;", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        held.integrity += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(db, "SELECT key, value, kind = 'float' FROM prefs;", -1, &st, nullptr) ==
        SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            held.values[key] = sqlite3_column_double(st, 1);
            held.isFloat[key] = sqlite3_column_int(st, 2) != 0;
        }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return held;
}

TEST(StoreKill, EveryKillLeavesAWholeStoreThatTheNextStartRestoresExactly) {
    const fs::path save =
        fs::path(testing::TempDir()) / ("couchside_kill_" + std::to_string(getpid()));
    const fs::path out = save.string() + ".out";
    fs::remove_all(save);
    const fs::path db = save / "progress.db";

    // One whole session first: it must end well, and it sets the span the kills fall in.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = Spawn(Session(save, 1), out);
    ASSERT_GT(pid, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    auto span = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);

    std::mt19937_64 random(20261225);
    int killed = 0, ended = 0;
    // Sessions run faster or slower than the first: rounds go on until enough kills landed.
    for (int round = 0; killed < Kills() && round < 10 * Kills(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(
            span * (static_cast<double>(random() % 900) / 1000.0));
        pid = Spawn(Session(save, 2 + static_cast<std::uint64_t>(round)), out);
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(delay);
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        if (WIFSIGNALED(status)) {
            ++killed;
        } else {
            ++ended;
            span = delay;  // this machine runs sessions faster now: aim inside them
        }

        const Held held = ReadStore(db);
        if (!fs::exists(db)) continue;  // killed before the store was made
        ASSERT_EQ(held.integrity, "ok");

        // The next start restores what is held: money, and every key with its value.
        pid = Spawn({"--headless", "--content", kContent, "--save-dir", save.string(), "--seconds",
                     "0", "--dump-state", "-"},
                    out);
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        const json dump = json::parse(std::ifstream(out), nullptr, false);
        ASSERT_FALSE(dump.is_discarded());
        if (held.values.count("Money")) {
            EXPECT_EQ(dump["money"].get<double>(), held.values.at("Money"));
        }
        for (const auto& [key, value] : held.values) {
            ASSERT_TRUE(dump["prefs"].contains(key)) << key;
            // The dump writes a float in its shortest form: compare as floats.
            if (held.isFloat.at(key))
                EXPECT_EQ(dump["prefs"][key].get<float>(), static_cast<float>(value)) << key;
            else
                EXPECT_EQ(dump["prefs"][key].get<double>(), value) << key;
        }
    }
    EXPECT_EQ(killed, Kills());
    std::printf("kills: %d landed, %d sessions ended first; all %d stores whole and restored\n",
                killed, ended, killed + ended);
    fs::remove_all(save);
    fs::remove(out);
}

}  // namespace
