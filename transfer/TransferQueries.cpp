// TransferQueries.h.
#include "transfer/TransferQueries.h"

namespace oskra::transfer::queries {

namespace {

// Builds M commands and expressions as text; nothing is sent from here. Names are spliced in
// unescaped, so callers must have checked them. The shared helper leaves its reference open, as in
// ^ROUTINE("ABC", so that its callers can close it or first add a subscript such as 0 or i. The
// two spaces after a command without arguments (ts, f, a conditional q) are M syntax and must
// stay.
std::string node(const std::string& G, const std::string& N)
{
    return "^" + G + "(\"" + N + "\"";
}

} // namespace

std::string RoutineExists(const std::string& G, const std::string& N)
{
    return "$d(" + node(G, N) + "))";
}

std::string ImportLine(long i)
{
    return std::string(ImportLines) + "(" + std::to_string(i) + ")";
}

std::string ReplaceRoutine(const std::string& G, const std::string& N, bool killObject,
                           bool stampNow, long lines, long characters)
{
    return "ts  k " + node(G, N) + ")" + (killObject ? " k ^rOBJ(\"" + N + "\")" : "") + " m " +
           node(G, N) + ")=" + ImportLines + (stampNow ? " s " + node(G, N) + ",0)=$h" : "") +
           " s " + node(G, N) + ")=\"" + std::to_string(lines) + "," + std::to_string(characters) +
           "\" tc  k " + ImportLines;
}

std::string ObjectNode(const std::string& N)
{
    return "^rOBJ(\"" + N + "\")";
}

std::string ObjectExists(const std::string& N)
{
    return "$d(^rOBJ(\"" + N + "\"))";
}

std::string ObjectValue(const std::string& N)
{
    return "$g(^rOBJ(\"" + N + "\"))";
}

std::string KillObject(const std::string& N)
{
    return "k ^rOBJ(\"" + N + "\")";
}

std::string ListObjects()
{
    return "n n,o s n=\"\" f  s n=$o(^rOBJ(n)) q:n=\"\"  s o=$g(^rOBJ(n)) "
           "d wo^%srv($lb(n,$s($l(o)<16:\"\",1:$zd($zla($e(o,9,12)),3)_\"   \"_"
           "$zt($zla($e(o,13,16)),1))))";
}

std::string PreprocessMacro(const std::string& N)
{
    return "i $$COMP^%MPP(\"" + N + "\")";
}

std::string CompileRoutine(const std::string& N)
{
    return "s tmp=$v(\"rou\",\"c\",\"" + N + "\")";
}

std::string RoutineStamp(const std::string& G, const std::string& N)
{
    return "$g(" + node(G, N) + ",0))";
}

std::string StreamRoutineLines(const std::string& G, const std::string& N)
{
    // Starting the walk after 0 skips the stamp node.
    return "n i s i=0 f  s i=$o(" + node(G, N) + ",i)) d:i=\"\" wo^%srv(\"" + StreamEnd +
           "\") q:i=\"\"  d wo^%srv(" + node(G, N) + ",i))";
}

std::string StreamRoutineNames(const std::string& G)
{
    return "n n s n=\"\" f  s n=$o(^" + G + "(n)) d:n=\"\" wo^%srv(\"" + StreamEnd +
           "\") q:n=\"\"  d wo^%srv(n)";
}

std::string GlobalExportInfo(const std::string& tag)
{
    return "\"" + tag + " \"_$zd($h,3)_\" \"_$zt($p($h,\",\",2),2)";
}

std::string StreamGlobal(const std::string& G)
{
    // $d gives 1 or 11 for a node with data and 10 for one with descendants only, so #2 is true
    // just where there is a value to send.
    return "s name=\"" + G +
           "\" d:$d(@name)#2 wo^%srv(name),wo^%srv(@name) f  s name=$q(@name) "
           "d:name=\"\" wo^%srv(\"" +
           StreamEnd + "\") q:name=\"\"  d wo^%srv(name),wo^%srv(@name)";
}

} // namespace oskra::transfer::queries
