// Tests of the node key encoding: byte order of encoded keys must be M collation order
// (checked against an independent reference comparison and against the engine's
// compareSubscripts, on a table of edge cases and on random canonic numbers and byte
// strings), and decoding must give back the exact subscripts.
#include "server/engine/Collation.h"
#include "server/storage/internal/KeyEncoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace oskra::server;

namespace {

std::string zeros(std::size_t n)
{
    return std::string(n, '0');
}

std::string encodeSub(const std::string& s)
{
    std::string key;
    keys::appendSubscript(key, s);
    return key;
}

std::string printable(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            static const char* hex = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return "\"" + out + "\"";
}

// M collation by a route of its own: canonic numbers compared as digit strings after
// aligning their decimal points. Shares no code with the encoder or compareSubscripts.
int referenceCompare(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return (a.empty() ? 0 : 1) - (b.empty() ? 0 : 1);
    bool numA = isCanonicNumber(a), numB = isCanonicNumber(b);
    if (numA != numB)
        return numA ? -1 : 1;
    if (!numA)
        return a < b ? -1 : (a == b ? 0 : 1);
    bool negA = a[0] == '-', negB = b[0] == '-';
    if (negA != negB)
        return negA ? -1 : 1;
    std::string ma = a.substr(negA ? 1 : 0), mb = b.substr(negB ? 1 : 0);
    std::size_t pa = std::min(ma.find('.'), ma.size()), pb = std::min(mb.find('.'), mb.size());
    std::string ia = ma.substr(0, pa), ib = mb.substr(0, pb);
    std::string fa = pa < ma.size() ? ma.substr(pa + 1) : "";
    std::string fb = pb < mb.size() ? mb.substr(pb + 1) : "";
    std::size_t iw = std::max(ia.size(), ib.size()), fw = std::max(fa.size(), fb.size());
    std::string da = std::string(iw - ia.size(), '0') + ia + fa + std::string(fw - fa.size(), '0');
    std::string db = std::string(iw - ib.size(), '0') + ib + fb + std::string(fw - fb.size(), '0');
    int c = da < db ? -1 : (da == db ? 0 : 1);
    return negA ? -c : c;
}

int sign(int v)
{
    return (v > 0) - (v < 0);
}

// Subscripts in strictly ascending M collation order. Numbers whose exponent needs more
// than one byte (beyond 10^63 or below 10^-64) or whose exponent bytes contain 00 and FF
// are included on purpose.
const std::vector<std::string> kAscending = {
    "",
    "-1" + zeros(300),
    "-1" + zeros(255),
    "-1" + zeros(63),
    "-9" + zeros(62),
    "-10",
    "-2",
    "-1.5",
    "-1",
    "-.5",
    "-.05",
    "-." + zeros(63) + "1",
    "-." + zeros(64) + "1",
    "-." + zeros(300) + "1",
    "0",
    "." + zeros(300) + "1",
    "." + zeros(64) + "1",
    "." + zeros(63) + "1",
    ".05",
    ".5",
    ".51",
    "1",
    "1.5",
    "2",
    "9.99",
    "10",
    "10.01",
    "12345678901234567890123456789",
    "12345678901234567890123456789.5",
    "9" + zeros(62),
    "1" + zeros(63),
    "1" + zeros(255),
    "1" + zeros(300),
    std::string("\0", 1),
    std::string("\0\0", 2),
    std::string("\0\x01", 2),
    std::string("\x01", 1),
    " ",
    "%",
    "%A",
    "-",
    "-0",
    "-1.0",
    ".",
    ".50",
    "0.5",
    "01",
    "1.",
    "1E3",
    "A",
    std::string("A\0", 2),
    std::string("A\0B", 3),
    "AB",
    "a",
    "\xFE",
    "\xFF",
    "\xFF\xFF",
};

} // namespace

TEST(KeyEncoding, EdgeTableIsInCollationAndByteOrder)
{
    for (std::size_t i = 0; i + 1 < kAscending.size(); ++i) {
        const std::string& a = kAscending[i];
        const std::string& b = kAscending[i + 1];
        SCOPED_TRACE(printable(a) + " < " + printable(b));
        ASSERT_LT(referenceCompare(a, b), 0) << "the table itself is out of order";
        EXPECT_LT(encodeSub(a), encodeSub(b));
    }
}

TEST(KeyEncoding, EdgeTableRoundTrips)
{
    for (const std::string& s : kAscending) {
        SCOPED_TRACE(printable(s));
        keys::DecodedKey decoded = keys::decodeKey(keys::encodeNode("G", {s}));
        EXPECT_EQ(decoded.name, "G");
        ASSERT_EQ(decoded.subscripts.size(), 1u);
        EXPECT_EQ(decoded.subscripts[0], s);
        // What $ORDER reads: the first level below a parent, whatever follows it.
        std::string below;
        keys::appendSubscript(below, s);
        keys::appendSubscript(below, "-0.5");
        EXPECT_EQ(keys::decodeFirstSubscript(below), s);
    }
    EXPECT_THROW(keys::decodeFirstSubscript(""), keys::BadKey);
    EXPECT_THROW(keys::decodeFirstSubscript("\x99"), keys::BadKey);
}

TEST(KeyEncoding, NumbersAreCompact)
{
    // Integer subscripts are the common case: tag, one exponent byte, digit pairs, end.
    EXPECT_EQ(encodeSub("1").size(), 4u);
    EXPECT_EQ(encodeSub("12345").size(), 6u);
    EXPECT_EQ(encodeSub("100000").size(), 4u);
}

namespace {

// A random canonic number: random digits, sometimes long runs of zeros, either sign.
std::string randomCanonic(std::mt19937& rng)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto digits = [&](int count) {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += static_cast<char>('0' + pick(0, 9));
        return out;
    };
    if (pick(0, 30) == 0)
        return "0";
    int runs[] = {0, 0, 0, 1, 2, 62, 63, 64, 65, 200, 255, 256, 300};
    std::string intPart, frac;
    if (pick(0, 2) != 0) {
        intPart = static_cast<char>('1' + pick(0, 8)) + digits(pick(0, 12));
        intPart += zeros(static_cast<std::size_t>(runs[pick(0, 12)]));
    }
    if (intPart.empty() || pick(0, 1) == 0) {
        frac = (intPart.empty() ? zeros(static_cast<std::size_t>(runs[pick(0, 12)])) : "") +
               digits(pick(0, 12)) + static_cast<char>('1' + pick(0, 8));
    }
    std::string text = intPart + (frac.empty() ? "" : "." + frac);
    return pick(0, 1) ? "-" + text : text;
}

// A random byte string from an alphabet rich in the bytes that matter: NUL, 01, FF,
// digits, sign, point and exponent letters (so many look like non-canonic numbers).
std::string randomBytes(std::mt19937& rng)
{
    static const std::string alphabet("\0\x01\xFF\xFE 0019-.EAa%", 16);
    std::uniform_int_distribution<int> length(0, 6);
    std::uniform_int_distribution<std::size_t> index(0, alphabet.size() - 1);
    std::string out;
    for (int n = length(rng); n > 0; --n)
        out += alphabet[index(rng)];
    return out;
}

std::string randomSubscript(std::mt19937& rng)
{
    return std::uniform_int_distribution<int>(0, 1)(rng) ? randomCanonic(rng) : randomBytes(rng);
}

} // namespace

TEST(KeyEncoding, RandomSubscriptsSortAlikeAndRoundTrip)
{
    std::mt19937 rng(20261215);
    std::vector<std::string> subs;
    int canonic = 0;
    for (int i = 0; i < 4000; ++i) {
        subs.push_back(randomSubscript(rng));
        canonic += isCanonicNumber(subs.back()) ? 1 : 0;
    }
    ASSERT_GT(canonic, 1000) << "the generator should make many canonic numbers";

    for (const std::string& s : subs) {
        keys::DecodedKey decoded = keys::decodeKey(keys::encodeNode("X", {s}));
        ASSERT_EQ(decoded.subscripts, std::vector<std::string>{s}) << printable(s);
    }

    std::vector<std::string> byCollation = subs;
    std::stable_sort(
        byCollation.begin(), byCollation.end(),
        [](const std::string& a, const std::string& b) { return referenceCompare(a, b) < 0; });
    std::vector<std::string> byBytes = subs;
    std::stable_sort(
        byBytes.begin(), byBytes.end(),
        [](const std::string& a, const std::string& b) { return encodeSub(a) < encodeSub(b); });
    for (std::size_t i = 0; i < subs.size(); ++i)
        ASSERT_EQ(byCollation[i], byBytes[i]) << "at " << i;
}

TEST(KeyEncoding, RandomNodeKeysSortAsNameThenSubscriptsLevelByLevel)
{
    struct Node
    {
        std::string name;
        std::vector<std::string> subs;
    };
    std::mt19937 rng(42);
    const char* names[] = {"A", "AB", "B", "%Z", "mtemp1", "ROUTINE"};
    std::vector<Node> nodes;
    for (int i = 0; i < 3000; ++i) {
        Node node{names[rng() % 6], {}};
        for (int depth = static_cast<int>(rng() % 4); depth > 0; --depth)
            node.subs.push_back(rng() % 3 ? randomBytes(rng).substr(0, 2)
                                          : std::to_string(static_cast<int>(rng() % 21) - 10));
        nodes.push_back(node);
    }
    auto collate = [](const Node& a, const Node& b) {
        if (a.name != b.name)
            return a.name < b.name;
        for (std::size_t i = 0; i < a.subs.size() && i < b.subs.size(); ++i) {
            if (int c = compareSubscripts(a.subs[i], b.subs[i]))
                return c < 0;
        }
        return a.subs.size() < b.subs.size(); // a parent comes before its children
    };
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
        const Node& a = nodes[i];
        const Node& b = nodes[i + 1];
        std::string ka = keys::encodeNode(a.name, a.subs);
        std::string kb = keys::encodeNode(b.name, b.subs);
        ASSERT_EQ(collate(a, b), ka < kb);
        ASSERT_EQ(collate(b, a), kb < ka);
        keys::DecodedKey back = keys::decodeKey(ka);
        ASSERT_EQ(back.name, a.name);
        ASSERT_EQ(back.subscripts, a.subs);
    }
}

TEST(KeyEncoding, SubtreeIsExactlyThePrefixRange)
{
    // ^S("a") must not take in ^S("ab") or ^S("a\0"), nor ^S(1) take in ^S(10).
    struct Case
    {
        std::string parent, outside;
    };
    const Case cases[] = {
        {"a", "ab"}, {"a", std::string("a\0", 2)}, {"1", "10"}, {"1", "1.5"}, {"-1", "-10"},
    };
    for (const Case& c : cases) {
        std::string lo = keys::encodeNode("S", {c.parent});
        std::string hi = keys::prefixSuccessor(lo);
        std::string child = keys::encodeNode("S", {c.parent, std::string("\xFF\xFF", 2)});
        std::string other = keys::encodeNode("S", {c.outside});
        EXPECT_TRUE(child >= lo && child < hi) << c.parent;
        EXPECT_FALSE(other >= lo && other < hi) << c.parent << " vs " << printable(c.outside);
    }
}

TEST(KeyEncoding, SuccessorsAndBadKeys)
{
    EXPECT_EQ(keys::prefixSuccessor("ab"), "ac");
    EXPECT_EQ(keys::prefixSuccessor("a\xFF\xFF"), "b");
    EXPECT_EQ(keys::prefixSuccessor("\xFF"), "");
    EXPECT_EQ(keys::immediateSuccessor("a"), std::string("a\0", 2));

    std::string good = keys::encodeNode("G", {"5", "x"});
    const std::string bad[] = {
        "G",                                        // unterminated name
        std::string("G\0\x02", 3),                  // bad escape
        keys::encodeName("G") + "\x99",             // unknown tag
        good.substr(0, good.size() - 1),            // string subscript cut short
        keys::encodeName("G") + "\x30\x81",         // number without digits
        keys::encodeName("G") + "\x30\xC1\x05\x0B", // multi-byte exponent below 64
        keys::encodeName("G") + "\x30\x81\x0B\x65", // digit pair beyond 99
        // an exponent of 2^48: 256 terabytes of zeros from eleven bytes
        keys::encodeName("G") + std::string("\x30\xC7\x01\x00\x00\x00\x00\x00\x00\x0B\x00", 11),
    };
    for (const std::string& key : bad)
        EXPECT_THROW(keys::decodeKey(key), keys::BadKey) << printable(key);

    // A long number is no damaged key: a 40001-digit integer comes back whole.
    const std::string longNumber = "1" + std::string(40000, '0');
    EXPECT_EQ(keys::decodeKey(keys::encodeNode("G", {longNumber})).subscripts,
              std::vector<std::string>{longNumber});
}

// The store's byte order must be the order the engine collates by: every pair of
// neighbours in byte order, over the table and random subscripts, compares alike.
TEST(KeyEncoding, ByteOrderAgreesWithTheEnginesCompareSubscripts)
{
    std::mt19937 rng(7);
    std::vector<std::string> subs = kAscending;
    for (int i = 0; i < 3000; ++i)
        subs.push_back(randomSubscript(rng));
    std::sort(subs.begin(), subs.end(), [](const std::string& a, const std::string& b) {
        return encodeSub(a) < encodeSub(b);
    });
    for (std::size_t i = 0; i + 1 < subs.size(); ++i) {
        const std::string& a = subs[i];
        const std::string& b = subs[i + 1];
        ASSERT_EQ(sign(compareSubscripts(a, b)), sign(encodeSub(a).compare(encodeSub(b))))
            << printable(a) << " vs " << printable(b) << ": the store orders them as "
            << "referenceCompare does (" << sign(referenceCompare(a, b)) << ")";
    }
}
