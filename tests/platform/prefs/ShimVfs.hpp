#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace cs::test {

/// An SQLite file layer over the default one, for store tests: it injects failures, counts the
/// busy handler's sleeps, and models a power cut. Until a sync reaches the disk, a write is only
/// in the machine's memory: the layer keeps what each unsynced write replaced, and at the cut
/// (a chosen sync, which then does not happen) every later operation fails, as if the machine
/// stopped. PowerOn() then decides, write by write, what the disk kept: the new bytes, the old
/// ones, or garbage.
class ShimVfs {
public:
    static constexpr const char* kName = "cs-shim";
    /// Registers the layer (once) and returns it, reset.
    static ShimVfs& Install();

    enum class Kept { New, Old, Garbage, Mixed };

    void Reset();

    // Faults (an SQLite result code; 0 for none).
    std::atomic<int> failWrites{0};         // every write to any file
    std::atomic<int> failReadWriteOpen{0};  // opening a main database for writing
    std::atomic<int> failReadOnlyOpen{0};   // opening a main database read-only
    int Sleeps() const { return sleeps_; }

    // Power cut.
    /// The `n`th sync from now (1 = the next) is where the power goes.
    void CutAtSync(int n);
    int SyncsSeen() {
        std::lock_guard lock(mutex);
        return syncs_;
    }
    bool IsCut() const { return cut_; }
    /// Puts on disk what a machine that lost power at the cut would show; clears the cut.
    void PowerOn(Kept kept, std::uint32_t seed);

    // For the layer's own functions.
    struct Undo {
        std::int64_t offset;
        std::string old;         // the bytes before the write (past the end: none)
        std::int64_t length;     // bytes the write covered
        std::int64_t sizeBefore; // the file's size before it
    };
    std::mutex mutex;
    std::map<std::string, std::vector<Undo>> unsynced;  // by file name
    std::atomic<int> sleeps_{0};
    int syncs_ = 0;   // guarded by mutex, as are the two below
    int cutAt_ = 0;
    std::atomic<bool> cut_{false};
};

}  // namespace cs::test
