/*
 * Tests the SQLite-backed preference store against real files in a scratch folder, with the
 * in-memory store checked beside it where both should agree. Most tests write through one store,
 * close it, and read back through a second one, so that the values must have come from disk.
 * Others damage the file by hand, make opens or writes fail through the shim VFS, or kill a child
 * process. Where timing matters, the store is opened without its thread and the test calls the
 * writer's Step with times of its own choosing. A store must be released before its folder is
 * opened again, because a folder in use is refused.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ShimVfs.hpp"
#include "platform/prefs/MemoryPrefs.hpp"
#include "platform/prefs/PrefsWriter.hpp"
#include "platform/prefs/SqlitePrefs.hpp"
#include "platform/runtime/Runtime.hpp"
#include "platform/services/Log.hpp"
#include "support/FileBytes.hpp"

namespace cs::test {
namespace {
namespace fs = std::filesystem;

/// The value of `key` as the database file alone holds it, log ignored.
std::optional<double> ValueInMainFile(const fs::path& db, const std::string& key) {
    // The copy goes to a folder of its own under another name, so SQLite finds no log beside it
    // and sees only what a checkpoint has moved into the main file.
    const fs::path copy = db.parent_path() / "copy" / "alone.db";
    fs::create_directories(copy.parent_path());
    fs::copy_file(db, copy, fs::copy_options::overwrite_existing);
    sqlite3* raw = nullptr;
    std::optional<double> out;
    if (sqlite3_open_v2(copy.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr) ==
            SQLITE_OK) {
            // SQLITE_STATIC makes SQLite use the caller's buffer without copying it, which is fine
            // here because `key` outlives the statement. The explicit length lets a key contain a
            // NUL.
            sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW) out = sqlite3_column_double(st, 0);
        }
        sqlite3_finalize(st);
    }
    // A failed open can still hand back a connection, so the close stands outside the success
    // branch. Closing a null handle does nothing.
    sqlite3_close(raw);
    return out;
}

/// A scratch folder of this test's own: a parameterised test's name holds a '/', which would
/// otherwise leave an empty folder behind.
fs::path ScratchRoot() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    // The process id keeps test programs that run at the same time out of each other's folders.
    return fs::temp_directory_path() / ("cs-prefs-" + std::to_string(getpid()) + "-" + name);
}

// Gives each test an empty place to work in. The three paths build on one another, so their order
// of declaration matters. SetUp clears leftovers but does not create `dir`, so a plain Open also
// shows that the store makes its own folder.
struct SqlitePrefsTest : ::testing::Test {
    fs::path root = ScratchRoot();
    fs::path dir = root / "save";
    fs::path db = dir / "progress.db";

    void SetUp() override {
        Log::SetQuiet(true);
        fs::remove_all(root);
    }
    void TearDown() override { fs::remove_all(root); }

    /// A store that opened cleanly on disk.
    std::unique_ptr<PrefsStore> Open() {
        std::string message;
        auto store = SqlitePrefs::Open(dir, message);
        EXPECT_EQ(message, "");
        // An unusable place yields a memory store instead of a failure, and the tests would then
        // pass without touching a file. The cast rules that out.
        EXPECT_NE(dynamic_cast<SqlitePrefs*>(store.get()), nullptr);
        return store;
    }
};

TEST_F(SqlitePrefsTest, ValuesRoundTripThroughTheFileAndMissingKeysReadZero) {
    const std::vector<std::pair<std::string, std::int32_t>> ints = {
        {"zero", 0},
        {"minus", -1},
        {"min", std::numeric_limits<std::int32_t>::min()},
        {"max", std::numeric_limits<std::int32_t>::max()}};
    const std::vector<std::pair<std::string, float>> floats = {
        {"tenth", 0.1f},
        {"neg", -3.5f},
        {"huge", 1e30f},
        {"tiny", 1e-30f},
        {"largest", std::numeric_limits<float>::max()}};
    {
        auto store = Open();  // the directory does not exist yet
        // The XOR flips four low bits, so each first value differs from the final one (0 becomes
        // 85) and a lost overwrite would show.
        for (const auto& [k, v] : ints) store->SetInt(k, v ^ 0x55);  // then overwritten
        for (const auto& [k, v] : ints) store->SetInt(k, v);
        for (const auto& [k, v] : floats) store->SetFloat(k, v);
        EXPECT_EQ(store->GetInt("min"), std::numeric_limits<std::int32_t>::min());
    }
    auto store = Open();
    for (const auto& [k, v] : ints) EXPECT_EQ(store->GetInt(k), v) << k;
    for (const auto& [k, v] : floats) EXPECT_EQ(store->GetFloat(k), v) << k;  // bit-exact
    EXPECT_FALSE(store->HasKey("absent"));
    EXPECT_EQ(store->GetInt("absent"), 0);
    EXPECT_EQ(store->GetFloat("absent"), 0.0f);
    EXPECT_TRUE(store->HasKey("zero"));

    const auto all = store->All();
    // Nine keys in all: the integers were each written twice, and a second write must replace the
    // entry and not add one.
    ASSERT_EQ(all.size(), ints.size() + floats.size());
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                               [](const auto& a, const auto& b) { return a.key < b.key; }));
}

TEST_F(SqlitePrefsTest, AKeyReadAsTheOtherKindIsConvertedAndLoggedOnceAndWritingChangesTheKind) {
    {
        auto store = Open();
        store->SetInt("a", 5);
        store->SetFloat("b", 2.5f);
        store->SetFloat("c", 1.0f);
        store->SetFloat("Money", 120.6f);  // as an older or damaged build might have stored it
        store->SetFloat("huge", 1e12f);
        store->SetFloat("low", -1e12f);
        store->SetFloat("minus", -2.5f);
    }
    // Reading through a new store makes the stored kind come from the file and not from what the
    // first store remembered.
    auto store = Open();
    Log::ClearRecent();
    EXPECT_EQ(store->GetFloat("a"), 5.0f);
    EXPECT_EQ(store->GetInt("b"), 3);  // to the nearest, halves away from zero
    EXPECT_EQ(store->GetInt("minus"), -3);
    EXPECT_EQ(store->GetInt("Money"), 121);
    EXPECT_EQ(store->GetInt("Money"), 121);
    // 1e12 is far above the 32-bit maximum of 2147483647, so the conversion must clamp to the
    // limit; the next line does the same at the lower end.
    EXPECT_EQ(store->GetInt("huge"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(store->GetInt("low"), std::numeric_limits<std::int32_t>::min());
    EXPECT_TRUE(store->HasKey("Money"));
    // One line per key, naming it, however often it is read.
    ASSERT_EQ(Log::CountAtLeast(LogLevel::Warning), 6u);
    EXPECT_EQ(std::count_if(Log::Recent().begin(), Log::Recent().end(),
                            [](const Log::Entry& e) {
                                return e.message.find("\"Money\"") != std::string::npos;
                            }),
              1);
    // Reading the right kind logs nothing.
    EXPECT_EQ(store->GetFloat("c"), 1.0f);
    EXPECT_EQ(Log::CountAtLeast(LogLevel::Warning), 6u);

    store->SetFloat("a", 1.5f);
    store->SetInt("b", 9);
    store.reset();
    store = Open();
    EXPECT_EQ(store->GetFloat("a"), 1.5f);
    EXPECT_EQ(store->GetInt("b"), 9);
    const auto all = store->All();
    const auto kindOf = [&](const std::string& key) {
        // The iterator is dereferenced unchecked, so the key passed in must exist. The index is
        // the position of the held type in the value's variant.
        return std::find_if(all.begin(), all.end(), [&](const auto& e) { return e.key == key; })
            ->value.index();
    };
    EXPECT_EQ(kindOf("a"), 1u);  // float
    EXPECT_EQ(kindOf("b"), 0u);  // int
}

// The in-memory store has to convert like the file store, so that code using either one sees the
// same numbers.
TEST(MemoryPrefsTest, AKeyReadAsTheOtherKindIsConverted) {
    MemoryPrefs store;
    store.SetFloat("Money", 40.0f);
    store.SetInt("playerX", -7);
    EXPECT_EQ(store.GetInt("Money"), 40);
    EXPECT_EQ(store.GetFloat("playerX"), -7.0f);
}

TEST_F(SqlitePrefsTest, ANonFiniteValueIsNeverStoredAndTheLastGoodOneIsKept) {
    const float inf = std::numeric_limits<float>::infinity();
    {
        auto store = Open();
        store->SetFloat("x", 2.5f);
        Log::ClearRecent();
        // Infinity comes first because the logged message is expected to quote the first value
        // refused. The repeated NaN shows that later refusals of the same key stay silent.
        for (const float bad : {inf, -inf, std::nanf(""), std::nanf("")}) {
            store->SetFloat("x", bad);
            EXPECT_EQ(store->GetFloat("x"), 2.5f);
        }
        store->SetFloat("never", std::nanf(""));
        EXPECT_FALSE(store->HasKey("never"));
        // One line per key, naming it and what was refused.
        ASSERT_EQ(Log::CountAtLeast(LogLevel::Warning), 2u);
        EXPECT_EQ(Log::Recent()[0].message,
                  "Saved key \"x\" was not changed: inf is not a finite number, so the key "
                  "keeps its last value.");
        store->SetFloat("x", -1.0f);  // a good value after bad ones is stored
    }
    auto store = Open();
    EXPECT_EQ(store->GetFloat("x"), -1.0f);
    EXPECT_FALSE(store->HasKey("never"));

    // The in-memory store refuses the same way.
    MemoryPrefs memory;
    memory.SetFloat("y", 4.0f);
    memory.SetFloat("y", -inf);
    EXPECT_EQ(memory.GetFloat("y"), 4.0f);
}

TEST_F(SqlitePrefsTest, AStoredValueNoFloatHoldsIsReadAsAbsent) {
    // The temporary store is destroyed at the end of this statement, so the file is closed before
    // the raw connection opens it.
    Open()->SetFloat("good", 1.5f);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
    // As an older build stored NaN (NULL) and infinities, or another program wrote them.
    ASSERT_EQ(sqlite3_exec(raw,
                           "INSERT INTO prefs VALUES('null','float',NULL),('inf','float',9e999),"
                           "('minf','float',-9e999),('beyond','float',1e300),"
                           "('edge','float',3.4e38);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    Log::ClearRecent();
    auto store = Open();
    for (const char* key : {"null", "inf", "minf", "beyond"})
        EXPECT_FALSE(store->HasKey(key)) << key;
    EXPECT_EQ(store->GetFloat("edge"), 3.4e38f);
    EXPECT_EQ(store->GetFloat("good"), 1.5f);
    // One warning for each of the four unusable rows; the two good ones add none.
    EXPECT_EQ(Log::CountAtLeast(LogLevel::Warning), 4u);
}

TEST_F(SqlitePrefsTest, KeysWithQuotesAndSqlAreStoredVerbatim) {
    // Besides quotes and SQL, the list holds wildcard characters, an empty key, non-ASCII text, a
    // key with a NUL in the middle and two keys that differ only in case. The length 10 is needed
    // because a plain literal would end at the NUL.
    const std::vector<std::string> keys = {
        "it's", "say \"hi\"",          "'); DROP TABLE prefs; --",     "x' OR '1'='1", "%_*?",
        "",     "Кушетка 🛋", std::string("nul\0inside", 10), "key",          "KEY"};
    {
        auto store = Open();
        // Values start at 1, because a missing key reads as 0 and would otherwise look like a
        // match for the first key.
        for (std::size_t i = 0; i < keys.size(); ++i)
            store->SetInt(keys[i], static_cast<std::int32_t>(i + 1));
    }
    auto store = Open();
    ASSERT_EQ(store->All().size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(store->GetInt(keys[i]), static_cast<std::int32_t>(i + 1)) << i;
    // A key cut off at its NUL would have been stored under this name.
    EXPECT_FALSE(store->HasKey("nul"));
}

TEST_F(SqlitePrefsTest, ACommittedWriteSurvivesTheProcessBeingKilledRightAfterIt) {
    // The child opens its own store after the fork, since only the forking thread exists in the
    // child and a writer thread started earlier would be missing there.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        std::string message;
        auto store = SqlitePrefs::Open(dir, message);
        auto* sqlite = dynamic_cast<SqlitePrefs*>(store.get());
        // _exit leaves without running the test framework's exit code in the child. The codes 3
        // and 4 only help to tell from the status how far the child got.
        if (!sqlite || !sqlite->Writer()) _exit(3);
        for (int i = 0; i < 200; ++i) store->SetInt("coins", i);
        store->SetFloat("volume", 0.25f);
        store->SetInt("coins", 4242);
        // Committed, not synced: the kill must not undo it. (The wait is for an event, the
        // writer's commit, and has no deadline.)
        while (sqlite->Writer()->Committed() < sqlite->Writer()->Handed()) sched_yield();
        // SIGKILL cannot be caught, so no destructor runs and nothing is flushed on the way out.
        // What the parent finds was on its way to disk already.
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    auto store = Open();
    EXPECT_EQ(store->GetInt("coins"), 4242);
    EXPECT_EQ(store->GetFloat("volume"), 0.25f);
}

// One way to spoil a store file. The name becomes part of the test's name.
struct Damage {
    const char* name;
    bool garbage;  // whole file replaced, else one page of a real store overwritten
};

class DamagedStoreTest : public SqlitePrefsTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedStoreTest, IsMovedAsideWithOneMessageAndAFreshStoreWorks) {
    fs::create_directories(dir);
    if (GetParam().garbage) {
        // Two 4096-byte blocks of a letter, without the header that every SQLite database starts
        // with.
        WriteBytes(db, std::string(8192, 'x'));
        WriteBytes(dir / "progress.db-wal", "not a log");
    } else {
        {
            auto store = Open();
            // The 60 dots make each key at least 66 bytes long, so 300 of them need more than
            // 19,000 bytes and the file spreads over several pages.
            for (int i = 0; i < 300; ++i)
                store->SetInt("level" + std::to_string(i) + std::string(60, '.'), i);
        }
        std::string bytes = ReadBytes(db);
        ASSERT_GT(bytes.size(), 4u * 4096u);
        // Overwrites bytes 12288 to 16383, the fourth page at a page size of 4096. The header on
        // the first page stays intact, so the file still looks like a database. The assertion
        // above makes sure the page exists.
        std::fill(bytes.begin() + 3 * 4096, bytes.begin() + 4 * 4096, '\x5a');
        WriteBytes(db, bytes);
    }
    const std::string damaged = ReadBytes(db);

    std::string message;
    auto store = SqlitePrefs::Open(dir, message);
    ASSERT_NE(dynamic_cast<SqlitePrefs*>(store.get()), nullptr) << message;
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with("progress.db.corrupt-"))
            aside.push_back(e.path());
    // Directory order is unspecified. After sorting, the database comes before its own log, whose
    // name is the same with \"-wal\" added.
    std::sort(aside.begin(), aside.end());
    ASSERT_FALSE(aside.empty());
    const fs::path moved = aside.front();
    EXPECT_EQ(ReadBytes(moved), damaged);  // never deleted or rewritten
    if (GetParam().garbage) {              // its log moved with it, under the matching name
        ASSERT_TRUE(fs::exists(moved.string() + "-wal"));
        EXPECT_EQ(ReadBytes(moved.string() + "-wal"), "not a log");
    }
    // The one message must name both the original path and the place the file went to.
    EXPECT_NE(message.find(db.string()), std::string::npos) << message;
    EXPECT_NE(message.find(moved.string()), std::string::npos) << message;

    EXPECT_TRUE(store->All().empty());
    store->SetInt("coins", 3);
    // The fresh store is closed and opened again, to show that the replacement really saves and is
    // not just a store in memory.
    store.reset();
    EXPECT_EQ(Open()->GetInt("coins"), 3);
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedStoreTest,
                         ::testing::Values(Damage{"GarbageBytes", true},
                                           Damage{"OverwrittenPage", false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SqlitePrefsTest, DamageTheQuickCheckMissesIsFoundAtOpen) {
    {
        auto store = Open();
        for (const char* key : {"keyA", "keyB", "keyC"}) store->SetInt(key, 1);
    }
    // keyB renamed keyA on disk: the keys are out of order, which only the full check sees.
    std::string bytes = ReadBytes(db);
    const auto at = bytes.find("keyB");
    ASSERT_NE(at, std::string::npos);
    // Changing a single byte in place keeps lengths and page layout valid, so only the order and
    // uniqueness of the keys are broken.
    bytes[at + 3] = 'A';
    WriteBytes(db, bytes);

    std::string message;
    auto store = SqlitePrefs::Open(dir, message);
    EXPECT_NE(message.find("is damaged (integrity check"), std::string::npos) << message;
    EXPECT_NE(message.find("moved to"), std::string::npos) << message;
    EXPECT_TRUE(store->All().empty());
}

/// Lists the files in the save folder whose names start with `prefix`.
std::vector<std::string> FilesStartingWith(const fs::path& dir, const std::string& prefix) {
    // Gives full paths in no particular order. The folder must exist, as the iterator throws
    // otherwise.
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with(prefix)) out.push_back(e.path().string());
    return out;
}

// A result code for the shim to return when the database is opened for writing, with the start of
// the text expected in the store's message.
struct OpenFailure {
    const char* name;
    int code;
    const char* says;  // the reason as SQLite words it
};

class UnopenableStoreTest : public SqlitePrefsTest,
                            public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(UnopenableStoreTest, StaysInPlacePlaysFromWhatItHoldsAndIsSavedOnceItOpens) {
    {
        auto store = Open();
        store->SetInt("coins", 5);
        store->SetFloat("playerX", 2.5f);
    }
    const std::string before = ReadBytes(db);
    ShimVfs& shim = ShimVfs::Install();
    // Only opening for writing fails. Opening read-only still works, which is how the store can
    // show the saved values below.
    shim.failReadWriteOpen = GetParam().code;
    Log::ClearRecent();
    // Without a thread the writer runs only when the test calls Step, so each retry happens at a
    // known time.
    auto opened = SqlitePrefs::Open(dir, {.thread = false, .vfs = ShimVfs::kName});
    auto& store = *opened.store;
    // One message naming the file, saying what happened and what the game does about it.
    EXPECT_NE(opened.message.find(db.string() + " cannot be written (" + GetParam().says),
              std::string::npos)
        << opened.message;
    EXPECT_NE(opened.message.find("left as it is"), std::string::npos) << opened.message;
    // The message contains the scratch path and with it this test's name, so the name must not
    // contain the word \"moved\".
    EXPECT_EQ(opened.message.find("moved"), std::string::npos) << opened.message;
    EXPECT_TRUE(FilesStartingWith(dir, "progress.db.corrupt").empty());
    EXPECT_EQ(store.GetInt("coins"), 5);
    EXPECT_EQ(store.GetFloat("playerX"), 2.5f);
    EXPECT_NE(store.SaveProblem(), "");

    PrefsWriter& writer = *dynamic_cast<SqlitePrefs&>(store).Writer();
    const auto t = PrefsWriter::Clock::now();
    store.SetInt("coins", 6);
    // One retry interval after `t` an attempt is due. The fault is still set, so the file must
    // stay byte for byte the same and the new value must wait in the writer.
    writer.Step(t + PrefsWriter::kRetryInterval);  // still failing: tried, kept
    EXPECT_EQ(ReadBytes(db), before);
    EXPECT_EQ(Log::CountAtLeast(LogLevel::Warning), 0u);  // the open's message said it already

    shim.failReadWriteOpen = 0;
    // A further interval makes the next attempt due. With the fault gone it should save the value
    // that was set while the file could not be opened.
    writer.Step(t + 2 * PrefsWriter::kRetryInterval);
    EXPECT_EQ(store.SaveProblem(), "");
    store.Flush();
    ASSERT_EQ(Log::CountAtLeast(LogLevel::Warning), 1u);
    EXPECT_NE(Log::Recent().back().message.find("works again"), std::string::npos);
    // The folder counts as in use until this store is gone, so it has to be released before the
    // reopen.
    opened.store.reset();
    auto reopened = Open();
    EXPECT_EQ(reopened->GetInt("coins"), 6);
    EXPECT_EQ(reopened->GetFloat("playerX"), 2.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Failure, UnopenableStoreTest,
    ::testing::Values(OpenFailure{"PermissionDenied", SQLITE_CANTOPEN, "unable to open"},
                      OpenFailure{"ReadError", SQLITE_IOERR_READ, "disk I/O error"},
                      OpenFailure{"DiskFull", SQLITE_FULL, "database or disk is full"},
                      OpenFailure{"ReadOnly", SQLITE_READONLY, "attempt to write a readonly"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(SqlitePrefsTest, AStoreThatCannotBeReadAtAllIsLeftUntouchedAndNeverWrittenOver) {
    {
        auto store = Open();
        store->SetInt("coins", 5);
    }
    const std::string before = ReadBytes(db);
    ShimVfs& shim = ShimVfs::Install();
    shim.failReadWriteOpen = SQLITE_CANTOPEN;
    // With the read-only open failing too, the store cannot know what the file holds. It starts
    // empty and must never save, or a fresh game would replace progress that may still be good.
    shim.failReadOnlyOpen = SQLITE_CANTOPEN;
    {
        auto opened = SqlitePrefs::Open(dir, {.thread = false, .vfs = ShimVfs::kName});
        EXPECT_NE(opened.message.find(db.string() + " cannot be read ("), std::string::npos)
            << opened.message;
        EXPECT_NE(opened.message.find("tried again at the next start"), std::string::npos);
        EXPECT_NE(opened.message.find("will not be saved"), std::string::npos);
        EXPECT_TRUE(opened.store->All().empty());
        EXPECT_NE(opened.store->SaveProblem(), "");
        shim.failReadWriteOpen = 0;  // even once it could be: nothing of a fresh game lands on it
        opened.store->SetInt("coins", 0);
        opened.store->Flush();
        // WaitSaved must report failure here, although the file could now be opened for writing.
        EXPECT_FALSE(opened.store->WaitSaved());
    }
    EXPECT_EQ(ReadBytes(db), before);
    EXPECT_TRUE(FilesStartingWith(dir, "progress.db.corrupt").empty());
    // This opens through the default layer, which the shim's faults do not affect.
    EXPECT_EQ(Open()->GetInt("coins"), 5);
}

TEST_F(SqlitePrefsTest, AFreshFolderOnAFullDiskSaysSoLeavesNothingBehindAndSavesLater) {
    fs::create_directories(dir);
    ShimVfs& shim = ShimVfs::Install();
    // Opening succeeds and the first write fails, as on a full disk.
    shim.failWrites = SQLITE_FULL;
    auto opened = SqlitePrefs::Open(dir, {.thread = false, .vfs = ShimVfs::kName});
    EXPECT_NE(opened.message.find("could not be created at " + db.string() +
                                  " (database or disk is full)"),
              std::string::npos)
        << opened.message;
    // The message contains the scratch path and so this test's name, which therefore must not
    // contain \"read\".
    EXPECT_EQ(opened.message.find("read"), std::string::npos) << opened.message;
    EXPECT_FALSE(fs::exists(db));
    // The prefix also covers logs and journals, so no half-made file may remain.
    EXPECT_TRUE(FilesStartingWith(dir, "progress.db").empty());

    opened.store->SetInt("coins", 9);
    shim.failWrites = 0;
    auto& writer = *dynamic_cast<SqlitePrefs&>(*opened.store).Writer();
    // The time is taken after the failed open, so one interval later a retry is due. It must
    // create the database and save the value set in the meantime.
    writer.Step(PrefsWriter::Clock::now() + PrefsWriter::kRetryInterval);
    EXPECT_EQ(opened.store->SaveProblem(), "");
    opened.store.reset();
    EXPECT_EQ(Open()->GetInt("coins"), 9);
}

// The refusal must work even between two stores in the same process. Releasing the first store
// frees the folder, and the third open shows that the refused one changed nothing.
TEST_F(SqlitePrefsTest, ASecondGameOnTheSameFolderIsRefused) {
    auto first = Open();
    first->SetInt("coins", 1);
    auto second = SqlitePrefs::Open(dir, {});
    EXPECT_TRUE(second.inUse);
    EXPECT_NE(
        second.message.find("Another game is already running on the save folder " + dir.string()),
        std::string::npos)
        << second.message;
    second.store->SetInt("coins", 2);  // goes nowhere
    second.store.reset();
    EXPECT_EQ(first->GetInt("coins"), 1);
    first.reset();
    auto third = SqlitePrefs::Open(dir, {});
    EXPECT_FALSE(third.inUse);
    EXPECT_EQ(third.store->GetInt("coins"), 1);
}

TEST_F(SqlitePrefsTest, UnwritablePlaceFallsBackToMemoryWithAMessage) {
    fs::create_directories(dir);
    // A plain file in the middle of the path makes creating the folder fail for any user, which
    // permissions would not do for root.
    WriteBytes(dir / "file", "a file, not a folder");
    const fs::path nowhere = dir / "file" / "save";
    std::string message;
    auto store = SqlitePrefs::Open(nowhere, message);
    ASSERT_NE(dynamic_cast<MemoryPrefs*>(store.get()), nullptr);
    EXPECT_NE(message.find((nowhere / "progress.db").string()), std::string::npos) << message;
    store->SetInt("coins", 1);
    EXPECT_EQ(store->GetInt("coins"), 1);
}

TEST_F(SqlitePrefsTest, WaitSavedMovesEveryWriteIntoTheDatabaseFile) {
    auto store = Open();
    for (int i = 0; i < 50; ++i) store->SetInt("coins", i);
    store->SetFloat("fill", 0.75f);
    store->Flush();  // hands over only: what WaitSaved then waits for
    // The store is still open when the file is inspected below, so the values got there through
    // this wait and not through closing.
    EXPECT_TRUE(store->WaitSaved());
    EXPECT_EQ(store->SaveProblem(), "");
    EXPECT_EQ(ValueInMainFile(db, "coins"), 49.0);
    EXPECT_EQ(ValueInMainFile(db, "fill"), 0.75);
}

/// A store whose writer the test drives, with its own clock.
struct DrivenStoreTest : SqlitePrefsTest {
    using Clock = PrefsWriter::Clock;
    // The test's own time. It starts at the real time but moves only through Step, so a slow
    // machine cannot change the outcome.
    Clock::time_point t = Clock::now();
    std::unique_ptr<PrefsStore> store;
    // Borrowed from `store` and usable only while that is alive.
    PrefsWriter* writer = nullptr;

    void SetUp() override {
        SqlitePrefsTest::SetUp();
        auto opened = SqlitePrefs::Open(dir, {.thread = false});
        ASSERT_EQ(opened.message, "");
        store = std::move(opened.store);
        writer = dynamic_cast<SqlitePrefs&>(*store).Writer();
        ASSERT_NE(writer, nullptr);
    }
    void TearDown() override {
        // The store closes its files before the base class deletes the folder under them.
        store.reset();
        SqlitePrefsTest::TearDown();
    }
    // Advances the time by `later`, or not at all by default, and then lets the writer do one
    // round. Delays add up over successive calls.
    void Step(std::chrono::milliseconds later = {}) {
        t += later;
        writer->Step(t);
    }
};

TEST_F(DrivenStoreTest, AWriteIsCommittedAtOnceSyncedWithinTheIntervalAndCheckpointedAfterIt) {
    store->SetInt("coins", 77);
    EXPECT_EQ(writer->Committed(), 0u);  // handed over only
    Step();
    EXPECT_EQ(writer->Committed(), 1u);
    EXPECT_EQ(writer->Synced(), 0u);
    // One millisecond short of the interval nothing may be synced yet; the later step of one more
    // millisecond reaches it exactly.
    Step(PrefsWriter::kSyncInterval - std::chrono::milliseconds(1));
    EXPECT_EQ(writer->Synced(), 0u);
    EXPECT_EQ(ValueInMainFile(db, "coins"), std::nullopt);  // still only in the log
    Step(std::chrono::milliseconds(1));
    EXPECT_EQ(writer->Synced(), 1u);
    EXPECT_GE(writer->Checkpoints(), 1u);
    EXPECT_EQ(ValueInMainFile(db, "coins"), 77.0);
}

TEST_F(DrivenStoreTest, WritesOfOneRoundAreOneCommitAndTheLastValueOfAKeyWins) {
    for (int i = 0; i < 10; ++i) store->SetInt("coins", i);
    store->SetFloat("x", 2.0f);
    Step();
    // The counter counts writes and not transactions: ten to \"coins\" and one to \"x\" make 11
    // after a single round.
    EXPECT_EQ(writer->Committed(), 11u);
    // No time passes before the next round, so it is the flush, and not the interval, that brings
    // the sync on.
    store->Flush();
    Step();
    EXPECT_EQ(writer->Synced(), 11u);
    EXPECT_EQ(ValueInMainFile(db, "coins"), 9.0);
    EXPECT_EQ(ValueInMainFile(db, "x"), 2.0);
}

TEST_F(DrivenStoreTest, LogStaysBoundedWhileWritesKeepComing) {
    const fs::path wal = db.string() + "-wal";
    // A burst first, one commit each and no time passing: far more log than the size limit.
    for (int i = 0; i < 3000; ++i) {
        store->SetInt(std::string("k").append(std::to_string(i % 50)), i);
        Step();
    }
    const auto burst = fs::file_size(wal);
    // The limit is 1 MiB. The burst must exceed it, or the loop below would have nothing to cut
    // back.
    EXPECT_GT(burst, 1u << 20);
    // Then a write every few milliseconds, as a game saves: checkpoints catch up, the log
    // restarts and is cut back to the limit.
    int i = 0;
    // The bound of 1000 ends the loop if the log never shrinks. The check below asks for fewer
    // than 100 writes, which is under half a second of the test's time.
    while (fs::file_size(wal) > (1u << 20) && i < 1000) {
        store->SetInt("coins", ++i);
        Step(std::chrono::milliseconds(5));
    }
    EXPECT_LE(fs::file_size(wal), 1u << 20) << "burst " << burst << ", " << i << " paced writes";
    EXPECT_LT(i, 100);
    EXPECT_EQ(store->GetInt("coins"), i);
}

TEST_F(SqlitePrefsTest, RuntimeUsesTheFileStoreAndReportsADamagedOne) {
    {
        // Without a save folder the runtime keeps preferences in memory only.
        Runtime memory;
        EXPECT_NE(dynamic_cast<MemoryPrefs*>(&memory.Prefs()), nullptr);
    }
    {
        // Each runtime lives in a block of its own, so it has released the folder before the next
        // one opens it.
        Runtime runtime(RuntimeOptions{.saveDir = dir});
        EXPECT_EQ(runtime.PrefsMessage(), "");
        runtime.Prefs().SetInt("coins", 12);
    }
    {
        Runtime runtime(RuntimeOptions{.saveDir = dir});
        EXPECT_EQ(runtime.Prefs().GetInt("coins"), 12);
    }
    WriteBytes(db, "garbage garbage garbage garbage garbage garbage garbage garbage garbage");
    Log::ClearRecent();
    Runtime runtime(RuntimeOptions{.saveDir = dir});
    EXPECT_NE(runtime.PrefsMessage().find("moved to"), std::string::npos);
    // The damage must be logged exactly once, with the same text that the runtime reports.
    ASSERT_EQ(Log::CountAtLeast(LogLevel::Warning), 1u);
    EXPECT_EQ(Log::Recent().back().message, runtime.PrefsMessage());
    EXPECT_FALSE(runtime.Prefs().HasKey("coins"));
}

}  // namespace
}  // namespace cs::test
