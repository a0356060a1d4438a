// SqliteGlobalStore: the persistent GlobalStore of the bundled server. One Database (one
// SQLite file) per configured database; the namespaces are the database names.
//
// Routing, decided here and nowhere else:
//   - a global whose name starts with "%" lives in %SYS; one starting with "mtemp" in TEMP;
//   - in the routine globals ^ROUTINE, ^rMAC, ^rINC and ^rOBJ an entry whose first
//     subscript starts with "%" lives in %SYS, every other entry in the namespace's own
//     database; reads of these globals merge both into one collation-ordered view;
//   - everything else lives in the namespace's own database.
// When %SYS or TEMP is not configured, their globals stay in the namespace's database.
// It does not parse M, check names or subscripts, or know about locks: the engine does.
// Writes gather in each database's open batch; commit() makes them durable, and so does
// a thread of the store every commitIntervalMs, for jobs that run long without a reply.
// A store belongs to one process: open it after fork(), never before.
#pragma once

#include "server/engine/GlobalStore.h"
#include "server/storage/internal/Database.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace oskra::server {

struct DatabaseConfig
{
    std::string name;           // the namespace: "%SYS", "USER", "TEMP", ...
    std::filesystem::path file; // its root file, created when missing
};

class SqliteGlobalStore : public GlobalStore
{
public:
    static constexpr const char* kSystemNamespace = "%SYS";
    static constexpr const char* kTempNamespace = "TEMP";

    // Opens (creating when missing) every database in order. Throws StorageError when a
    // file cannot be opened, std::invalid_argument for an empty or repeated name.
    explicit SqliteGlobalStore(const std::vector<DatabaseConfig>& databases,
                               DatabaseOptions options = {});
    ~SqliteGlobalStore() override;

    // Adds a database at run time (it becomes the last namespace). Same errors as above.
    void addDatabase(const std::string& name, const std::filesystem::path& file);
    // The root file of a namespace's database; std::invalid_argument when unknown.
    std::filesystem::path databaseFile(const std::string& nspace);

    // Namespace names compare without regard to letter case.
    std::vector<std::string> namespaces() override;
    bool namespaceExists(const std::string& nspace) override;

    std::optional<std::string> get(const std::string& nspace, const std::string& name,
                                   const Subscripts& subs) override;
    void set(const std::string& nspace, const std::string& name, const Subscripts& subs,
             const std::string& value) override;
    // Killing a whole routine global (no subscripts) from a namespace other than %SYS
    // removes that namespace's entries only; the percent entries stay in %SYS.
    void kill(const std::string& nspace, const std::string& name, const Subscripts& subs) override;
    int data(const std::string& nspace, const std::string& name, const Subscripts& subs) override;
    std::string order(const std::string& nspace, const std::string& name, const Subscripts& subs,
                      int direction) override;
    // The unsubscripted node is never a result, as for local variables. A trailing ""
    // subscript stands before the first (forward) or after the last (backward) child of
    // its parent; backward from no subscripts there is nothing.
    std::optional<Subscripts> query(const std::string& nspace, const std::string& name,
                                    const Subscripts& subs, int direction) override;
    // compute runs inside the write transaction; it must not write to this store.
    std::string
    update(const std::string& nspace, const std::string& name, const Subscripts& subs,
           const std::function<std::string(const std::optional<std::string>&)>& compute) override;
    std::vector<std::string> globalNames(const std::string& nspace) override;
    // Commits every database; then throws StorageError when a write of the calling thread
    // was undone by a failed commit.
    void commit() override;
    // Batches of writes committed so far, over every database; only grows.
    std::uint64_t commitCount() const;

private:
    // A slice of a global's key space held by one database.
    struct Part
    {
        Database* db;
        KeyRange range;
    };

    Database* findDatabase(const std::string& nspace) const;
    Database* requireDatabase(const std::string& nspace) const;
    // Valid until the calling thread's next call.
    const std::vector<Part>& partsOf(const std::string& nspace, const std::string& name) const;
    std::vector<Part> computeParts(const std::string& nspace, const std::string& name) const;
    static const Part& partHolding(const std::vector<Part>& parts, const std::string& key);
    std::optional<std::string> firstKey(const std::vector<Part>& parts,
                                        const KeyRange& range) const;
    std::optional<std::string> lastKey(const std::vector<Part>& parts, const KeyRange& range) const;
    void addLocked(const std::string& name, const std::filesystem::path& file);
    std::vector<Database*> databases() const;
    void commitPeriodically();

    struct Entry
    {
        std::string name;
        std::unique_ptr<Database> db;
    };
    const std::uint64_t m_id; // tells this store apart in a thread's remembered parts
    DatabaseOptions m_options;
    std::atomic<std::uint64_t> m_generation{0}; // counts the databases added
    mutable std::shared_mutex m_mutex;          // guards m_databases; databases are never removed
    std::vector<Entry> m_databases;
    std::mutex m_timerMutex;
    std::condition_variable m_timerWake;
    bool m_stopping = false;
    std::thread m_committer; // last: it starts when everything above exists
};

} // namespace oskra::server
