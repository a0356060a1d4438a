// ExtentSet: the files of one database, its root file first and then its extents, each a
// Database of its own with an optional size limit. It offers the Database operations the
// store uses, over all the files at once:
//   - a node lives in exactly one file; reads ask every file (a point read stops at the
//     file that has the key, a range read keeps the nearest key of all files);
//   - a write to an existing node stays in the file that holds it, unless its value grew
//     past that file's room: then it moves to a file with room; a new node goes to the
//     first file, in file order, with room for it, so the files fill one after another;
//   - when no file has room the write throws DatabaseFull and nothing is written.
// Writes are serialised by one mutex so that two threads never place the same new key in
// two files. Extents can be added and limits changed while the server runs; a file is
// never removed while it is open.
#pragma once

#include "server/storage/internal/Database.h"

#include <atomic>
#include <shared_mutex>

namespace oskra::server {

class ExtentSet
{
public:
    // Opens (creating when missing) the root file.
    ExtentSet(const std::filesystem::path& root, std::uint64_t limitBytes, DatabaseOptions options);

    const std::filesystem::path& file() const { return m_root->file(); }
    // Every file in order, root first.
    std::vector<std::filesystem::path> files() const;
    // Opens (creating when missing) one more extent after the last.
    void addExtent(const std::filesystem::path& file, std::uint64_t limitBytes);
    // index 0 is the root file; out of range is ignored.
    void setSizeLimit(std::size_t index, std::uint64_t limitBytes);
    // A read-only database is still read here; its store refuses writes before they come.
    void setReadOnly(bool readOnly) { m_readOnly.store(readOnly, std::memory_order_relaxed); }
    bool readOnly() const { return m_readOnly.load(std::memory_order_relaxed); }

    std::optional<std::string> get(std::string_view key);
    void put(std::string_view key, std::string_view value);
    void erase(const std::vector<KeyRange>& ranges);
    std::optional<std::string> firstKey(const KeyRange& range);
    std::optional<std::string> lastKey(const KeyRange& range);
    void rows(const KeyRange& range, std::size_t limit, std::vector<Row>& into);
    std::string
    update(std::string_view key,
           const std::function<std::string(const std::optional<std::string>&)>& compute);
    // Commits every file; the first failure is thrown after all were tried.
    void commit();
    void checkOwnWrites();
    // Successful commits of all the files (a performance counter).
    std::uint64_t commits() const;

    // The one file, or null once there are more (extents are never removed).
    Database* soleFile() const;

private:
    std::vector<Database*> snapshot() const;
    // The file holding key, else the first with room for bytes; DatabaseFull when none.
    Database* placeFor(const std::vector<Database*>& files, std::string_view key,
                       std::size_t bytes);
    void moveGrown(const std::vector<Database*>& files, Database* holder, std::string_view key,
                   const std::string& value);

    DatabaseOptions m_options;
    Database* m_root;
    mutable std::shared_mutex m_filesMutex; // guards m_files
    std::vector<std::unique_ptr<Database>> m_files;
    // m_root while it is the only file: files are only ever added, so a reader that sees
    // it may use it without the lock.
    std::atomic<Database*> m_sole{nullptr};
    std::mutex m_writeMutex; // one writer at a time across the files
    std::atomic<bool> m_readOnly{false};
};

} // namespace oskra::server
