// The keywords of the M highlighter grouped by their hash: commands and their abbreviations,
// intrinsic functions and special variables, structured system variables (253 in all, lower
// case). The hash of a word is the sum of the alphabet positions of its letters; "$", "^" and
// digits count 0. Only data and its hash function live here; the scanner does the matching.
#pragma once

#include <array>
#include <cstddef>

namespace oskra::routineeditor {

namespace SynMumpsKeywords {

// Largest keyword hash ("$zprevious"); the identifier table has entries 0 to kMaxHash.
constexpr int kMaxHash = 151;
constexpr int kKeywordCount = 253;
constexpr int kMaxBucketSize = 7;

// All keywords of one hash, the unused slots null.
struct Bucket
{
    int hash;
    std::array<const char*, kMaxBucketSize> keywords;
};

// mHashTable: A to Z and a to z give 1 to 26, every other character 0.
constexpr std::array<int, 256> makeHashTable()
{
    std::array<int, 256> table{};
    for (int c = 'A'; c <= 'Z'; ++c) {
        table[static_cast<std::size_t>(c)] = c - 'A' + 1;
        table[static_cast<std::size_t>(c - 'A' + 'a')] = c - 'A' + 1;
    }
    return table;
}
inline constexpr std::array<int, 256> mHashTable = makeHashTable();

// The buckets in ascending hash order; hashes without keywords have no bucket.
extern const Bucket kBuckets[];
extern const std::size_t kBucketCount;

} // namespace SynMumpsKeywords

} // namespace oskra::routineeditor
