#pragma once
// Faults on demand for the settings store: a SQLite file layer over the system's own that, for
// files under one folder, fails writes and syncs (a full disk, an I/O error), opens files
// read-only, refuses to make new files (a read-only folder), fails the -shm, or ends the process
// at the Nth write or sync as a kill would. Tests run as root, which ignores permission bits, so
// read-only files and folders are made here rather than with chmod.
//
//   test::FaultVfs::install();           // once; it becomes SQLite's default file layer
//   auto& plan = test::FaultVfs::plan();
//   plan = {};  plan.under = dir;  plan.fullDisk = true;
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace test {

struct FaultPlan {
    std::string under;       // only files whose path starts with this folder (made canonical)
    int exitAtOp = 0;        // _exit(kKilled) at this write or sync (counting from 1), before it happens
    int failAtOp = 0;        // this write or sync fails with failCode ...
    int failOps = 1;         // ... and so do the next failOps - 1
    int failCode = SQLITE_FULL;
    bool fullDisk = false;     // every write fails with SQLITE_FULL and no -shm can be mapped
    bool readOnlyDir = false;  // no new file can be made; the files there open read-only
    // Single files, by what they are now (a fresh file made at the same path later is not them):
    // opened read-only, or every write to them (and to their -wal) failing with an I/O error.
    void makeReadOnly(const std::filesystem::path& file) { readOnly.push_back(inodeOf(file.c_str())); }
    void makeFailing(const std::filesystem::path& file) { failing.push_back(inodeOf(file.c_str())); }
    // Counted under `under`: writes and syncs, and every call on a file.
    int ops = 0;
    int calls = 0;

    struct Inode {
        dev_t dev = 0;
        ino_t ino = 0;
        bool operator==(const Inode&) const = default;
    };
    static Inode inodeOf(const char* path) {
        struct stat st {};
        if (::stat(path, &st) != 0) return {};
        return {st.st_dev, st.st_ino};
    }
    // Whether the file opened as `name` (its main database file, for a -wal) is one of `set`.
    static bool among(const std::vector<Inode>& set, const char* name, int flags) {
        if (set.empty()) return false;
        std::string main = name;
        if ((flags & SQLITE_OPEN_WAL) && main.size() > 4) main.resize(main.size() - 4);
        const Inode i = inodeOf(main.c_str());
        for (const Inode& s : set)
            if (i.ino != 0 && s == i) return true;
        return false;
    }
    std::vector<Inode> readOnly, failing;
};

class FaultVfs {
public:
    static constexpr int kKilled = 42;  // the exit status of a process ended at exitAtOp

    static FaultPlan& plan() { return plan_; }
    static void install() {
        if (installed_) return;
        real_ = sqlite3_vfs_find(nullptr);
        if (!real_) throw std::runtime_error("no SQLite file layer to wrap");
        vfs_ = *real_;
        vfs_.zName = "zavtik-faults";
        vfs_.pNext = nullptr;
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.xOpen = &open;
        vfs_.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) {
            if (watched(name) && plan_.readOnlyDir) return SQLITE_IOERR_DELETE;
            return real_->xDelete(real_, name, syncDir);
        };
        vfs_.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
            return real_->xAccess(real_, name, flags, out);
        };
        vfs_.xFullPathname = [](sqlite3_vfs*, const char* name, int n, char* out) {
            return real_->xFullPathname(real_, name, n, out);
        };
        methods_ = makeMethods();
        if (sqlite3_vfs_register(&vfs_, 1) != SQLITE_OK) throw std::runtime_error("cannot register the fault layer");
        installed_ = true;
    }
    // A plan for files under dir and nothing else yet.
    static FaultPlan& reset(const std::filesystem::path& dir) {
        plan_ = {};
        plan_.under = std::filesystem::weakly_canonical(dir).string() + "/";
        return plan_;
    }

private:
    struct alignas(8) File {
        sqlite3_file base;
        sqlite3_file* real;
        const char* name;  // SQLite keeps it until the file is closed
        bool failing;
    };
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
    static bool watched(const char* name) {
        return name && !plan_.under.empty() && std::strncmp(name, plan_.under.c_str(), plan_.under.size()) == 0;
    }
    // Looked at on every call, so that a plan made after a file was opened covers it too.
    static bool watched(sqlite3_file* f) { return watched(reinterpret_cast<File*>(f)->name); }
    // A write or a sync on a watched file: the kill, or the failure, when its turn has come.
    static int op(sqlite3_file* f, int failWith) {
        if (!watched(f)) return SQLITE_OK;
        ++plan_.calls;
        const int n = ++plan_.ops;
        if (plan_.exitAtOp == n) _exit(kKilled);
        if (plan_.fullDisk) return SQLITE_FULL;
        if (reinterpret_cast<File*>(f)->failing) return failWith;
        if (plan_.failAtOp > 0 && n >= plan_.failAtOp && n < plan_.failAtOp + plan_.failOps)
            return plan_.failCode == SQLITE_FULL ? SQLITE_FULL : failWith;
        return SQLITE_OK;
    }
    static void call(sqlite3_file* f) {
        if (watched(f)) ++plan_.calls;
    }

    static int open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        File* f = reinterpret_cast<File*>(file);
        f->base.pMethods = nullptr;
        f->real = reinterpret_cast<sqlite3_file*>(f + 1);
        f->name = name;
        f->failing = false;
        if (watched(name)) {
            ++plan_.calls;
            f->failing = FaultPlan::among(plan_.failing, name, flags);
            bool readOnly = !(flags & SQLITE_OPEN_WAL) && FaultPlan::among(plan_.readOnly, name, flags);
            if (plan_.readOnlyDir) {
                if ((flags & SQLITE_OPEN_CREATE) && ::access(name, F_OK) != 0) return SQLITE_CANTOPEN;
                readOnly = true;
            }
            if (readOnly && (flags & SQLITE_OPEN_READWRITE))
                flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        }
        const int rc = real_->xOpen(real_, name, f->real, flags, outFlags);
        if (rc == SQLITE_OK) f->base.pMethods = &methods_;
        return rc;
    }

    static sqlite3_io_methods makeMethods() {
        sqlite3_io_methods m{};
        m.iVersion = 3;
        m.xClose = [](sqlite3_file* f) {
            call(f);
            sqlite3_file* r = real(f);
            return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
        };
        m.xRead = [](sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
            call(f);
            return real(f)->pMethods->xRead(real(f), buf, n, at);
        };
        m.xWrite = [](sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
            if (const int rc = op(f, SQLITE_IOERR_WRITE); rc != SQLITE_OK) return rc;
            return real(f)->pMethods->xWrite(real(f), buf, n, at);
        };
        m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
            call(f);
            return real(f)->pMethods->xTruncate(real(f), size);
        };
        m.xSync = [](sqlite3_file* f, int flags) {
            if (const int rc = op(f, SQLITE_IOERR_FSYNC); rc != SQLITE_OK) return rc;
            return real(f)->pMethods->xSync(real(f), flags);
        };
        m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
            call(f);
            return real(f)->pMethods->xFileSize(real(f), size);
        };
        m.xLock = [](sqlite3_file* f, int level) {
            call(f);
            return real(f)->pMethods->xLock(real(f), level);
        };
        m.xUnlock = [](sqlite3_file* f, int level) {
            call(f);
            return real(f)->pMethods->xUnlock(real(f), level);
        };
        m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            call(f);
            return real(f)->pMethods->xCheckReservedLock(real(f), out);
        };
        m.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            return real(f)->pMethods->xFileControl(real(f), op, arg);
        };
        m.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
        m.xDeviceCharacteristics = [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); };
        m.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
            call(f);
            if (watched(f) && plan_.fullDisk) return SQLITE_IOERR_SHMOPEN;
            return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
        };
        m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
            return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
        };
        m.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
        m.xShmUnmap = [](sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); };
        m.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
            return real(f)->pMethods->xFetch(real(f), at, n, out);
        };
        m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) { return real(f)->pMethods->xUnfetch(real(f), at, p); };
        return m;
    }

    static inline FaultPlan plan_;
    static inline bool installed_ = false;
    static inline sqlite3_vfs* real_ = nullptr;
    static inline sqlite3_vfs vfs_{};
    static inline sqlite3_io_methods methods_{};
};

}  // namespace test
