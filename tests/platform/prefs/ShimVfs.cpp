/*
 * Puts a thin SQLite VFS in front of the default one so that tests can fail opens and writes,
 * count sleeps and imitate a power cut. SQLite opens a file through Open, which pairs the real
 * file with a shim file, and later calls are forwarded to the real one. Write and Truncate first
 * save the bytes they are about to destroy, and a successful Sync drops that record for the file.
 * After the cut chosen by CutAtSync, PowerOn uses what is left of the record to rewrite the files
 * on disk. All shim files share one global ShimVfs, and Install must run before its name is passed
 * to SQLite.
 */
#include "ShimVfs.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <random>

#include <sqlite3.h>

namespace cs::test {
namespace {

// SQLite sees only `base`, which must stay the first member because the callbacks cast the
// sqlite3_file pointer back to ShimFile. The real file's own structure lies directly behind this
// one in the same allocation.
struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real;
    const char* name;  // SQLite keeps it valid until the file is closed
};

// Null until the first Install, which uses it to tell whether the layer is registered already.
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;
ShimVfs g_shim;

sqlite3_file* Real(sqlite3_file* f) {
    return reinterpret_cast<ShimFile*>(f)->real;
}

// Undo records are keyed by file name and are not dropped here, so PowerOn can still alter a file
// that was closed without a sync.
int Close(sqlite3_file* f) {
    return Real(f)->pMethods->xClose(Real(f));
}
int Read(sqlite3_file* f, void* out, int n, sqlite3_int64 offset) {
    return Real(f)->pMethods->xRead(Real(f), out, n, offset);
}

// The lock is held from the size query to the real write, so the saved bytes are exactly those
// being replaced. A refused write returns before anything is recorded or changed.
int Write(sqlite3_file* f, const void* data, int n, sqlite3_int64 offset) {
    auto* s = reinterpret_cast<ShimFile*>(f);
    std::lock_guard lock(g_shim.mutex);
    if (g_shim.cut_) return SQLITE_IOERR_WRITE;
    if (const int fail = g_shim.failWrites.load()) return fail;
    sqlite3_int64 size = 0;
    s->real->pMethods->xFileSize(s->real, &size);
    // Only bytes that exist can be saved. Writing 4 bytes at offset 8 of a 10-byte file gives
    // length 4 but an `old` of 2 bytes, and PowerOn fills the other 2 with zeros.
    ShimVfs::Undo undo{offset, {}, n, size};
    if (offset < size) {
        undo.old.resize(static_cast<std::size_t>(std::min<sqlite3_int64>(n, size - offset)));
        s->real->pMethods->xRead(s->real, undo.old.data(), static_cast<int>(undo.old.size()),
                                 offset);
    }
    g_shim.unsynced[s->name].push_back(std::move(undo));
    return s->real->pMethods->xWrite(s->real, data, n, offset);
}

int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    auto* s = reinterpret_cast<ShimFile*>(f);
    std::lock_guard lock(g_shim.mutex);
    if (g_shim.cut_) return SQLITE_IOERR_TRUNCATE;
    sqlite3_int64 before = 0;
    s->real->pMethods->xFileSize(s->real, &before);
    // Only shrinking loses bytes, so only then is there something to save: cutting 100 bytes to 60
    // records offset 60 and length 40.
    if (before > size) {
        ShimVfs::Undo undo{size, std::string(static_cast<std::size_t>(before - size), '\0'),
                           before - size, before};
        s->real->pMethods->xRead(s->real, undo.old.data(), static_cast<int>(undo.old.size()),
                                 size);
        g_shim.unsynced[s->name].push_back(std::move(undo));
    }
    return s->real->pMethods->xTruncate(s->real, size);
}

int Sync(sqlite3_file* f, int flags) {
    auto* s = reinterpret_cast<ShimFile*>(f);
    std::lock_guard lock(g_shim.mutex);
    if (g_shim.cut_) return SQLITE_IOERR_FSYNC;
    ++g_shim.syncs_;
    // The counter is raised before the comparison, and zero means no cut is planned. The chosen
    // sync never reaches the real file, so its undo records stay for PowerOn.
    if (g_shim.cutAt_ != 0 && g_shim.syncs_ == g_shim.cutAt_) {
        g_shim.cut_ = true;
        return SQLITE_IOERR_FSYNC;
    }
    const int rc = s->real->pMethods->xSync(s->real, flags);
    // A failed sync keeps the records, since those writes may still be lost.
    if (rc == SQLITE_OK) g_shim.unsynced.erase(s->name);
    return rc;
}

int FileSize(sqlite3_file* f, sqlite3_int64* size) {
    return Real(f)->pMethods->xFileSize(Real(f), size);
}
int Lock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xLock(Real(f), level);
}
int Unlock(sqlite3_file* f, int level) {
    return Real(f)->pMethods->xUnlock(Real(f), level);
}
int CheckReservedLock(sqlite3_file* f, int* out) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}
int FileControl(sqlite3_file* f, int op, void* arg) {
    return Real(f)->pMethods->xFileControl(Real(f), op, arg);
}
int SectorSize(sqlite3_file* f) {
    return Real(f)->pMethods->xSectorSize(Real(f));
}
int DeviceCharacteristics(sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}
// Shared memory goes straight to the real file, so changes made through it leave no undo record.
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) {
    Real(f)->pMethods->xShmBarrier(Real(f));
}
int ShmUnmap(sqlite3_file* f, int deleteFlag) {
    return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}
int Fetch(sqlite3_file* f, sqlite3_int64 offset, int n, void** out) {
    return Real(f)->pMethods->xFetch(Real(f), offset, n, out);
}
int Unfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) {
    return Real(f)->pMethods->xUnfetch(Real(f), offset, p);
}

int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    auto* s = reinterpret_cast<ShimFile*>(f);
    // SQLite calls xClose only when pMethods is set, so it stays null until the open has fully
    // succeeded.
    f->pMethods = nullptr;
    s->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(ShimFile));
    s->name = name;
    // The open faults apply to main databases only; logs and journals pass.
    if (flags & SQLITE_OPEN_MAIN_DB) {
        const int fail = (flags & SQLITE_OPEN_READWRITE) ? g_shim.failReadWriteOpen.load()
                                                         : g_shim.failReadOnlyOpen.load();
        if (fail) return fail;
    }
    if (g_shim.cut_) return SQLITE_IOERR;
    s->real->pMethods = nullptr;
    const int rc = g_real->xOpen(g_real, name, s->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        // A failed open may still have set the real methods, which requires a close. SQLite will
        // not ask for it, because the shim's own pMethods is null.
        if (s->real->pMethods) s->real->pMethods->xClose(s->real);
        return rc;
    }
    f->pMethods = &g_methods;
    return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    if (g_shim.cut_) return SQLITE_IOERR_DELETE;
    {
        std::lock_guard lock(g_shim.mutex);
        g_shim.unsynced.erase(name);
    }
    return g_real->xDelete(g_real, name, syncDir);
}

int Sleep(sqlite3_vfs*, int micros) {
    ++g_shim.sleeps_;
    return g_real->xSleep(g_real, micros);
}

}  // namespace

ShimVfs& ShimVfs::Install() {
    if (!g_real) {
        g_real = sqlite3_vfs_find(nullptr);
        // Copying the whole structure keeps the default behaviour of each entry that is not
        // replaced below.
        g_vfs = *g_real;
        g_vfs.zName = kName;
        g_vfs.pNext = nullptr;
        // SQLite allocates this many bytes per file, so it must cover the shim part and the real
        // file behind it.
        g_vfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + g_real->szOsFile;
        g_vfs.xOpen = Open;
        g_vfs.xDelete = Delete;
        g_vfs.xSleep = Sleep;
        // Version 3 tells SQLite that the shared-memory and fetch entries are present.
        g_methods = sqlite3_io_methods{3,         Close,      Read,        Write,
                                       Truncate,  Sync,       FileSize,    Lock,
                                       Unlock,    CheckReservedLock, FileControl, SectorSize,
                                       DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier,
                                       ShmUnmap,  Fetch,      Unfetch};
        // Zero leaves the system's VFS as the default, so only stores that ask for the shim by
        // name go through it.
        sqlite3_vfs_register(&g_vfs, 0);
    }
    g_shim.Reset();
    return g_shim;
}

void ShimVfs::Reset() {
    std::lock_guard lock(mutex);
    failWrites = 0;
    failReadWriteOpen = 0;
    failReadOnlyOpen = 0;
    sleeps_ = 0;
    syncs_ = 0;
    cutAt_ = 0;
    cut_ = false;
    unsynced.clear();
}

void ShimVfs::CutAtSync(int n) {
    std::lock_guard lock(mutex);
    // With 5 syncs seen and `n` = 1 this gives 6, which the next Sync reaches.
    cutAt_ = syncs_ + n;
}

void ShimVfs::PowerOn(Kept kept, std::uint32_t seed) {
    std::lock_guard lock(mutex);
    std::mt19937 random(seed);
    for (auto& [name, undos] : unsynced) {
        const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        // Newest first, so that where writes overlap the oldest saved bytes land last, as they
        // were before the first unsynced write.
        for (auto it = undos.rbegin(); it != undos.rend(); ++it) {
            Kept k = kept;
            // The remainder 0, 1 or 2 is cast to New, Old or Garbage, so those three must stay
            // first in the enum, in front of Mixed.
            if (k == Kept::Mixed) k = static_cast<Kept>(random() % 3);
            if (k == Kept::New) continue;
            std::string bytes(static_cast<std::size_t>(it->length), '\0');
            if (k == Kept::Old)
                std::copy(it->old.begin(), it->old.end(), bytes.begin());  // past the old end: 0
            else
                for (char& c : bytes) c = static_cast<char>(random());
            if (::pwrite(fd, bytes.data(), bytes.size(), it->offset) < 0) break;
        }
        ::close(fd);
    }
    unsynced.clear();
    cut_ = false;
    cutAt_ = 0;
}

}  // namespace cs::test
