/*
 * Checks how a damaged SQLite write-ahead log is told from one merely cut short. The fixture
 * records a real log from a live store, and the tests flip or drop bytes in a copy of it and pass
 * that to LogCheck. One test also opens a store on the changed log, to check the message, the copy
 * kept aside and the value that survives.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/prefs/LogCheck.hpp"
#include "platform/prefs/SqlitePrefs.hpp"
#include "platform/services/Log.hpp"
#include "support/FileBytes.hpp"

namespace cs::test {
namespace {
namespace fs = std::filesystem;

struct LogCheckTest : ::testing::Test {
    fs::path root = fs::temp_directory_path() /
                    ("cs-logcheck-" + std::to_string(getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path saved = root / "copy";
    std::string log;  // the log of five commits, none checkpointed
    // One log frame: a 24-byte frame header and a 1024-byte page. The offsets below also skip the
    // 32-byte header that starts the log.
    static constexpr std::size_t kFrame = 24 + 1024;

    void SetUp() override {
        Log::SetQuiet(true);
        fs::remove_all(root);
        auto opened = SqlitePrefs::Open(root / "live", {.thread = false});
        PrefsWriter& writer = *dynamic_cast<SqlitePrefs&>(*opened.store).Writer();
        const auto t = PrefsWriter::Clock::now();
        // With no writer thread, the Step after each value gives it a commit of its own.
        for (int i = 1; i <= 5; ++i) {
            opened.store->SetInt("Money", i);
            writer.Step(t);
        }
        // A copy as a kill at this moment would leave it: log not yet copied into the file.
        fs::create_directories(saved);
        fs::copy_file(root / "live" / "progress.db", saved / "progress.db");
        // Read while the store is still open, since SQLite normally checkpoints and deletes the
        // log when the last connection closes.
        log = ReadBytes(root / "live" / "progress.db-wal");
    }
    void TearDown() override { fs::remove_all(root); }
};

TEST_F(LogCheckTest, AnIntactLogIsReadWhole) {
    const LogCheck check = LogCheck::Of(log);
    EXPECT_FALSE(check.damaged);
    EXPECT_GE(check.frames, 5u);
    EXPECT_EQ(check.readable, check.frames);
    EXPECT_FALSE(LogCheck::Of("").damaged);
    EXPECT_FALSE(LogCheck::Of(std::string(5000, 'x')).damaged);
}

TEST_F(LogCheckTest, AChangedByteInTheLogIsFoundSaidAndKeptAside) {
    const std::size_t frames = LogCheck::Of(log).frames;
    std::string damaged = log;
    // With 5 frames this hits index 2, at byte 32 + 2 * 1048 + 524 = 2652. Two frames stay
    // readable before it, and the frames after it show that the log went on.
    damaged[32 + (frames - 3) * kFrame + 24 + 500] ^= 0x01;  // a page three frames from the end
    const LogCheck check = LogCheck::Of(damaged);
    EXPECT_TRUE(check.damaged);
    EXPECT_EQ(check.readable, frames - 3);
    WriteBytes(saved / "progress.db-wal", damaged);

    auto opened = SqlitePrefs::Open(saved, {.thread = false});
    EXPECT_NE(opened.message.find((saved / "progress.db-wal").string() + " is damaged"),
              std::string::npos)
        << opened.message;
    std::vector<fs::path> copies;
    for (const auto& e : fs::directory_iterator(saved))
        if (e.path().filename().string().starts_with("progress.db-wal.damaged-"))
            copies.push_back(e.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(opened.message.find(copies[0].string()), std::string::npos) << opened.message;
    EXPECT_EQ(ReadBytes(copies[0]), damaged);
    // What SQLite could still read: the commits before the broken frame.
    EXPECT_EQ(opened.store->GetInt("Money"), 2);
}

TEST_F(LogCheckTest, AWriteCutShortAtTheEndIsNotCalledDamage) {
    const std::size_t frames = LogCheck::Of(log).frames;
    std::string torn = log;
    // Nothing follows this frame, so it looks like an append that never finished.
    torn[32 + (frames - 1) * kFrame + 24 + 10] ^= 0x01;  // the last frame
    EXPECT_FALSE(LogCheck::Of(torn).damaged);
    EXPECT_EQ(LogCheck::Of(torn).readable, frames - 1);
    EXPECT_FALSE(LogCheck::Of(log.substr(0, log.size() - 100)).damaged);  // half a frame
}

}  // namespace
}  // namespace cs::test
