// One SQLite database file: connections, the schema, the prepared statements, and the
// write transaction. Statements are fixed texts with bound parameters; no key or value
// is ever spliced into SQL.
//
// The write transaction (every put, erase and update):
//
//      idle ──lock m_writeMutex, BEGIN IMMEDIATE──► writing
//                                                     │ statements, the update callback
//                     ┌──────────── all succeeded ────┤
//                     ▼                               │ a statement or the callback throws,
//                  COMMIT ── fails ──┐                │ or the process dies here
//                     │              ▼                ▼
//                     │           ROLLBACK ◄──────────┘  (a killed process leaves an
//                     ▼              │                    uncommitted WAL tail, which
//      idle (durable: the WAL      idle (nothing of     SQLite ignores at next open)
//      frame is written; with       it is stored)
//      FULL also synced)
//
// BEGIN IMMEDIATE takes SQLite's write lock before the first read, so an update's read
// and write see no other writer in between, in this process or another.
// Reads run outside transactions on pooled connections; WAL lets them proceed while a
// writer commits, each seeing the last committed state.
#include "server/storage/internal/Database.h"

#include <sqlite3.h>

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
    stFirstIn,
    stFirstFrom,
    stLastIn,
    stLastFrom,
    stBegin,
    stCommit,
    stRollback,
    stCount
};

// One text per Statement, in the same order. ?1 is a key or range start, ?2 a value or
// range end.
constexpr const char* kStatementTexts[stCount] = {
    "SELECT value FROM nodes WHERE key = ?1",
    "INSERT OR REPLACE INTO nodes(key, value) VALUES(?1, ?2)",
    "DELETE FROM nodes WHERE key >= ?1 AND key < ?2",
    "DELETE FROM nodes WHERE key >= ?1",
    "SELECT key FROM nodes WHERE key >= ?1 AND key < ?2 ORDER BY key LIMIT 1",
    "SELECT key FROM nodes WHERE key >= ?1 ORDER BY key LIMIT 1",
    "SELECT key FROM nodes WHERE key >= ?1 AND key < ?2 ORDER BY key DESC LIMIT 1",
    "SELECT key FROM nodes WHERE key >= ?1 ORDER BY key DESC LIMIT 1",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
};

constexpr const char* kSchema =
    "CREATE TABLE nodes(key BLOB PRIMARY KEY, value BLOB NOT NULL) WITHOUT ROWID";

std::string columnBlob(sqlite3_stmt* statement, int column)
{
    const void* data = sqlite3_column_blob(statement, column);
    int size = sqlite3_column_bytes(statement, column);
    return data ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size))
                : std::string();
}

} // namespace

// ---------------------------------------------------------------------------------------
// Connection: one sqlite3 handle with its prepared statements, used by one thread at a time.

class Database::Connection
{
public:
    Connection(const std::filesystem::path& file, const DatabaseOptions& options)
        : m_file(file.string())
    {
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
            exec("PRAGMA journal_mode=WAL");
            exec(options.sync == DatabaseOptions::Sync::Full ? "PRAGMA synchronous=FULL"
                                                             : "PRAGMA synchronous=NORMAL");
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

    [[noreturn]] void fail(const std::string& what)
    {
        throw StorageError("database " + m_file + ": " + what + ": " + sqlite3_errmsg(m_handle));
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
        std::string column(int index) { return columnBlob(m_statement, index); }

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
// Lease: a pooled connection for the duration of one call.

class Database::Lease
{
public:
    explicit Lease(Database& database) : m_database(database), m_connection(database.acquire()) {}
    ~Lease() { m_database.release(std::move(m_connection)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Connection& operator*() { return *m_connection; }

private:
    Database& m_database;
    std::unique_ptr<Connection> m_connection;
};

// ---------------------------------------------------------------------------------------
// WriteTransaction: the state machine drawn at the top of this file.

class Database::WriteTransaction
{
public:
    explicit WriteTransaction(Database& database) : m_lock(database.m_writeMutex), m_lease(database)
    {
        Connection::Use(*m_lease, stBegin).step();
    }
    ~WriteTransaction()
    {
        if ((*m_lease).inTransaction()) {
            try {
                Connection::Use(*m_lease, stRollback).step();
            } catch (const StorageError&) {
                // The connection is dropped by release() when still inside a transaction.
            }
        }
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    Connection& connection() { return *m_lease; }
    void commit() { Connection::Use(*m_lease, stCommit).step(); }

private:
    std::lock_guard<std::mutex> m_lock;
    Lease m_lease;
};

// ---------------------------------------------------------------------------------------
// Database

Database::Database(std::filesystem::path file, DatabaseOptions options)
    : m_file(std::move(file)), m_options(options)
{
    if (m_file.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(m_file.parent_path(), error);
        if (error)
            throw StorageError("cannot create the directory of " + m_file.string() + ": " +
                               error.message());
    }
    release(std::make_unique<Connection>(m_file, m_options)); // creates and checks the file
}

Database::~Database() = default;

void Database::createFile(const std::filesystem::path& file, DatabaseOptions options)
{
    Database database(file, options);
}

std::unique_ptr<Database::Connection> Database::acquire()
{
    {
        std::lock_guard<std::mutex> lock(m_poolMutex);
        if (!m_idle.empty()) {
            std::unique_ptr<Connection> connection = std::move(m_idle.back());
            m_idle.pop_back();
            return connection;
        }
    }
    return std::make_unique<Connection>(m_file, m_options);
}

void Database::release(std::unique_ptr<Connection> connection)
{
    if (!connection || connection->inTransaction())
        return; // a connection that could not roll back is closed, not reused
    std::lock_guard<std::mutex> lock(m_poolMutex);
    if (m_idle.size() < std::max<std::size_t>(m_options.maxIdleConnections, 1))
        m_idle.push_back(std::move(connection));
}

std::optional<std::string> Database::get(std::string_view key)
{
    Lease lease(*this);
    Connection::Use use(*lease, stGet);
    use.bind(1, key);
    if (!use.step())
        return std::nullopt;
    return use.column(0);
}

void Database::put(std::string_view key, std::string_view value)
{
    WriteTransaction transaction(*this);
    Connection::Use(transaction.connection(), stPut).bind(1, key).bind(2, value).step();
    transaction.commit();
}

void Database::erase(const std::vector<KeyRange>& ranges)
{
    WriteTransaction transaction(*this);
    for (const KeyRange& range : ranges) {
        if (range.hi.empty()) {
            Connection::Use(transaction.connection(), stEraseFrom).bind(1, range.lo).step();
        } else if (range.lo < range.hi) {
            Connection::Use(transaction.connection(), stEraseIn)
                .bind(1, range.lo)
                .bind(2, range.hi)
                .step();
        }
    }
    transaction.commit();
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
    const Statement which =
        last ? (bounded ? stLastIn : stLastFrom) : (bounded ? stFirstIn : stFirstFrom);
    Lease lease(*this);
    Connection::Use use(*lease, which);
    use.bind(1, range.lo);
    if (bounded)
        use.bind(2, range.hi);
    if (!use.step())
        return std::nullopt;
    return use.column(0);
}

std::string
Database::update(std::string_view key,
                 const std::function<std::string(const std::optional<std::string>&)>& compute)
{
    WriteTransaction transaction(*this);
    std::optional<std::string> current;
    {
        Connection::Use use(transaction.connection(), stGet);
        use.bind(1, key);
        if (use.step())
            current = use.column(0);
    }
    std::string next = compute(current);
    Connection::Use(transaction.connection(), stPut).bind(1, key).bind(2, next).step();
    transaction.commit();
    return next;
}

} // namespace oskra::server
