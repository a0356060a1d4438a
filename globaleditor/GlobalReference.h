// Checks of the global references a user types into the Global Editor's reference box,
// made before anything is sent to the server. The first check is the box's own rule (a
// "^" first, no namespace given inside the reference with "|"). The reference check
// then makes sure that what is passed on through indirection is one global reference
// that only reads: subscripts and the bracketed namespace may be M expressions (literals,
// variables, arithmetic, $H and the intrinsic functions that change nothing), but no
// command text, no "$$" call, no "@" indirection and no function with side effects.
#pragma once

#include <string>

namespace oskra::globaleditor {

// The message shown when the box's own rule refuses a reference.
extern const char* const IllegalReferenceMessage;

// The box's rule: non-empty, starts with "^", and no "|" as second character when the
// text has three or more characters.
bool IsReferenceAccepted(const std::string& reference);

// "^" followed by a global name ("%" or a letter first, then letters, digits or ".").
bool isGlobalName(const std::string& text);

enum class ReferenceVerdict
{
    Accepted,
    Unclosed, // ends inside a parenthesis, a bracket or a string: not yet a reference
    Refused,
};

struct ReferenceCheck
{
    ReferenceVerdict verdict = ReferenceVerdict::Accepted;
    std::string reason; // why it was refused (Refused only)
};

// One global reference, "^" [ "[" namespaces "]" ] name [ "(" subscripts ")" ], whose
// expressions only read.
ReferenceCheck checkGlobalReference(const std::string& reference);

// A wildcard search: the part before the first "(" must be a global name (plain or with
// its namespace in brackets); the rest is a mask matched on the workstation and never
// sent to the server.
ReferenceCheck checkWildcardReference(const std::string& reference);

// The message for a refused reference: the reference and the reason.
std::string refusedReferenceMessage(const std::string& reference, const std::string& reason);

} // namespace oskra::globaleditor
