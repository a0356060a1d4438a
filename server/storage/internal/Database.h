// Database: one SQLite file of the bundled server (a database's root file), holding the
// global nodes of that database as rows (key BLOB PRIMARY KEY, value BLOB) WITHOUT ROWID,
// keys encoded by KeyEncoding. It offers what the store needs and nothing M-specific:
// point reads and writes, first/last key of a range, range deletion, atomic update.
//
// It does not know namespaces, routing or key layout; SqliteGlobalStore does. Every
// method is thread-safe. A mutation is seen by every caller when it returns and is
// durable once commit() has returned after it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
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
    // What the system said went wrong, where it says: callers tell a full disk apart.
    enum class Cause
    {
        Other,
        DiskFull,
        InputOutput
    };
    explicit StorageError(const std::string& what, Cause cause = Cause::Other)
        : std::runtime_error(what), m_cause(cause)
    {
    }
    Cause cause() const { return m_cause; }

private:
    Cause m_cause;
};

// A write refused because it would take the file past its size limit; nothing was written
// and the open batch is untouched.
class DatabaseFull : public StorageError
{
public:
    using StorageError::StorageError;
};

struct DatabaseOptions
{
    // Normal: a commit is in the WAL file when commit() returns, so it survives the
    // process being killed at any moment; a power loss may drop the last commits but
    // never corrupts the file. Full: every commit is also synced to the disk, which
    // survives power loss too but costs one fsync (about 5 ms here) per commit.
    enum class Sync
    {
        Normal,
        Full
    };
    Sync sync = Sync::Normal;
    int busyTimeoutMs = 10000; // wait for another process's lock this long
    // SqliteGlobalStore commits what is pending at least this often.
    int commitIntervalMs = 200;
    // The page cache of each file in KiB; 0 keeps SQLite's default.
    long long cacheKiB = 0;
};

// A half-open key range [lo, hi); an empty hi means no upper bound.
struct KeyRange
{
    std::string lo;
    std::string hi;
};

// One stored node: its encoded key and its value.
struct Row
{
    std::string key;
    std::string value;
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

    // The largest size the file may reach, in bytes; 0 is no limit. A write that could
    // take the file past it throws DatabaseFull before anything is written.
    void setSizeLimit(std::uint64_t bytes);
    std::uint64_t sizeLimit();
    // Whether a write of this many key and value bytes fits under the limit.
    bool hasRoomFor(std::size_t bytes);

    std::optional<std::string> get(std::string_view key);
    void put(std::string_view key, std::string_view value);
    // Deletes every key inside any of the ranges, all in one transaction.
    void erase(const std::vector<KeyRange>& ranges);
    // The smallest (largest) key in range, or nullopt.
    std::optional<std::string> firstKey(const KeyRange& range);
    std::optional<std::string> lastKey(const KeyRange& range);
    // The first limit rows of range in key order, keys and values in one statement: a
    // reader of a whole subtree pays one search instead of one per node. The rows replace
    // those of into, whose strings keep their room: a reader that passes the same vector
    // batch after batch allocates nothing once it has grown.
    void rows(const KeyRange& range, std::size_t limit, std::vector<Row>& into);
    // The first limit keys of range, which must have an upper bound, in key order; they
    // replace those of into as rows() does. Returns changes() as it stood while they were
    // read: the keys are still what the file holds while changes() returns the same.
    std::uint64_t keys(const KeyRange& range, std::size_t limit, std::vector<std::string>& into);
    // Reads key, calls compute with its value, stores and returns the result; no other
    // writer can come between the read and the write. compute must not call this object.
    std::string
    update(std::string_view key,
           const std::function<std::string(const std::optional<std::string>&)>& compute);

    // Commits every write made so far, by any thread. Throws StorageError when the commit
    // fails: those writes are then undone.
    void commit();
    // Tells this database apart from every other opened by the process, while it runs.
    std::uint64_t id() const { return m_id; }
    // Moves on before every write and when a failed commit undoes a batch; only grows.
    std::uint64_t changes() const { return m_changes.load(std::memory_order_acquire); }
    // Batches committed so far; only grows.
    std::uint64_t commits() const { return m_commits.load(std::memory_order_relaxed); }
    // Throws StorageError (once) when a write the calling thread made since its last call
    // was undone by a failed commit or a failed statement, whoever's; commit() first.
    void checkOwnWrites();

private:
    class Connection;
    class Cursor;

    std::optional<std::string> edgeKey(const KeyRange& range, bool last);
    void beginWrite();
    StorageError lostWritesError() const;
    bool lostSince(std::uint64_t first) const; // a batch from first on was lost
    template <typename Fn> auto writing(Fn&& fn) -> decltype(fn());
    void loseBatch();
    bool roomLocked(std::size_t bytes);
    void requireRoomLocked(std::string_view key, std::size_t valueBytes);

    std::filesystem::path m_file;
    DatabaseOptions m_options;
    const std::uint64_t m_id; // tells this database apart in a thread's write marks
    std::mutex m_mutex;       // guards everything below and the connection's use
    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<Cursor> m_cursor; // the forward walk in progress, on m_connection
    std::uint64_t m_sizeLimit = 0;    // bytes; 0 is none
    std::uint64_t m_batch = 1;        // the number of the open (or next) batch of writes
    std::vector<std::uint64_t> m_failedBatches;
    StorageError::Cause m_lastFailure = StorageError::Cause::Other; // of a failed batch
    std::string m_lastFailureText;
    std::atomic<std::uint64_t> m_commits{0};
    std::atomic<std::uint64_t> m_changes{0}; // moved on under m_mutex, read without it
};

} // namespace oskra::server
