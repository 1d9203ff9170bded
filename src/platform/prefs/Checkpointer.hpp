#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace cs {

/// Copies a SQLite write-ahead log back into its database from a connection and thread of its
/// own, so the writer never waits for a checkpoint or an fsync. Every method is for the thread
/// that owns the writing connection; the worker thread is never visible to callers.
class Checkpointer {
public:
    /// Longest time written data waits for its checkpoint (and its fsync).
    static constexpr std::chrono::milliseconds kInterval{1000};
    /// A log this many pages long is checkpointed sooner, but no more often than kLongLogSpacing:
    /// under a stream of writes the log cannot restart anyway, and each checkpoint costs fsyncs.
    static constexpr int kLongLogPages = 1000;
    static constexpr std::chrono::milliseconds kLongLogSpacing{100};

    Checkpointer() = default;
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    /// Opens the second connection to `file` and starts the worker; false (with `error`) if not.
    bool Start(const std::filesystem::path& file, std::string& error);
    bool Running() const { return worker_.joinable(); }

    /// After each commit: `logPages` is the log's length in pages. Lock-free unless it wakes the
    /// worker (once per checkpoint at most).
    void NoteCommit(int logPages);
    /// Blocks until every committed write is in the database file, synced, and the log is
    /// truncated. False (with `error`) if the checkpoint failed.
    bool Flush(std::string& error);
    /// Checkpoints completed so far (flushes included).
    std::uint64_t Completed() const { return completed_.load(); }

private:
    void Run();

    sqlite3* db_ = nullptr;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_, flushed_;
    std::atomic<bool> pending_{false};  // writes since the last checkpoint began
    std::atomic<bool> urgent_{false};   // the log is long
    std::atomic<std::uint64_t> completed_{0};
    // Guarded by mutex_.
    bool stop_ = false;
    std::uint64_t flushRequested_ = 0, flushDone_ = 0;
    std::string flushError_;
};

}  // namespace cs
