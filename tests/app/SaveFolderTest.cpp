// The game's save folder as a player meets it when saving cannot work: said once, and a headless
// run ends with a failing status; a second game on the folder is refused.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/prefs/SqlitePrefs.hpp"
#include "platform/services/Log.hpp"

namespace {

namespace fs = std::filesystem;

// Runs the real game binary through the shell and judges it by its exit status and by how often a
// message turns up in its stderr. The fixture gives each test an empty folder; a test puts the
// obstacle in place first, then calls Play, which blocks until the game has ended.
const std::string kBinary = COUCHSIDE_BINARY_DIR "/src/app/couchside";
const std::string kContent = COUCHSIDE_SOURCE_DIR "/content";

struct RunResult {
    int exitCode = -1;
    std::string err;
};

std::size_t Count(const std::string& text, const std::string& words) {
    std::size_t n = 0;
    // The search resumes one character on, so overlapping matches count too: "aa" is found twice
    // in "aaa".
    for (auto at = text.find(words); at != std::string::npos; at = text.find(words, at + 1)) ++n;
    return n;
}

struct SaveFolder : testing::Test {
    // The process id and test name keep tests running side by side out of each other's folders.
    fs::path save = fs::path(testing::TempDir()) /
                    ("couchside_save_" + std::to_string(getpid()) + "_" +
                     testing::UnitTest::GetInstance()->current_test_info()->name());

    void SetUp() override {
        cs::Log::SetQuiet(true);
        fs::remove_all(save);
        fs::create_directories(save);
    }
    void TearDown() override { fs::remove_all(save); }

    RunResult Play() {
        // Kept beside the folder, not in it, so the game meets the folder just as the test left
        // it.
        const fs::path err = save.string() + ".err";
        const std::string command = kBinary + " --headless --content " + kContent + " --save-dir " +
                                    save.string() + " --seconds 1 >/dev/null 2>" + err.string();
        RunResult r;
        const int status = std::system(command.c_str());
        // The raw value is a wait status: on Linux exit code 3 arrives as 768, and WEXITSTATUS
        // makes it 3 again.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(err);
        std::stringstream ss;
        ss << in.rdbuf();
        r.err = ss.str();
        fs::remove(err);
        return r;
    }
};

TEST_F(SaveFolder, AStoreThatCannotBeUsedIsSaidOnceAndTheHeadlessRunFails) {
    fs::create_directories(save / "progress.db");  // a folder where the store should be
    const RunResult r = Play();
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_EQ(Count(r.err, (save / "progress.db").string() + " cannot be read"), 1u) << r.err;
    EXPECT_EQ(Count(r.err, "progress was not saved"), 1u) << r.err;
    EXPECT_TRUE(fs::is_directory(save / "progress.db"));  // left as it was
}

TEST_F(SaveFolder, ASecondGameOnTheSameFolderIsRefused) {
    auto first = cs::SqlitePrefs::Open(save, {});
    ASSERT_FALSE(first.inUse);
    first.store->SetInt("Money", 77);
    const RunResult r = Play();
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(Count(r.err, "Another game is already running on the save folder"), 1u) << r.err;
    EXPECT_EQ(first.store->GetInt("Money"), 77);
    // Destroying the store gives up the folder; while it lives, the next run would be refused too.
    first.store.reset();
    EXPECT_EQ(Play().exitCode, 0);  // once the first has gone
}

}  // namespace
