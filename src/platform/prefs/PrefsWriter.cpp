#include "platform/prefs/PrefsWriter.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <system_error>
#include <utility>

namespace cs {

namespace {

bool IsBusy(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

int Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// A ring record: this header, then the key's bytes padded to 8. Records start on 8-byte
// boundaries, so the 4-byte skip mark always fits before the ring's end.
struct RecordHeader {
    std::uint32_t keyAndKind;  // the key's length, kFloatBit set for a float
    std::uint32_t bits;        // the value's bits
    std::uint64_t order;
};
static_assert(sizeof(RecordHeader) == 16);
constexpr std::uint32_t kSkipMark = 0xffffffffu;
constexpr std::uint32_t kFloatBit = 0x80000000u;

constexpr std::size_t Padded(std::size_t n) {
    return (n + 7) & ~std::size_t{7};
}

}  // namespace

PrefsWriter::PrefsWriter(std::string file, sqlite3* db, Connector connect, std::string problem)
    : file_(std::move(file)),
      connect_(std::move(connect)),
      db_(db),
      ring_(std::make_unique<std::byte[]>(kRingBytes)) {  // zeroed: no page fault in a frame
    std::string error;
    int code = SQLITE_OK;
    if (db_ && !Prepare(error, code)) {
        sqlite3_close(db_);
        db_ = nullptr;
        if (problem.empty()) problem = error;
    }
    if (!db_) {
        failing_ = true;
        announced_ = true;  // the opener has said so already
        failingSince_ = Clock::now();
        retryAt_ = failingSince_ + kRetryInterval;
        problem_ = problem.empty() ? "the store could not be opened" : std::move(problem);
    }
}

bool PrefsWriter::Prepare(std::string& error, int& code) {
    static constexpr const char* kUpsert =
        "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
        "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value;";
    code = sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    if (code != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    sqlite3_wal_hook(db_, &PrefsWriter::OnCommit, this);
    return true;
}

PrefsWriter::~PrefsWriter() {
    if (worker_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        worker_.join();  // the worker ends with a last round and closes the connection
    } else {
        stopping_ = true;
        Step(Clock::now());
        CloseConnection();
    }
}

bool PrefsWriter::StartThread() {
    try {
        worker_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void PrefsWriter::Put(std::string_view key, const Value& value) {
    const std::uint64_t order = ++order_;
    // Once a write has spilled, the later ones follow it until the writer has taken them all:
    // then everything the writer drains in one round is newer than what it drained before.
    if (spilled_.load(std::memory_order_acquire) || !PushRecord(key, value, order)) {
        std::lock_guard lock(mutex_);
        Merge(spill_, key, {value, order});
        ++spillCount_;
        spilled_.store(true, std::memory_order_release);
    }
    handed_.store(order, std::memory_order_release);
    if (framed_)
        wakeDue_ = true;
    else
        WakeIfSleeping();
}

void PrefsWriter::EndFrame() {
    framed_ = true;
    // One writer: a plain store, not a locked increment.
    frameEnds_.store(frameEnds_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (!wakeDue_) return;
    wakeDue_ = false;
    WakeIfSleeping();
}

void PrefsWriter::WakeIfSleeping() {
    // Only a sleeping worker is woken; one that polls comes by itself. The fence orders the
    // records handed over before this look, and the worker says it sleeps before it looks at
    // the ring (both sequentially consistent), so one of the two sees the other. The lock keeps
    // the wake from falling between the worker's last look and its wait.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (!sleeping_.load(std::memory_order_seq_cst)) return;
    { std::lock_guard lock(mutex_); }
    wake_.notify_one();
    ++wakes_;
}

bool PrefsWriter::PushRecord(std::string_view key, const Value& value, std::uint64_t order) {
    if (key.size() >= kFloatBit) return false;
    const std::size_t bytes = sizeof(RecordHeader) + Padded(key.size());
    std::uint64_t head = head_.load(std::memory_order_relaxed);
    std::size_t at = static_cast<std::size_t>(head % kRingBytes);
    const std::size_t skip = kRingBytes - at < bytes ? kRingBytes - at : 0;
    const std::uint64_t need = skip + bytes;
    if (need > kRingBytes - (head - tailSeen_)) {
        tailSeen_ = tail_.load(std::memory_order_acquire);
        if (need > kRingBytes - (head - tailSeen_)) return false;
    }
    std::byte* ring = ring_.get();
    if (skip != 0) {
        std::memcpy(ring + at, &kSkipMark, sizeof kSkipMark);
        head += skip;
        at = 0;
    }
    RecordHeader h{};
    h.keyAndKind = static_cast<std::uint32_t>(key.size());
    h.order = order;
    if (const auto* i = std::get_if<std::int32_t>(&value)) {
        h.bits = std::bit_cast<std::uint32_t>(*i);
    } else {
        h.keyAndKind |= kFloatBit;
        h.bits = std::bit_cast<std::uint32_t>(std::get<float>(value));
    }
    std::memcpy(ring + at, &h, sizeof h);
    if (!key.empty()) std::memcpy(ring + at + sizeof h, key.data(), key.size());
    head_.store(head + bytes, std::memory_order_release);
    return true;
}

void PrefsWriter::Merge(Batch& into, std::string_view key, const Entry& entry) {
    const auto it = into.find(key);
    if (it == into.end())
        into.emplace(std::string(key), entry);
    else if (entry.order > it->second.order)
        it->second = entry;
}

void PrefsWriter::Drain() {
    // The spill first: every record the frame's thread put in the ring before spilling is
    // visible once the spill is taken, so this round drains it too.
    if (spilled_.load(std::memory_order_acquire)) {
        std::lock_guard lock(mutex_);
        for (const auto& [key, entry] : spill_) Merge(batch_, key, entry);
        drained_ += spillCount_;
        spillCount_ = 0;
        spill_.clear();
        spilled_.store(false, std::memory_order_release);
    }
    const std::uint64_t head = head_.load(std::memory_order_acquire);
    std::uint64_t tail = tail_.load(std::memory_order_relaxed);
    const std::byte* ring = ring_.get();
    while (tail != head) {
        const std::size_t at = static_cast<std::size_t>(tail % kRingBytes);
        std::uint32_t first = 0;
        std::memcpy(&first, ring + at, sizeof first);
        if (first == kSkipMark) {
            tail += kRingBytes - at;
            continue;
        }
        RecordHeader h{};
        std::memcpy(&h, ring + at, sizeof h);
        const std::size_t length = h.keyAndKind & ~kFloatBit;
        const std::string_view key(reinterpret_cast<const char*>(ring + at + sizeof h), length);
        const Value value = (h.keyAndKind & kFloatBit) != 0
                                ? Value(std::bit_cast<float>(h.bits))
                                : Value(std::bit_cast<std::int32_t>(h.bits));
        Merge(batch_, key, {value, h.order});
        ++drained_;
        tail += sizeof h + Padded(length);
    }
    tail_.store(tail, std::memory_order_release);
}

void PrefsWriter::RequestSync() {
    {
        std::lock_guard lock(mutex_);
        ++syncRequested_;
    }
    wake_.notify_one();
}

bool PrefsWriter::WaitSaved() {
    std::unique_lock lock(mutex_);
    const std::uint64_t request = ++syncRequested_;
    if (!worker_.joinable()) {
        lock.unlock();
        Step(Clock::now());
        lock.lock();
    } else {
        wake_.notify_one();
        saved_.wait(lock, [&] { return syncDone_ >= request; });
    }
    return syncOk_;
}

std::vector<std::string> PrefsWriter::TakeMessages() {
    std::lock_guard lock(mutex_);
    hasMessages_ = false;
    return std::exchange(messages_, {});
}

std::string PrefsWriter::Problem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

void PrefsWriter::Run() {
    Clock::time_point lastWrite = Clock::now(), lastFrame = lastWrite;
    std::uint64_t seen = 0, framesSeen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (handed_.load() != seen) {
            seen = handed_.load();
            lastWrite = now;
        }
        if (const std::uint64_t frames = frameEnds_.load(std::memory_order_relaxed);
            frames != framesSeen) {
            framesSeen = frames;
            lastFrame = now;
        }
        const bool writing = now - lastWrite < idleBeforeSleep_;
        const bool sleeping = !writing && now - lastFrame >= idleBeforeSleep_;
        // Said before the look at the ring below (sequentially consistent), as Put expects.
        sleeping_.store(sleeping, std::memory_order_seq_cst);
        // While failing, new writes wait for the retry: no spinning on a full disk.
        const auto ready = [&] {
            return stop_ || syncRequested_ != syncTaken_ ||
                   (sleeping && !failing_ &&
                    (head_.load(std::memory_order_seq_cst) !=
                         tail_.load(std::memory_order_relaxed) ||
                     spilled_.load(std::memory_order_relaxed)));
        };
        Clock::time_point deadline = NextDeadline();
        if (!sleeping) deadline = std::min(deadline, now + (writing ? kPoll : kPlayPoll));
        if (deadline == Clock::time_point::max())
            wake_.wait(lock, ready);
        else
            wake_.wait_until(lock, deadline, ready);
        sleeping_.store(false, std::memory_order_relaxed);
        stopping_ = stop_;
        lock.unlock();
        Step(Clock::now());
        if (stopping_) break;
        lock.lock();
    }
    CloseConnection();
}

PrefsWriter::Clock::time_point PrefsWriter::NextDeadline() const {
    Clock::time_point next = Clock::time_point::max();
    if (failing_) next = std::min(next, retryAt_);
    if (unsyncedSince_) next = std::min(next, *unsyncedSince_ + kSyncInterval);
    if (uncheckpointedSince_) {
        next =
            std::min(next, std::max(*uncheckpointedSince_, lastCheckpoint_) + kCheckpointInterval);
        if (logPages_ >= kLongLogPages) next = std::min(next, lastCheckpoint_ + kLongLogSpacing);
    }
    return next;
}

bool PrefsWriter::CheckpointDue(Clock::time_point now) const {
    if (!uncheckpointedSince_) return false;
    // Under a stream of writes the log cannot restart anyway, and each checkpoint costs syncs:
    // a long log goes sooner, but never back to back.
    if (logPages_ >= kLongLogPages && now - lastCheckpoint_ >= kLongLogSpacing) return true;
    return now - *uncheckpointedSince_ >= kCheckpointInterval &&
           now - lastCheckpoint_ >= kCheckpointInterval;
}

void PrefsWriter::Step(Clock::time_point now) {
    std::uint64_t request = 0;
    bool sync = false;
    {
        std::lock_guard lock(mutex_);
        request = syncRequested_;
        sync = request != syncTaken_ || stopping_;
        syncTaken_ = request;
    }
    // After the request is taken: a sync asked for covers every write handed over before it.
    // What failed stays in batch_, under the newer writes drained into it later.
    Drain();
    auto finish = [&](bool ok) {
        std::lock_guard lock(mutex_);
        if (!sync) return;
        syncDone_ = request;
        syncOk_ = ok;
        saved_.notify_all();
    };

    if (failing_ && !sync && now < retryAt_) return;
    std::string error;
    int code = SQLITE_OK;
    if (!db_) {
        if (!connect_ || !connect_(db_, error, code) || !Prepare(error, code)) {
            CloseConnection();
            Failed(code, error, now);
            return finish(false);
        }
    }
    if (!batch_.empty()) {
        if (!Commit(batch_, error, code)) {
            Failed(code, error, now);
            return finish(false);
        }
        batch_.clear();
        if (!unsyncedSince_) unsyncedSince_ = now;
        if (!uncheckpointedSince_) uncheckpointedSince_ = now;
    }
    committed_ = drained_;
    if (unsyncedSince_ && (sync || now - *unsyncedSince_ >= kSyncInterval)) {
        const std::uint64_t committed = committed_.load();
        if (!SyncLog(error, code)) {
            Failed(code, error, now);
            return finish(false);
        }
        synced_ = committed;
        ++syncs_;
        unsyncedSince_.reset();
    }
    if (uncheckpointedSince_ && (sync || CheckpointDue(now))) Checkpoint(now);
    Recovered();
    finish(true);
}

bool PrefsWriter::Commit(const Batch& batch, std::string& error, int& code) {
    code = Exec(db_, "BEGIN IMMEDIATE");
    if (code != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    for (const auto& [key, entry] : batch) {
        const Value& value = entry.value;
        // An empty key's data() may be null, which SQLite would bind as NULL.
        sqlite3_bind_text(upsert_, 1, key.empty() ? "" : key.data(), static_cast<int>(key.size()),
                          SQLITE_STATIC);
        if (const auto* i = std::get_if<std::int32_t>(&value)) {
            sqlite3_bind_text(upsert_, 2, "int", 3, SQLITE_STATIC);
            sqlite3_bind_int(upsert_, 3, *i);
        } else {
            sqlite3_bind_text(upsert_, 2, "float", 5, SQLITE_STATIC);
            sqlite3_bind_double(upsert_, 3, std::get<float>(value));
        }
        code = sqlite3_step(upsert_);
        sqlite3_reset(upsert_);
        if (code != SQLITE_DONE) {
            error = sqlite3_errmsg(db_);
            Exec(db_, "ROLLBACK");
            return false;
        }
    }
    code = Exec(db_, "COMMIT");
    if (code != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        if (!sqlite3_get_autocommit(db_)) Exec(db_, "ROLLBACK");
        return false;
    }
    code = SQLITE_OK;
    return true;
}

bool PrefsWriter::SyncLog(std::string& error, int& code) {
    // Commits run with synchronous=NORMAL, which leaves the log unsynced until a checkpoint;
    // syncing it here is what bounds a power cut's loss to kSyncInterval.
    sqlite3_file* log = nullptr;
    code = sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log);
    if (code != SQLITE_OK || !log || !log->pMethods) {
        code = SQLITE_OK;  // no log open: nothing unsynced
        return true;
    }
    code = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
    if (code != SQLITE_OK) error = sqlite3_errstr(code);
    return code == SQLITE_OK;
}

void PrefsWriter::Checkpoint(Clock::time_point now) {
    int logFrames = 0, copied = 0;
    // Passive: never takes a lock another connection holds, so a reader cannot stall it; what
    // a reader still needs is copied by a later checkpoint.
    const int rc =
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &copied);
    lastCheckpoint_ = now;
    ++checkpoints_;
    if (rc == SQLITE_OK && copied >= logFrames) uncheckpointedSince_.reset();
}

void PrefsWriter::Failed(int code, const std::string& error, Clock::time_point now) {
    retryAt_ = now + kRetryInterval;
    if (!failing_) {
        failing_ = true;
        announced_ = false;
        failingSince_ = now;
    }
    {
        std::lock_guard lock(mutex_);
        problem_ = error.empty() ? std::string(sqlite3_errstr(code)) : error;
    }
    if (!announced_ && (!IsBusy(code) || now - failingSince_ >= kBusyGrace)) {
        announced_ = true;
        Say("Saving progress to " + file_ + " has stopped working (" + Problem() +
            "); the game goes on and tries again every second.");
    }
}

void PrefsWriter::Recovered() {
    if (!failing_) return;
    failing_ = false;
    {
        std::lock_guard lock(mutex_);
        problem_.clear();
    }
    if (announced_) Say("Saving progress to " + file_ + " works again.");
    announced_ = false;
}

void PrefsWriter::Say(std::string message) {
    std::lock_guard lock(mutex_);
    messages_.push_back(std::move(message));
    hasMessages_ = true;
}

void PrefsWriter::CloseConnection() {
    if (upsert_) sqlite3_finalize(upsert_);
    upsert_ = nullptr;
    // Closing the last connection checkpoints and removes the log, unless another process is
    // reading: then it leaves both, without waiting.
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

int PrefsWriter::OnCommit(void* self, sqlite3*, const char*, int logPages) {
    static_cast<PrefsWriter*>(self)->logPages_ = logPages;
    return SQLITE_OK;
}

}  // namespace cs
