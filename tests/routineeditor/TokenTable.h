// Helpers for the scanner tests: scan one line and return every token as (text, kind),
// printable by GoogleTest, so a table case can state the whole expected line at once.
// Shared by the M and macro-source token tables; no assertions of its own.
#pragma once

#include "routineeditor/SynHighlighterMumps.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace oskra::routineeditor;

using Token = std::pair<std::string, TtkTokenKind>;
using Tokens = std::vector<Token>;

// In the enumeration's namespace, where GoogleTest looks for PrintTo.
namespace oskra::routineeditor {

inline const char* kindName(TtkTokenKind kind)
{
    static const char* const names[] = {"tkComment", "tkFunction",     "tkIdentifier", "tkKey",
                                        "tkNull",    "tkNumber",       "tkDirective",  "tkSpace",
                                        "tkString",  "tkSymbol",       "tkIndirect",   "tkLabel",
                                        "tkMacro",   "tkUserFunction", "tkUnknown"};
    return kind >= tkComment && kind <= tkUnknown ? names[static_cast<int>(kind)] : "?";
}

inline void PrintTo(TtkTokenKind kind, std::ostream* os)
{
    *os << kindName(kind);
}

} // namespace oskra::routineeditor

// Scans `line` from range rsBegin (or the one given) up to the end of the line.
inline Tokens scanTokens(TSynMumps& scanner, const std::string& line,
                         TRangeState startRange = rsBegin)
{
    Tokens tokens;
    scanner.SetRange(startRange);
    scanner.SetLine(line, 1);
    for (int guard = 0; !scanner.GetEol() && guard < 10000; ++guard) {
        tokens.emplace_back(std::string(scanner.GetToken()), scanner.GetTokenID());
        scanner.Next();
    }
    return tokens;
}

// One row of a token table: a line and every token it must give.
struct TokenCase
{
    const char* name;
    std::string line;
    Tokens expected;
};

inline std::ostream& operator<<(std::ostream& os, const TokenCase& c)
{
    return os << c.name;
}
