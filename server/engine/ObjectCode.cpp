// ObjectCode: writing a routine's tree as compact bytes and reading it back. Numbers are
// unsigned LEB128 varints; strings are indexes into the routine's string table; optional
// parts of a node or argument are announced by a bit mask, so absent fields cost nothing.
// The reader checks every count and index against what is left of its input and limits
// nesting, so that a damaged object ends in a problem text.
#include "server/engine/internal/ObjectCode.h"
#include "server/engine/internal/TreeDepth.h"

#include "server/engine/Engine.h"
#include "server/engine/internal/Intrinsics.h"
#include "server/engine/internal/Locals.h"

#include <zlib.h>

#include <unordered_map>

namespace oskra::server::objectcode {

namespace {

// Four characters with no terminating zero, so code that uses it must pass the length 4 itself, as
// encode() and decode() do.
constexpr char magic[4] = {'O', 'S', 'K', 'O'};
constexpr int maxDepth = static_cast<int>(maxTreeDepth); // deeper than the parser makes

// ---------------------------------------------------------------- writing

class Writer
{
public:
    // Writes seven bits at a time, lowest first, with the top bit set on each byte but the last.
    // 300 becomes 0xAC 0x02: the low seven bits 0x2C with the top bit set, then 300 >> 7 = 2. Zero
    // still takes one byte, which Reader::count() relies on.
    void varint(std::uint64_t v)
    {
        while (v >= 0x80) {
            m_out += static_cast<char>((v & 0x7f) | 0x80);
            v >>= 7;
        }
        m_out += static_cast<char>(v);
    }
    // The length goes first, so the text may hold any byte, zero included. Reader::bytes() is the
    // counterpart.
    void bytes(std::string_view s)
    {
        varint(s.size());
        m_out += s;
    }
    // Keeps only the low eight bits of its argument; a mask or number that may pass 255 has to go
    // through varint().
    void byte(unsigned b) { m_out += static_cast<char>(b); }
    std::string& out() { return m_out; }

private:
    std::string m_out;
};

// Node field bits.
constexpr unsigned NNegated = 1;
constexpr unsigned NSubscripts = 2;
constexpr unsigned NText = 4;
constexpr unsigned NExtra = 8;
constexpr unsigned NFunction = 16;
constexpr unsigned NSpecial = 32;
constexpr unsigned NEntry = 64;
// The highest flag that fits the single byte node() writes. One more node flag would need varint()
// here and in the decoder.
constexpr unsigned NKids = 128;

// Argument field bits.
constexpr unsigned AIndirect = 1;
constexpr unsigned APostcondition = 2;
constexpr unsigned ANames = 4;
constexpr unsigned AValue = 8;
constexpr unsigned ATimeout = 16;
constexpr unsigned AFormat = 32;
constexpr unsigned ALoopVar = 64;
constexpr unsigned ARanges = 128;
constexpr unsigned AEntry = 256;
// Separate from AActuals because "d f()" and "d f" differ: the first has an actual list that is
// empty, the second has none.
constexpr unsigned AHasActuals = 512;
constexpr unsigned AActuals = 1024;

// EntryRef field bits.
constexpr unsigned ELabel = 1;
constexpr unsigned ERoutine = 2;
constexpr unsigned ELabelIndirect = 4;
constexpr unsigned ERoutineIndirect = 8;
constexpr unsigned EOffset = 16;

// Decides whether an entry reference is written at all. A new EntryRef field must be tested here
// too, or a reference holding only that field would be dropped.
bool entryPresent(const EntryRef& e)
{
    return !e.label.empty() || !e.routine.empty() || e.labelIndirect || e.routineIndirect ||
           e.offset;
}

// Turns lines into one code stream and gathers the strings they use. line() must have run for
// every line before strings() is called, since each line may still add to the table.
class Encoder
{
public:
    void line(const Line& l)
    {
        // Zero stands for no label, so real indexes are shifted by one: string 0 is written as 1.
        // The decoder subtracts it again.
        m_code.varint(l.label.empty() ? 0 : string(l.label) + 1);
        m_code.byte(l.hasFormals ? 1 : 0);
        m_code.varint(l.formals.size());
        for (const std::string& f : l.formals)
            m_code.varint(string(f));
        m_code.varint(static_cast<std::uint64_t>(l.level));
        m_code.varint(l.commands.size());
        for (const Command& c : l.commands)
            command(c);
    }

    // Writes the table in the order the indexes were given out, which is what lets the decoder
    // find a string by its position.
    std::string strings()
    {
        Writer w;
        w.varint(m_strings.size());
        for (const std::string* s : m_strings)
            w.bytes(*s);
        return std::move(w.out());
    }
    std::string& code() { return m_code.out(); }

private:
    // Returns the index of the string and adds it on first use. With "X", "Y", "X" the results are
    // 0, 1, 0 and the table holds two entries. When emplace() finds the key already there, the old
    // index stands.
    std::uint64_t string(const std::string& s)
    {
        auto [it, added] = m_index.emplace(s, m_strings.size());
        if (added)
            m_strings.push_back(&it->first);
        return it->second;
    }

    void command(const Command& c)
    {
        // The definition's own name is stored rather than a table position, so reordering the
        // command table does not change what an object means.
        m_code.varint(string(c.def->name));
        m_code.byte(c.postcondition ? 1 : 0);
        if (c.postcondition)
            node(*c.postcondition);
        m_code.varint(c.args.size());
        for (const Argument& a : c.args)
            argument(a);
    }

    void argument(const Argument& a)
    {
        // The mask tells the decoder which parts follow, and the parts go out in the fixed order
        // below. Names with a value give 4 + 8 = 12, one byte; with AEntry (256) the varint takes
        // two. Decoder::argument() must test the same bits in the same order, or it reads one part
        // as another.
        unsigned bits = (a.indirect ? AIndirect : 0) | (a.postcondition ? APostcondition : 0) |
                        (!a.names.empty() ? ANames : 0) | (a.value ? AValue : 0) |
                        (a.timeout ? ATimeout : 0) | (a.format ? AFormat : 0) |
                        (a.loopVar ? ALoopVar : 0) | (!a.ranges.empty() ? ARanges : 0) |
                        (entryPresent(a.entry) ? AEntry : 0) | (a.hasActuals ? AHasActuals : 0) |
                        (!a.actuals.empty() ? AActuals : 0);
        m_code.varint(bits);
        if (a.indirect)
            node(*a.indirect);
        if (a.postcondition)
            node(*a.postcondition);
        if (bits & ANames)
            nodes(a.names);
        if (a.value)
            node(*a.value);
        if (a.timeout)
            node(*a.timeout);
        if (a.format)
            m_code.byte(static_cast<unsigned char>(a.format));
        if (a.loopVar)
            node(*a.loopVar);
        if (bits & ARanges) {
            m_code.varint(a.ranges.size());
            for (const Argument::Range& r : a.ranges) {
                // Only the increment and the limit are flagged. The start is written without a
                // test, so every range must have one; Parser::forArgument() sets it for each
                // range.
                m_code.byte((r.increment ? 1 : 0) | (r.limit ? 2 : 0));
                node(*r.start);
                if (r.increment)
                    node(*r.increment);
                if (r.limit)
                    node(*r.limit);
            }
        }
        if (bits & AEntry)
            entry(a.entry);
        if (bits & AActuals)
            nodes(a.actuals);
    }

    // Five flags in one byte, then the parts that are there: label, routine, the two indirections,
    // offset. That is storage order, not the order of the source text, and Decoder::entry()
    // repeats it.
    void entry(const EntryRef& e)
    {
        unsigned bits = (!e.label.empty() ? ELabel : 0) | (!e.routine.empty() ? ERoutine : 0) |
                        (e.labelIndirect ? ELabelIndirect : 0) |
                        (e.routineIndirect ? ERoutineIndirect : 0) | (e.offset ? EOffset : 0);
        m_code.byte(bits);
        if (bits & ELabel)
            m_code.varint(string(e.label));
        if (bits & ERoutine)
            m_code.varint(string(e.routine));
        if (e.labelIndirect)
            node(*e.labelIndirect);
        if (e.routineIndirect)
            node(*e.routineIndirect);
        if (e.offset)
            node(*e.offset);
    }

    void nodes(const std::vector<NodePtr>& list)
    {
        m_code.varint(list.size());
        for (const NodePtr& n : list)
            node(*n);
    }

    // Writes a node before its children: kind, mask, then the optional parts, each child by
    // recursion. The kind is stored as its number, so renumbering NodeKind changes the meaning of
    // objects already written.
    void node(const Node& n)
    {
        unsigned bits = (n.negated ? NNegated : 0) | (n.hasSubscripts ? NSubscripts : 0) |
                        (!n.text.empty() ? NText : 0) | (n.extra ? NExtra : 0) |
                        (n.function ? NFunction : 0) | (n.special ? NSpecial : 0) |
                        (entryPresent(n.entry) ? NEntry : 0) | (!n.kids.empty() ? NKids : 0);
        m_code.byte(static_cast<unsigned>(n.kind));
        m_code.byte(bits);
        if (bits & NText)
            m_code.varint(string(n.text));
        // A function unknown to the table has a null definition; then just its text is stored and
        // the decoder leaves the pointer null as well. The same holds for special variables below.
        if (n.function)
            m_code.varint(string(n.function->name));
        if (n.special)
            m_code.varint(string(n.special->name));
        if (bits & NEntry)
            entry(n.entry);
        if (n.extra)
            node(*n.extra);
        if (bits & NKids)
            nodes(n.kids);
    }

    Writer m_code;
    std::unordered_map<std::string, std::uint64_t> m_index;
    // Points at the keys inside m_index. An unordered_map keeps its elements in place when it
    // rehashes, so the pointers stay good while entries are only added.
    std::vector<const std::string*> m_strings;
};

// Puts the unpacked size in front of the zlib data, because zlib's own stream does not carry it
// and inflated() must size its buffer beforehand.
std::string deflated(const std::string& raw)
{
    // On entry this is the room available, by zlib's worst case bound; compress2() replaces it
    // with the length used, and the buffer is cut to that.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
              Z_BEST_COMPRESSION);
    out.resize(size);
    Writer w;
    w.varint(raw.size());
    return w.out() + out;
}

// Stores the low 16 bits, low byte first, whatever the host's byte order. It overwrites two
// existing characters, so the string must already reach past at + 1.
void put16(std::string& out, std::size_t at, std::uint32_t v)
{
    out[at] = static_cast<char>(v & 0xff);
    out[at + 1] = static_cast<char>((v >> 8) & 0xff);
}

void put32(std::string& out, std::size_t at, std::uint32_t v)
{
    put16(out, at, v & 0xffff);
    put16(out, at + 2, v >> 16);
}

// The inner call with a null pointer gives zlib's starting value; the outer one runs over the
// bytes.
std::uint32_t crc(std::string_view bytes)
{
    return static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0),
                                            reinterpret_cast<const Bytef*>(bytes.data()),
                                            static_cast<uInt>(bytes.size())));
}

// ---------------------------------------------------------------- reading

struct Damaged
{
    // Thrown from any depth of reading and caught in decode(), where it becomes the problem text
    // of the result.
    std::string problem;
};

class Reader
{
public:
    explicit Reader(std::string_view in) : m_in(in) {}

    // Adds up seven bits per byte until one has its top bit clear: 0xAC 0x02 gives 0x2C + (2 << 7)
    // = 300. The shift runs from 0 to 63, so ten bytes are the most it takes; if the tenth still
    // announces another, the number is refused.
    std::uint64_t varint()
    {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_pos >= m_in.size())
                throw Damaged{"truncated"};
            auto b = static_cast<unsigned char>(m_in[m_pos++]);
            v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80))
                return v;
        }
        throw Damaged{"bad number"};
    }
    // A count of items that each take at least one byte of what is left.
    std::size_t count()
    {
        std::uint64_t n = varint();
        // The subtraction cannot wrap because m_pos never passes the end. The bound also keeps the
        // reserve() calls that use a count in proportion to the input.
        if (n > m_in.size() - m_pos)
            throw Damaged{"count beyond the object"};
        return static_cast<std::size_t>(n);
    }
    unsigned byte()
    {
        if (m_pos >= m_in.size())
            throw Damaged{"truncated"};
        return static_cast<unsigned char>(m_in[m_pos++]);
    }
    // Returns a view into the input, not a copy, so the buffer behind the Reader must outlive it.
    // count() has already made sure that n bytes are left.
    std::string_view bytes()
    {
        std::size_t n = count();
        std::string_view s = m_in.substr(m_pos, n);
        m_pos += n;
        return s;
    }
    bool atEnd() const { return m_pos == m_in.size(); }
    std::string_view rest() const { return m_in.substr(m_pos); }

private:
    std::string_view m_in;
    std::size_t m_pos = 0;
};

std::string inflated(std::string_view part)
{
    Reader r(part);
    std::uint64_t size = r.varint();
    // The size comes from the object itself, so it is limited to 16 MiB before any memory is taken
    // for it.
    if (size > 16 * 1024 * 1024)
        throw Damaged{"part too large"};
    std::string out(static_cast<std::size_t>(size), '\0');
    std::string_view packed = r.rest();
    uLongf got = static_cast<uLongf>(size);
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &got,
                   reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        got != size)
        throw Damaged{"part does not inflate"};
    return out;
}

const CommandDef* commandNamed(std::string_view name)
{
    const CommandDef* def = findCommand(name);
    // The encoder writes the definition's full name, so a lookup that lands on a definition with
    // another name, as for a shorter spelling, counts as damage. The two functions below do the
    // same.
    if (!def || std::string_view(def->name) != name)
        throw Damaged{"unknown command " + std::string(name)};
    return def;
}

const FunctionDef* functionNamed(std::string_view name)
{
    const FunctionDef* def = findFunction(name);
    if (!def || std::string_view(def->name) != name)
        throw Damaged{"unknown function " + std::string(name)};
    return def;
}

const SpecialDef* specialNamed(std::string_view name)
{
    const SpecialDef* def = findSpecial(name);
    if (!def || std::string_view(def->name) != name)
        throw Damaged{"unknown special variable " + std::string(name)};
    return def;
}

// Mirror of Encoder: each method reads exactly what its namesake wrote. It holds a view of the
// code, which must stay alive, but owns the string table.
class Decoder
{
public:
    Decoder(std::string_view code, std::vector<std::string> strings)
        : m_in(code), m_strings(std::move(strings))
    {
    }

    LinePtr line(std::string source)
    {
        auto l = std::make_shared<Line>();
        l->source = std::move(source);
        std::uint64_t label = m_in.varint();
        if (label)
            l->label = string(label - 1);
        l->hasFormals = m_in.byte() != 0;
        std::size_t formals = m_in.count();
        for (std::size_t i = 0; i < formals; ++i) {
            l->formals.push_back(string(m_in.varint()));
            // The ids are not in the object, only the names; they are looked up anew, and formals
            // and formalIds stay parallel.
            l->formalIds.push_back(localNameId(l->formals.back()));
        }
        std::uint64_t level = m_in.varint();
        // Checked while still 64 bits wide, so that the cast to int below cannot change the value.
        if (level > 10000)
            throw Damaged{"bad block level"};
        l->level = static_cast<int>(level);
        std::size_t commands = m_in.count();
        for (std::size_t i = 0; i < commands; ++i)
            l->commands.push_back(command());
        return l;
    }

    bool atEnd() const { return m_in.atEnd(); }

private:
    const std::string& string(std::uint64_t index) const
    {
        if (index >= m_strings.size())
            throw Damaged{"bad string index"};
        return m_strings[static_cast<std::size_t>(index)];
    }

    Command command()
    {
        Command c;
        c.def = commandNamed(string(m_in.varint()));
        if (m_in.byte())
            c.postcondition = node(0);
        std::size_t args = m_in.count();
        for (std::size_t i = 0; i < args; ++i)
            c.args.push_back(argument());
        return c;
    }

    Argument argument()
    {
        Argument a;
        std::uint64_t bits = m_in.varint();
        if (bits & AIndirect)
            a.indirect = node(0);
        if (bits & APostcondition)
            a.postcondition = node(0);
        if (bits & ANames)
            a.names = nodes(0);
        if (bits & AValue)
            a.value = node(0);
        if (bits & ATimeout)
            a.timeout = node(0);
        if (bits & AFormat)
            a.format = static_cast<char>(m_in.byte());
        if (bits & ALoopVar)
            a.loopVar = node(0);
        if (bits & ARanges) {
            std::size_t n = m_in.count();
            for (std::size_t i = 0; i < n; ++i) {
                unsigned has = m_in.byte();
                Argument::Range r;
                r.start = node(0);
                if (has & 1)
                    r.increment = node(0);
                if (has & 2)
                    r.limit = node(0);
                a.ranges.push_back(std::move(r));
            }
        }
        if (bits & AEntry)
            a.entry = entry(0);
        a.hasActuals = (bits & AHasActuals) != 0;
        if (bits & AActuals)
            a.actuals = nodes(0);
        return a;
    }

    // Takes the depth of the node it belongs to and reads its own nodes one level deeper. An
    // argument's entry starts at 0, so its label indirection is read at depth 1.
    EntryRef entry(int depth)
    {
        EntryRef e;
        unsigned bits = m_in.byte();
        if (bits & ELabel)
            e.label = string(m_in.varint());
        if (bits & ERoutine)
            e.routine = string(m_in.varint());
        if (bits & ELabelIndirect)
            e.labelIndirect = node(depth + 1);
        if (bits & ERoutineIndirect)
            e.routineIndirect = node(depth + 1);
        if (bits & EOffset)
            e.offset = node(depth + 1);
        return e;
    }

    // The depth is that of the elements themselves; a caller descending from a node adds one
    // before calling.
    std::vector<NodePtr> nodes(int depth)
    {
        std::vector<NodePtr> list;
        std::size_t n = m_in.count();
        list.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            list.push_back(node(depth));
        return list;
    }

    // Reads a node and, by recursion, all below it. The depth test comes before anything is read
    // or allocated, so a damaged object cannot exhaust the stack.
    NodePtr node(int depth)
    {
        if (depth > maxDepth)
            throw Damaged{"nesting too deep"};
        auto n = std::make_shared<Node>();
        unsigned kind = m_in.byte();
        // Relies on Omitted being the last NodeKind. A kind added after it would be refused here
        // until this bound is moved.
        if (kind > static_cast<unsigned>(NodeKind::Omitted))
            throw Damaged{"bad node kind"};
        n->kind = static_cast<NodeKind>(kind);
        unsigned bits = m_in.byte();
        n->negated = (bits & NNegated) != 0;
        n->hasSubscripts = (bits & NSubscripts) != 0;
        if (bits & NText)
            n->text = string(m_in.varint());
        if (bits & NFunction)
            n->function = functionNamed(string(m_in.varint()));
        if (bits & NSpecial)
            n->special = specialNamed(string(m_in.varint()));
        if (bits & NEntry)
            n->entry = entry(depth);
        if (bits & NExtra)
            n->extra = node(depth + 1);
        if (bits & NKids)
            n->kids = nodes(depth + 1);
        return n;
    }

    Reader m_in;
    std::vector<std::string> m_strings;
};

// The casts to unsigned char keep bytes from 0x80 up from being sign extended into the higher
// bits.
std::uint32_t get16(std::string_view b, std::size_t at)
{
    return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}

std::uint32_t get32(std::string_view b, std::size_t at)
{
    return get16(b, at) | (get16(b, at + 2) << 16);
}

} // namespace

// Packs strings, sources and code as three separately deflated parts behind a fixed header.
// Nothing is returned when a part is too big for the header, so a caller must be able to do
// without an object. Day and second are stored as given; decode() does not look at them.
std::optional<std::string> encode(const Routine& routine, std::uint32_t day, std::uint32_t second)
{
    Encoder encoder;
    Writer sources;
    sources.varint(routine.lines.size());
    for (const LinePtr& l : routine.lines) {
        encoder.line(*l);
        sources.bytes(l->source);
    }
    std::string a = deflated(encoder.strings());
    std::string b = deflated(sources.out());
    std::string c = deflated(encoder.code());
    // The header keeps each deflated length in 16 bits, so 65535 bytes is the most a part may
    // take.
    if (a.size() > 0xffff || b.size() > 0xffff || c.size() > 0xffff)
        return std::nullopt;
    std::string out(headerSize, '\0');
    out.replace(0, 4, magic, 4);
    put16(out, 4, formatVersion);
    put32(out, 8, day);
    put32(out, 12, second);
    std::string data = a + b + c;
    // The checksum covers the three parts, not the header; it is taken before the header is put in
    // front.
    put32(out, 16, crc(data));
    put16(out, 20, static_cast<std::uint32_t>(a.size()));
    put16(out, 22, static_cast<std::uint32_t>(b.size()));
    put16(out, 24, static_cast<std::uint32_t>(c.size()));
    return out + data;
}

// Checks from the outside in: signature, version, total length, checksum, then the contents. Each
// step makes the next one's reads valid. A failure gives a result with a problem text instead of
// an exception.
Decoded decode(const std::string& name, std::string_view bytes)
{
    Decoded result;
    if (bytes.size() < headerSize || bytes.substr(0, 4) != std::string_view(magic, 4)) {
        result.problem = "not an object";
        return result;
    }
    // Tested before lengths and checksum, since another format may lay those out differently.
    // otherVersion lets the caller tell this from damage.
    if (get16(bytes, 4) != formatVersion) {
        result.otherVersion = true;
        result.problem = "object format " + std::to_string(get16(bytes, 4));
        return result;
    }
    std::size_t a = get16(bytes, 20), b = get16(bytes, 22), c = get16(bytes, 24);
    // The exact match also guarantees that the three substr() calls below stay inside the data.
    if (bytes.size() != headerSize + a + b + c) {
        result.problem = "object length does not match its header";
        return result;
    }
    std::string_view data = bytes.substr(headerSize);
    if (crc(data) != get32(bytes, 16)) {
        result.problem = "object checksum does not match";
        return result;
    }
    try {
        std::string strings = inflated(data.substr(0, a));
        std::string sources = inflated(data.substr(a, b));
        std::string code = inflated(data.substr(a + b, c));

        Reader stringReader(strings);
        std::vector<std::string> table;
        std::size_t n = stringReader.count();
        table.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            table.emplace_back(stringReader.bytes());

        Reader sourceReader(sources);
        std::size_t lines = sourceReader.count();
        auto routine = std::make_shared<Routine>();
        routine->name = name;
        routine->lines.reserve(lines);
        Decoder decoder(code, std::move(table));
        for (std::size_t i = 0; i < lines; ++i) {
            LinePtr line = decoder.line(std::string(sourceReader.bytes()));
            // The label map is rebuilt, not stored. As in Parser::parseRoutine(), the first line
            // with a label wins; the index is taken before the line is appended.
            if (!line->label.empty() && !routine->labels.count(line->label))
                routine->labels[line->label] = routine->lines.size();
            routine->lines.push_back(std::move(line));
        }
        if (!decoder.atEnd() || !stringReader.atEnd() || !sourceReader.atEnd())
            throw Damaged{"trailing bytes"};
        // Set only once everything has been read and checked, so a half built routine never gets
        // out.
        result.routine = routine;
    } catch (const Damaged& d) {
        result.problem = d.problem;
    }
    return result;
}

} // namespace oskra::server::objectcode
