#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/prefs/Checkpointer.hpp"
#include "platform/prefs/PrefsStore.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace cs {

/// The store on disk: progress.db (SQLite, write-ahead log) in the save directory. Each write is
/// committed before it returns, so killing the process loses nothing; a background checkpoint
/// syncs the files within about a second of a write (at most what a power cut costs) and on
/// Flush. Reads come from a copy in memory and never touch the file.
class SqlitePrefs final : public PrefsStore {
public:
    static constexpr const char* kFileName = "progress.db";

    /// The store in `dir` (created if missing). A file that cannot be read is moved aside and a
    /// fresh store started; if no file can be written at all, a store in memory. `message` then
    /// says what happened and names the files; it is left empty when all went well.
    static std::unique_ptr<PrefsStore> Open(const std::filesystem::path& dir, std::string& message);

    ~SqlitePrefs() override;
    SqlitePrefs(const SqlitePrefs&) = delete;
    SqlitePrefs& operator=(const SqlitePrefs&) = delete;

    bool HasKey(std::string_view key) const override;
    std::int32_t GetInt(std::string_view key) const override;
    void SetInt(std::string_view key, std::int32_t value) override;
    float GetFloat(std::string_view key) const override;
    void SetFloat(std::string_view key, float value) override;
    void Flush() override;
    std::vector<Entry> All() const override;

    const std::filesystem::path& File() const { return file_; }
    /// Background checkpoints completed so far (flushes included).
    std::uint64_t CheckpointCount() const { return checkpointer_ ? checkpointer_->Completed() : 0; }

private:
    using Value = std::variant<std::int32_t, float>;

    explicit SqlitePrefs(std::filesystem::path file) : file_(std::move(file)) {}
    /// Opens, checks and loads the file; on failure says why and leaves the connection for
    /// Close (after the files are moved aside).
    bool Connect(std::string& error, bool& busy);
    void Close();
    void Write(std::string_view key, Value value);
    static int OnCommit(void* self, sqlite3* db, const char* name, int logPages);

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    std::map<std::string, Value, std::less<>> values_;
    std::unique_ptr<Checkpointer> checkpointer_;  // stopped before the connection closes
    bool warned_ = false;  // a failed write is reported once, not every frame
};

}  // namespace cs
