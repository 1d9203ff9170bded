#include "platform/prefs/SqlitePrefs.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <thread>

#include <sqlite3.h>

#include "platform/prefs/LogCheck.hpp"
#include "platform/prefs/MemoryPrefs.hpp"
#include "platform/services/Log.hpp"

namespace cs {
namespace fs = std::filesystem;

namespace {

// Settings of the writing connection. Autocheckpoint is off because the writer checkpoints
// when it chooses; NORMAL commits without an fsync, which a process kill cannot undo, and the
// writer syncs the log itself. A write appends one page to the log, so small pages (new stores
// only) make writes cheaper. A short busy timeout: the writer retries on its own.
constexpr const char* kSetup =
    "PRAGMA busy_timeout=100;"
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
constexpr const char* kSelectAll = "SELECT key, kind, value FROM prefs;";
// The full check reads every page; stores are a few kilobytes, so it costs well under a
// millisecond. Past this size only the cheaper check runs.
constexpr std::uintmax_t kFullCheckBytes = 4u << 20;

constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

bool IsDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

fs::path WithSuffix(const fs::path& file, const std::string& suffix) {
    fs::path out = file;
    out += suffix;
    return out;
}

std::string Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stamp;
}

/// A free name beside `file` with `tag` and the time in it.
fs::path FreeName(const fs::path& file, const std::string& tag) {
    const std::string base = "." + tag + "-" + Stamp();
    std::error_code ec;
    fs::path out = WithSuffix(file, base);
    for (int n = 2; fs::exists(out, ec); ++n)
        out = WithSuffix(file, base + "-" + std::to_string(n));
    return out;
}

/// Renames `file` (and its log files) to a free name beside it; never deletes anything.
bool MoveAside(const fs::path& file, fs::path& aside, std::string& error) {
    std::error_code ec;
    aside = FreeName(file, "corrupt");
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

struct Failure {
    int code = SQLITE_OK;
    std::string error;
    bool Damage() const { return IsDamage(code); }
};

/// Runs `sql`, returning the code and filling `f` on failure.
bool Exec(sqlite3* db, const char* sql, Failure& f) {
    char* message = nullptr;
    f.code = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (f.code == SQLITE_OK) return true;
    f.error = message ? message : sqlite3_errstr(f.code);
    sqlite3_free(message);
    return false;
}

sqlite3* OpenConnection(const std::string& name, int flags, const char* vfs, Failure& f) {
    sqlite3* db = nullptr;
    f.code = sqlite3_open_v2(name.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, vfs);
    if (f.code != SQLITE_OK) {
        f.error = db ? sqlite3_errmsg(db) : "out of memory";
        f.code = db ? sqlite3_extended_errcode(db) : f.code;
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    // A connection that fails a check must leave the files exactly as they were.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return db;
}

/// Every row of the table; a file without it is an empty store.
bool LoadRows(sqlite3* db, std::map<std::string, PrefsStore::Value, std::less<>>& out, Failure& f) {
    sqlite3_stmt* select = nullptr;
    f.code = sqlite3_prepare_v2(db, kSelectAll, -1, &select, nullptr);
    if (f.code != SQLITE_OK) {
        f.error = sqlite3_errmsg(db);
        if (f.error.starts_with("no such table")) return true;
        return false;
    }
    out.clear();
    while ((f.code = sqlite3_step(select)) == SQLITE_ROW) {
        const auto* key = static_cast<const char*>(sqlite3_column_blob(select, 0));
        std::string keyText(key ? key : "",
                            static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
        const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
        if (!kind) continue;
        if (std::string_view(kind) == "int") {
            const sqlite3_int64 v = std::clamp<sqlite3_int64>(
                sqlite3_column_int64(select, 2), std::numeric_limits<std::int32_t>::min(),
                std::numeric_limits<std::int32_t>::max());
            out.insert_or_assign(std::move(keyText), static_cast<std::int32_t>(v));
        } else {
            // A value no float holds (NULL, NaN, an infinity, beyond the float range), as an
            // older build or another program may have stored it, is left out: read as absent.
            const double v = sqlite3_column_type(select, 2) == SQLITE_NULL
                                 ? std::numeric_limits<double>::quiet_NaN()
                                 : sqlite3_column_double(select, 2);
            if (!(std::abs(v) <= std::numeric_limits<float>::max())) {
                Log::Warning("Saved key \"" + keyText +
                             "\" holds no finite number; it is read as absent.");
                continue;
            }
            out.insert_or_assign(std::move(keyText), static_cast<float>(v));
        }
    }
    const bool ok = f.code == SQLITE_DONE;
    if (!ok) f.error = sqlite3_errmsg(db);
    sqlite3_finalize(select);
    if (ok) f.code = SQLITE_OK;
    return ok;
}

/// The store's own check: the full one for a store of ordinary size.
bool CheckPages(sqlite3* db, const fs::path& file, Failure& f) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    const char* sql =
        !ec && size > kFullCheckBytes ? "PRAGMA quick_check;" : "PRAGMA integrity_check;";
    sqlite3_stmt* check = nullptr;
    f.code = sqlite3_prepare_v2(db, sql, -1, &check, nullptr);
    if (f.code != SQLITE_OK) {
        f.error = sqlite3_errmsg(db);
        f.code = sqlite3_extended_errcode(db);
        return false;
    }
    std::string verdict;
    f.code = sqlite3_step(check);
    if (f.code == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(check, 0);
        verdict = text ? reinterpret_cast<const char*>(text) : "";
        f.code = SQLITE_OK;
    } else {
        f.error = sqlite3_errmsg(db);
        f.code = sqlite3_extended_errcode(db);
    }
    sqlite3_finalize(check);
    if (f.code != SQLITE_OK) return false;
    if (verdict == "ok") return true;
    f.code = SQLITE_CORRUPT;
    f.error = "integrity check: " + verdict;
    return false;
}

/// Opens the writing connection: settings, page check, table, and (when `values`) the rows.
sqlite3* Connect(const fs::path& file, const char* vfs, Failure& f,
                 std::map<std::string, PrefsStore::Value, std::less<>>* values) {
    sqlite3* db = OpenConnection(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs, f);
    if (!db) return nullptr;
    const bool ok = Exec(db, kSetup, f) && CheckPages(db, file, f) && Exec(db, kSchema, f) &&
                    (!values || LoadRows(db, *values, f));
    if (ok) {
        // Only a connection that passed its checks may checkpoint when it closes.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        return db;
    }
    if (f.error.empty()) f.error = sqlite3_errstr(f.code);
    sqlite3_close(db);
    return nullptr;
}

/// A path as an SQLite file name URI.
std::string FileUri(const fs::path& file) {
    std::string out = "file:";
    for (const char c : file.string()) {
        if (c == '%' || c == '?' || c == '#') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "?immutable=1";
}

bool HasLogContent(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(WithSuffix(file, "-wal"), ec);
    return !ec && size > 0;
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Checks the log before SQLite reads it (and overwrites what it cannot read). A damaged log
/// is copied aside, never changed; the note says so, or is empty.
std::string CheckTheLog(const fs::path& file) {
    const fs::path wal = WithSuffix(file, "-wal");
    if (!HasLogContent(file)) return {};
    const LogCheck check = LogCheck::Of(ReadBytes(wal));
    if (!check.damaged) return {};
    const fs::path copy = FreeName(wal, "damaged");
    std::error_code ec;
    fs::copy_file(wal, copy, ec);
    return "The log of saved progress " + wal.string() + " is damaged or was cut short by a " +
           "power loss (" + check.detail + "); " +
           (ec ? "it could not be copied aside (" + ec.message() + ")"
               : "a copy of it was kept as " + copy.string()) +
           ". ";
}

/// Removes what a failed first open left in a folder that had no store.
void RemoveEmptyLeftovers(const fs::path& file) {
    std::error_code ec;
    if (fs::exists(file, ec) && fs::file_size(file, ec) == 0 && !ec) {
        fs::remove(file, ec);
        for (const char* suffix : kSidecars) {
            const fs::path side = WithSuffix(file, suffix);
            if (fs::exists(side, ec) && fs::file_size(side, ec) == 0) fs::remove(side, ec);
        }
    }
}

}  // namespace

bool SqlitePrefs::ReadFile(const fs::path& file, std::vector<Entry>& entries, std::string& error,
                           const char* vfs) {
    Failure f;
    sqlite3* db = OpenConnection(file.string(), SQLITE_OPEN_READONLY, vfs, f);
    std::map<std::string, Value, std::less<>> values;
    bool ok = db && Exec(db, "PRAGMA busy_timeout=100;", f) && LoadRows(db, values, f);
    if (!ok && !IsDamage(f.code) && !HasLogContent(file)) {
        // Reading a log needs its index file, which a full disk or a read-only folder may not
        // allow; without a log, the file alone is the whole store.
        sqlite3_close(db);
        Failure again;
        db = OpenConnection(FileUri(file), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, vfs, again);
        ok = db && LoadRows(db, values, again);
    }
    sqlite3_close(db);
    if (!ok) {
        error = f.error.empty() ? sqlite3_errstr(f.code) : f.error;
        return false;
    }
    entries.clear();
    for (auto& [key, value] : values) entries.push_back({key, value});
    return true;
}

std::unique_ptr<PrefsStore> SqlitePrefs::Open(const fs::path& dir, std::string& message) {
    Opened opened = Open(dir, Options{});
    message = std::move(opened.message);
    return std::move(opened.store);
}

SqlitePrefs::Opened SqlitePrefs::Open(const fs::path& dir, const Options& options) {
    Opened out;
    const fs::path file = dir / kFileName;
    const std::string notSaved = " Progress will not be saved in this session.";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        out.message = "A store for saved progress cannot be created at " + file.string() +
                      ": its folder cannot be created (" + ec.message() + ")." + notSaved;
        out.store =
            std::make_unique<MemoryPrefs>("the save folder cannot be created: " + ec.message());
        return out;
    }

    // One game per folder: two writers would each overwrite the other's progress.
    const fs::path lockFile = dir / kLockName;
    int lockFd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd >= 0 && ::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(lockFd);
        if (err == EWOULDBLOCK) {
            out.inUse = true;
            out.message = "Another game is already running on the save folder " + dir.string() +
                          "; close it first, or start this one with another --save-dir.";
            out.store = std::make_unique<MemoryPrefs>("the save folder is in use by another game");
            return out;
        }
        lockFd = -1;
    }
    const bool existed = fs::exists(file, ec);
    std::unique_ptr<SqlitePrefs> store(new SqlitePrefs(file, lockFd));
    // What was read, kept in the store's own table when the store is handed out.
    std::map<std::string, Value, std::less<>> loaded;
    auto keep = [&] {
        for (const auto& [key, value] : loaded) store->values_.Set(key, value);
        return std::move(store);
    };
    const std::string logNote = existed ? CheckTheLog(file) : std::string();
    const char* vfs = options.vfs;
    PrefsWriter::Connector reconnect = [file, vfs](sqlite3*& db, std::string& error, int& code) {
        Failure f;
        db = Connect(file, vfs, f, nullptr);
        error = f.error;
        code = f.code;
        return db != nullptr;
    };
    auto start = [&](sqlite3* db, const std::string& problem) {
        store->writer_ = std::make_unique<PrefsWriter>(file.string(), db, reconnect, problem);
        store->writer_->SetIdleBeforeSleep(options.idleBeforeSleep);
        if (options.thread) store->inlineSteps_ = !store->writer_->StartThread();
    };

    Failure f;
    sqlite3* db = nullptr;
    // A brief retry rides out a passing failure (another program's lock, a busy disk).
    for (int attempt = 0; attempt < std::max(1, options.openAttempts); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20 * attempt));
        db = Connect(file, vfs, f, &loaded);
        if (db || f.Damage()) break;
    }
    if (db) {
        start(db, {});
        out.message = logNote;
        if (!out.message.empty()) out.message.pop_back();  // the trailing space
        out.store = keep();
        return out;
    }

    if (f.Damage()) {
        fs::path aside;
        std::string moveError;
        if (!MoveAside(file, aside, moveError)) {
            out.message = logNote + "The saved progress in " + file.string() + " is damaged (" +
                          f.error + ") and could not be moved aside (" + moveError + ")." +
                          notSaved;
            store->problem_ = "the store is damaged and could not be moved aside";
            out.store = keep();
            return out;
        }
        out.message = logNote + "The saved progress in " + file.string() + " is damaged (" +
                      f.error + "); it was moved to " + aside.string();
        Failure fresh;
        loaded.clear();
        db = Connect(file, vfs, fresh, &loaded);
        if (db) {
            start(db, {});
            out.message += " and a new store was started.";
        } else {
            RemoveEmptyLeftovers(file);
            start(nullptr, fresh.error);
            out.message += ", and a new store could not be created (" + fresh.error +
                           "); the game plays on from memory and keeps trying to save.";
        }
        out.store = keep();
        return out;
    }

    // Not damage: the file stays exactly where and as it is.
    if (!existed) {
        RemoveEmptyLeftovers(file);
        loaded.clear();
        start(nullptr, f.error);
        out.message = "A store for saved progress could not be created at " + file.string() + " (" +
                      f.error + "); the game plays on from memory and keeps trying to save.";
        out.store = keep();
        return out;
    }
    std::vector<Entry> entries;
    std::string readError;
    if (ReadFile(file, entries, readError, vfs)) {
        loaded.clear();
        for (auto& e : entries) loaded.emplace(std::move(e.key), e.value);
        start(nullptr, f.error);
        out.message = logNote + "The saved progress in " + file.string() + " cannot be written (" +
                      f.error +
                      "); it was left as it is, and the game plays on from it in memory and " +
                      "keeps trying to save.";
    } else {
        // Never write over a store that could not be read: this session starts empty.
        loaded.clear();
        store->problem_ = "the saved progress cannot be read: " + readError;
        out.message = logNote + "The saved progress in " + file.string() + " cannot be read (" +
                      readError + "); it was left as it is and is tried again at the next start." +
                      notSaved;
    }
    out.store = keep();
    return out;
}

SqlitePrefs::~SqlitePrefs() {
    writer_.reset();  // its last round saves what is left
    if (lockFd_ >= 0) ::close(lockFd_);
}

bool SqlitePrefs::HasKey(std::string_view key) const {
    return values_.Find(key) != nullptr;
}

std::int32_t SqlitePrefs::GetInt(std::string_view key) const {
    const Value* value = values_.Find(key);
    return value ? AsInt(key, *value, kindWarned_) : 0;
}

float SqlitePrefs::GetFloat(std::string_view key) const {
    const Value* value = values_.Find(key);
    return value ? AsFloat(key, *value, kindWarned_) : 0.0f;
}

void SqlitePrefs::SetInt(std::string_view key, std::int32_t value) {
    Write(key, value);
}

void SqlitePrefs::SetFloat(std::string_view key, float value) {
    if (!Storable(key, value, refused_)) return;
    Write(key, value);
}

void SqlitePrefs::Write(std::string_view key, Value value) {
    values_.Set(key, value);
    if (!writer_) return;
    writer_->Put(key, value);
    if (inlineSteps_) writer_->Step(PrefsWriter::Clock::now());
    if (writer_->HasMessages()) ReportWriterMessages();
}

void SqlitePrefs::Flush() {
    if (!writer_) return;
    writer_->RequestSync();
    if (inlineSteps_) writer_->Step(PrefsWriter::Clock::now());
    ReportWriterMessages();
}

void SqlitePrefs::EndFrame() {
    if (writer_) writer_->EndFrame();
}

bool SqlitePrefs::WaitSaved() {
    if (!writer_) return problem_.empty();
    const bool saved = writer_->WaitSaved();
    ReportWriterMessages();
    return saved;
}

std::string SqlitePrefs::SaveProblem() const {
    return writer_ ? writer_->Problem() : problem_;
}

void SqlitePrefs::ReportWriterMessages() {
    if (!writer_ || !writer_->HasMessages()) return;
    for (const std::string& message : writer_->TakeMessages()) Log::Warning(message);
}

std::vector<PrefsStore::Entry> SqlitePrefs::All() const {
    std::vector<Entry> out;
    out.reserve(values_.Size());
    values_.ForEach([&](std::string_view key, const Value& value) {
        out.push_back({std::string(key), value});
    });
    return out;
}

}  // namespace cs
