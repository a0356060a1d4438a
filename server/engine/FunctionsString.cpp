// Intrinsic functions on strings and numbers: $ASCII $CHAR $EXTRACT $FIND $JUSTIFY
// $LENGTH $PIECE $REVERSE $TRANSLATE $FNUMBER $RANDOM $ZLASCII, and the SET forms of
// $PIECE and $EXTRACT. Positions are 1-based, out-of-range positions give "" as in M.
#include "server/engine/internal/Functions.h"
#include "server/engine/internal/Intrinsics.h"
#include "server/engine/internal/JobContext.h"
#include "server/engine/internal/Number.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace oskra::server {

namespace {

using Args = std::vector<std::string>;

// Implements the string and number functions mostly as plain functions over already evaluated
// arguments, with shared helpers for optional integers, clipping, rounding and length checks.
// $PIECE is the exception: it evaluates its own call so it can return a view of the record where
// it lies. The SET forms evaluate their positions, then compute the variable's complete new value
// from the old one and return it. argumentOr and quoteValue are shared with other parts of the
// engine.
long long arg(const Args& a, std::size_t i, long long fallback)
{
    return i < a.size() && !a[i].empty() ? toInteger(a[i]) : fallback;
}

// Passes a finished string through the length check, for results that can grow beyond their input.
std::string result(std::string s)
{
    JobContext::checkLength(s);
    return s;
}

std::string fnAscii(JobContext&, Args& a)
{
    long long pos = arg(a, 1, 1);
    // An empty string has no position 1, so it gives -1 too.
    if (pos < 1 || pos > static_cast<long long>(a[0].size()))
        return "-1";
    // The cast keeps bytes above 127 positive, giving 128 to 255 where char is signed.
    return std::to_string(static_cast<unsigned char>(a[0][static_cast<std::size_t>(pos - 1)]));
}

std::string fnChar(JobContext&, Args& a)
{
    std::string out;
    for (const std::string& code : a) {
        long long c = toInteger(code);
        // Codes outside 0 to 255 add nothing, so the result can be shorter than the argument
        // count.
        if (c >= 0 && c < 256)
            out += static_cast<char>(c);
    }
    return out;
}

// Clips a 1-based inclusive range to the string: "HELLO" from 2 to 9 gives "ELLO", from 0 to 2
// gives "HE", and 7 to 9 gives "".
std::string extract(const std::string& s, long long from, long long to)
{
    if (from < 1)
        from = 1;
    long long len = static_cast<long long>(s.size());
    if (to > len)
        to = len;
    if (from > to)
        return {};
    return s.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
}

std::string fnExtract(JobContext&, Args& a)
{
    long long from = arg(a, 1, 1);
    // Without a third argument one character is taken; a third argument that is empty counts as 0
    // and gives "".
    long long to = a.size() > 2 ? arg(a, 2, 0) : from;
    return extract(a[0], from, to);
}

std::string fnFind(JobContext&, Args& a)
{
    long long start = arg(a, 2, 1);
    if (start < 1)
        start = 1;
    const std::string& s = a[0];
    const std::string& sub = a[1];
    // Tested before the empty substring case, which would otherwise return a start lying beyond
    // the string. A start just past the last character is still allowed.
    if (static_cast<std::size_t>(start - 1) > s.size())
        return "0";
    if (sub.empty())
        return std::to_string(start);
    std::size_t at = s.find(sub, static_cast<std::size_t>(start - 1));
    // The result is the position after the match: "BC" in "ABCABC" from 3 is found at index 4 and
    // gives 4 + 2 + 1 = 7.
    return at == std::string::npos ? "0" : std::to_string(at + sub.size() + 1);
}

// Rounds a number to places decimals, half away from zero, on its canonic decimal
// digits (so 1.005 rounds up as written), with a leading zero for magnitudes below one.
std::string fixed(const std::string& value, long long places)
{
    if (places < 0)
        throw MError("FUNCTION");
    // Both limits come before the resize below, which would otherwise allocate whatever size was
    // asked for.
    if (places > static_cast<long long>(maxStringLength))
        throw MError("MAXSTRING");
    std::string number = canonic(value);
    bool negative = number[0] == '-';
    if (negative)
        number.erase(0, 1);
    std::size_t point = number.find('.');
    std::string intPart = point == std::string::npos ? number : number.substr(0, point);
    std::string frac = point == std::string::npos ? std::string() : number.substr(point + 1);
    // Canonic numbers carry no leading zero, so .5 arrives with an empty integer part.
    if (intPart.empty())
        intPart = "0";
    std::size_t keep = static_cast<std::size_t>(places);
    // Only the first dropped digit decides: 1.005 to 2 places drops the last 5, so digits "100"
    // becomes "101" and the result 1.01.
    bool roundUp = frac.size() > keep && frac[keep] >= '5';
    frac.resize(keep, '0');
    std::string digits = intPart + frac;
    if (roundUp) {
        bool carry = true;
        // Adds one from the right while nines turn to zeros. 9.99 to 1 place has digits "99",
        // which become "00" with a carry left over, then "100", giving 10.0.
        for (std::size_t i = digits.size(); carry && i-- > 0;) {
            carry = digits[i] == '9';
            digits[i] = carry ? '0' : static_cast<char>(digits[i] + 1);
        }
        if (carry)
            digits.insert(0, "1");
    }
    // Measured from the right, since a carry may have made the integer part one digit longer.
    std::size_t intLength = digits.size() - keep;
    std::string out = digits.substr(0, intLength);
    if (keep)
        out += "." + digits.substr(intLength);
    // A result of all zeros loses its minus sign: -0.001 to 2 places gives 0.00.
    bool zero = out.find_first_not_of("0.") == std::string::npos;
    return (negative && !zero ? "-" : "") + out;
}

std::string fnJustify(JobContext&, Args& a)
{
    long long width = arg(a, 1, 0);
    // Without a third argument the text is used untouched, not converted to a number.
    std::string s = a.size() > 2 ? fixed(a[0], arg(a, 2, 0)) : a[0];
    if (width > static_cast<long long>(maxStringLength))
        throw MError("MAXSTRING");
    // Only pads on the left; a string wider than width is returned whole.
    if (static_cast<long long>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
    return s;
}

std::string fnLength(JobContext&, Args& a)
{
    if (a.size() == 1)
        return std::to_string(a[0].size());
    const std::string& d = a[1];
    // An empty delimiter must leave here, because the loop below would find it at the same place
    // forever.
    if (d.empty())
        return "0";
    // Pieces are one more than the delimiters, so "a,b,c" gives 3 and an empty string gives 1.
    std::size_t count = 1;
    for (std::size_t at = a[0].find(d); at != std::string::npos; at = a[0].find(d, at + d.size()))
        ++count;
    return std::to_string(count);
}

// Pieces from..to of s, clipped to the pieces that exist.
std::string_view piece(std::string_view s, std::string_view d, long long from, long long to)
{
    constexpr std::size_t kShortRecord = 64;
    // The result is a view into s, so the caller must keep s alive while using it.
    if (d.empty() || to < 1 || from > to)
        return {};
    if (from < 1)
        from = 1;
    // Most delimiters are one character, found without the general substring search, and
    // most records are short: a plain loop finds it there sooner than a call of memchr.
    auto find = [s, d](std::size_t pos) {
        if (d.size() != 1)
            return s.find(d, pos);
        // The minimum keeps the unsigned subtraction from wrapping if pos lies past the end.
        if (s.size() - std::min(pos, s.size()) > kShortRecord)
            return s.find(d[0], pos);
        for (; pos < s.size(); ++pos) {
            if (s[pos] == d[0])
                return pos;
        }
        return std::string_view::npos;
    };
    std::size_t begin = 0;
    for (long long i = 1; i < from; ++i) {
        std::size_t at = find(begin);
        // Fewer pieces than from: there is nothing to return.
        if (at == std::string::npos)
            return {};
        begin = at + d.size();
    }
    std::size_t end = begin;
    for (long long i = from; i <= to; ++i) {
        std::size_t at = find(end);
        // The last piece has no closing delimiter, so the rest of the string is the answer. This
        // also ends the loop early for a huge to: pieces 2 to 9 of "a^b^c" give "b^c".
        if (at == std::string::npos)
            return s.substr(begin);
        if (i == to)
            return s.substr(begin, at - begin);
        end = at + d.size();
    }
    return {};
}

// Reads an optional position straight from the call. evalInteger may deliver the number directly;
// otherwise the evaluated text is converted here, with an empty text counting as absent, so the
// expression is not evaluated twice.
long long position(JobContext& job, const Node& call, std::size_t i, long long fallback)
{
    if (i >= call.kids.size() || call.kids[i]->kind == NodeKind::Omitted)
        return fallback;
    long long n = 0;
    std::string text;
    if (job.evalInteger(*call.kids[i], n, text))
        return n;
    return text.empty() ? fallback : toInteger(text);
}

} // namespace

// $PIECE evaluates its own arguments so that a record in a local or a literal is cut
// where it is stored instead of being copied first. That is safe only when nothing
// evaluated after it can change the local.
std::string_view pieceOf(JobContext& job, const Node& call, std::string& holder)
{
    // The table's minimum of two arguments is what makes kids[0] and kids[1] valid here.
    const auto& kids = call.kids;
    bool inPlace = std::all_of(kids.begin() + 1, kids.end(),
                               [](const NodePtr& k) { return JobContext::changesNothing(*k); });
    const std::string* subject = &job.operand(*kids[0], holder);
    // If a later argument could change the variable, the record is copied into holder first; when
    // operand already used holder there is nothing to copy.
    if (!inPlace && subject != &holder)
        subject = &(holder = *subject);
    std::string delimiterHolder;
    const std::string* delimiter = &job.operand(*kids[1], delimiterHolder);
    // The delimiter needs the same care, since the positions are evaluated after it. Its holder
    // may be local because the returned view points only into the subject.
    if (!inPlace && delimiter != &delimiterHolder)
        delimiter = &(delimiterHolder = *delimiter);
    long long from = position(job, call, 2, 1);
    long long to = kids.size() > 3 ? position(job, call, 3, 0) : from;
    return piece(*subject, *delimiter, from, to);
}

namespace {

std::string fnPiece(JobContext& job, const Node& call)
{
    std::string holder;
    // The view may point into holder, so it is copied to a string before holder goes out of scope.
    return std::string(pieceOf(job, call, holder));
}

std::string fnReverse(JobContext&, Args& a)
{
    return std::string(a[0].rbegin(), a[0].rend());
}

std::string fnTranslate(JobContext&, Args& a)
{
    const std::string& from = a[1];
    const std::string to = a.size() > 2 ? a[2] : std::string();
    int map[256];
    for (int i = 0; i < 256; ++i)
        map[i] = i;
    // Runs backwards so that the earliest occurrence of a repeated character is written last.
    // Characters without a partner in to get -1 and are deleted: "banana" with "an" to "o" gives
    // "booo".
    for (std::size_t i = from.size(); i-- > 0;) {
        unsigned char c = static_cast<unsigned char>(from[i]);
        map[c] = i < to.size() ? static_cast<unsigned char>(to[i]) : -1;
    }
    // the first occurrence of a character in from wins
    std::string out;
    out.reserve(a[0].size());
    for (char ch : a[0]) {
        int m = map[static_cast<unsigned char>(ch)];
        if (m >= 0)
            out += static_cast<char>(m);
    }
    return out;
}

std::string fnFnumber(JobContext&, Args& a)
{
    std::string codes = a.size() > 1 ? a[1] : std::string();
    for (char& c : codes)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string number =
        a.size() > 2 && !a[2].empty() ? fixed(a[0], toInteger(a[2])) : canonic(a[0]);
    bool negative = number[0] == '-';
    if (negative)
        number.erase(0, 1);
    if (a.size() > 2 && !a[2].empty() && number[0] == '.')
        number.insert(0, "0");
    if (codes.find(',') != std::string::npos) {
        std::size_t point = number.find('.');
        std::size_t intEnd = point == std::string::npos ? number.size() : point;
        // Inserts from right to left so the positions still to come do not shift: 1234567 gets a
        // comma at 4, then at 1, giving 1,234,567. Stopping at 0 avoids a leading comma.
        for (long long i = static_cast<long long>(intEnd) - 3; i > 0; i -= 3)
            number.insert(static_cast<std::size_t>(i), ",");
    }
    bool parens = codes.find('P') != std::string::npos;
    bool trailing = codes.find('T') != std::string::npos;
    std::string sign;
    // The code "-" suppresses the minus sign, and "+" adds a plus only to values above zero.
    if (negative && codes.find('-') == std::string::npos)
        sign = "-";
    else if (!negative && codes.find('+') != std::string::npos && toNumber(a[0]) != 0)
        sign = "+";
    // Parentheses override the other sign codes; a nonnegative number gets a space on each side,
    // so both kinds have equal extra width.
    if (parens)
        return negative ? "(" + number + ")" : " " + number + " ";
    // With a trailing sign, an absent sign leaves a space to keep columns aligned.
    return trailing ? number + (sign.empty() ? " " : sign) : sign + number;
}

std::string fnRandom(JobContext&, Args& a)
{
    long long n = toInteger(a[0]);
    if (n < 1)
        throw MError("FUNCTION", {}, "$RANDOM");
    // One generator per thread, seeded on its first use, so sessions need no lock.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    // The bounds are inclusive, so results run from 0 to n - 1.
    std::uniform_int_distribution<long long> dist(0, n - 1);
    return std::to_string(dist(generator));
}

std::string fnZlascii(JobContext&, Args& a)
{
    long long pos = arg(a, 1, 1);
    const std::string& s = a[0];
    // All four bytes must lie within the string.
    if (pos < 1 || static_cast<std::size_t>(pos - 1) + 4 > s.size())
        return "-1";
    std::uint32_t v = 0;
    // Reads the bytes from last to first, so the first is the least significant: bytes 1, 2, 0, 0
    // give 513.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[static_cast<std::size_t>(pos - 1 + i)]);
    return std::to_string(v);
}

// ---- SET forms: the new value of the variable

std::string setPiece(const std::string& old, const std::string& d, long long from, long long to,
                     const std::string& value)
{
    // An empty delimiter or an empty range leaves the variable as it was.
    if (d.empty() || to < from || to < 1)
        return old;
    if (from < 1)
        from = 1;
    // Split into pieces, pad with empty ones, replace from..to by value, join.
    std::vector<std::string> pieces;
    std::size_t begin = 0;
    for (;;) {
        std::size_t at = old.find(d, begin);
        if (at == std::string::npos) {
            pieces.push_back(old.substr(begin));
            break;
        }
        pieces.push_back(old.substr(begin, at - begin));
        begin = at + d.size();
    }
    // Missing pieces become empty ones: setting piece 4 of "a^b" to "x" gives "a^b^^x".
    if (static_cast<long long>(pieces.size()) < from)
        pieces.resize(static_cast<std::size_t>(from));
    std::size_t first = static_cast<std::size_t>(from - 1);
    std::size_t last = std::min(pieces.size(), static_cast<std::size_t>(to));
    pieces.erase(pieces.begin() + static_cast<long>(first),
                 pieces.begin() + static_cast<long>(last));
    // The whole range becomes a single piece, so replacing 2 to 3 of "a^b^c" by "X" gives "a^X".
    pieces.insert(pieces.begin() + static_cast<long>(first), value);
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i)
            out += d;
        out += pieces[i];
    }
    return result(out);
}

std::string setExtract(const std::string& old, long long from, long long to,
                       const std::string& value)
{
    if (to < from || to < 1)
        return old;
    if (from < 1)
        from = 1;
    std::string s = old;
    // A start past the end is reached with spaces: setting position 5 of "AB" to "X" gives "AB",
    // two spaces, then "X".
    if (static_cast<long long>(s.size()) < from - 1)
        s.append(static_cast<std::size_t>(from - 1) - s.size(), ' ');
    std::size_t first = static_cast<std::size_t>(from - 1);
    // After the padding the string reaches at least first, so this cannot wrap. It is 0 when the
    // value is simply appended.
    std::size_t count = std::min(s.size(), static_cast<std::size_t>(to)) - first;
    s.replace(first, count, value);
    return result(s);
}

// SET $PIECE(v,d,from,to)=value
std::string setFormOfPiece(JobContext& job, const Node& target, const std::string& old,
                           const std::string& value)
{
    std::string delimiter = job.eval(*target.kids.at(1));
    long long from = toInteger(argumentOr(job, target, 2, "1"));
    // A missing end defaults to from, so one position replaces exactly one piece.
    long long to = toInteger(argumentOr(job, target, 3, std::to_string(from)));
    return setPiece(old, delimiter, from, to, value);
}

// SET $EXTRACT(v,from,to)=value
std::string setFormOfExtract(JobContext& job, const Node& target, const std::string& old,
                             const std::string& value)
{
    long long from = toInteger(argumentOr(job, target, 1, "1"));
    long long to = toInteger(argumentOr(job, target, 2, std::to_string(from)));
    return setExtract(old, from, to, value);
}

} // namespace

// Falls back only when the argument is absent or omitted. An expression that evaluates to ""
// returns "", unlike in arg, where empty also means the fallback.
std::string argumentOr(JobContext& job, const Node& call, std::size_t i,
                       const std::string& fallback)
{
    return i < call.kids.size() && call.kids[i]->kind != NodeKind::Omitted ? job.eval(*call.kids[i])
                                                                           : fallback;
}

// Writes a value as an M literal: canonic numbers stay bare, other text is quoted with inner
// quotes doubled, so a"b becomes "a""b".
std::string quoteValue(const std::string& value)
{
    if (isCanonicNumber(value))
        return value;
    std::string out = "\"";
    for (char c : value) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

const std::vector<FunctionDef>& stringFunctions()
{
    // PIECE lacks FnEvaluateArgs because pieceOf evaluates the call itself; adding the flag
    // without changing the handler would break that arrangement.
    static const std::vector<FunctionDef> table = {
        {"ASCII", "A", 1, 2, FnEvaluateArgs, fnAscii, nullptr},
        {"CHAR", "C", 1, 255, FnEvaluateArgs, fnChar, nullptr},
        {"EXTRACT", "E", 1, 3, FnEvaluateArgs | FnSettable, fnExtract, nullptr, setFormOfExtract},
        {"FIND", "F", 2, 3, FnEvaluateArgs, fnFind, nullptr},
        {"FNUMBER", "FN", 2, 3, FnEvaluateArgs, fnFnumber, nullptr},
        {"JUSTIFY", "J", 2, 3, FnEvaluateArgs, fnJustify, nullptr},
        {"LENGTH", "L", 1, 2, FnEvaluateArgs, fnLength, nullptr},
        {"PIECE", "P", 2, 4, FnSettable, nullptr, fnPiece, setFormOfPiece},
        {"RANDOM", "R", 1, 1, FnEvaluateArgs, fnRandom, nullptr},
        {"REVERSE", "RE", 1, 1, FnEvaluateArgs, fnReverse, nullptr},
        {"TRANSLATE", "TR", 2, 3, FnEvaluateArgs, fnTranslate, nullptr},
        {"ZLASCII", "ZLA", 1, 2, FnEvaluateArgs, fnZlascii, nullptr},
    };
    return table;
}

} // namespace oskra::server
