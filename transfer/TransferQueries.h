// Every M text import and export send to the server, built from names that have been
// checked (routine names by IsValidRoutineName, global names by IsValidGlobalName), so a
// name spliced between quotes cannot end the string. Values and references taken from
// files never appear here: they travel as the value of a Write or inside a batch list.
#pragma once

#include <string>

namespace oskra::transfer::queries {

// The chunk a streaming command sends last. Only the last chunk is taken for it, so a
// value that happens to read the same elsewhere in the stream is data.
inline constexpr const char* StreamEnd = "~end of stream~";

// ---- routines: G is the source global without the caret, N the routine name
std::string RoutineExists(const std::string& G, const std::string& N); // $d(^G("N"))
// The import gathers a routine's lines (and its stamp at 0) in this local of its session
// first, then replaces the stored routine with them in one transaction, so a routine is
// replaced whole or not at all.
inline constexpr const char* ImportLines = "%oskri";
std::string ImportLine(long i); // %oskri(i)
// ts  k ^G("N") [k ^rOBJ("N")] m ^G("N")=%oskri [s ^G("N",0)=$h] s ^G("N")="<lines>,<characters>"
// tc  k %oskri
std::string ReplaceRoutine(const std::string& G, const std::string& N, bool killObject,
                           bool stampNow, long lines, long characters);
// Ends a transaction a failed replacement left open.
inline constexpr const char* RollbackOpenTransaction = "tro:$tl";
std::string ObjectNode(const std::string& N); // ^rOBJ("N")
std::string ObjectExists(const std::string& N);
std::string ObjectValue(const std::string& N); // $g(^rOBJ("N"))
// k ^rOBJ("N")
std::string KillObject(const std::string& N);
// Streams $lb(name, compile date) for every object of ^rOBJ: the date of the object's
// header (day at bytes 9 to 12, second at 13 to 16) as "yyyy-mm-dd   hh:mm:ss", empty for
// an object too short to hold one.
std::string ListObjects();
std::string PreprocessMacro(const std::string& N);
std::string CompileRoutine(const std::string& N);
std::string RoutineStamp(const std::string& G, const std::string& N); // $g(^G("N",0))
// Streams every line of a routine, from 1, as one chunk each, then StreamEnd.
std::string StreamRoutineLines(const std::string& G, const std::string& N);

// ---- export headers
inline constexpr const char* CurrentNamespace = "$znspace";
inline constexpr const char* TimeRoutine = "D INT^%T";
inline constexpr const char* RoutineOutputInfo = "\"%RO on \"_$ZDATE($H,2,,4)_\"  \"_%TIM";
// "OskraRE 2026-12-16 01:30" with the program's tag.
std::string GlobalExportInfo(const std::string& tag);

// ---- globals: G is the name with its caret ("^ABC")
// Streams the global's nodes in $QUERY order, the root first when it has data: reference
// and value as two chunks each, then StreamEnd. The
// local variable name of the session is overwritten, as by the one-node-at-a-time walk.
std::string StreamGlobal(const std::string& G);

// ---- name lists: every first subscript of a routine global (G without the caret), or
// every global name of the namespace (with its caret), one chunk each, then StreamEnd
std::string StreamRoutineNames(const std::string& G);
inline constexpr const char* StreamGlobalNames =
    "n n s n=\"\" f  s n=$o(^$G(n)) d:n=\"\" wo^%srv(\"~end of stream~\") q:n=\"\"  d wo^%srv(n)";

// ---- the batch write of the global import
inline constexpr const char* BatchVariable = "%oskgi";
inline constexpr const char* BatchWrite = "$$gset^%srv(%oskgi)";
inline constexpr const char* BatchProbe = "$$gset^%srv(\"\")";

} // namespace oskra::transfer::queries
