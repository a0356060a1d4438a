// The M line scanner: attribute set-up, the character and keyword dispatch tables and one
// procedure per kind of character. Each procedure starts at m_run (the token's first
// character), moves m_run past the token and sets its kind. Nothing here allocates per token;
// the line is read through a pointer and ends at its NUL byte.
#include "routineeditor/SynHighlighterMumps.h"

namespace oskra::routineeditor {

using SynMumpsKeywords::mHashTable;

namespace {

// Characters that continue a name. "^" and "%" belong to it, so a reference such as LABEL^ROU is a
// single token.
std::array<bool, 256> makeIdentifiers()
{
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[static_cast<std::size_t>(c)] = c == '%' || c == '^' || (c >= '0' && c <= '9') ||
                                             (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }
    return table;
}

// Wider than the scanner's own table: bytes 192 to 255, except 215 and 247, count as word
// characters for the editor, although the scanner sends them to UnknownProc.
TSynIdentChars makeIdentChars()
{
    TSynIdentChars chars;
    for (int c = 0; c < 256; ++c) {
        bool word = c == '%' || c == '^' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                    (c >= 'a' && c <= 'z') || (c >= 192 && c <= 214) || (c >= 216 && c <= 246) ||
                    (c >= 248 && c <= 255);
        chars.set(static_cast<std::size_t>(c), word);
    }
    return chars;
}

// White space of the scanner: 1 to 32 except line feed and carriage return.
bool isBlank(unsigned char c)
{
    return c >= 1 && c <= 32 && c != '\n' && c != '\r';
}

// Characters walked by KeyHash.
bool isHashChar(unsigned char c)
{
    return c == '$' || c == '^' || (c >= '0' && c <= '9') || mHashTable[c] != 0;
}

std::unique_ptr<HighlighterAttribute> newAttribute(const char* name, int style = 0)
{
    auto attribute = std::make_unique<HighlighterAttribute>();
    attribute->name = name;
    attribute->style = style;
    return attribute;
}

} // namespace

const std::array<bool, 256> TSynMumps::s_identifiers = makeIdentifiers();

TSynMumps::TSynMumps()
    : m_commentAttri(newAttribute("Comment")), m_functionAttri(newAttribute("Function")),
      m_identifierAttri(newAttribute("Identifier")),
      m_keyAttri(newAttribute("Reserved Word", HighlighterAttribute::fsBold)),
      m_numberAttri(newAttribute("Number")), m_spaceAttri(newAttribute("Space")),
      m_stringAttri(newAttribute("String")), m_symbolAttri(newAttribute("Symbol")),
      m_indirectAttri(newAttribute("Indirect")), m_labelAttri(newAttribute("Label")),
      m_userFunctionAttri(newAttribute("User Functions"))
{
    // The base class keeps plain pointers while the unique_ptr members own the attributes. Sorting
    // is on by default, so AddAttribute puts them in name order whatever the order here: Comment,
    // Function, Identifier, Indirect and so on.
    for (HighlighterAttribute* a :
         {m_commentAttri.get(), m_functionAttri.get(), m_identifierAttri.get(), m_keyAttri.get(),
          m_numberAttri.get(), m_spaceAttri.get(), m_stringAttri.get(), m_symbolAttri.get(),
          m_indirectAttri.get(), m_labelAttri.get(), m_userFunctionAttri.get()})
        AddAttribute(a);
    InitIdent();
    MakeMethodTables();
    m_range = rsBegin;
}

void TSynMumps::InitIdent()
{
    // Null marks a hash that no keyword has; IdentKind relies on this. The entries point into the
    // static bucket table, one bucket for each hash.
    m_identFuncTable.fill(nullptr);
    for (std::size_t i = 0; i < SynMumpsKeywords::kBucketCount; ++i) {
        const SynMumpsKeywords::Bucket& bucket = SynMumpsKeywords::kBuckets[i];
        m_identFuncTable[static_cast<std::size_t>(bucket.hash)] = &bucket;
    }
}

// Chooses the procedure by a token's first character. The tests run in order: NUL, line feed and
// carriage return must come before the "<= 32" test, or SpaceProc would take them.
void TSynMumps::MakeMethodTables()
{
    for (int c = 0; c < 256; ++c) {
        TProcTableProc proc = &TSynMumps::SymbolProc;
        if (c == 0)
            proc = &TSynMumps::NullProc;
        else if (c == '\n')
            proc = &TSynMumps::LFProc;
        else if (c == '\r')
            proc = &TSynMumps::CRProc;
        else if (c <= 32)
            proc = &TSynMumps::SpaceProc;
        else if (c == '"')
            proc = &TSynMumps::StringProc;
        else if (c == '$')
            proc = &TSynMumps::FuncProc;
        else if (c == '%' || c == '^' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            proc = &TSynMumps::IdentProc;
        else if (c >= '0' && c <= '9')
            proc = &TSynMumps::NumberProc;
        else if (c == ':')
            proc = &TSynMumps::ColonSymbolProc;
        else if (c == ';')
            proc = &TSynMumps::CommentProc;
        else if (c == '@')
            proc = &TSynMumps::IndirectProc;
        else if (c == '`' || c >= 123)
            proc = &TSynMumps::UnknownProc;
        m_procTable[static_cast<std::size_t>(c)] = proc;
    }
}

// ---- the scanner interface -------------------------------------------------------------

void TSynMumps::SetLine(const std::string& value, int lineNumber)
{
    SetLine(value.c_str(), lineNumber);
}

// Scans the first token at once, so the caller reads a token before calling Next. The range is not
// reset here: a caller that restores one with SetRange must do so before this call, because the
// first token already uses it.
void TSynMumps::SetLine(const char* value, int lineNumber)
{
    m_line = value;
    m_run = 0;
    m_tokenPos = 0;
    m_lineNumber = lineNumber;
    Next();
}

void TSynMumps::Next()
{
    // Dispatches on the first character. Each procedure except NullProc must advance m_run, or a
    // loop over the tokens would never end.
    m_tokenPos = m_run;
    (this->*m_procTable[charAt(m_run)])();
}

std::string_view TSynMumps::GetToken() const
{
    // A view into the caller's line, not a copy, so it is valid only as long as that line. At the
    // end of the line it is empty.
    return std::string_view(m_line + m_tokenPos, static_cast<std::size_t>(m_run - m_tokenPos));
}

HighlighterAttribute* TSynMumps::GetTokenAttribute() const
{
    switch (m_tokenID) {
    case tkComment:
        return m_commentAttri.get();
    case tkFunction:
        return m_functionAttri.get();
    case tkIdentifier:
    // Unknown characters have no attribute of their own and share the identifier's.
    case tkUnknown:
        return m_identifierAttri.get();
    case tkKey:
        return m_keyAttri.get();
    case tkNumber:
        return m_numberAttri.get();
    case tkSpace:
        return m_spaceAttri.get();
    case tkString:
        return m_stringAttri.get();
    case tkSymbol:
        return m_symbolAttri.get();
    case tkIndirect:
        return m_indirectAttri.get();
    case tkLabel:
        return m_labelAttri.get();
    case tkUserFunction:
        return m_userFunctionAttri.get();
    default:
        return nullptr;
    }
}

// The index is not a position in the sorted list: 2 gives Reserved Word here, while attribute(2)
// is Identifier. Other values, 1 and 3 among them, give null, which callers must expect.
HighlighterAttribute* TSynMumps::GetDefaultAttribute(int index) const
{
    switch (index) {
    case 0:
        return m_commentAttri.get();
    case 2:
        return m_keyAttri.get();
    case 4:
        return m_spaceAttri.get();
    case 5:
        return m_symbolAttri.get();
    default:
        return nullptr;
    }
}

void TSynMumps::SetRange(int value)
{
    // The editor hands back what GetRange gave; anything else starts the line afresh.
    m_range = value >= static_cast<int>(rsBegin) && value <= static_cast<int>(rsExpression)
                  ? static_cast<TRangeState>(value)
                  : rsBegin;
}

const TSynIdentChars& TSynMumps::GetIdentChars() const
{
    static const TSynIdentChars chars = makeIdentChars();
    return chars;
}

std::string TSynMumps::GetLanguageName() const
{
    return "Cache Object Script";
}

std::string TSynMumps::defaultFilter() const
{
    return "Cache Files (*.mac;*.inc;*.int)|*.mac;*.inc;*.int";
}

// ---- keywords ---------------------------------------------------------------------------

int TSynMumps::KeyHash(int start)
{
    int hash = 0;
    int pos = start;
    while (isHashChar(charAt(pos))) {
        hash += mHashTable[charAt(pos)];
        ++pos;
    }
    m_toIdent = start;
    m_stringLen = pos - start;
    return hash;
}

// Needs a preceding KeyHash for the same word. The lengths must agree both ways: the word "$P"
// fails against "$PIECE" inside the loop, and "$PIECE" fails against "$P" at the final test.
bool TSynMumps::KeyComp(const char* keyword) const
{
    // Compared through mHashTable, so case does not matter and no upper-cased copy is needed.
    int i = 0;
    for (; keyword[i] != 0; ++i) {
        if (i >= m_stringLen)
            return false;
        const auto k = static_cast<unsigned char>(keyword[i]);
        if (mHashTable[k] != mHashTable[charAt(m_toIdent + i)])
            return false;
    }
    return i == m_stringLen;
}

TtkTokenKind TSynMumps::IdentKind(int start)
{
    // The sum may lie outside the table, so it is checked before indexing. Different words can
    // have the same sum, so a filled bucket still needs KeyComp for each of its keywords.
    int hash = KeyHash(start);
    if (hash < 0 || hash > SynMumpsKeywords::kMaxHash)
        return tkIdentifier;
    const SynMumpsKeywords::Bucket* bucket = m_identFuncTable[static_cast<std::size_t>(hash)];
    if (bucket == nullptr)
        return tkIdentifier;
    for (const char* keyword : bucket->keywords) {
        if (keyword != nullptr && KeyComp(keyword))
            return tkKey;
    }
    return tkIdentifier;
}

// ---- character procedures ---------------------------------------------------------------

void TSynMumps::NullProc()
{
    // m_run stays on the NUL, so further calls to Next give the same end token. The range returns
    // to rsBegin, ready for the next line.
    m_tokenID = tkNull;
    m_range = rsBegin;
}

void TSynMumps::LFProc()
{
    m_tokenID = tkSpace;
    ++m_run;
    m_range = rsBegin;
}

void TSynMumps::CRProc()
{
    m_tokenID = tkSpace;
    ++m_run;
    // A CR LF pair is taken as one token.
    if (charAt(m_run) == '\n')
        ++m_run;
    m_range = rsBegin;
}

void TSynMumps::CommentProc()
{
    m_tokenID = tkComment;
    // Stops before the line end, which becomes a token of its own.
    while (!isLineEnd(charAt(m_run)))
        ++m_run;
    m_range = rsBegin;
}

void TSynMumps::SymbolProc()
{
    m_tokenID = tkSymbol;
    ++m_run;
}

void TSynMumps::ColonSymbolProc()
{
    m_tokenID = tkSymbol;
    ++m_run;
    // After a command name, IdentProc has already moved the range on; this handles a colon met
    // while a command word is still awaited.
    if (m_range == rsCommandWord)
        m_range = rsPostCondExpr;
}

void TSynMumps::UnknownProc()
{
    m_tokenID = tkUnknown;
    ++m_run;
}

void TSynMumps::IndirectProc()
{
    // "@NAME" is one token, while in "@(X)" only the "@" is. The range is left alone.
    m_tokenID = tkIndirect;
    ++m_run;
    while (isIdentifier(charAt(m_run)))
        ++m_run;
}

void TSynMumps::StringProc()
{
    // A doubled quote ends this token and the next quote starts another string token, so
    // the whole literal keeps the string colour without the scanner pairing quotes.
    m_tokenID = tkString;
    // Three quotes in a row open a literal that begins with a doubled quote. For the empty literal
    // "" the third character differs, so the loop steps to the second quote and the token is two
    // characters long.
    if (charAt(m_run + 1) == '"' && charAt(m_run + 2) == '"')
        m_run += 2;
    do {
        if (isLineEnd(charAt(m_run)))
            break;
        ++m_run;
    } while (charAt(m_run) != '"');
    // Takes in the closing quote; an unclosed string that reached the NUL must not step past it.
    if (charAt(m_run) != 0)
        ++m_run;
}

void TSynMumps::NumberProc()
{
    if (m_tokenPos == 0) {
        // A numeric label at the left margin.
        m_tokenID = tkLabel;
        m_range = rsBegin;
        while (isIdentifier(charAt(m_run)))
            ++m_run;
        return;
    }
    m_tokenID = tkNumber;
    ++m_run;
    for (;;) {
        unsigned char c = charAt(m_run);
        if (c == '.' && charAt(m_run + 1) == '.')
            break; // "1..2": the number ends before the dots
        if (!((c >= '0' && c <= '9') || c == 'E' || c == 'e' || c == '.'))
            break;
        ++m_run;
    }
}

void TSynMumps::scanIntrinsicFunction()
{
    // The hash runs from the "$", so "$P" and "$PIECE" find their keywords.
    TtkTokenKind kind = IdentKind(m_run);
    // The length comes from the KeyHash call inside IdentKind. The "$" itself counts, so this
    // moves at least one character.
    m_run += m_stringLen;
    m_tokenID = kind == tkKey ? tkFunction : tkIdentifier;
}

void TSynMumps::skipFunctionTail()
{
    // Takes in name characters the hash walk didn't cover, so the rest of the name doesn't become
    // a separate token.
    while (isIdentifier(charAt(m_run)) || charAt(m_run) == '$')
        ++m_run;
}

void TSynMumps::FuncProc()
{
    if (charAt(m_run + 1) == '$') {
        m_tokenID = tkUserFunction; // an extrinsic function call, $$label^routine
        m_run += 2;
    } else {
        scanIntrinsicFunction();
    }
    skipFunctionTail();
}

// At column 0 a name is a label. Elsewhere the range decides whether a keyword counts: in " S S=1"
// the first S is a command and keeps tkKey, while the second, after the blank, is in rsExpression
// and becomes an identifier.
void TSynMumps::IdentProc()
{
    if (m_tokenPos == 0) {
        m_tokenID = tkLabel;
        m_range = rsBegin;
    } else {
        TtkTokenKind kind = IdentKind(m_tokenPos);
        switch (m_range) {
        case rsDots:
        case rsCommandWord:
            m_range = rsPostCondExpr; // the command word keeps its keyword colour
            break;
        case rsBegin:        // names in a label's formal list
        case rsPostCondExpr: // names in post-conditions and arguments
        case rsExpression:
            if (kind == tkKey)
                kind = tkIdentifier;
            break;
        }
        m_tokenID = kind;
    }
    while (isIdentifier(charAt(m_run)))
        ++m_run;
}

// Blanks drive the range. In " Q  S X=1" the leading blank gives rsCommandWord, and Q moves it to
// rsPostCondExpr. The first blank after Q gives rsExpression and the second, a token of its own,
// gives rsCommandWord again, so S is read as a command.
void TSynMumps::SpaceProc()
{
    m_tokenID = tkSpace;
    switch (m_range) {
    case rsBegin:
        while (isBlank(charAt(m_run)))
            ++m_run;
        // A dot after the leading blanks opens a block prefix such as " . . S X=1"; rsDots then
        // lasts across dots and blanks until IdentProc meets the command word.
        m_range = charAt(m_run) == '.' ? rsDots : rsCommandWord;
        break;
    case rsDots:
        while (isBlank(charAt(m_run)))
            ++m_run;
        break;
    case rsCommandWord:
    case rsPostCondExpr:
        // Only one blank may be taken: a second one means that the command has no arguments, and
        // it must reach the rsExpression case to bring back rsCommandWord.
        ++m_run; // the one blank between a command and its arguments
        m_range = rsExpression;
        break;
    case rsExpression:
        while (isBlank(charAt(m_run)))
            ++m_run;
        m_range = rsCommandWord;
        break;
    }
}

} // namespace oskra::routineeditor
