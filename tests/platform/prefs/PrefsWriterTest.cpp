#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/prefs/PrefsWriter.hpp"
#include "platform/prefs/SqlitePrefs.hpp"
#include "platform/services/Log.hpp"
#include "ShimVfs.hpp"

namespace cs::test {
namespace {
namespace fs = std::filesystem;
using Clock = PrefsWriter::Clock;

struct PrefsWriterTest : ::testing::Test {
    fs::path dir = fs::temp_directory_path() /
                   ("cs-writer-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ShimVfs& shim = ShimVfs::Install();

    void SetUp() override {
        Log::SetQuiet(true);
        Log::ClearRecent();
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::size_t Said(const std::string& words) const {
        return static_cast<std::size_t>(
            std::count_if(Log::Recent().begin(), Log::Recent().end(), [&](const Log::Entry& e) {
                return e.message.find(words) != std::string::npos;
            }));
    }
};

TEST_F(PrefsWriterTest, SavingThatStopsIsSaidEachTimeRetriedEverySecondAndLosesNothing) {
    auto opened = SqlitePrefs::Open(dir, {.thread = false, .vfs = ShimVfs::kName});
    PrefsStore& store = *opened.store;
    PrefsWriter& writer = *dynamic_cast<SqlitePrefs&>(store).Writer();
    Clock::time_point t = Clock::now();
    store.SetInt("Money", 1);
    writer.Step(t);
    ASSERT_EQ(writer.Committed(), 1u);

    for (int episode = 1; episode <= 2; ++episode) {
        shim.failWrites = SQLITE_FULL;
        store.SetInt("Money", 10 * episode);
        writer.Step(t += std::chrono::milliseconds(16));
        EXPECT_NE(store.SaveProblem().find("full"), std::string::npos) << store.SaveProblem();
        store.SetInt("Money", 10 * episode + 1);  // the next frame's write reports it
        EXPECT_EQ(Said("has stopped working (database or disk is full)"),
                  static_cast<std::size_t>(episode));
        // Not again before the retry, and a quit's wait says the truth.
        const auto committed = writer.Committed();
        writer.Step(t += std::chrono::milliseconds(16));
        EXPECT_EQ(writer.Committed(), committed);
        EXPECT_FALSE(store.WaitSaved());

        shim.failWrites = 0;
        writer.Step(t += PrefsWriter::kRetryInterval);
        EXPECT_EQ(writer.Committed(), writer.Handed());
        EXPECT_EQ(store.SaveProblem(), "");
        store.Flush();
        EXPECT_EQ(Said("works again"), static_cast<std::size_t>(episode));
    }
    EXPECT_TRUE(store.WaitSaved());
    opened.store.reset();
    std::vector<PrefsStore::Entry> entries;
    std::string error;
    ASSERT_TRUE(SqlitePrefs::ReadFile(dir / SqlitePrefs::kFileName, entries, error)) << error;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(std::get<std::int32_t>(entries[0].value), 21);
}

TEST_F(PrefsWriterTest, PausesAndQuitNeverWaitForAnotherProgramsReader) {
    auto opened = SqlitePrefs::Open(dir, {.vfs = ShimVfs::kName});  // with its thread
    PrefsStore& store = *opened.store;
    store.SetInt("Money", 1);
    ASSERT_TRUE(store.WaitSaved());

    // Another program holds a read transaction, as a backup tool or a curious player might.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2((dir / SqlitePrefs::kFileName).c_str(), &reader,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM prefs;", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    const int sleepsBefore = shim.Sleeps();
    for (int pause = 0; pause < 10; ++pause) {
        store.SetInt("Money", 100 + pause);
        store.SetFloat("playerX", static_cast<float>(pause));
        store.Flush();  // a pause
    }
    EXPECT_TRUE(store.WaitSaved());  // a quit
    // A wait on a lock shows as the busy handler sleeping: it never slept.
    EXPECT_EQ(shim.Sleeps(), sleepsBefore);
    sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
    opened.store.reset();

    std::vector<PrefsStore::Entry> entries;
    std::string error;
    ASSERT_TRUE(SqlitePrefs::ReadFile(dir / SqlitePrefs::kFileName, entries, error)) << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(std::get<std::int32_t>(entries[0].value), 109);
    EXPECT_EQ(std::get<float>(entries[1].value), 9.0f);
}

}  // namespace
}  // namespace cs::test
