// Database: one SQLite file of the bundled server (a database's root file), holding the
// global nodes of that database as rows (key BLOB PRIMARY KEY, value BLOB) WITHOUT ROWID,
// keys encoded by KeyEncoding. It offers what the store needs and nothing M-specific:
// point reads and writes, first/last key of a range, range deletion, atomic update.
//
// It does not know namespaces, routing or key layout; SqliteGlobalStore does. Every
// method is thread-safe; each mutation is one durable transaction when it returns.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace oskra::server {

// A failure of the storage itself: the file cannot be opened or written, it is not a
// database of this server, the disk is full. The operation that throws stored nothing.
class StorageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct DatabaseOptions
{
    // Normal: a commit is in the WAL file when the call returns, so it survives the
    // process being killed at any moment; a power loss may drop the last commits but
    // never corrupts the file. Full: every commit is also synced to the disk, which
    // survives power loss too but costs one fsync per SET or KILL (about 5 ms here:
    // some 200 nodes/s instead of 13 000, see bench_storage).
    enum class Sync
    {
        Normal,
        Full
    };
    Sync sync = Sync::Normal;
    int busyTimeoutMs = 10000;          // wait for another process's lock this long
    std::size_t maxIdleConnections = 8; // connections kept open between calls
};

// A half-open key range [lo, hi); an empty hi means no upper bound.
struct KeyRange
{
    std::string lo;
    std::string hi;
};

class Database
{
public:
    // Opens file, creating it (and its directory) with the schema when missing. Throws
    // StorageError when it cannot, or when the file is some other SQLite database.
    explicit Database(std::filesystem::path file, DatabaseOptions options = {});
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::filesystem::path& file() const { return m_file; }

    // Creates an empty database file at file unless one exists; checks an existing one.
    static void createFile(const std::filesystem::path& file, DatabaseOptions options = {});

    std::optional<std::string> get(std::string_view key);
    void put(std::string_view key, std::string_view value);
    // Deletes every key inside any of the ranges, all in one transaction.
    void erase(const std::vector<KeyRange>& ranges);
    // The smallest (largest) key in range, or nullopt.
    std::optional<std::string> firstKey(const KeyRange& range);
    std::optional<std::string> lastKey(const KeyRange& range);
    // Reads key, calls compute with its value, stores and returns the result, all inside
    // one write transaction: no other writer can come between the read and the write.
    std::string
    update(std::string_view key,
           const std::function<std::string(const std::optional<std::string>&)>& compute);

private:
    class Connection;
    class Lease;
    class WriteTransaction;

    std::optional<std::string> edgeKey(const KeyRange& range, bool last);
    std::unique_ptr<Connection> acquire();
    void release(std::unique_ptr<Connection> connection);

    std::filesystem::path m_file;
    DatabaseOptions m_options;
    std::mutex m_poolMutex;
    std::vector<std::unique_ptr<Connection>> m_idle;
    // Writers of this process queue here rather than in SQLite's busy handler, which
    // sleeps in steps of milliseconds; other processes are still held off by the lock.
    std::mutex m_writeMutex;
};

} // namespace oskra::server
