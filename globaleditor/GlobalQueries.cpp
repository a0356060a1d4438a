// The Global Editor's M texts. The level and node requests go through getmp so that a
// reference holding any byte reaches the server unchanged; the quiet reads of the
// wildcard search turn a failed request into an empty answer, as the search expects.
#include "globaleditor/GlobalQueries.h"

namespace oskra::globaleditor {

std::string GlobalQueries::databaseNames()
{
    return m_access.Read("$tr($v(\"db\",15),\"*\",\",\")");
}

std::string GlobalQueries::currentNamespace()
{
    return m_access.Read("$znspace");
}

std::string GlobalQueries::switchNamespace(const std::string& name)
{
    // A database name cannot hold a quote; one that does is not spliced into M.
    if (name.find('"') != std::string::npos)
        return "Invalid database name: " + name;
    return m_access.Execute("zn \"" + name + "\"");
}

std::string GlobalQueries::nextGlobal(const std::string& name)
{
    return m_access.Read("$o(^$g(\"" + name + "\"))");
}

std::string GlobalQueries::data(const std::string& reference)
{
    m_access.Write("getmp", reference);
    return m_access.Read("$d(@getmp)");
}

std::string GlobalQueries::dataOfName(const std::string& name)
{
    m_access.Write("getmp", name);
    return m_access.Read("$D(@getmp)");
}

std::string GlobalQueries::value()
{
    return m_access.Read("@getmp");
}

std::string GlobalQueries::nextSubscript(const std::string& reference)
{
    m_access.Write("getmp", reference);
    return m_access.Read("$O(@getmp)");
}

std::string GlobalQueries::setValue(const std::string& reference, const std::string& expression)
{
    m_access.Write("getmp", reference);
    return m_access.Execute("s @getmp=" + expression);
}

std::string GlobalQueries::kill(const std::string& reference)
{
    return m_access.Kill(reference);
}

void GlobalQueries::startQuery(const std::string& name)
{
    m_access.Write("ref", name);
}

std::string GlobalQueries::nextQueryResult()
{
    m_access.Execute("s ref=$Q(@ref)");
    return valueQuiet("ref");
}

std::string GlobalQueries::referencePath(const std::string& variable)
{
    // li is killed first: a shorter path must not keep the tail of the one before.
    m_access.Execute("k li f i=1:1:$QL(" + variable + ")+1 s $li(li,i)=$QS(" + variable + ",i-1)");
    return m_access.Read("li");
}

std::string GlobalQueries::dataQuiet(const std::string& reference)
{
    try {
        return m_access.Read("$D(" + reference + ")");
    } catch (const std::exception&) {
        return {};
    }
}

std::string GlobalQueries::valueQuiet(const std::string& reference)
{
    try {
        return m_access.Read(reference);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace oskra::globaleditor
