/*
 * Runs SQLite checkpoints on a worker thread with its own connection. NoteCommit raises atomic
 * flags, and Run spaces the checkpoints that answer them; Flush instead posts a numbered request
 * under the mutex and blocks until Run reports that number done. Start must have succeeded before
 * Flush is called, or no worker exists to answer it.
 */
#include "platform/prefs/Checkpointer.hpp"

#include <sqlite3.h>

namespace cs {

Checkpointer::~Checkpointer() {
    // stop_ makes Run return before starting another checkpoint, even with writes pending; one
    // already running is waited for. The connection is closed only after the join, because the
    // worker uses it without the mutex.
    if (worker_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        worker_.join();
    }
    if (db_) sqlite3_close(db_);
}

bool Checkpointer::Start(const std::filesystem::path& file, std::string& error) {
    // NOMUTEX is enough because only one thread at a time uses this connection: the starter, then
    // the worker, then the destructor after the join.
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        // A failed open can still return a handle; it carries the error text and must be closed.
        error = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    // NORMAL makes the checkpoint sync the log before copying it and the database after.
    char* message = nullptr;
    if (sqlite3_exec(db_, "PRAGMA busy_timeout=2000; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                     &message) != SQLITE_OK) {
        error = message ? message : "cannot configure the checkpoint connection";
        sqlite3_free(message);
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    try {
        worker_ = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        error = e.what();
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

void Checkpointer::NoteCommit(int logPages) {
    // Only a flag going from down to up needs a wake-up. A short log counts as already urgent, so
    // then pending_ alone decides.
    const bool wasPending = pending_.exchange(true);
    const bool wasUrgent = logPages >= kLongLogPages ? urgent_.exchange(true) : true;
    if (wasPending && wasUrgent) return;
    // The worker tests its conditions under the mutex; notifying under it loses no wake-up.
    std::lock_guard lock(mutex_);
    wake_.notify_one();
}

bool Checkpointer::Flush(std::string& error) {
    std::unique_lock lock(mutex_);
    const std::uint64_t request = ++flushRequested_;
    wake_.notify_one();
    flushed_.wait(lock, [&] { return flushDone_ >= request; });
    if (flushError_.empty()) return true;
    error = flushError_;
    return false;
}

void Checkpointer::Run() {
    using Clock = std::chrono::steady_clock;
    // Starting one interval in the past lets the first commit be checkpointed without delay.
    Clock::time_point last = Clock::now() - kInterval;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || flushRequested_ != flushDone_ || pending_.load(); });
        if (stop_) return;
        if (flushRequested_ == flushDone_) {
            // One checkpoint (two fsyncs) per interval covers every write made in it.
            const auto flushOrStop = [&] { return stop_ || flushRequested_ != flushDone_; };
            wake_.wait_until(lock, last + kInterval,
                             [&] { return flushOrStop() || urgent_.load(); });
            // A long log shortens the wait: if the last checkpoint ended 40 ms ago, this waits 60
            // ms more, and a flush or stop still cuts in.
            if (!flushOrStop() && urgent_.load())
                wake_.wait_until(lock, last + kLongLogSpacing, flushOrStop);
            if (stop_) return;
        }
        const bool flush = flushRequested_ != flushDone_;
        const std::uint64_t request = flushRequested_;
        lock.unlock();

        // Cleared before the checkpoint, so a commit landing during it raises the flag again and
        // gets another round. Clearing afterwards would lose that commit's request.
        pending_ = false;
        urgent_ = false;
        // Passive never takes the writer's lock; truncate does, but a flushing writer is waiting.
        const int rc = sqlite3_wal_checkpoint_v2(
            db_, nullptr, flush ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_PASSIVE, nullptr,
            nullptr);
        std::string failure = rc == SQLITE_OK ? std::string() : sqlite3_errmsg(db_);
        last = Clock::now();
        ++completed_;

        lock.lock();
        if (flush) {
            // Reports the number read before the checkpoint, so a request made while it ran is not
            // taken as served.
            flushDone_ = request;
            flushError_ = std::move(failure);
            flushed_.notify_all();
        }
    }
}

}  // namespace cs
