// MemoryGlobalStore: a GlobalStore held in memory, for tests, benchmarks and a server run
// without a data directory. It routes globals the way the persistent store does (percent
// globals to "%SYS", ^mtemp* to "TEMP", the rest to the namespace's own database) so that
// code written against it behaves the same on disk. Nothing is ever written to disk.
// Thread-safe: one mutex guards all databases.
#pragma once

#include "server/engine/GlobalStore.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace oskra::server {

// Orders full subscript lists: element by element in M collation, a prefix first. Keys
// sharing a prefix are therefore contiguous, which makes $ORDER, $QUERY and KILL ranges.
struct SubscriptsLess
{
    using is_transparent = void;
    // "Just after every key that starts with prefix" (the end of a subtree).
    struct SubtreeEnd
    {
        const Subscripts* prefix;
    };
    bool operator()(const Subscripts& a, const Subscripts& b) const;
    bool operator()(const Subscripts& a, const SubtreeEnd& b) const;
    bool operator()(const SubtreeEnd& a, const Subscripts& b) const;
};

class MemoryGlobalStore : public GlobalStore
{
public:
    // The databases in their configured order; the default is the installation's set.
    explicit MemoryGlobalStore(std::vector<std::string> databases = {"%SYS", "USER", "TEMP",
                                                                     "SAMPLES"});

    std::vector<std::string> namespaces() override;
    bool namespaceExists(const std::string& nspace) override;
    std::optional<std::string> get(const std::string& nspace, const std::string& name,
                                   const Subscripts& subs) override;
    void set(const std::string& nspace, const std::string& name, const Subscripts& subs,
             const std::string& value) override;
    void kill(const std::string& nspace, const std::string& name, const Subscripts& subs) override;
    int data(const std::string& nspace, const std::string& name, const Subscripts& subs) override;
    std::string order(const std::string& nspace, const std::string& name, const Subscripts& subs,
                      int direction) override;
    std::optional<Subscripts> query(const std::string& nspace, const std::string& name,
                                    const Subscripts& subs, int direction) override;
    std::string
    update(const std::string& nspace, const std::string& name, const Subscripts& subs,
           const std::function<std::string(const std::optional<std::string>&)>& update) override;
    std::vector<std::string> globalNames(const std::string& nspace) override;

    // The database that holds global name when seen from nspace.
    static std::string databaseFor(const std::string& nspace, const std::string& name);

private:
    using Tree = std::map<Subscripts, std::string, SubscriptsLess>;
    Tree* findTree(const std::string& nspace, const std::string& name);
    Tree& tree(const std::string& nspace, const std::string& name);

    // Where the last forward $ORDER ended, so that a walk does not search the tree for
    // every step. Removals invalidate it; map iterators survive insertions.
    Tree* m_hintTree = nullptr;
    Tree::iterator m_hint;
    std::uint64_t m_hintGeneration = 0;
    std::uint64_t m_generation = 1;

    std::mutex m_mutex;
    std::vector<std::string> m_databases;
    std::map<std::string, std::map<std::string, Tree>> m_globals; // database → name → nodes
};

} // namespace oskra::server
