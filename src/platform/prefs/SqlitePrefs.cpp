#include "platform/prefs/SqlitePrefs.hpp"

#include <algorithm>
#include <ctime>
#include <limits>

#include <sqlite3.h>

#include "platform/prefs/MemoryPrefs.hpp"
#include "platform/services/Log.hpp"

namespace cs {
namespace fs = std::filesystem;

namespace {

// Settings of the writing connection. Autocheckpoint is off because the background thread
// checkpoints; NORMAL commits without an fsync, which a process kill cannot undo. A write
// appends one page to the log, so small pages (new stores only) make writes cheaper.
constexpr const char* kSetup =
    "PRAGMA busy_timeout=250;"
    "PRAGMA page_size=1024;"
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;"
    "PRAGMA wal_autocheckpoint=0;"
    "PRAGMA journal_size_limit=1048576;";
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL,"
    "kind TEXT NOT NULL CHECK(kind IN ('int','float')),"
    "value) WITHOUT ROWID;";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value;";
constexpr const char* kSelectAll = "SELECT key, kind, value FROM prefs;";

constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

bool IsBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

fs::path WithSuffix(const fs::path& file, const std::string& suffix) {
    fs::path out = file;
    out += suffix;
    return out;
}

/// Renames `file` (and its log files) to a free name beside it; never deletes anything.
bool MoveAside(const fs::path& file, fs::path& aside, std::string& error) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = std::string(".corrupt-") + stamp;
    std::error_code ec;
    aside = WithSuffix(file, base);
    for (int n = 2; fs::exists(aside, ec); ++n)
        aside = WithSuffix(file, base + "-" + std::to_string(n));
    fs::rename(file, aside, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    // The log files keep their suffixes, so the moved set still opens as one database.
    for (const char* suffix : kSidecars) {
        const fs::path side = WithSuffix(file, suffix);
        if (fs::exists(side, ec)) fs::rename(side, WithSuffix(aside, suffix), ec);
    }
    return true;
}

}  // namespace

std::unique_ptr<PrefsStore> SqlitePrefs::Open(const fs::path& dir, std::string& message) {
    message.clear();
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path file = dir / kFileName;
    const std::string memoryOnly = "; progress will not be saved in this session.";

    std::unique_ptr<SqlitePrefs> store(new SqlitePrefs(file));
    std::string error;
    bool busy = false;
    if (store->Connect(error, busy)) return store;
    if (busy || !fs::exists(file, ec)) {
        store->Close();
        message = busy ? "The saved progress in " + file.string() +
                             " is in use by another program (" + error + ")" + memoryOnly
                       : "A store for saved progress could not be created at " + file.string() +
                             " (" + error + ")" + memoryOnly;
        return std::make_unique<MemoryPrefs>();
    }

    fs::path aside;
    std::string moveError;
    const bool moved = MoveAside(file, aside, moveError);
    store->Close();
    if (!moved) {
        message = "The saved progress in " + file.string() + " could not be read (" + error +
                  ") and could not be moved aside (" + moveError + ")" + memoryOnly;
        return std::make_unique<MemoryPrefs>();
    }
    message = "The saved progress in " + file.string() + " could not be read (" + error +
              "); it was moved to " + aside.string();
    std::string freshError;
    if (store->Connect(freshError, busy)) {
        message += " and a new store was started.";
        return store;
    }
    store->Close();
    message += ", but a new store could not be created (" + freshError + ")" + memoryOnly;
    return std::make_unique<MemoryPrefs>();
}

SqlitePrefs::~SqlitePrefs() {
    Close();
}

bool SqlitePrefs::Connect(std::string& error, bool& busy) {
    busy = false;
    int rc =
        sqlite3_open_v2(file_.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The connection stays open on failure: closing it would delete the log files, which
    // must be moved aside with the database first.
    auto fail = [&](const std::string& what) {
        error = what;
        busy = IsBusy(rc);
        return false;
    };
    if (rc != SQLITE_OK) return fail(db_ ? sqlite3_errmsg(db_) : "out of memory");

    char* execError = nullptr;
    rc = sqlite3_exec(db_, kSetup, nullptr, nullptr, &execError);
    if (rc != SQLITE_OK) {
        const std::string what = execError ? execError : sqlite3_errstr(rc);
        sqlite3_free(execError);
        return fail(what);
    }

    // A damaged page fails here rather than in the middle of play.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check;", -1, &check, nullptr);
    if (rc != SQLITE_OK) return fail(sqlite3_errmsg(db_));
    std::string verdict;
    rc = sqlite3_step(check);
    if (rc == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(check, 0);
        verdict = text ? reinterpret_cast<const char*>(text) : "";
    }
    const std::string stepError = rc == SQLITE_ROW ? std::string() : sqlite3_errmsg(db_);
    sqlite3_finalize(check);
    if (!stepError.empty()) return fail(stepError);
    if (verdict != "ok") return fail("integrity check: " + verdict);

    rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, &execError);
    if (rc != SQLITE_OK) {
        const std::string what = execError ? execError : sqlite3_errstr(rc);
        sqlite3_free(execError);
        return fail(what);
    }
    rc = sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    if (rc != SQLITE_OK) return fail(sqlite3_errmsg(db_));

    sqlite3_stmt* select = nullptr;
    rc = sqlite3_prepare_v2(db_, kSelectAll, -1, &select, nullptr);
    if (rc != SQLITE_OK) return fail(sqlite3_errmsg(db_));
    values_.clear();
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const auto* key = static_cast<const char*>(sqlite3_column_blob(select, 0));
        const std::string keyText(key ? key : "",
                                  static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
        const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
        if (!kind) continue;
        if (std::string_view(kind) == "int") {
            const sqlite3_int64 v = std::clamp<sqlite3_int64>(
                sqlite3_column_int64(select, 2), std::numeric_limits<std::int32_t>::min(),
                std::numeric_limits<std::int32_t>::max());
            values_.insert_or_assign(keyText, static_cast<std::int32_t>(v));
        } else {
            values_.insert_or_assign(keyText, static_cast<float>(sqlite3_column_double(select, 2)));
        }
    }
    const std::string loadError = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db_);
    sqlite3_finalize(select);
    if (!loadError.empty()) return fail(loadError);

    sqlite3_wal_hook(db_, &SqlitePrefs::OnCommit, this);
    checkpointer_ = std::make_unique<Checkpointer>();
    std::string threadError;
    // Without the thread the store still works; it checkpoints on Flush instead.
    if (!checkpointer_->Start(file_, threadError)) checkpointer_.reset();
    return true;
}

void SqlitePrefs::Close() {
    checkpointer_.reset();
    if (upsert_) sqlite3_finalize(upsert_);
    upsert_ = nullptr;
    // Closing the last connection checkpoints and removes the log.
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

int SqlitePrefs::OnCommit(void* self, sqlite3*, const char*, int logPages) {
    auto* store = static_cast<SqlitePrefs*>(self);
    if (store->checkpointer_) store->checkpointer_->NoteCommit(logPages);
    return SQLITE_OK;
}

bool SqlitePrefs::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

std::int32_t SqlitePrefs::GetInt(std::string_view key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return 0;
    const auto* v = std::get_if<std::int32_t>(&it->second);
    return v ? *v : 0;
}

float SqlitePrefs::GetFloat(std::string_view key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return 0.0f;
    const auto* v = std::get_if<float>(&it->second);
    return v ? *v : 0.0f;
}

void SqlitePrefs::SetInt(std::string_view key, std::int32_t value) {
    Write(key, value);
}

void SqlitePrefs::SetFloat(std::string_view key, float value) {
    Write(key, value);
}

void SqlitePrefs::Write(std::string_view key, Value value) {
    const auto it = values_.find(key);
    if (it == values_.end())
        values_.emplace(std::string(key), value);
    else
        it->second = value;

    // An empty view may carry a null pointer, which SQLite would bind as NULL.
    sqlite3_bind_text(upsert_, 1, key.data() ? key.data() : "", static_cast<int>(key.size()),
                      SQLITE_STATIC);
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        sqlite3_bind_text(upsert_, 2, "int", 3, SQLITE_STATIC);
        sqlite3_bind_int(upsert_, 3, *i);
    } else {
        sqlite3_bind_text(upsert_, 2, "float", 5, SQLITE_STATIC);
        sqlite3_bind_double(upsert_, 3, std::get<float>(value));
    }
    const int rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    if (rc != SQLITE_DONE && !warned_) {
        warned_ = true;
        Log::Warning("Progress could not be saved to " + file_.string() + " (" +
                     sqlite3_errmsg(db_) + "); later failures are not reported.");
    }
}

void SqlitePrefs::Flush() {
    std::string error;
    bool ok = true;
    if (checkpointer_) {
        ok = checkpointer_->Flush(error);
    } else {
        ok = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr,
                                       nullptr) == SQLITE_OK;
        if (!ok) error = sqlite3_errmsg(db_);
    }
    if (!ok)
        Log::Warning("Saved progress in " + file_.string() + " could not be synced (" + error +
                     ").");
}

std::vector<PrefsStore::Entry> SqlitePrefs::All() const {
    std::vector<Entry> out;
    out.reserve(values_.size());
    for (const auto& [key, value] : values_) out.push_back({key, value});
    return out;
}

}  // namespace cs
