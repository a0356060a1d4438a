/*
 * Registers an SQLite VFS as the process default that hands calls on to the previous default and
 * can make writes to chosen files fail with SQLITE_FULL. The constructor wraps the previous
 * default in a ShimVfs; from then on vfsOpen lays out each opened file as a ShimFile with the real
 * file's bytes right behind it. The file functions step over that wrapper to reach the real file,
 * and fileWrite first asks refuses(), which looks for the text stored by fill() in the file's
 * path. A mutex guards that text, because connections on other threads may write while a test arms
 * or clears it.
 */
#include "tests/support/FullDiskVfs.h"

#include <sqlite3.h>

#include <cstring>
#include <stdexcept>

namespace oskra::testing {

namespace {

// The VFS and its files: the system's VFS and file come right behind ours, so every
// method not overridden is the system's own.
struct ShimVfs
{
    // Must stay the first member: SQLite passes back a pointer to it, which the VFS functions cast
    // to ShimVfs.
    sqlite3_vfs base;
    sqlite3_vfs* real;
    FullDiskVfs* owner;
};

struct ShimFile
{
    // First for the same reason as in ShimVfs: shim() casts SQLite's file pointer straight to the
    // wrapper.
    sqlite3_file base;
    FullDiskVfs* owner;
    const char* path; // owned by SQLite, valid until the file is closed
    // this + 1 is the first byte after the wrapper: with a 24-byte ShimFile the real file starts
    // at offset 24. The room for it comes from szOsFile, set in the constructor.
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

ShimFile* shim(sqlite3_file* file)
{
    return reinterpret_cast<ShimFile*>(file);
}

int fileClose(sqlite3_file* f)
{
    return shim(f)->real()->pMethods->xClose(shim(f)->real());
}
int fileRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    return shim(f)->real()->pMethods->xRead(shim(f)->real(), buffer, amount, offset);
}
int fileWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset)
{
    // Asked before the real write, so a refused write leaves the file untouched, with no partial
    // data. Reads, truncation and syncs do not ask and keep working while the disk counts as full.
    if (shim(f)->owner->refuses(shim(f)->path))
        return SQLITE_FULL;
    return shim(f)->real()->pMethods->xWrite(shim(f)->real(), buffer, amount, offset);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    return shim(f)->real()->pMethods->xTruncate(shim(f)->real(), size);
}
int fileSync(sqlite3_file* f, int flags)
{
    return shim(f)->real()->pMethods->xSync(shim(f)->real(), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return shim(f)->real()->pMethods->xFileSize(shim(f)->real(), size);
}
int fileLock(sqlite3_file* f, int level)
{
    return shim(f)->real()->pMethods->xLock(shim(f)->real(), level);
}
int fileUnlock(sqlite3_file* f, int level)
{
    return shim(f)->real()->pMethods->xUnlock(shim(f)->real(), level);
}
int fileCheckReservedLock(sqlite3_file* f, int* out)
{
    return shim(f)->real()->pMethods->xCheckReservedLock(shim(f)->real(), out);
}
int fileControl(sqlite3_file* f, int op, void* arg)
{
    return shim(f)->real()->pMethods->xFileControl(shim(f)->real(), op, arg);
}
int fileSectorSize(sqlite3_file* f)
{
    return shim(f)->real()->pMethods->xSectorSize(shim(f)->real());
}
int fileDeviceCharacteristics(sqlite3_file* f)
{
    return shim(f)->real()->pMethods->xDeviceCharacteristics(shim(f)->real());
}

// Version 1 methods only: without shared memory or memory mapping SQLite keeps the WAL
// index on the heap, which the exclusive locking mode of the store allows.
const sqlite3_io_methods kFileMethods = {
    1,
    fileClose,
    fileRead,
    fileWrite,
    fileTruncate,
    fileSync,
    fileSize,
    fileLock,
    fileUnlock,
    fileCheckReservedLock,
    fileControl,
    fileSectorSize,
    fileDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

int vfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* self = reinterpret_cast<ShimVfs*>(vfs);
    ShimFile* wrapper = shim(file);
    wrapper->owner = self->owner;
    // SQLite passes a null name for a temporary file it leaves the VFS to name; refuses() lets
    // writes to such a file through.
    wrapper->path = name;
    const int rc = self->real->xOpen(self->real, name, wrapper->real(), flags, outFlags);
    // SQLite calls xClose only when pMethods is set; the real file has none on failure.
    wrapper->base.pMethods = wrapper->real()->pMethods ? &kFileMethods : nullptr;
    return rc;
}

// Each use defines a free function named like the VFS method, with its return type deduced from
// the real one. The first parameter must be called vfs, and args must start with real, so that the
// system's method receives its own structure and not the shim.
#define OSKRA_FORWARD(name, params, args)                                                          \
    auto name params                                                                               \
    {                                                                                              \
        sqlite3_vfs* real = reinterpret_cast<ShimVfs*>(vfs)->real;                                 \
        return real->name args;                                                                    \
    }
OSKRA_FORWARD(xDelete, (sqlite3_vfs * vfs, const char* n, int sync), (real, n, sync))
OSKRA_FORWARD(xAccess, (sqlite3_vfs * vfs, const char* n, int f, int* out), (real, n, f, out))
OSKRA_FORWARD(xFullPathname, (sqlite3_vfs * vfs, const char* n, int size, char* out),
              (real, n, size, out))
OSKRA_FORWARD(xRandomness, (sqlite3_vfs * vfs, int size, char* out), (real, size, out))
OSKRA_FORWARD(xSleep, (sqlite3_vfs * vfs, int micro), (real, micro))
OSKRA_FORWARD(xCurrentTime, (sqlite3_vfs * vfs, double* out), (real, out))
OSKRA_FORWARD(xGetLastError, (sqlite3_vfs * vfs, int size, char* out), (real, size, out))
#undef OSKRA_FORWARD

} // namespace

FullDiskVfs::FullDiskVfs()
{
    // Null asks for the current default. This has to happen before the shim is registered, or the
    // lookup could return the shim itself.
    sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
    if (!real)
        throw std::runtime_error("no SQLite VFS to wrap");
    auto* vfs = new ShimVfs{};
    vfs->real = real;
    vfs->owner = this;
    // Version 1 keeps SQLite from using later methods such as xCurrentTimeInt64, which stay null
    // here.
    vfs->base.iVersion = 1;
    // SQLite allocates this many bytes for each file, so it must cover both parts: a 24-byte
    // wrapper and a real file of 120 bytes need 144.
    vfs->base.szOsFile = static_cast<int>(sizeof(ShimFile)) + real->szOsFile;
    vfs->base.mxPathname = real->mxPathname;
    vfs->base.zName = "oskra-full-disk";
    vfs->base.xOpen = vfsOpen;
    vfs->base.xDelete = xDelete;
    vfs->base.xAccess = xAccess;
    vfs->base.xFullPathname = xFullPathname;
    vfs->base.xRandomness = xRandomness;
    vfs->base.xSleep = xSleep;
    vfs->base.xCurrentTime = xCurrentTime;
    vfs->base.xGetLastError = xGetLastError;
    m_vfs = &vfs->base;
    // The 1 makes it the default. The destructor does not run when a constructor throws, so the
    // failure branch has to free the shim itself.
    if (sqlite3_vfs_register(m_vfs, 1) != SQLITE_OK) {
        delete vfs;
        throw std::runtime_error("cannot register the full-disk VFS");
    }
}

FullDiskVfs::~FullDiskVfs()
{
    // The system's VFS, registered before, becomes the default again.
    sqlite3_vfs_unregister(m_vfs);
    // Freed only after unregistering, since SQLite's list of VFSes points into this memory. The
    // cast gives back the allocated object because base is its first member.
    delete reinterpret_cast<ShimVfs*>(m_vfs);
}

void FullDiskVfs::fill(const std::string& fileNamePart)
{
    std::lock_guard lock(m_mutex);
    m_full = fileNamePart;
    // Reset under the same lock as the text, so the count belongs to the new text alone.
    m_refused = 0;
}

void FullDiskVfs::makeRoom()
{
    std::lock_guard lock(m_mutex);
    // The refusal count stays, so a test can still read it after making room.
    m_full.clear();
}

bool FullDiskVfs::refuses(const char* path)
{
    std::lock_guard lock(m_mutex);
    // A plain substring match on the whole path: "a.db" also matches "a.db-wal" and a directory of
    // that name. The check for empty text is needed because strstr finds an empty string in every
    // path.
    if (m_full.empty() || !path || !std::strstr(path, m_full.c_str()))
        return false;
    ++m_refused;
    return true;
}

} // namespace oskra::testing
