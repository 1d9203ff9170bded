#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace cs {

/// Writes the store's changes to SQLite from a thread of its own, so the frame's thread only
/// hands values over and never waits on the database. A write is handed over through a ring of
/// records that the frame's thread fills and the writer drains, so handing over takes no lock,
/// allocates nothing and makes no system call unless the writer sleeps. One thread hands writes
/// over (the frame's); a write that finds the ring full goes to a locked spill map instead. One
/// connection does all of it: each batch is committed at once (a kill cannot undo a commit), the
/// log is synced at most kSyncInterval after the first unsynced commit and on every sync request
/// (what a power cut can cost), and checkpoints are passive (they never wait for another process's
/// readers). Step() is one round of that work: the thread calls it, tests call it with a clock of
/// their own.
class PrefsWriter {
public:
    using Clock = std::chrono::steady_clock;
    using Value = std::variant<std::int32_t, float>;
    /// Opens a configured writing connection to a store with its table, or says why not.
    using Connector = std::function<bool(sqlite3*& db, std::string& error, int& code)>;

    static constexpr std::chrono::milliseconds kSyncInterval{1000};
    static constexpr std::chrono::milliseconds kCheckpointInterval{1000};
    /// A log this long is checkpointed sooner, but no more often than kLongLogSpacing.
    static constexpr int kLongLogPages = 1000;
    static constexpr std::chrono::milliseconds kLongLogSpacing{100};
    /// After a failed commit, when it is tried again.
    static constexpr std::chrono::milliseconds kRetryInterval{1000};
    /// While writes come in the worker looks for them this often instead of being woken: a wake
    /// is a system call on the frame's thread, and the woken worker may take its processor.
    /// A kill can lose at most this (plus a commit) of writes: well within a frame.
    static constexpr std::chrono::milliseconds kPoll{4};
    /// While frames end but no write has come for kIdleBeforeSleep, it looks this often: half
    /// a frame at 60 a second, so a kill still loses less than a frame, at half the wake-ups.
    static constexpr std::chrono::milliseconds kPlayPoll{8};
    /// After this long without writes or frame ends the worker sleeps until a write wakes it.
    /// Frame ends keep it polling, so in play the frame's thread never has to wake it.
    static constexpr std::chrono::milliseconds kIdleBeforeSleep{1000};
    /// Another program holding the write lock is reported once it has lasted this long.
    static constexpr std::chrono::milliseconds kBusyGrace{2000};

    /// `db` is an open writing connection, owned from here on, or null: `connect` is then tried
    /// each kRetryInterval until it gives one. `file` names the store in messages.
    /// `problem` says why there is no connection yet.
    PrefsWriter(std::string file, sqlite3* db, Connector connect, std::string problem = {});
    /// Ends with a last round (commit, sync, checkpoint) and closes the connection.
    ~PrefsWriter();
    PrefsWriter(const PrefsWriter&) = delete;
    PrefsWriter& operator=(const PrefsWriter&) = delete;

    /// Runs Step on a thread of its own from now on; false if no thread could be started.
    bool StartThread();
    /// How long without writes or frame ends before the worker sleeps (kIdleBeforeSleep unless
    /// set before StartThread; benches shorten it to time writes that find it asleep).
    void SetIdleBeforeSleep(std::chrono::milliseconds idle) { idleBeforeSleep_ = idle; }

    // The frame's thread. None of these wait on the database except WaitSaved.
    /// Hands one write over (a later write of the same key replaces it). Only one thread may
    /// call it. Once EndFrame has been called, a sleeping worker is woken there instead of here.
    void Put(std::string_view key, const Value& value);
    /// The end of a frame on the thread that calls Put. It keeps the worker polling, so while
    /// frames run nothing on this thread makes a system call; after frames stop (a pause) the
    /// worker sleeps, and the first frame after that to hand writes over wakes it here, once.
    /// From the first call on, Put leaves the wake to it.
    void EndFrame();
    /// Asks for everything handed over to be committed, synced and checkpointed; returns at once.
    void RequestSync();
    /// Blocks until everything handed over so far is committed and synced, or one attempt at it
    /// has failed; true when saved. For quitting: never called on a pause.
    bool WaitSaved();
    /// Messages for the console (saving stopped, saving works again), oldest first.
    std::vector<std::string> TakeMessages();
    bool HasMessages() const { return hasMessages_.load(std::memory_order_relaxed); }
    /// Empty while saving works; otherwise why it does not.
    std::string Problem() const;

    /// One round of the writing side: commit what was handed over, sync and checkpoint when
    /// due, retry after a failure when due. Without a thread, tests call it with their own time.
    void Step(Clock::time_point now);

    // Counters, for tests and benches.
    std::uint64_t Handed() const { return handed_.load(); }        // writes handed over
    std::uint64_t Committed() const { return committed_.load(); }  // of those, committed
    std::uint64_t Synced() const { return synced_.load(); }        // of those, synced
    std::uint64_t Syncs() const { return syncs_.load(); }
    std::uint64_t Checkpoints() const { return checkpoints_.load(); }
    std::uint64_t Wakes() const { return wakes_; }  // times the frame's thread woke the worker
    bool Sleeping() const { return sleeping_.load(); }

private:
    /// A write as the writer collects it: `order` tells a later write of a key from an earlier
    /// one, whichever way each was handed over.
    struct Entry {
        Value value;
        std::uint64_t order = 0;
    };
    using Batch = std::map<std::string, Entry, std::less<>>;
    static constexpr std::size_t kRingBytes = std::size_t{64} * 1024;

    /// Puts one record in the ring; false when it has no room for it.
    bool PushRecord(std::string_view key, const Value& value, std::uint64_t order);
    /// Moves every write handed over so far into `batch_` (writer's side).
    void Drain();
    static void Merge(Batch& into, std::string_view key, const Entry& entry);

    /// Wakes the worker if it sleeps (the frame's thread, after handing writes over).
    void WakeIfSleeping();
    void Run();
    /// Earliest moment the writing side has timed work (writer's state only).
    Clock::time_point NextDeadline() const;
    bool Prepare(std::string& error, int& code);
    bool Commit(const Batch& batch, std::string& error, int& code);
    bool SyncLog(std::string& error, int& code);
    void Checkpoint(Clock::time_point now);
    void Failed(int code, const std::string& error, Clock::time_point now);
    void Recovered();
    void Say(std::string message);
    void CloseConnection();
    static int OnCommit(void* self, sqlite3* db, const char* name, int logPages);

    const std::string file_;
    Connector connect_;
    std::chrono::milliseconds idleBeforeSleep_ = kIdleBeforeSleep;
    std::thread worker_;

    // The writing side's own state: touched only by whoever runs Step.
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    int logPages_ = 0;
    std::optional<Clock::time_point> uncheckpointedSince_;  // first commit the file lacks
    std::optional<Clock::time_point> unsyncedSince_;
    Clock::time_point lastCheckpoint_{};
    bool CheckpointDue(Clock::time_point now) const;
    bool failing_ = false, announced_ = false;
    Clock::time_point failingSince_{}, retryAt_{};
    bool stopping_ = false;
    Batch batch_;                // drained, not yet committed (kept through a failed commit)
    std::uint64_t drained_ = 0;  // writes drained into batch_ so far

    // The ring: written by the frame's thread from head_, read by the writer from tail_; both
    // count bytes from the start and only grow. Each record is a header and the key's bytes,
    // padded to 8; one that would run past the end leaves a skip mark and starts again at 0.
    std::unique_ptr<std::byte[]> ring_;
    alignas(64) std::atomic<std::uint64_t> head_{0};
    std::uint64_t tailSeen_ = 0;  // the frame's thread's last look at tail_
    std::uint64_t order_ = 0;     // the frame's thread's count of writes
    bool framed_ = false;         // EndFrame is called: Put leaves the wake to it
    bool wakeDue_ = false;        // writes handed over since the last EndFrame
    // Frame ends so far: written by the frame's thread only, read by the worker.
    std::atomic<std::uint64_t> frameEnds_{0};
    std::uint64_t wakes_ = 0;
    alignas(64) std::atomic<std::uint64_t> tail_{0};
    alignas(64) std::atomic<bool> sleeping_{false};  // the worker waits for a wake, not a poll
    std::atomic<bool> spilled_{false};               // spill_ holds writes

    mutable std::mutex mutex_;
    std::condition_variable wake_, saved_;
    // Guarded by mutex_.
    Batch spill_;  // writes that found the ring full, and those after them until drained
    std::uint64_t spillCount_ = 0;
    std::uint64_t syncRequested_ = 0, syncTaken_ = 0, syncDone_ = 0;
    bool syncOk_ = true;
    bool stop_ = false;
    std::string problem_;
    std::vector<std::string> messages_;

    std::atomic<bool> hasMessages_{false};
    std::atomic<std::uint64_t> handed_{0}, committed_{0}, synced_{0}, syncs_{0}, checkpoints_{0};
};

}  // namespace cs
