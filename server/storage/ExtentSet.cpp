// ExtentSet.h. A database of one file is the common case: every operation then goes
// straight to that file, as before extents existed.
#include "server/storage/internal/ExtentSet.h"

#include "server/storage/internal/KeyEncoding.h"

#include <algorithm>
#include <exception>
#include <iterator>

namespace oskra::server {

ExtentSet::ExtentSet(const std::filesystem::path& root, std::uint64_t limitBytes,
                     DatabaseOptions options)
    : m_options(options)
{
    m_files.push_back(std::make_unique<Database>(root, options));
    m_root = m_files.front().get();
    m_root->setSizeLimit(limitBytes);
    m_sole = m_root;
}

std::vector<Database*> ExtentSet::snapshot() const
{
    std::shared_lock lock(m_filesMutex);
    std::vector<Database*> out;
    out.reserve(m_files.size());
    for (const auto& file : m_files)
        out.push_back(file.get());
    return out;
}

Database* ExtentSet::soleFile() const
{
    return m_sole.load(std::memory_order_acquire);
}

std::vector<std::filesystem::path> ExtentSet::files() const
{
    std::vector<std::filesystem::path> out;
    for (Database* db : snapshot())
        out.push_back(db->file());
    return out;
}

void ExtentSet::addExtent(const std::filesystem::path& file, std::uint64_t limitBytes)
{
    auto db = std::make_unique<Database>(file, m_options);
    db->setSizeLimit(limitBytes);
    std::lock_guard writer(m_writeMutex);
    std::unique_lock lock(m_filesMutex);
    m_files.push_back(std::move(db));
    m_sole = nullptr;
}

void ExtentSet::setSizeLimit(std::size_t index, std::uint64_t limitBytes)
{
    std::vector<Database*> files = snapshot();
    if (index < files.size())
        files[index]->setSizeLimit(limitBytes);
}

std::optional<std::string> ExtentSet::get(std::string_view key)
{
    if (Database* only = soleFile())
        return only->get(key);
    for (Database* db : snapshot()) {
        if (std::optional<std::string> value = db->get(key))
            return value;
    }
    return std::nullopt;
}

Database* ExtentSet::placeFor(const std::vector<Database*>& files, std::string_view key,
                              std::size_t bytes)
{
    for (Database* db : files) {
        if (db->get(key))
            return db; // its own room check follows in put/update
    }
    for (Database* db : files) {
        if (db->hasRoomFor(bytes))
            return db;
    }
    throw DatabaseFull("every file of database " + m_root->file().string() +
                       " has reached its size limit");
}

void ExtentSet::put(std::string_view key, std::string_view value)
{
    if (Database* only = soleFile())
        return only->put(key, value);
    std::vector<Database*> files = snapshot();
    std::lock_guard writer(m_writeMutex);
    Database* place = placeFor(files, key, key.size() + value.size());
    try {
        place->put(key, value);
    } catch (const DatabaseFull&) {
        moveGrown(files, place, key, std::string(value));
    }
}

// A node whose value grew past the room of its file moves to a file with room: written
// there first, then removed from its old file. The files commit last to first, so a
// crash between the two leaves the node in both (the old value wins) and never in none.
void ExtentSet::moveGrown(const std::vector<Database*>& files, Database* holder,
                          std::string_view key, const std::string& value)
{
    for (Database* db : files) {
        if (db != holder && db->hasRoomFor(key.size() + value.size())) {
            db->put(key, value);
            const std::string node(key);
            holder->erase({{node, keys::immediateSuccessor(node)}});
            return;
        }
    }
    throw DatabaseFull("every file of database " + m_root->file().string() +
                       " has reached its size limit");
}

void ExtentSet::erase(const std::vector<KeyRange>& ranges)
{
    std::lock_guard writer(m_writeMutex);
    if (Database* only = soleFile()) {
        only->erase(ranges);
        return;
    }
    for (Database* db : snapshot())
        db->erase(ranges);
}

std::optional<std::string> ExtentSet::firstKey(const KeyRange& range)
{
    if (Database* only = soleFile())
        return only->firstKey(range);
    std::optional<std::string> best;
    for (Database* db : snapshot()) {
        std::optional<std::string> key = db->firstKey(range);
        if (key && (!best || *key < *best))
            best = std::move(key);
    }
    return best;
}

std::optional<std::string> ExtentSet::lastKey(const KeyRange& range)
{
    if (Database* only = soleFile())
        return only->lastKey(range);
    std::optional<std::string> best;
    for (Database* db : snapshot()) {
        std::optional<std::string> key = db->lastKey(range);
        if (key && (!best || *key > *best))
            best = std::move(key);
    }
    return best;
}

void ExtentSet::rows(const KeyRange& range, std::size_t limit, std::vector<Row>& into)
{
    std::vector<Database*> files = snapshot();
    if (files.size() == 1) {
        files.front()->rows(range, limit, into);
        return;
    }
    // A node lives in one file only, so the first limit rows of all the files together
    // are among the first limit rows of each.
    std::vector<Row> merged;
    std::vector<Row> part;
    for (Database* db : files) {
        db->rows(range, limit, part);
        std::move(part.begin(), part.end(), std::back_inserter(merged));
    }
    std::sort(merged.begin(), merged.end(),
              [](const Row& a, const Row& b) { return a.key < b.key; });
    if (merged.size() > limit)
        merged.resize(limit);
    into = std::move(merged);
}

std::string
ExtentSet::update(std::string_view key,
                  const std::function<std::string(const std::optional<std::string>&)>& compute)
{
    std::vector<Database*> files = snapshot();
    if (files.size() == 1)
        return m_root->update(key, compute);
    std::lock_guard writer(m_writeMutex);
    // $INCREMENT-sized values: the key and a number.
    Database* place = placeFor(files, key, key.size() + 32);
    try {
        return place->update(key, compute);
    } catch (const DatabaseFull&) {
        // No other writer comes in while m_writeMutex is held: read, compute, move.
        std::string next = compute(place->get(key));
        moveGrown(files, place, key, next);
        return next;
    }
}

void ExtentSet::commit()
{
    std::exception_ptr failure;
    std::vector<Database*> files = snapshot();
    for (auto db = files.rbegin(); db != files.rend(); ++db) {
        try {
            (*db)->commit();
        } catch (const StorageError&) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void ExtentSet::checkOwnWrites()
{
    for (Database* db : snapshot())
        db->checkOwnWrites();
}

std::uint64_t ExtentSet::commits() const
{
    std::uint64_t sum = 0;
    for (Database* file : snapshot())
        sum += file->commits();
    return sum;
}

} // namespace oskra::server
