// The store's routing and the M traversal functions as range scans. A global seen from a
// namespace is a list of Parts: slices of its key space, each in one database, in key
// order. Most globals are one Part; a routine global seen from a namespace other than
// %SYS is three: the namespace's entries before "%", the percent entries in %SYS, and
// the namespace's entries after them. Reads ask every Part and keep the nearest key;
// writes go to the one Part holding the key, so each is a single-database transaction.
#include "SqliteGlobalStore.h"

#include "server/engine/Engine.h"
#include "server/storage/internal/KeyEncoding.h"
#include "server/storage/internal/KeyReadAhead.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <stdexcept>

namespace oskra::server {

namespace {

constexpr std::array<std::string_view, 4> kRoutineGlobals = {"ROUTINE", "rMAC", "rINC", "rOBJ"};

bool isRoutineGlobal(std::string_view name)
{
    return std::find(kRoutineGlobals.begin(), kRoutineGlobals.end(), name) != kRoutineGlobals.end();
}

bool isPercentName(std::string_view name)
{
    return !name.empty() && name[0] == '%';
}
bool isTempName(std::string_view name)
{
    return name.substr(0, 5) == "mtemp";
}

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
           });
}

// An empty hi is no upper bound.
bool isEmptyRange(const KeyRange& r)
{
    return !r.hi.empty() && r.lo >= r.hi;
}

KeyRange intersect(const KeyRange& a, const KeyRange& b)
{
    KeyRange out{std::max(a.lo, b.lo), {}};
    if (a.hi.empty())
        out.hi = b.hi;
    else if (b.hi.empty())
        out.hi = a.hi;
    else
        out.hi = std::min(a.hi, b.hi);
    return out;
}

// Whether inner lies wholly inside outer (an empty hi has no upper bound).
bool contains(const KeyRange& outer, const KeyRange& inner)
{
    if (inner.lo < outer.lo)
        return false;
    if (outer.hi.empty())
        return true;
    return !inner.hi.empty() && inner.hi <= outer.hi;
}

// The subscripts of a key read back from a database, which must reach level depth.
Subscripts subscriptsOf(const std::string& key, std::size_t depth)
{
    keys::DecodedKey decoded = keys::decodeKey(key);
    if (decoded.subscripts.size() < depth)
        throw keys::BadKey("a stored key is shorter than the range it was found in");
    return std::move(decoded.subscripts);
}

std::uint64_t nextStoreId()
{
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

// A write past the size limits of a database's files is an M error of the writing job.
MError fullError(const std::string& nspace, const std::string& name)
{
    return MError("DBFULL", "", "^" + name + " in database " + nspace + ": size limit reached");
}

// The key of the node above the one subs names (subs is not empty).
std::string parentKey(const std::string& name, const Subscripts& subs)
{
    std::string key = keys::encodeName(name);
    for (std::size_t i = 0; i + 1 < subs.size(); ++i)
        keys::appendSubscript(key, subs[i]);
    return key;
}

// The keys of the last $ORDER step this thread took. A walk asks next for the sibling of
// the subscript it was just given, under the same parent, and that step found both keys:
// nothing needs encoding again. A key depends on the names alone, never on the data, so
// what is kept here cannot go stale, whichever store or database the next step reads.
struct OrderKeys
{
    bool valid = false;
    std::string name;
    Subscripts above;        // the parent's subscripts
    std::string parent;      // its key
    std::string parentStart; // the bounds of its children's keys
    std::string parentEnd;
    std::string subscript; // the last answer, or the last start
    std::string self;      // its key; empty when not known
};

// The calling thread's keys, set up for the parent of subs (not empty).
OrderKeys& orderKeysOf(const std::string& name, const Subscripts& subs)
{
    thread_local OrderKeys memo;
    if (memo.valid && memo.name == name && memo.above.size() + 1 == subs.size() &&
        std::equal(memo.above.begin(), memo.above.end(), subs.begin()))
        return memo;
    memo.valid = false; // until every field below is set
    memo.name = name;
    memo.above.assign(subs.begin(), subs.end() - 1);
    memo.parent = parentKey(name, subs);
    memo.parentStart = keys::immediateSuccessor(memo.parent);
    memo.parentEnd = keys::prefixSuccessor(memo.parent);
    memo.subscript.clear();
    memo.self.clear();
    memo.valid = true;
    return memo;
}

// The subscript below memo's parent in found, a key of its children's range; the walk's
// next question starts from it, so its key is kept.
std::string nextSubscript(OrderKeys& memo, const std::string& found)
{
    const std::size_t parentSize = memo.parent.size();
    if (found.size() <= parentSize)
        throw keys::BadKey("a stored key is shorter than the range it was found in");
    std::size_t length = 0;
    std::string next =
        keys::decodeFirstSubscript(std::string_view(found).substr(parentSize), &length);
    memo.self.clear();
    memo.subscript = next;
    memo.self.assign(found, 0, parentSize + length);
    return next;
}

} // namespace

SqliteGlobalStore::SqliteGlobalStore(const std::vector<DatabaseConfig>& databases,
                                     DatabaseOptions options)
    : m_id(nextStoreId()), m_options(options)
{
    for (const DatabaseConfig& config : databases)
        addDatabase(config);
    m_committer = std::thread([this] { commitPeriodically(); });
}

SqliteGlobalStore::~SqliteGlobalStore()
{
    {
        std::lock_guard lock(m_timerMutex);
        m_stopping = true;
    }
    m_timerWake.notify_all();
    m_committer.join();
    // Each Database commits what is left as it closes.
}

std::vector<ExtentSet*> SqliteGlobalStore::databases() const
{
    std::shared_lock lock(m_mutex);
    std::vector<ExtentSet*> out;
    for (const Entry& entry : m_databases)
        out.push_back(entry.db.get());
    return out;
}

void SqliteGlobalStore::commit()
{
    // Every database is committed even when one fails; the first failure is reported.
    std::exception_ptr failure;
    for (ExtentSet* db : databases()) {
        try {
            db->commit();
        } catch (const StorageError&) {
            if (!failure)
                failure = std::current_exception();
            // This failure tells the caller of its own undone writes: not again later.
            try {
                db->checkOwnWrites();
            } catch (const StorageError&) {
            }
            continue;
        }
        try {
            db->checkOwnWrites();
        } catch (const StorageError&) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

std::uint64_t SqliteGlobalStore::commitCount() const
{
    std::uint64_t sum = 0;
    for (ExtentSet* db : databases())
        sum += db->commits();
    return sum;
}

// Long-running code and background jobs send no reply that would commit their writes;
// this bounds how much of their work a killed server can lose. A failure here is
// remembered by the database and reported to the jobs whose writes it undid.
void SqliteGlobalStore::commitPeriodically()
{
    std::unique_lock lock(m_timerMutex);
    while (!m_timerWake.wait_for(lock, std::chrono::milliseconds(m_options.commitIntervalMs),
                                 [this] { return m_stopping; })) {
        lock.unlock();
        for (ExtentSet* db : databases()) {
            try {
                db->commit();
            } catch (const StorageError&) {
            }
        }
        lock.lock();
    }
}

void SqliteGlobalStore::addDatabase(const std::string& name, const std::filesystem::path& file)
{
    addDatabase(DatabaseConfig{name, file, 0, {}});
}

void SqliteGlobalStore::addDatabase(const DatabaseConfig& config)
{
    const std::string& name = config.name;
    if (name.empty())
        throw std::invalid_argument("a database needs a name");
    if (findDatabase(name))
        throw std::invalid_argument("database " + name + " already exists");
    // Opened outside the lock.
    auto db = std::make_unique<ExtentSet>(config.file, config.sizeLimit, m_options);
    for (const ExtentConfig& extent : config.extents)
        db->addExtent(extent.file, extent.sizeLimit);
    db->setReadOnly(config.readOnly);
    std::unique_lock lock(m_mutex);
    for (const Entry& entry : m_databases) {
        if (equalsIgnoreCase(entry.name, name))
            throw std::invalid_argument("database " + name + " already exists");
    }
    m_databases.push_back({name, std::move(db)});
    ++m_generation; // a new %SYS or TEMP changes where globals live
}

void SqliteGlobalStore::mount(const std::vector<DatabaseConfig>& databases)
{
    std::lock_guard mounting(m_mountMutex);
    for (const DatabaseConfig& config : databases) {
        ExtentSet* open = findDatabase(config.name);
        if (!open) {
            addDatabase(config);
            continue;
        }
        open->setReadOnly(config.readOnly);
        // Files are matched by position; a changed list is taken as far as it agrees.
        std::vector<std::filesystem::path> files = open->files();
        std::vector<ExtentConfig> wanted{{config.file, config.sizeLimit}};
        wanted.insert(wanted.end(), config.extents.begin(), config.extents.end());
        std::size_t i = 0;
        for (; i < wanted.size() && i < files.size(); ++i) {
            if (wanted[i].file != files[i])
                break;
            open->setSizeLimit(i, wanted[i].sizeLimit);
        }
        if (i < files.size())
            continue;
        for (; i < wanted.size(); ++i)
            open->addExtent(wanted[i].file, wanted[i].sizeLimit);
    }
}

void SqliteGlobalStore::requireWritable(ExtentSet* db, const std::string& name) const
{
    if (!db->readOnly())
        return;
    std::string database;
    {
        std::shared_lock lock(m_mutex);
        for (const Entry& entry : m_databases) {
            if (entry.db.get() == db)
                database = entry.name;
        }
    }
    throw MError("PROTECT", "",
                 "^" + name + " in database " + database + ": the database is read only");
}

void SqliteGlobalStore::setRefresher(std::function<void()> refresher)
{
    m_refresher = std::move(refresher);
}

void SqliteGlobalStore::refresh()
{
    if (m_refresher)
        m_refresher();
}

std::filesystem::path SqliteGlobalStore::databaseFile(const std::string& nspace)
{
    return requireDatabase(nspace)->file();
}

std::vector<std::filesystem::path> SqliteGlobalStore::databaseFiles(const std::string& nspace)
{
    return requireDatabase(nspace)->files();
}

std::vector<std::string> SqliteGlobalStore::namespaces()
{
    refresh();
    std::shared_lock lock(m_mutex);
    std::vector<std::string> names;
    for (const Entry& entry : m_databases)
        names.push_back(entry.name);
    return names;
}

bool SqliteGlobalStore::namespaceExists(const std::string& nspace)
{
    refresh();
    return findDatabase(nspace) != nullptr;
}

ExtentSet* SqliteGlobalStore::findDatabase(const std::string& nspace) const
{
    std::shared_lock lock(m_mutex);
    for (const Entry& entry : m_databases) {
        if (equalsIgnoreCase(entry.name, nspace))
            return entry.db.get();
    }
    return nullptr;
}

ExtentSet* SqliteGlobalStore::requireDatabase(const std::string& nspace) const
{
    if (ExtentSet* db = findDatabase(nspace))
        return db;
    throw std::invalid_argument("unknown namespace " + nspace);
}

// A loop asks for the same global's parts again and again; the calling thread keeps the
// last answer, which holds until a database is added.
const std::vector<SqliteGlobalStore::Part>&
SqliteGlobalStore::partsOf(const std::string& nspace, const std::string& name) const
{
    struct Remembered
    {
        std::uint64_t store = 0;
        std::uint64_t generation = 0;
        std::string nspace;
        std::string name;
        std::vector<Part> parts;
    };
    thread_local Remembered t_last;
    const std::uint64_t generation = m_generation.load();
    if (t_last.store == m_id && t_last.generation == generation && t_last.name == name &&
        t_last.nspace == nspace)
        return t_last.parts;
    t_last.store = 0; // not valid until complete: computeParts may throw
    t_last.parts = computeParts(nspace, name);
    t_last.nspace = nspace;
    t_last.name = name;
    t_last.generation = generation;
    t_last.store = m_id;
    return t_last.parts;
}

std::vector<SqliteGlobalStore::Part> SqliteGlobalStore::computeParts(const std::string& nspace,
                                                                     const std::string& name) const
{
    ExtentSet* own = requireDatabase(nspace);
    ExtentSet* sys = findDatabase(kSystemNamespace);
    ExtentSet* temp = findDatabase(kTempNamespace);
    std::string global = keys::encodeName(name);
    std::string globalEnd = keys::prefixSuccessor(global);

    if (isRoutineGlobal(name) && sys && sys != own) {
        std::string percent = global;
        percent.push_back(static_cast<char>(keys::kTagString));
        percent.push_back('%');
        std::string percentEnd = keys::prefixSuccessor(percent);
        return {
            {own, {global, percent}}, {sys, {percent, percentEnd}}, {own, {percentEnd, globalEnd}}};
    }
    ExtentSet* home = own;
    if (isPercentName(name) && sys)
        home = sys;
    else if (isTempName(name) && temp)
        home = temp;
    return {{home, {global, globalEnd}}};
}

const SqliteGlobalStore::Part& SqliteGlobalStore::partHolding(const std::vector<Part>& parts,
                                                              const std::string& key)
{
    for (const Part& part : parts) {
        if (key >= part.range.lo && (part.range.hi.empty() || key < part.range.hi))
            return part;
    }
    throw std::logic_error("a node key outside its global's parts");
}

std::optional<std::string> SqliteGlobalStore::firstKey(const std::vector<Part>& parts,
                                                       const KeyRange& range) const
{
    // Parts are in key order, so the first one that has a key in range has the first key.
    // Mostly one Part holds the whole range, which then needs no copy.
    if (parts.size() == 1 && contains(parts.front().range, range))
        return parts.front().db->firstKey(range);
    for (const Part& part : parts) {
        KeyRange slice = intersect(part.range, range);
        if (isEmptyRange(slice))
            continue;
        if (std::optional<std::string> key = part.db->firstKey(slice))
            return key;
    }
    return std::nullopt;
}

std::optional<std::string> SqliteGlobalStore::lastKey(const std::vector<Part>& parts,
                                                      const KeyRange& range) const
{
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        KeyRange slice = intersect(part->range, range);
        if (isEmptyRange(slice))
            continue;
        if (std::optional<std::string> key = part->db->lastKey(slice))
            return key;
    }
    return std::nullopt;
}

std::optional<std::string> SqliteGlobalStore::get(const std::string& nspace,
                                                  const std::string& name, const Subscripts& subs)
{
    const std::vector<Part>& parts = partsOf(nspace, name);
    std::string key = keys::encodeNode(name, subs);
    return partHolding(parts, key).db->get(key);
}

void SqliteGlobalStore::set(const std::string& nspace, const std::string& name,
                            const Subscripts& subs, const std::string& value)
{
    const std::vector<Part>& parts = partsOf(nspace, name);
    std::string key = keys::encodeNode(name, subs);
    ExtentSet* db = partHolding(parts, key).db;
    requireWritable(db, name);
    try {
        db->put(key, value);
    } catch (const DatabaseFull&) {
        throw fullError(nspace, name);
    }
}

void SqliteGlobalStore::kill(const std::string& nspace, const std::string& name,
                             const Subscripts& subs)
{
    const std::vector<Part>& parts = partsOf(nspace, name);
    std::string key = keys::encodeNode(name, subs);
    std::string end = keys::prefixSuccessor(key);
    // A subscripted node lies in one Part; the whole global spans all of them, and then
    // only the namespace's own Parts are cleared (the middle one of three is %SYS's).
    ExtentSet* target = partHolding(parts, key).db;
    requireWritable(target, name);
    // A global of one Part holds all of the subtree: the range list is the thread's own,
    // kept with its room from one KILL to the next.
    thread_local std::vector<KeyRange> t_ranges(1);
    if (parts.size() == 1) {
        t_ranges.resize(1);
        t_ranges.front() = {std::move(key), std::move(end)};
        target->erase(t_ranges);
        return;
    }
    const KeyRange subtree{std::move(key), std::move(end)};
    std::vector<KeyRange> ranges;
    for (const Part& part : parts) {
        KeyRange slice = intersect(part.range, subtree);
        if (part.db == target && !isEmptyRange(slice))
            ranges.push_back(std::move(slice));
    }
    target->erase(ranges);
}

int SqliteGlobalStore::data(const std::string& nspace, const std::string& name,
                            const Subscripts& subs)
{
    const std::vector<Part>& parts = partsOf(nspace, name);
    std::string key = keys::encodeNode(name, subs);
    bool hasValue = partHolding(parts, key).db->get(key).has_value();
    bool hasChildren =
        firstKey(parts, {keys::immediateSuccessor(key), keys::prefixSuccessor(key)}).has_value();
    return (hasValue ? 1 : 0) + (hasChildren ? 10 : 0);
}

std::string SqliteGlobalStore::order(const std::string& nspace, const std::string& name,
                                     const Subscripts& subs, int direction)
{
    if (subs.empty())
        throw std::invalid_argument("$ORDER needs a subscript");
    const std::vector<Part>& parts = partsOf(nspace, name);
    OrderKeys& memo = orderKeysOf(name, subs);
    const std::string& from = subs.back();

    if (!from.empty() && (memo.self.empty() || memo.subscript != from)) {
        std::string self = memo.parent;
        keys::appendSubscript(self, from);
        memo.self.clear();
        memo.subscript = from;
        memo.self.swap(self);
    }
    std::optional<std::string> found;
    if (direction >= 0) {
        // Past from's whole subtree, inside the parent's.
        std::string lo = from.empty() ? memo.parentStart : keys::prefixSuccessor(memo.self);
        if (Database* db = walkedFile(parts); db && !memo.parentEnd.empty()) {
            thread_local KeyReadAhead t_ahead;
            const std::string* key = t_ahead.first(*db, lo, memo.parentEnd);
            return key ? nextSubscript(memo, *key) : std::string();
        }
        found = firstKey(parts, {std::move(lo), memo.parentEnd});
    } else {
        found = lastKey(parts, {memo.parentStart, from.empty() ? memo.parentEnd : memo.self});
    }
    return found ? nextSubscript(memo, *found) : std::string();
}

// The one file that holds every key of a walk in parts, when its keys can be read ahead.
// A global of a single Part has all of its keys in that Part.
Database* SqliteGlobalStore::walkedFile(const std::vector<Part>& parts)
{
    return parts.size() == 1 ? parts.front().db->soleFile() : nullptr;
}

void SqliteGlobalStore::descendants(
    const std::string& nspace, const std::string& name, const Subscripts& subs,
    const std::function<bool(const Subscripts& below, const std::string& value)>& visit)
{
    // A copy: visit may call the store, which reuses the thread's cached parts.
    const std::vector<Part> parts = partsOf(nspace, name);
    const std::string self = keys::encodeNode(name, subs);
    const KeyRange subtree{keys::immediateSuccessor(self), keys::prefixSuccessor(self)};
    Subscripts below;
    std::vector<Row> batch;
    for (const Part& part : parts) {
        KeyRange slice = intersect(part.range, subtree);
        while (!isEmptyRange(slice)) {
            part.db->rows(slice, kRowsPerRead, batch);
            for (Row& row : batch) {
                // Every key of the range starts with self: only what follows is decoded.
                below.clear();
                keys::decodeSubscripts(std::string_view(row.key).substr(self.size()), below);
                if (below.empty())
                    throw keys::BadKey("a stored key is shorter than the range it was found in");
                if (!visit(below, row.value))
                    return;
            }
            if (batch.size() < kRowsPerRead)
                break;
            slice.lo = keys::immediateSuccessor(batch.back().key);
        }
    }
}

std::optional<Subscripts> SqliteGlobalStore::query(const std::string& nspace,
                                                   const std::string& name, const Subscripts& subs,
                                                   int direction)
{
    const std::vector<Part>& parts = partsOf(nspace, name);
    std::string global = keys::encodeName(name);
    std::optional<std::string> found;
    if (direction >= 0) {
        std::string key = keys::encodeNode(name, subs);
        found = firstKey(parts, {keys::immediateSuccessor(key), keys::prefixSuccessor(global)});
    } else {
        if (subs.empty())
            return std::nullopt;
        std::string hi = subs.back().empty() ? keys::prefixSuccessor(parentKey(name, subs))
                                             : keys::encodeNode(name, subs);
        found = lastKey(parts, {keys::immediateSuccessor(global), hi});
    }
    if (!found)
        return std::nullopt;
    return subscriptsOf(*found, 0);
}

std::string SqliteGlobalStore::update(
    const std::string& nspace, const std::string& name, const Subscripts& subs,
    const std::function<std::string(const std::optional<std::string>&)>& compute)
{
    const std::vector<Part>& parts = partsOf(nspace, name);
    std::string key = keys::encodeNode(name, subs);
    ExtentSet* db = partHolding(parts, key).db;
    requireWritable(db, name);
    try {
        return db->update(key, compute);
    } catch (const DatabaseFull&) {
        throw fullError(nspace, name);
    }
}

std::vector<std::string> SqliteGlobalStore::globalNames(const std::string& nspace)
{
    ExtentSet* own = requireDatabase(nspace);
    ExtentSet* sys = findDatabase(kSystemNamespace);

    // Every global name in a database: one seek per name, past the name's whole range.
    auto namesIn = [](ExtentSet* db) {
        std::vector<std::string> names;
        std::string from;
        while (std::optional<std::string> key = db->firstKey({from, {}})) {
            names.push_back(keys::decodeKey(*key).name);
            from = keys::prefixSuccessor(keys::encodeName(names.back()));
            if (from.empty())
                break;
        }
        return names;
    };
    auto visible = [&](const std::string& name) { return visibleFrom(nspace, name); };

    std::vector<std::string> names;
    for (std::string& name : namesIn(own)) {
        if (visible(name))
            names.push_back(std::move(name));
    }
    if (sys && sys != own) {
        for (std::string& name : namesIn(sys)) {
            if (isPercentName(name) || (isRoutineGlobal(name) && visible(name)))
                names.push_back(std::move(name));
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// A name is listed when this namespace sees data under it.
bool SqliteGlobalStore::visibleFrom(const std::string& nspace, const std::string& name) const
{
    for (const Part& part : partsOf(nspace, name)) {
        if (part.db->firstKey(part.range))
            return true;
    }
    return false;
}

std::string SqliteGlobalStore::nextGlobalName(const std::string& nspace, const std::string& from,
                                              int direction)
{
    ExtentSet* own = requireDatabase(nspace);
    ExtentSet* sys = findDatabase(kSystemNamespace);
    // The nearest name of db past from that accept takes, one seek per name skipped.
    auto nearest = [&](ExtentSet* db, const auto& accept) -> std::string {
        if (direction >= 0) {
            std::string lo =
                from.empty() ? std::string() : keys::prefixSuccessor(keys::encodeName(from));
            if (!from.empty() && lo.empty())
                return {};
            while (std::optional<std::string> key = db->firstKey({lo, {}})) {
                std::string name = keys::decodeKey(*key).name;
                if (accept(name))
                    return name;
                lo = keys::prefixSuccessor(keys::encodeName(name));
                if (lo.empty())
                    break;
            }
            return {};
        }
        std::string hi = from.empty() ? std::string() : keys::encodeName(from);
        while (std::optional<std::string> key = db->lastKey({std::string(), hi})) {
            std::string name = keys::decodeKey(*key).name;
            if (accept(name))
                return name;
            hi = keys::encodeName(name);
        }
        return {};
    };
    std::string found =
        nearest(own, [&](const std::string& name) { return visibleFrom(nspace, name); });
    if (sys && sys != own) {
        std::string percent = nearest(sys, [&](const std::string& name) {
            return isPercentName(name) || (isRoutineGlobal(name) && visibleFrom(nspace, name));
        });
        if (!percent.empty() &&
            (found.empty() || (direction >= 0 ? percent < found : percent > found)))
            found = std::move(percent);
    }
    return found;
}

} // namespace oskra::server
