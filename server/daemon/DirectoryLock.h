// The mark that an installation directory is in use: mgr/oskrad.pid holding the process
// id of the holder (oskrad, or a program running the in-process engine) and an exclusive
// lock (flock) on that file for as long as the holder has the directory open. The id is
// what `kill "$(cat mgr/oskrad.pid)"` stops and what a refused process is told; the lock
// is what decides, so a file left behind by a crash or by scripts/run marks nothing.
// Two holders of one directory would keep their own caches and lock tables over the same
// database files; the second one is refused before it opens anything.
#pragma once

#include "server/services/ServerPaths.h"

#include <stdexcept>
#include <string>

namespace oskra::server {

// Thrown when another process holds the directory.
class DirectoryInUse : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class DirectoryLock
{
public:
    // Creates the server's directory when it is missing and takes the lock. Throws
    // DirectoryInUse when another process holds it, std::runtime_error when the lock file
    // cannot be opened.
    explicit DirectoryLock(const ServerPaths& paths);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    static constexpr const char* FileName = "oskrad.pid";

private:
    int m_fd = -1;
};

} // namespace oskra::server
