// Encoding of node keys so that byte order is M collation order. Numbers are encoded from
// their decimal digits, never through double, so canonic numbers of any length keep
// their exact order and come back as the same text.
//
// Layout of a key:
//
//   key        = name-part subscript*
//   name-part  = escaped(name) 00 01
//   subscript  = 10                                     the empty string
//              | 20 ~(exponent mantissa)                a negative canonic number
//              | 28                                     zero
//              | 30 exponent mantissa                   a positive canonic number
//              | 40 escaped(bytes) 00 01                any other string
//   escaped(s) = s with every 00 byte written as 00 FF
//
// A canonic number other than 0 is sign × 0.d1d2d3... × 10^E with d1 != 0 and no
// trailing zero digit (123 → 0.123e3, .05 → 0.5e-1).
//   exponent   = one byte 80+E                  for -64 <= E <= 63 (40..BF)
//              | C0+n, E in n bytes, big endian for E > 63, n minimal (C1..C8)
//              | 3F-n, (256^n-1+E) in n bytes   for E < -64, n minimal for -E (3E..37)
//   mantissa   = the digits in pairs, each pair p (00..99) one byte p+1 (01..64), an odd
//                last digit padded with 0; then the terminator 00
//   ~(...)     = every byte complemented, so larger magnitudes sort first
//
// Invariants (what the range scans of the store rely on):
//   1. Every encoded subscript, and the name part, is prefix-free: no encoding is a proper
//      prefix of another, so a byte comparison is decided inside the first subscript that
//      differs and never by what follows it.
//   2. Within one kind the byte order of encodings is the collation order: escaped strings
//      with the 00 01 terminator compare like the raw bytes (00 01 < 00 FF < any 01..FF);
//      numbers compare by exponent, then digit pairs, and a shorter mantissa is a prefix in
//      pairs of any longer one that starts alike (padding with 0 does not change value).
//   3. Tags order the kinds: "" < negatives < zero < positives < strings.
//   4. A node's key is a proper prefix of each of its descendants' keys, and the keys of a
//      subtree are exactly the keys in [key, prefixSuccessor(key)). The byte after a
//      complete node key, in a descendant, is always a tag (10..40).
#include "server/storage/internal/KeyEncoding.h"

#include "server/engine/Collation.h"

#include <cstdint>

namespace oskra::server::keys {

namespace {

constexpr unsigned char kEscape = 0x00;
constexpr unsigned char kEscapedNul = 0xFF;
constexpr unsigned char kStringEnd = 0x01;
constexpr unsigned char kMantissaEnd = 0x00;
// Longest number text a stored key may decode to. The digits lie in the key but the zeros
// an exponent implies do not, so a damaged exponent would otherwise ask for gigabytes.
// No subscript a client can send comes near it.
constexpr std::int64_t kMaxNumberText = 1 << 20;

void appendEscaped(std::string& out, std::string_view bytes)
{
    for (char c : bytes) {
        out.push_back(c);
        if (static_cast<unsigned char>(c) == kEscape)
            out.push_back(static_cast<char>(kEscapedNul));
    }
    out.push_back(static_cast<char>(kEscape));
    out.push_back(static_cast<char>(kStringEnd));
}

// Reads an escaped, terminated string starting at pos; leaves pos after the terminator.
std::string readEscaped(std::string_view key, std::size_t& pos)
{
    std::string out;
    while (pos < key.size()) {
        unsigned char c = static_cast<unsigned char>(key[pos++]);
        if (c != kEscape) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        if (pos >= key.size())
            break;
        unsigned char next = static_cast<unsigned char>(key[pos++]);
        if (next == kStringEnd)
            return out;
        if (next != kEscapedNul)
            throw BadKey("bad escape in a stored key");
        out.push_back('\0');
    }
    throw BadKey("unterminated string in a stored key");
}

int bytesFor(std::uint64_t value)
{
    int n = 1;
    while (n < 8 && (value >> (8 * n)) != 0)
        ++n;
    return n;
}

void appendExponent(std::string& out, std::int64_t e)
{
    if (e >= -64 && e <= 63) {
        out.push_back(static_cast<char>(0x80 + e));
        return;
    }
    // E > 63 is written as itself; E < -64 as the complement of -E, so that a larger
    // magnitude gives a smaller value. The lead byte carries the length, so longer
    // values sort beyond (or, for negative exponents, before) shorter ones.
    std::uint64_t magnitude =
        e > 0 ? static_cast<std::uint64_t>(e) : static_cast<std::uint64_t>(-e);
    int n = bytesFor(magnitude);
    std::uint64_t bits = e > 0 ? magnitude : ~magnitude;
    out.push_back(static_cast<char>(e > 0 ? 0xC0 + n : 0x3F - n));
    for (int i = n - 1; i >= 0; --i)
        out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

// The inverse of appendExponent. flip is 0xFF inside a negative number, whose bytes are
// stored complemented.
std::int64_t readExponent(std::string_view key, std::size_t& pos, unsigned char flip)
{
    if (pos >= key.size())
        throw BadKey("missing exponent in a stored key");
    unsigned lead = static_cast<unsigned char>(key[pos++]) ^ flip;
    if (lead >= 0x40 && lead <= 0xBF)
        return static_cast<std::int64_t>(lead) - 0x80;
    bool positive = lead >= 0xC1 && lead <= 0xC8;
    bool negative = lead >= 0x37 && lead <= 0x3E;
    if (!positive && !negative)
        throw BadKey("bad exponent in a stored key");
    int n = positive ? static_cast<int>(lead - 0xC0) : static_cast<int>(0x3F - lead);
    if (pos + static_cast<std::size_t>(n) > key.size())
        throw BadKey("short exponent in a stored key");
    std::uint64_t bits = negative ? ~std::uint64_t{0} : 0;
    for (int i = 0; i < n; ++i)
        bits = (bits << 8) | (static_cast<unsigned char>(key[pos++]) ^ flip);
    std::uint64_t magnitude = positive ? bits : ~bits;
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX) || bytesFor(magnitude) != n ||
        magnitude < (positive ? 64u : 65u))
        throw BadKey("bad exponent in a stored key");
    auto value = static_cast<std::int64_t>(magnitude);
    return positive ? value : -value;
}

// The significant digits of a canonic number other than 0, as the digits of head
// followed by those of tail, and its exponent E.
struct SplitNumber
{
    std::string_view head, tail;
    std::int64_t exponent = 0;
};

SplitNumber splitNumber(std::string_view magnitude)
{
    std::size_t dot = magnitude.find('.');
    std::string_view intPart = magnitude.substr(0, dot);
    std::string_view frac =
        dot == std::string_view::npos ? std::string_view{} : magnitude.substr(dot + 1);
    if (!intPart.empty()) {
        // A canonic fraction ends in a digit other than 0; an integer may end in zeros,
        // which the exponent carries (1200 → 0.12e4).
        if (frac.empty())
            intPart = intPart.substr(0, intPart.find_last_not_of('0') + 1);
        return {intPart, frac, static_cast<std::int64_t>(magnitude.substr(0, dot).size())};
    }
    std::size_t zeros = frac.find_first_not_of('0');
    return {frac.substr(zeros), {}, -static_cast<std::int64_t>(zeros)};
}

// The tag, exponent and digit pairs of a number other than 0, complemented when negative.
void appendSplitNumber(std::string& key, bool negative, const SplitNumber& number)
{
    key.push_back(static_cast<char>(negative ? kTagNegative : kTagPositive));
    const std::size_t body = key.size();
    appendExponent(key, number.exponent);
    // The digit pairs are written in place: one resize instead of a push per byte.
    const std::size_t count = number.head.size() + number.tail.size();
    auto digit = [&number](std::size_t i) {
        return i < number.head.size() ? number.head[i] - '0'
                                      : number.tail[i - number.head.size()] - '0';
    };
    std::size_t at = key.size();
    key.resize(at + (count + 1) / 2 + 1);
    for (std::size_t i = 0; i < count; i += 2) {
        int low = i + 1 < count ? digit(i + 1) : 0;
        key[at++] = static_cast<char>(digit(i) * 10 + low + 1);
    }
    key[at] = static_cast<char>(kMantissaEnd);
    if (negative) {
        for (std::size_t i = body; i < key.size(); ++i)
            key[i] = static_cast<char>(~static_cast<unsigned char>(key[i]));
    }
}

void appendNumber(std::string& key, std::string_view text)
{
    if (text == "0") {
        key.push_back(static_cast<char>(kTagZero));
        return;
    }
    bool negative = text[0] == '-';
    appendSplitNumber(key, negative, splitNumber(negative ? text.substr(1) : text));
}

// A positive integer without leading zeros, the subscript a counting loop makes, is
// split without the general shape test and search for a point. False, and nothing
// written, for any other subscript.
bool appendCounter(std::string& key, std::string_view text)
{
    if (static_cast<unsigned char>(text[0] - '1') > 8)
        return false;
    for (char c : text)
        if (static_cast<unsigned char>(c - '0') > 9)
            return false;
    appendSplitNumber(key, false,
                      {text.substr(0, text.find_last_not_of('0') + 1),
                       {},
                       static_cast<std::int64_t>(text.size())});
    return true;
}

std::string readNumber(std::string_view key, std::size_t& pos, bool negative)
{
    unsigned char flip = negative ? 0xFF : 0x00;
    std::int64_t exponent = readExponent(key, pos, flip);
    // The digits go straight into the text after the sign, written in place once their
    // pairs are counted; the point and any zeros go in after.
    const std::size_t pairsAt = pos;
    while (true) {
        if (pos >= key.size())
            throw BadKey("unterminated number in a stored key");
        unsigned char c = static_cast<unsigned char>(key[pos++]) ^ flip;
        if (c == kMantissaEnd)
            break;
        if (c > 100)
            throw BadKey("bad digits in a stored key");
    }
    const std::size_t first = negative ? 1 : 0;
    std::string text(first + 2 * (pos - 1 - pairsAt), '-');
    for (std::size_t i = pairsAt, at = first; i + 1 < pos; ++i, at += 2) {
        const unsigned pair = (static_cast<unsigned char>(key[i]) ^ flip) - 1u;
        text[at] = static_cast<char>('0' + pair / 10);
        text[at + 1] = static_cast<char>('0' + pair % 10);
    }
    if (text.size() > first && text.back() == '0')
        text.pop_back(); // the padding of an odd digit count
    if (text.size() == first || text[first] == '0' || text.back() == '0')
        throw BadKey("bad digits in a stored key");
    if (exponent > kMaxNumberText || exponent < -kMaxNumberText)
        throw BadKey("number too long in a stored key");

    auto count = static_cast<std::int64_t>(text.size() - first);
    if (exponent <= 0) {
        text.insert(first, static_cast<std::size_t>(1 - exponent), '0');
        text[first] = '.';
    } else if (count <= exponent) {
        text.append(static_cast<std::size_t>(exponent - count), '0');
    } else {
        text.insert(first + static_cast<std::size_t>(exponent), 1, '.');
    }
    return text;
}

} // namespace

std::string encodeName(std::string_view name)
{
    std::string key;
    key.reserve(name.size() + 2);
    appendEscaped(key, name);
    return key;
}

void appendSubscript(std::string& key, std::string_view subscript)
{
    if (subscript.empty()) {
        key.push_back(static_cast<char>(kTagEmpty));
    } else if (appendCounter(key, subscript)) {
        // done
    } else if (isCanonicNumber(subscript)) {
        appendNumber(key, subscript);
    } else {
        key.push_back(static_cast<char>(kTagString));
        appendEscaped(key, subscript);
    }
}

std::string encodeNode(std::string_view name, const std::vector<std::string>& subscripts)
{
    std::string key = encodeName(name);
    for (const std::string& s : subscripts)
        appendSubscript(key, s);
    return key;
}

namespace {

// The subscript that starts at pos, which is left past it.
std::string readSubscript(std::string_view encoded, std::size_t& pos)
{
    unsigned char tag = static_cast<unsigned char>(encoded[pos++]);
    switch (tag) {
    case kTagEmpty:
        return {};
    case kTagZero:
        return "0";
    case kTagNegative:
    case kTagPositive:
        return readNumber(encoded, pos, tag == kTagNegative);
    case kTagString:
        return readEscaped(encoded, pos);
    default:
        throw BadKey("bad subscript tag in a stored key");
    }
}

} // namespace

void decodeSubscripts(std::string_view encoded, std::vector<std::string>& out)
{
    std::size_t pos = 0;
    while (pos < encoded.size())
        out.push_back(readSubscript(encoded, pos));
}

std::string decodeFirstSubscript(std::string_view encoded, std::size_t* length)
{
    if (encoded.empty())
        throw BadKey("a stored key ends where a subscript was expected");
    std::size_t pos = 0;
    std::string subscript = readSubscript(encoded, pos);
    if (length)
        *length = pos;
    return subscript;
}

DecodedKey decodeKey(std::string_view key)
{
    DecodedKey out;
    std::size_t pos = 0;
    out.name = readEscaped(key, pos);
    decodeSubscripts(key.substr(pos), out.subscripts);
    return out;
}

std::string prefixSuccessor(std::string_view prefix)
{
    std::string out(prefix);
    while (!out.empty() && static_cast<unsigned char>(out.back()) == 0xFF)
        out.pop_back();
    if (!out.empty())
        out.back() = static_cast<char>(static_cast<unsigned char>(out.back()) + 1);
    return out;
}

std::string immediateSuccessor(std::string_view key)
{
    std::string out(key);
    out.push_back('\0');
    return out;
}

} // namespace oskra::server::keys
