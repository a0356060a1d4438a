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
#include "server/storage/internal/ExtentSet.h"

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

struct ExtentConfig
{
    std::filesystem::path file;
    std::uint64_t sizeLimit = 0; // bytes; 0 is no limit
};

struct DatabaseConfig
{
    std::string name;                       // the namespace: "%SYS", "USER", "TEMP", ...
    std::filesystem::path file;             // its root file, created when missing
    std::uint64_t sizeLimit = 0;            // of the root file, bytes; 0 is no limit
    std::vector<ExtentConfig> extents = {}; // further files, in order (see ExtentSet.h)
    bool readOnly = false;                  // writes fail with <PROTECT>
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
    void addDatabase(const DatabaseConfig& config);
    // Brings the open databases up to a configuration read again while the server runs:
    // new databases are opened, new extents are added to open ones, size limits and the
    // read-only mark take the configured values. Nothing is closed: a database or extent that left
    // the configuration stays open until the server stops. Throws as addDatabase.
    void mount(const std::vector<DatabaseConfig>& databases);
    // Called before namespaces are listed or looked up, to mount what was configured
    // since (the daemon re-reads its database configuration when it changed).
    void setRefresher(std::function<void()> refresher);
    // The root file of a namespace's database; std::invalid_argument when unknown.
    std::filesystem::path databaseFile(const std::string& nspace);
    // Every file of a namespace's database, root first; std::invalid_argument when unknown.
    std::vector<std::filesystem::path> databaseFiles(const std::string& nspace);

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
    // Reads the subtree a few hundred nodes per statement.
    void descendants(const std::string& nspace, const std::string& name, const Subscripts& subs,
                     const std::function<bool(const Subscripts& below, const std::string& value)>&
                         visit) override;
    // compute runs inside the write transaction; it must not write to this store.
    std::string
    update(const std::string& nspace, const std::string& name, const Subscripts& subs,
           const std::function<std::string(const std::optional<std::string>&)>& compute) override;
    std::vector<std::string> globalNames(const std::string& nspace) override;
    // A few seeks: the nearest listed name past from in the namespace's database and in
    // %SYS, whichever comes first.
    std::string nextGlobalName(const std::string& nspace, const std::string& from,
                               int direction) override;
    // Commits every database; then throws StorageError when a write of the calling thread
    // was undone by a failed commit.
    void commit() override;
    // Batches of writes committed so far, over every database; only grows.
    std::uint64_t commitCount() const;

private:
    static constexpr std::size_t kRowsPerRead = 256;

    // A slice of a global's key space held by one database.
    struct Part
    {
        ExtentSet* db;
        KeyRange range;
    };

    ExtentSet* findDatabase(const std::string& nspace) const;
    ExtentSet* requireDatabase(const std::string& nspace) const;
    void refresh();
    // Valid until the calling thread's next call.
    const std::vector<Part>& partsOf(const std::string& nspace, const std::string& name) const;
    std::vector<Part> computeParts(const std::string& nspace, const std::string& name) const;
    static const Part& partHolding(const std::vector<Part>& parts, const std::string& key);
    static Database* walkedFile(const std::vector<Part>& parts);
    std::optional<std::string> firstKey(const std::vector<Part>& parts,
                                        const KeyRange& range) const;
    std::optional<std::string> lastKey(const std::vector<Part>& parts, const KeyRange& range) const;
    std::vector<ExtentSet*> databases() const;
    // Whether nspace sees data under global name (it is one of its globalNames).
    bool visibleFrom(const std::string& nspace, const std::string& name) const;
    // Throws <PROTECT> when db is read only; name is the global about to be written.
    void requireWritable(ExtentSet* db, const std::string& name) const;
    void commitPeriodically();

    struct Entry
    {
        std::string name;
        std::unique_ptr<ExtentSet> db;
    };
    const std::uint64_t m_id; // tells this store apart in a thread's remembered parts
    DatabaseOptions m_options;
    std::atomic<std::uint64_t> m_generation{0}; // counts the databases added
    mutable std::shared_mutex m_mutex;          // guards m_databases; databases are never removed
    std::vector<Entry> m_databases;
    std::mutex m_mountMutex; // one mount() at a time
    std::function<void()> m_refresher;
    std::mutex m_timerMutex;
    std::condition_variable m_timerWake;
    bool m_stopping = false;
    std::thread m_committer; // last: it starts when everything above exists
};

} // namespace oskra::server
