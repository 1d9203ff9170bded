#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ShimVfs.hpp"
#include "platform/prefs/PrefsWriter.hpp"
#include "platform/prefs/SqlitePrefs.hpp"
#include "platform/services/Log.hpp"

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
        return static_cast<std::size_t>(std::count_if(
            Log::Recent().begin(), Log::Recent().end(),
            [&](const Log::Entry& e) { return e.message.find(words) != std::string::npos; }));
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
    ASSERT_EQ(sqlite3_open_v2((dir / SqlitePrefs::kFileName).c_str(), &reader, SQLITE_OPEN_READONLY,
                              nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM prefs;", nullptr, nullptr, nullptr),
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

// A frame's writes never wake the writer from inside the write (a wake is a system call, and the
// woken thread may take the frame's processor): once frames are marked, each frame's end wakes it
// at most once, and every write still reaches the file with nothing but frame ends after it.
TEST_F(PrefsWriterTest, AFramesWritesWakeTheWriterOnlyAtTheFramesEnd) {
    // The writer sleeps as soon as a round finds nothing new: every frame finds it asleep.
    auto opened = SqlitePrefs::Open(dir, {.idleBeforeSleep = std::chrono::milliseconds(0)});
    PrefsStore& store = *opened.store;
    PrefsWriter& writer = *dynamic_cast<SqlitePrefs&>(store).Writer();
    store.EndFrame();  // frames from here on
    constexpr int kFrames = 200;
    std::uint64_t wakes = writer.Wakes();
    for (int frame = 0; frame < kFrames; ++frame) {
        while (frame % 20 == 0 && !writer.Sleeping()) std::this_thread::yield();
        store.SetInt("Money", frame);
        store.SetFloat("playerX", static_cast<float>(frame) * 0.5f);
        store.SetInt("Visits" + std::to_string(frame % 7), frame);
        ASSERT_EQ(writer.Wakes(), wakes) << "a write woke the writer, frame " << frame;
        store.EndFrame();
        ASSERT_LE(writer.Wakes(), wakes + 1);
        wakes = writer.Wakes();
    }
    EXPECT_GE(wakes, 1u);  // it did sleep, and was woken
    // No flush, no quit: the last frame's end is what brings its writes in.
    while (writer.Committed() < writer.Handed()) std::this_thread::yield();
    EXPECT_EQ(writer.Committed(), static_cast<std::uint64_t>(3 * kFrames));
    opened.store.reset();

    std::vector<PrefsStore::Entry> entries;
    std::string error;
    ASSERT_TRUE(SqlitePrefs::ReadFile(dir / SqlitePrefs::kFileName, entries, error)) << error;
    ASSERT_EQ(entries.size(), 9u);
    EXPECT_EQ(entries[0].key, "Money");
    EXPECT_EQ(std::get<std::int32_t>(entries[0].value), kFrames - 1);
    EXPECT_EQ(entries[7].key, "Visits6");
    EXPECT_EQ(std::get<std::int32_t>(entries[7].value), 195);  // its last frame
    EXPECT_EQ(std::get<float>(entries[8].value), static_cast<float>(kFrames - 1) * 0.5f);
}

// In play nothing on the frame's thread wakes the writer: frame ends keep it polling even when
// writes are further apart than its idle time, and it still brings every write in by itself.
// Once frames stop (a pause) it sleeps, and the first frame with writes after that wakes it.
TEST_F(PrefsWriterTest, WhileFramesEndNoFrameWakesTheWriterAndItSleepsOnceTheyStop) {
    constexpr auto kIdle = std::chrono::milliseconds(200);
    auto opened = SqlitePrefs::Open(dir, {.idleBeforeSleep = kIdle});
    PrefsStore& store = *opened.store;
    PrefsWriter& writer = *dynamic_cast<SqlitePrefs&>(store).Writer();
    int stalls = 0;  // gaps between frame ends long enough for the writer to sleep anyway
    Clock::time_point last = Clock::now();
    for (int frame = 0; frame < 600; ++frame) {
        if (frame % 250 == 0) store.SetInt("Money", frame);  // 250 ms apart: past kIdle
        store.EndFrame();
        const Clock::time_point now = Clock::now();
        stalls += now - last >= kIdle ? 1 : 0;
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_LE(writer.Wakes(), static_cast<std::uint64_t>(stalls));
    while (writer.Committed() < writer.Handed()) std::this_thread::yield();
    EXPECT_EQ(writer.Committed(), 3u);

    while (!writer.Sleeping()) std::this_thread::yield();
    const std::uint64_t wakes = writer.Wakes();
    store.SetInt("Money", 600);
    store.EndFrame();
    EXPECT_EQ(writer.Wakes(), wakes + 1);
    while (writer.Committed() < writer.Handed()) std::this_thread::yield();
    opened.store.reset();
    std::vector<PrefsStore::Entry> entries;
    std::string error;
    ASSERT_TRUE(SqlitePrefs::ReadFile(dir / SqlitePrefs::kFileName, entries, error)) << error;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(std::get<std::int32_t>(entries[0].value), 600);
}

// Without frame ends (a tool, a test) a write that finds the writer asleep wakes it itself.
TEST_F(PrefsWriterTest, WithoutFrameEndsAWriteWakesASleepingWriter) {
    auto opened = SqlitePrefs::Open(dir, {.idleBeforeSleep = std::chrono::milliseconds(0)});
    PrefsStore& store = *opened.store;
    PrefsWriter& writer = *dynamic_cast<SqlitePrefs&>(store).Writer();
    for (int i = 1; i <= 20; ++i) {
        while (!writer.Sleeping()) std::this_thread::yield();
        store.SetInt("Money", i);
        while (writer.Committed() < writer.Handed()) std::this_thread::yield();
    }
    EXPECT_GE(writer.Wakes(), 1u);
    EXPECT_EQ(store.GetInt("Money"), 20);
}

}  // namespace
}  // namespace cs::test
