// The table from the engine's error names (MError::code) to the standard M error codes.
// Errors the standard has no code for keep their name behind a "Z": <NOROUTINE> is
// ",ZNOROUTINE," in $ECODE. An undefined variable's code depends on what was undefined.
#include "server/engine/internal/ErrorCodes.h"

#include <string_view>

namespace oskra::server {

namespace {

struct CodeMapping
{
    const char* name;
    const char* code;
};

constexpr CodeMapping standardCodes[] = {
    {"NAKED", "M1"},      // naked indicator undefined
    {"SELECT", "M4"},     // no true condition in $SELECT
    {"SVNOTFOUND", "M8"}, // undefined intrinsic special variable
    {"DIVIDE", "M9"},     // division by zero
    {"PATTERN", "M10"},   // invalid pattern match range
    {"NOLINE", "M13"},    // line reference not found
    {"QUIT", "M17"},      // argumented QUIT required
    {"MERGE", "M19"},     // cannot merge a tree into itself
    {"PARAMETER", "M58"}, // too few formal parameters
    {"MAXSTRING", "M75"}, // string length exceeds the maximum
    {"MAXNUMBER", "M92"}, // numeric overflow
    {"INVECODE", "M101"}, // invalid value assigned to $ECODE
};

} // namespace

std::string errorCode(const MError& error)
{
    const std::string& name = error.code();
    if (name == "UNDEFINED") {
        std::string_view detail = error.detail();
        if (detail.starts_with("^$"))
            return "M60";
        return detail.starts_with("^") ? "M7" : "M6";
    }
    for (const CodeMapping& m : standardCodes)
        if (name == m.name)
            return m.code;
    return "Z" + name;
}

} // namespace oskra::server
