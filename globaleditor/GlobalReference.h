// Checks of the global references a user types into the Global Editor's reference box,
// made before anything is sent to the server. The first check is the box's own rule (a
// "^" first, no namespace given inside the reference); the syntax checks make sure that
// what is passed on through indirection is one global reference and nothing more: a
// name, then optionally subscripts that are string or number literals.
#pragma once

#include <string>

namespace oskra::globaleditor {

// The message shown for a refused reference.
extern const char* const IllegalReferenceMessage;

// The box's rule: non-empty, starts with "^", and no "|" as second character when the
// text has three or more characters.
bool IsReferenceAccepted(const std::string& reference);

// "^" followed by a global name ("%" or a letter first, then letters, digits or ".").
bool isGlobalName(const std::string& text);

// A global name, or a name followed by "(", one or more literal subscripts separated by
// ",", and ")". A string literal may hold any byte, with its inner quotes doubled; a
// number literal is an optional sign, digits with an optional fraction and exponent.
bool isWellFormedReference(const std::string& reference);

} // namespace oskra::globaleditor
