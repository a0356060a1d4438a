// KeyReadAhead: the keys a forward walk will ask for next, read from its database a run
// at a time. A $ORDER loop asks, step after step, for the first key past the subtree it
// was just given; a statement per step pays the binding, the search and every layer
// between for one key, which a run pays once.
//
// A run is only used while its database's change count stands: any write, by any job,
// and a failed commit that undoes writes make the next step read again. So every step
// sees what was stored before it began, as a walk without read-ahead does.
//
// The length of a run follows the walk: it doubles while the walk takes the keys it holds
// one after another (the level walked has no subtrees), goes back to a few when the walk
// skips keys (it walks the top of a deeper global) and to one when a write came between
// (a loop that writes as it walks): neither reads much more than it takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace oskra::server {

class Database;

class KeyReadAhead
{
public:
    // The smallest key of db in [lo, hi), or null when there is none; hi is not empty.
    // Valid until the next call.
    const std::string* first(Database& db, const std::string& lo, const std::string& hi);

private:
    static constexpr std::size_t kFirstRun = 4;
    static constexpr std::size_t kLongestRun = 128;

    // The run that holds lo's answer, when this one does not: read from lo on.
    void read(Database& db, const std::string& lo, const std::string& hi, std::size_t length);

    std::uint64_t m_database = 0; // Database::id() of the run; 0 is none
    std::uint64_t m_changes = 0;  // its change count when the run was read
    std::string m_from;           // the run holds every key from here to its last
    std::string m_hi;             // the bound it was read to
    bool m_complete = false;      // it holds every key from m_from up to m_hi
    std::vector<std::string> m_keys;
    std::size_t m_next = 0;    // past the last key given out
    std::size_t m_answers = 0; // keys of the run given out
};

} // namespace oskra::server
