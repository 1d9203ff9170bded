#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/prefs/PrefsStore.hpp"
#include "platform/prefs/PrefsTable.hpp"
#include "platform/prefs/PrefsWriter.hpp"

struct sqlite3;

namespace cs {

/// The store on disk: progress.db (SQLite, write-ahead log) in the save directory. Reads come
/// from a copy in memory; writes are handed to a writer thread (PrefsWriter), which commits
/// each at once, so a kill loses only what was handed over in the last moments (well within a
/// frame), and syncs within a second (what a power cut costs). Flush asks for a sync without
/// waiting; WaitSaved waits for it, for quitting.
class SqlitePrefs final : public PrefsStore {
public:
    static constexpr const char* kFileName = "progress.db";
    /// Held by the game that uses the folder, so a second one is refused.
    static constexpr const char* kLockName = "progress.lock";

    struct Options {
        bool thread = true;         // false: tests call Writer().Step() themselves
        const char* vfs = nullptr;  // an SQLite file layer by name (tests inject faults)
        int openAttempts = 3;       // a failing open is tried again this often, briefly
        /// How long without writes or frame ends before the writer thread sleeps (benches
        /// shorten it).
        std::chrono::milliseconds idleBeforeSleep = PrefsWriter::kIdleBeforeSleep;
    };
    struct Opened {
        std::unique_ptr<PrefsStore> store;  // never null
        std::string message;                // what went wrong, naming the files; empty if nothing
        bool inUse = false;                 // another game holds the folder: do not play
    };

    /// The store in `dir` (created if missing). Only real damage moves a file aside (never
    /// deletes it); a file that cannot be opened for other reasons (permissions, a full disk,
    /// an I/O error) stays where it is: the game plays on from what could be read, in memory,
    /// and the writer keeps trying to save.
    static Opened Open(const std::filesystem::path& dir, const Options& options);
    static std::unique_ptr<PrefsStore> Open(const std::filesystem::path& dir, std::string& message);
    /// The store reader: every entry of a store file, read-only, nothing moved or changed.
    /// False (with `error`) if it cannot be read.
    static bool ReadFile(const std::filesystem::path& file, std::vector<Entry>& entries,
                         std::string& error, const char* vfs = nullptr);

    ~SqlitePrefs() override;
    SqlitePrefs(const SqlitePrefs&) = delete;
    SqlitePrefs& operator=(const SqlitePrefs&) = delete;

    bool HasKey(std::string_view key) const override;
    std::int32_t GetInt(std::string_view key) const override;
    void SetInt(std::string_view key, std::int32_t value) override;
    float GetFloat(std::string_view key) const override;
    void SetFloat(std::string_view key, float value) override;
    void Flush() override;
    void EndFrame() override;
    bool WaitSaved() override;
    std::string SaveProblem() const override;
    std::vector<Entry> All() const override;

    const std::filesystem::path& File() const { return file_; }
    /// Null when nothing is written at all (the file could not even be read).
    PrefsWriter* Writer() { return writer_.get(); }

private:
    SqlitePrefs(std::filesystem::path file, int lockFd) : file_(std::move(file)), lockFd_(lockFd) {}
    void Write(std::string_view key, Value value);
    void ReportWriterMessages();

    std::filesystem::path file_;
    int lockFd_ = -1;
    PrefsTable values_;
    std::unique_ptr<PrefsWriter> writer_;
    std::string problem_;       // why nothing is saved, when there is no writer
    bool inlineSteps_ = false;  // no thread could be started: the writer works inside each call
    mutable std::set<std::string, std::less<>> kindWarned_;
    std::set<std::string, std::less<>> refused_;  // keys a non-finite value was refused for
};

}  // namespace cs
