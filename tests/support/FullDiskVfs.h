// A disk that fills up on demand, for tests of the storage's full-disk path: an SQLite
// VFS that passes every call to the system's VFS and, once armed, answers SQLITE_FULL to
// each write of a file whose name contains the armed text, as a disk with no room left
// does. While an instance lives it is the process's default VFS, so every database file
// opened meanwhile goes through it; it must outlive the connections it served.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

struct sqlite3_vfs;

namespace oskra::testing {

class FullDiskVfs
{
public:
    FullDiskVfs();
    ~FullDiskVfs();
    FullDiskVfs(const FullDiskVfs&) = delete;
    FullDiskVfs& operator=(const FullDiskVfs&) = delete;

    // Writes to files whose path contains fileNamePart fail from now on.
    void fill(const std::string& fileNamePart);
    // Writes succeed again.
    void makeRoom();
    // Writes refused since the last fill().
    int refusedWrites() const { return m_refused.load(); }

    // Whether a write to path is refused now (called by the VFS's files).
    bool refuses(const char* path);

private:
    sqlite3_vfs* m_vfs;
    mutable std::mutex m_mutex;
    std::string m_full; // empty: there is room
    std::atomic<int> m_refused{0};
};

} // namespace oskra::testing
