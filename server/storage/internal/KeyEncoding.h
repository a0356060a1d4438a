// Node keys of the storage: a global name and its subscripts encoded into one byte string
// whose plain byte order (memcmp, shorter prefix first) is M collation order. Every
// $ORDER, $QUERY and $DATA of the store is a range scan over such keys.
//
// This file only encodes and decodes; it knows nothing of SQLite or of databases. The
// layout and the invariants it keeps are written out in KeyEncoding.cpp.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace oskra::server::keys {

// A stored key that cannot be decoded (a damaged or foreign database file).
class BadKey : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Tag bytes that open an encoded subscript; their order is the collation order of the
// kinds. kTagString followed by '%' opens every string subscript that starts with "%".
inline constexpr unsigned char kTagEmpty = 0x10;
inline constexpr unsigned char kTagNegative = 0x20;
inline constexpr unsigned char kTagZero = 0x28;
inline constexpr unsigned char kTagPositive = 0x30;
inline constexpr unsigned char kTagString = 0x40;

// The key of the unsubscripted global: the name's bytes, escaped and terminated.
std::string encodeName(std::string_view name);

// Appends one encoded subscript to key. Canonic numbers are encoded as numbers, every
// other byte string (NUL and 0xFF included) as a string; "" gets a tag of its own that
// sorts before everything.
void appendSubscript(std::string& key, std::string_view subscript);

// encodeName(name) followed by every subscript in turn.
std::string encodeNode(std::string_view name, const std::vector<std::string>& subscripts);

struct DecodedKey
{
    std::string name;
    std::vector<std::string> subscripts;
};

// The exact inverse of encodeNode. Throws BadKey for bytes no encoder produces.
DecodedKey decodeKey(std::string_view key);

// Appends the subscripts encoded in encoded, a key with its name and leading subscripts
// cut off (what follows encodeNode(name, leading) in a key of that subtree).
void decodeSubscripts(std::string_view encoded, std::vector<std::string>& out);
// Only the first of them, as $ORDER wants it: the rest is not read. length, when given,
// receives the number of bytes that subscript takes in encoded.
std::string decodeFirstSubscript(std::string_view encoded, std::size_t* length = nullptr);

// The smallest byte string greater than every string that starts with prefix: the
// exclusive upper bound of a subtree. "" when there is none (prefix is all 0xFF).
std::string prefixSuccessor(std::string_view prefix);

// The smallest byte string greater than key itself: an exclusive lower bound turned
// into an inclusive one.
std::string immediateSuccessor(std::string_view key);

} // namespace oskra::server::keys
