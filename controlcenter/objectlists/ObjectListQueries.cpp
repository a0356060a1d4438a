// ObjectListQueries.h.
#include "controlcenter/objectlists/ObjectListQueries.h"

#include "mvalue/ValueDisplay.h"
#include "transfer/RoutineNames.h"

namespace oskra::controlcenter::objectqueries {

namespace {

std::string literal(const std::string& text)
{
    return mvalue::ViewAsText(text);
}

} // namespace

std::string SwitchDatabase(const std::string& database)
{
    return "zn " + literal(database);
}

std::string ListRoutines(const std::string& global)
{
    const std::string walk = "^" + global + "(n)";
    const std::string stamp = "$g(^" + global + "(n,0))";
    // The first comma piece of the stamp counts days and the second seconds: "1,3661" is sent back
    // as "1841-01-01   01:01:01". $g makes a missing stamp node an empty string instead of an
    // error.
    return "n n s n=\"\" f  s n=$o(" + walk + ") q:n=\"\"  d wo^%srv($lb(n,$zd(" + stamp +
           ",3)_\"   \"_$zt($p(" + stamp + ",\",\",2),1)))";
}

std::string ListGlobals()
{
    return "n n s n=\"\" f  s n=$o(^$G(n)) q:n=\"\"  d wo^%srv(n)";
}

std::string KillRoutine(const std::string& global, const std::string& name)
{
    // Only the name becomes a literal; the global is inserted as it stands, so it must come
    // without its caret.
    return "k ^" + global + "(" + literal(name) + ")";
}

std::string KillGlobal(const std::string& name)
{
    // The name is pasted into the command unquoted, hence the check. The size test comes first, so
    // "" and "^" throw before name[0] or substr is used.
    if (name.size() < 2 || name[0] != '^' || !transfer::IsValidGlobalName(name.substr(1)))
        throw ObjectListError("Not a global name: " + name);
    return "k " + name;
}

std::string FirstLine(const std::string& global, const std::string& name)
{
    return "$G(^" + global + "(" + literal(name) + ",1))";
}

} // namespace oskra::controlcenter::objectqueries
