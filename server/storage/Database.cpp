// One SQLite database file: its one connection, the schema, the prepared statements, and
// the batch of writes not yet committed. Statements are fixed texts with bound parameters;
// no key or value is ever spliced into SQL.
//
// Every call of every thread goes through the one connection, under m_mutex, so a write
// is seen by every reader as soon as the call returns, committed or not. Writes gather in
// one open transaction, the batch, until commit():
//
//      idle ──first write: BEGIN IMMEDIATE──► batch open ──commit()──► COMMIT
//        ▲                                        │                      │  │
//        │                  a statement fails and │                 done │  │ fails
//        │                  SQLite drops the      ▼                      │  ▼
//        ├──────────────────────────────── batch lost ◄──── ROLLBACK ────│──┘
//        └───────────────────────────────────────────────────────────────┘
//               (a killed process leaves an uncommitted WAL tail, which SQLite
//                ignores at the next open: a batch is there whole or not at all)
//
// A committed batch is in the WAL file when COMMIT returns (synchronous=NORMAL), so it
// survives the process being killed; FULL also syncs it to the disk. A lost batch is
// remembered by number, and each thread remembers the first batch it wrote to in each
// database since it last checked: checkOwnWrites() tells a thread that its writes went
// with a failed commit, even when another thread's commit() is the one that failed.
#include "server/storage/internal/Database.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <system_error>

namespace oskra::server {

namespace {

constexpr std::int32_t kApplicationId = 0x4F534B44; // "OSKD": a database of this server
constexpr int kFormatVersion = 1;

enum Statement
{
    stGet,
    stPut,
    stEraseIn,
    stEraseFrom,
    stLastIn,
    stLastFrom,
    stBegin,
    stCommit,
    stSavepoint,
    stRelease,
    stWalk,
    stRowsIn,
    stRowsFrom,
    stKeysFrom,
    stCount
};

// One text per Statement, in the same order. ?1 is a key or range start, ?2 a value or
// range end.
constexpr const char* kStatementTexts[stCount] = {
    "SELECT value FROM nodes WHERE key = ?1",
    "INSERT OR REPLACE INTO nodes(key, value) VALUES(?1, ?2)",
    "DELETE FROM nodes WHERE key >= ?1 AND key < ?2",
    "DELETE FROM nodes WHERE key >= ?1",
    "SELECT key FROM nodes WHERE key >= ?1 AND key < ?2 ORDER BY key DESC LIMIT 1",
    "SELECT key FROM nodes WHERE key >= ?1 ORDER BY key DESC LIMIT 1",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "SAVEPOINT erase",
    "RELEASE erase",
    "SELECT key FROM nodes WHERE key >= ?1 ORDER BY key",
    "SELECT key, value FROM nodes WHERE key >= ?1 AND key < ?2 ORDER BY key LIMIT ?3",
    "SELECT key, value FROM nodes WHERE key >= ?1 ORDER BY key LIMIT ?2",
    // The walk's text again, for reads that stop themselves: SQLite then checks no bound
    // and counts no limit on every row.
    "SELECT key FROM nodes WHERE key >= ?1 ORDER BY key",
};

constexpr const char* kSchema =
    "CREATE TABLE nodes(key BLOB PRIMARY KEY, value BLOB NOT NULL) WITHOUT ROWID";

std::string_view columnView(sqlite3_stmt* statement, int column)
{
    const void* data = sqlite3_column_blob(statement, column);
    int size = sqlite3_column_bytes(statement, column);
    return data ? std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size))
                : std::string_view();
}

std::string columnBlob(sqlite3_stmt* statement, int column)
{
    return std::string(columnView(statement, column));
}

// SQLite counts every allocation under a process-wide mutex so that it can report its
// memory use, which nothing here asks for: without the count a write takes that mutex
// several times less. The setting only takes before SQLite's first use in the process;
// later it is refused, harmlessly.
void configureSqliteOnce()
{
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Connection: the sqlite3 handle with its prepared statements, used under m_mutex.

class Database::Connection
{
public:
    Connection(const std::filesystem::path& file, const DatabaseOptions& options)
        : m_file(file.string())
    {
        configureSqliteOnce();
        int rc = sqlite3_open_v2(m_file.c_str(), &m_handle,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            std::string message = m_handle ? sqlite3_errmsg(m_handle) : sqlite3_errstr(rc);
            sqlite3_close(m_handle);
            throw StorageError("cannot open database " + m_file + ": " + message);
        }
        try {
            sqlite3_extended_result_codes(m_handle, 1);
            sqlite3_busy_timeout(m_handle, options.busyTimeoutMs);
            // The server is the only process that opens its files: holding the lock for
            // good spares every read its own lock and unlock (a quarter of a $ORDER step).
            exec("PRAGMA locking_mode=EXCLUSIVE");
            exec("PRAGMA journal_mode=WAL");
            exec(options.sync == DatabaseOptions::Sync::Full ? "PRAGMA synchronous=FULL"
                                                             : "PRAGMA synchronous=NORMAL");
            if (options.cacheKiB > 0)
                exec(("PRAGMA cache_size=-" + std::to_string(options.cacheKiB)).c_str());
            ensureSchema();
            for (int i = 0; i < stCount; ++i) {
                if (sqlite3_prepare_v3(m_handle, kStatementTexts[i], -1, SQLITE_PREPARE_PERSISTENT,
                                       &m_statements[i], nullptr) != SQLITE_OK)
                    fail("prepare");
            }
        } catch (...) {
            close();
            throw;
        }
    }

    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool inTransaction() const { return sqlite3_get_autocommit(m_handle) == 0; }
    sqlite3* handle() const { return m_handle; }
    sqlite3_stmt* statement(Statement which) const { return m_statements[which]; }

    [[noreturn]] void fail(const std::string& what)
    {
        throw StorageError("database " + m_file + ": " + what + ": " + sqlite3_errmsg(m_handle),
                           causeOf(sqlite3_errcode(m_handle)));
    }
    static StorageError::Cause causeOf(int code)
    {
        switch (code & 0xff) {
        case SQLITE_FULL:
            return StorageError::Cause::DiskFull;
        case SQLITE_IOERR:
            return StorageError::Cause::InputOutput;
        default:
            return StorageError::Cause::Other;
        }
    }

    // A prepared statement bound to its parameters for one use; reset when it goes away.
    class Use
    {
    public:
        Use(Connection& connection, Statement which)
            : m_connection(connection), m_statement(connection.m_statements[which])
        {
        }
        ~Use()
        {
            sqlite3_reset(m_statement);
            sqlite3_clear_bindings(m_statement);
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

        Use& bind(int index, std::string_view bytes)
        {
            static const char empty = 0; // a null pointer would bind NULL, not a blob
            if (sqlite3_bind_blob(m_statement, index, bytes.empty() ? &empty : bytes.data(),
                                  static_cast<int>(bytes.size()), SQLITE_STATIC) != SQLITE_OK)
                m_connection.fail("bind");
            return *this;
        }
        // True while a row is available; throws on error.
        bool step()
        {
            int rc = sqlite3_step(m_statement);
            if (rc == SQLITE_ROW)
                return true;
            if (rc == SQLITE_DONE)
                return false;
            m_connection.fail(sqlite3_sql(m_statement));
        }
        Use& bind(int index, std::int64_t number)
        {
            if (sqlite3_bind_int64(m_statement, index, number) != SQLITE_OK)
                m_connection.fail("bind");
            return *this;
        }
        std::string column(int index) { return columnBlob(m_statement, index); }
        // Valid until the next step.
        std::string_view columnView(int index)
        {
            return oskra::server::columnView(m_statement, index);
        }

    private:
        Connection& m_connection;
        sqlite3_stmt* m_statement;
    };

private:
    void exec(const char* sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(m_handle, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw StorageError("database " + m_file + ": " + sql + ": " + message);
        }
    }

public:
    std::int64_t queryInt(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_handle, sql, -1, &statement, nullptr) != SQLITE_OK)
            fail(sql);
        int rc = sqlite3_step(statement);
        std::int64_t value = rc == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
        sqlite3_finalize(statement);
        if (rc != SQLITE_ROW)
            fail(sql);
        return value;
    }

    // A new file gets the table and this server's marks; an existing one must carry them.
    void ensureSchema()
    {
        if (queryInt("PRAGMA application_id") == kApplicationId) {
            checkVersion();
            return;
        }
        exec("BEGIN IMMEDIATE");
        try {
            std::int64_t id = queryInt("PRAGMA application_id");
            if (id != kApplicationId) {
                if (id != 0 || queryInt("SELECT count(*) FROM sqlite_schema") != 0)
                    throw StorageError(m_file + " is not a database of this server");
                exec(kSchema);
                exec("PRAGMA application_id=1330858820"); // kApplicationId
                exec("PRAGMA user_version=1");            // kFormatVersion
            }
            exec("COMMIT");
        } catch (...) {
            sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        checkVersion();
    }

    void checkVersion()
    {
        if (queryInt("PRAGMA user_version") > kFormatVersion)
            throw StorageError(m_file + " was written by a newer version of this server");
    }

    void close()
    {
        for (sqlite3_stmt*& statement : m_statements) {
            sqlite3_finalize(statement);
            statement = nullptr;
        }
        sqlite3_close(m_handle);
        m_handle = nullptr;
    }

    std::string m_file;
    sqlite3* m_handle = nullptr;
    sqlite3_stmt* m_statements[stCount] = {};
};

static_assert(kApplicationId == 1330858820, "the PRAGMA text above spells this value");

// ---------------------------------------------------------------------------------------
// Cursor: a forward walk ($ORDER, $QUERY) asks for the first key past the one it was
// given last, which is nearly always the very next row. The cursor stays on the row it
// returned, and a later question that starts past that row is answered by stepping on
// instead of a new search from the root of the tree. Any write puts it back to idle:
// the rows between may have changed.

class Database::Cursor
{
public:
    explicit Cursor(Connection& connection)
        : m_connection(connection), m_statement(connection.statement(stWalk))
    {
    }
    ~Cursor() { reset(); }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    void reset()
    {
        if (m_active) {
            sqlite3_reset(m_statement);
            sqlite3_clear_bindings(m_statement);
            m_active = false;
        }
    }

    // The smallest key >= lo, or nullopt.
    std::optional<std::string> first(const std::string& lo)
    {
        if (m_active && lo > m_row) {
            // A few steps are cheaper than a search; a walk that skips a large subtree
            // searches anew.
            for (int steps = 0; steps < kMaxSteps && m_active; ++steps) {
                if (!step())
                    return std::nullopt;
                if (m_row >= lo)
                    return m_row;
            }
        }
        reset();
        m_key = lo; // the statement reads the bound bytes until it is reset
        static const char empty = 0;
        if (sqlite3_bind_blob(m_statement, 1, m_key.empty() ? &empty : m_key.data(),
                              static_cast<int>(m_key.size()), SQLITE_STATIC) != SQLITE_OK)
            m_connection.fail("bind");
        m_active = true;
        if (!step())
            return std::nullopt;
        return m_row;
    }

private:
    static constexpr int kMaxSteps = 4;

    // Moves to the next row; false (and idle) past the last one.
    bool step()
    {
        int rc = sqlite3_step(m_statement);
        if (rc == SQLITE_ROW) {
            m_row.assign(columnView(m_statement, 0)); // keeps the row's capacity
            return true;
        }
        reset();
        if (rc != SQLITE_DONE)
            m_connection.fail("walk");
        return false;
    }

    Connection& m_connection;
    sqlite3_stmt* m_statement;
    bool m_active = false;
    std::string m_key; // the bound start of the walk
    std::string m_row; // the row the statement is on
};

// ---------------------------------------------------------------------------------------
// Database

namespace {

// What the calling thread wrote to which database, in which batch: a thread learns from
// these whether a failed commit took one of its writes with it.
struct WriteMark
{
    std::uint64_t database;
    std::uint64_t batch;
};
thread_local std::vector<WriteMark> t_writeMarks;

// The calling thread's mark for a database, or t_writeMarks.end().
std::vector<WriteMark>::iterator ownMark(std::uint64_t database)
{
    return std::find_if(t_writeMarks.begin(), t_writeMarks.end(),
                        [database](const WriteMark& m) { return m.database == database; });
}

std::uint64_t nextDatabaseId()
{
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

} // namespace

Database::Database(std::filesystem::path file, DatabaseOptions options)
    : m_file(std::move(file)), m_options(options), m_id(nextDatabaseId())
{
    if (m_file.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(m_file.parent_path(), error);
        if (error)
            throw StorageError("cannot create the directory of " + m_file.string() + ": " +
                               error.message());
    }
    m_connection = std::make_unique<Connection>(m_file, m_options);
    m_cursor = std::make_unique<Cursor>(*m_connection);
}

Database::~Database()
{
    try {
        commit();
    } catch (const StorageError&) {
        // Nobody is left to tell; SQLite drops the open transaction with the connection.
    }
    m_cursor.reset();
}

void Database::createFile(const std::filesystem::path& file, DatabaseOptions options)
{
    Database database(file, options);
}

std::optional<std::string> Database::get(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    Connection::Use use(*m_connection, stGet);
    use.bind(1, key);
    if (!use.step())
        return std::nullopt;
    return use.column(0);
}

void Database::beginWrite()
{
    m_cursor->reset();
    // Before the write: a reader that sees the old count cannot have read what it writes.
    m_changes.fetch_add(1, std::memory_order_acq_rel);
    // The mark keeps the first batch written since the thread last checked. When a batch
    // since then was lost (another thread's commit failed), the job learns it here, before
    // it writes on as if its earlier writes were stored.
    auto mark = ownMark(m_id);
    if (mark != t_writeMarks.end() && lostSince(mark->batch)) {
        t_writeMarks.erase(mark);
        throw lostWritesError();
    }
    if (!m_connection->inTransaction())
        Connection::Use(*m_connection, stBegin).step();
    if (mark == t_writeMarks.end())
        t_writeMarks.push_back({m_id, m_batch});
}

StorageError Database::lostWritesError() const
{
    return StorageError("a failed commit undid writes of this job (" + m_lastFailureText + ")",
                        m_lastFailure);
}

// A failed statement may take the whole transaction with it (SQLite rolls back on a full
// disk or an I/O error): then every write of the batch is gone, not just this one.
template <typename Fn> auto Database::writing(Fn&& fn) -> decltype(fn())
{
    beginWrite();
    try {
        return fn();
    } catch (const StorageError& e) {
        if (!m_connection->inTransaction()) {
            m_lastFailure = e.cause();
            m_lastFailureText = e.what();
            loseBatch();
        }
        throw;
    } catch (...) {
        if (!m_connection->inTransaction())
            loseBatch();
        throw;
    }
}

void Database::loseBatch()
{
    m_changes.fetch_add(1, std::memory_order_acq_rel); // the batch's writes are undone
    m_failedBatches.push_back(m_batch);
    ++m_batch;
}

// The room check is conservative: pages in use (the free list is reused before the file
// grows) plus twice the new bytes and two pages for a split of the B-tree must fit.
bool Database::roomLocked(std::size_t bytes)
{
    if (m_sizeLimit == 0)
        return true;
    const std::int64_t pageSize = m_connection->queryInt("PRAGMA page_size");
    const std::int64_t used = m_connection->queryInt("PRAGMA page_count") -
                              m_connection->queryInt("PRAGMA freelist_count");
    const std::uint64_t need =
        static_cast<std::uint64_t>(used + 2) * static_cast<std::uint64_t>(pageSize) +
        2 * static_cast<std::uint64_t>(bytes);
    return need <= m_sizeLimit;
}

// A value replaced by one no longer than itself needs no new room: a full file can still
// have its nodes changed.
void Database::requireRoomLocked(std::string_view key, std::size_t valueBytes)
{
    if (roomLocked(key.size() + valueBytes))
        return;
    Connection::Use use(*m_connection, stGet);
    use.bind(1, key);
    if (!use.step() || use.column(0).size() < valueBytes)
        throw DatabaseFull("database " + m_file.string() + " has reached its size limit");
}

void Database::setSizeLimit(std::uint64_t bytes)
{
    std::lock_guard lock(m_mutex);
    m_sizeLimit = bytes;
}

std::uint64_t Database::sizeLimit()
{
    std::lock_guard lock(m_mutex);
    return m_sizeLimit;
}

bool Database::hasRoomFor(std::size_t bytes)
{
    std::lock_guard lock(m_mutex);
    return roomLocked(bytes);
}

void Database::put(std::string_view key, std::string_view value)
{
    std::lock_guard lock(m_mutex);
    requireRoomLocked(key, value.size());
    writing([&] { Connection::Use(*m_connection, stPut).bind(1, key).bind(2, value).step(); });
}

void Database::erase(const std::vector<KeyRange>& ranges)
{
    std::lock_guard lock(m_mutex);
    writing([&] {
        // Several ranges go together or not at all, even inside the open batch.
        const bool several = ranges.size() > 1;
        if (several)
            Connection::Use(*m_connection, stSavepoint).step();
        try {
            for (const KeyRange& range : ranges) {
                if (range.hi.empty()) {
                    Connection::Use(*m_connection, stEraseFrom).bind(1, range.lo).step();
                } else if (range.lo < range.hi) {
                    Connection::Use(*m_connection, stEraseIn)
                        .bind(1, range.lo)
                        .bind(2, range.hi)
                        .step();
                }
            }
        } catch (...) {
            if (several && m_connection->inTransaction()) {
                sqlite3_exec(m_connection->handle(), "ROLLBACK TO erase", nullptr, nullptr,
                             nullptr);
                sqlite3_exec(m_connection->handle(), "RELEASE erase", nullptr, nullptr, nullptr);
            }
            throw;
        }
        if (several)
            Connection::Use(*m_connection, stRelease).step();
    });
}

std::optional<std::string> Database::firstKey(const KeyRange& range)
{
    return edgeKey(range, false);
}

std::optional<std::string> Database::lastKey(const KeyRange& range)
{
    return edgeKey(range, true);
}

// The lowest (last false) or highest key inside range; an empty hi means no upper bound.
std::optional<std::string> Database::edgeKey(const KeyRange& range, bool last)
{
    const bool bounded = !range.hi.empty();
    if (bounded && range.lo >= range.hi)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    if (!last) {
        std::optional<std::string> key = m_cursor->first(range.lo);
        if (key && bounded && *key >= range.hi)
            return std::nullopt;
        return key;
    }
    const Statement which = bounded ? stLastIn : stLastFrom;
    Connection::Use use(*m_connection, which);
    use.bind(1, range.lo);
    if (bounded)
        use.bind(2, range.hi);
    if (!use.step())
        return std::nullopt;
    return use.column(0);
}

void Database::rows(const KeyRange& range, std::size_t limit, std::vector<Row>& into)
{
    std::size_t count = 0;
    const bool bounded = !range.hi.empty();
    if (limit > 0 && !(bounded && range.lo >= range.hi)) {
        std::lock_guard lock(m_mutex);
        Connection::Use use(*m_connection, bounded ? stRowsIn : stRowsFrom);
        use.bind(1, range.lo);
        if (bounded)
            use.bind(2, range.hi);
        use.bind(bounded ? 3 : 2, static_cast<std::int64_t>(limit));
        while (use.step()) {
            if (count == into.size())
                into.emplace_back();
            // assign() keeps the capacity of the row that was there.
            into[count].key.assign(use.columnView(0));
            into[count].value.assign(use.columnView(1));
            ++count;
        }
    }
    into.resize(count);
}

std::uint64_t Database::keys(const KeyRange& range, std::size_t limit,
                             std::vector<std::string>& into)
{
    if (range.hi.empty())
        throw std::invalid_argument("Database::keys needs a bounded range");
    std::size_t count = 0;
    std::lock_guard lock(m_mutex);
    if (limit > 0 && range.lo < range.hi) {
        Connection::Use use(*m_connection, stKeysFrom);
        use.bind(1, range.lo);
        while (count < limit && use.step()) {
            const std::string_view key = use.columnView(0);
            if (key >= range.hi)
                break;
            if (count == into.size())
                into.emplace_back();
            into[count].assign(key); // keeps the string's room
            ++count;
        }
    }
    into.resize(count);
    return m_changes.load(std::memory_order_relaxed);
}

std::string
Database::update(std::string_view key,
                 const std::function<std::string(const std::optional<std::string>&)>& compute)
{
    // The mutex is held from the read to the write: no other writer comes in between.
    std::lock_guard lock(m_mutex);
    std::optional<std::string> current;
    {
        Connection::Use use(*m_connection, stGet);
        use.bind(1, key);
        if (use.step())
            current = use.column(0);
    }
    std::string next = compute(current);
    requireRoomLocked(key, next.size());
    writing([&] { Connection::Use(*m_connection, stPut).bind(1, key).bind(2, next).step(); });
    return next;
}

void Database::commit()
{
    std::lock_guard lock(m_mutex);
    if (!m_connection->inTransaction())
        return;
    m_cursor->reset();
    try {
        Connection::Use(*m_connection, stCommit).step();
    } catch (const StorageError& e) {
        if (m_connection->inTransaction())
            sqlite3_exec(m_connection->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        m_lastFailure = e.cause();
        m_lastFailureText = e.what();
        loseBatch();
        throw;
    }
    ++m_batch;
    m_commits.fetch_add(1, std::memory_order_relaxed);
}

void Database::checkOwnWrites()
{
    std::lock_guard lock(m_mutex);
    auto mark = ownMark(m_id);
    if (mark == t_writeMarks.end() || mark->batch == m_batch)
        return; // nothing written, or only to the open batch
    const bool lost = lostSince(mark->batch);
    t_writeMarks.erase(mark);
    if (lost)
        throw lostWritesError();
}

bool Database::lostSince(std::uint64_t first) const
{
    // Batches are numbered upward and a lost one is only ever appended: the newest loss
    // tells whether any batch from first on was lost, and with it the thread's writes.
    return !m_failedBatches.empty() && m_failedBatches.back() >= first;
}

} // namespace oskra::server
