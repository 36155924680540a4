#pragma once
// A SQLite VFS over the platform's own that fails on demand the way a hostile disk does: writes
// refused as a full disk refuses them (SQLITE_FULL, "database or disk is full"), and no new file
// created beside the database, as in a folder the process may not write to. Root passes every
// permission check, so a test that must see a read-only folder under root uses this instead.
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>

namespace storage_test {

struct FaultyVfs {
    static constexpr const char* kName = "graze-faulty";
    // Every write to any file fails with SQLITE_FULL.
    static inline std::atomic<bool> diskFull = false;
    // A file that does not exist yet cannot be created.
    static inline std::atomic<bool> folderReadOnly = false;
    // Syncs of any file made on the calling thread; syncs of a database file (a checkpoint's last
    // step), made on the calling thread and on any thread.
    static inline thread_local int syncsHere = 0;
    static inline thread_local int dbSyncsHere = 0;
    static inline std::atomic<int> dbSyncs = 0;

    // Registers the VFS once (not as the default) and resets both faults and the counts.
    static const char* Install() {
        static const bool registered = Register();
        (void)registered;
        diskFull = false;
        folderReadOnly = false;
        syncsHere = 0;
        dbSyncsHere = 0;
        dbSyncs = 0;
        return kName;
    }

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        bool mainDb;
    };

    static sqlite3_vfs* Real() { return static_cast<sqlite3_vfs*>(Vfs().pAppData); }
    static sqlite3_file* R(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static sqlite3_vfs& Vfs() {
        static sqlite3_vfs vfs{};
        return vfs;
    }

    static const sqlite3_io_methods& Methods() {
        static const sqlite3_io_methods methods = {
            3,
            [](sqlite3_file* f) { return R(f)->pMethods->xClose(R(f)); },
            [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return R(f)->pMethods->xRead(R(f), b, n, o); },
            [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
                return diskFull ? SQLITE_FULL : R(f)->pMethods->xWrite(R(f), b, n, o);
            },
            [](sqlite3_file* f, sqlite3_int64 n) { return R(f)->pMethods->xTruncate(R(f), n); },
            [](sqlite3_file* f, int flags) {
                ++syncsHere;
                if (reinterpret_cast<File*>(f)->mainDb) {
                    ++dbSyncsHere;
                    ++dbSyncs;
                }
                return R(f)->pMethods->xSync(R(f), flags);
            },
            [](sqlite3_file* f, sqlite3_int64* n) { return R(f)->pMethods->xFileSize(R(f), n); },
            [](sqlite3_file* f, int l) { return R(f)->pMethods->xLock(R(f), l); },
            [](sqlite3_file* f, int l) { return R(f)->pMethods->xUnlock(R(f), l); },
            [](sqlite3_file* f, int* out) { return R(f)->pMethods->xCheckReservedLock(R(f), out); },
            [](sqlite3_file* f, int op, void* arg) { return R(f)->pMethods->xFileControl(R(f), op, arg); },
            [](sqlite3_file* f) { return R(f)->pMethods->xSectorSize(R(f)); },
            [](sqlite3_file* f) { return R(f)->pMethods->xDeviceCharacteristics(R(f)); },
            [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
                return R(f)->pMethods->xShmMap(R(f), page, size, extend, out);
            },
            [](sqlite3_file* f, int offset, int n, int flags) {
                return R(f)->pMethods->xShmLock(R(f), offset, n, flags);
            },
            [](sqlite3_file* f) { R(f)->pMethods->xShmBarrier(R(f)); },
            [](sqlite3_file* f, int deleteFlag) { return R(f)->pMethods->xShmUnmap(R(f), deleteFlag); },
            [](sqlite3_file* f, sqlite3_int64 o, int n, void** out) { return R(f)->pMethods->xFetch(R(f), o, n, out); },
            [](sqlite3_file* f, sqlite3_int64 o, void* p) { return R(f)->pMethods->xUnfetch(R(f), o, p); },
        };
        return methods;
    }

    static bool Register() {
        sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
        sqlite3_vfs& vfs = Vfs();
        vfs.iVersion = 2;
        vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        vfs.mxPathname = real->mxPathname;
        vfs.zName = kName;
        vfs.pAppData = real;
        vfs.xOpen = [](sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
            auto* file = reinterpret_cast<File*>(f);
            file->base.pMethods = nullptr;
            file->real = reinterpret_cast<sqlite3_file*>(file + 1);
            file->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
            struct stat st {};
            if (folderReadOnly && name && (flags & SQLITE_OPEN_CREATE) && stat(name, &st) != 0) return SQLITE_CANTOPEN;
            const int rc = Real()->xOpen(Real(), name, file->real, flags, outFlags);
            if (file->real->pMethods) file->base.pMethods = &Methods();
            return rc;
        };
        vfs.xDelete = [](sqlite3_vfs*, const char* name, int sync) { return Real()->xDelete(Real(), name, sync); };
        vfs.xAccess = [](sqlite3_vfs*, const char* name, int flags, int* out) {
            return Real()->xAccess(Real(), name, flags, out);
        };
        vfs.xFullPathname = [](sqlite3_vfs*, const char* name, int n, char* out) {
            return Real()->xFullPathname(Real(), name, n, out);
        };
        vfs.xDlOpen = [](sqlite3_vfs*, const char* name) { return Real()->xDlOpen(Real(), name); };
        vfs.xDlError = [](sqlite3_vfs*, int n, char* out) { Real()->xDlError(Real(), n, out); };
        vfs.xDlSym = [](sqlite3_vfs*, void* h, const char* sym) { return Real()->xDlSym(Real(), h, sym); };
        vfs.xDlClose = [](sqlite3_vfs*, void* h) { Real()->xDlClose(Real(), h); };
        vfs.xRandomness = [](sqlite3_vfs*, int n, char* out) { return Real()->xRandomness(Real(), n, out); };
        vfs.xSleep = [](sqlite3_vfs*, int us) { return Real()->xSleep(Real(), us); };
        vfs.xCurrentTime = [](sqlite3_vfs*, double* out) { return Real()->xCurrentTime(Real(), out); };
        vfs.xGetLastError = [](sqlite3_vfs*, int n, char* out) { return Real()->xGetLastError(Real(), n, out); };
        vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* out) { return Real()->xCurrentTimeInt64(Real(), out); };
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }
};

}  // namespace storage_test
