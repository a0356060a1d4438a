// The Routine Editor's M texts; see RoutineQueries.h. The formats are filled by plain
// concatenation in the order the request tables give their arguments.
#include "routineeditor/RoutineQueries.h"

#include "mvalue/ValueDisplay.h"

#include "protocol/Protocol.h"
#include "routineeditor/RoutineStorage.h"

#include <algorithm>

namespace oskra::routineeditor {

namespace {

// ^|"NS"|G("NAME"
std::string nodeStart(const std::string& nameSpace, const std::string& name,
                      const std::string& type)
{
    // The parenthesis stays open so that callers can close it for the header node or add a line
    // subscript first: USER, ABC and MAC give ^|"USER"|rMAC("ABC". Both names go in unescaped, so
    // methods that send the result call check first.
    return "^|\"" + nameSpace + "\"|" + RoutineGlobal(type) + "(\"" + name + "\"";
}

} // namespace

std::string RoutineNameProblem(const std::string& name)
{
    if (IsValidRoutineName(name))
        return {};
    return "\"" + name + "\" is not a valid routine name; nothing was sent to the server.";
}

// Only the quote is tested, because the namespace is placed between quotes in nodeStart and
// switchNamespace. An empty namespace passes, which the compile calls rely on.
std::string NamespaceProblem(const std::string& nameSpace)
{
    if (nameSpace.find('"') == std::string::npos)
        return {};
    return "The namespace \"" + nameSpace +
           "\" holds a quote character; nothing was sent to the server.";
}

// Runs ahead of the first request in each method that uses it, so a refused store has not yet
// killed anything.
void RoutineQueries::check(const std::string& nameSpace, const std::string& name)
{
    if (std::string problem = NamespaceProblem(nameSpace); !problem.empty())
        throw ERoutineRefused(problem);
    if (std::string problem = RoutineNameProblem(name); !problem.empty())
        throw ERoutineRefused(problem);
}

void RoutineQueries::throwOnError(const std::string& reply)
{
    // Only a marker at the very start makes a reply an error; the same text further in is ordinary
    // data.
    if (!reply.starts_with(protocol::ErrorMarker))
        return;
    // The frame's NUL separators would cut the message short: they become blanks.
    std::string message = reply;
    std::replace(message.begin(), message.end(), '\0', ' ');
    // NULs at the end of the frame have just become blanks, so they are cut off the message here.
    while (!message.empty() && message.back() == ' ')
        message.pop_back();
    throw ERoutineRequest(message);
}

// $o starting from "" steps through the names in the server's order until it returns "" again. The
// global has no namespace part, so the list follows the session's current namespace. The
// in-process engine writes names with a plain w, as it has no stream for wo^%srv; the two blanks
// after f are M syntax for a loop without arguments.
std::string RoutineQueries::listRequest(const std::string& type, TConnectType kind)
{
    const std::string global = RoutineGlobal(type);
    if (kind == TConnectType::cntLunsk)
        return "s n=\"\" f  s n=$o(^" + global + "(n)) q:n=\"\"  w n";
    return "s n=\"\" f  s n=$o(^" + global + "(n)) q:n=\"\"  d wo^%srv(n)";
}

std::string RoutineQueries::nodeReference(const std::string& nameSpace, const std::string& name,
                                          const std::string& type)
{
    return nodeStart(nameSpace, name, type) + ")";
}

void RoutineQueries::listNames(const std::string& type, const TextSink& onName)
{
    // A failed request ends with its error frame, which the stream hands on like a name;
    // no routine name starts with "<", so that frame is never listed.
    const std::string reply = m_access.ExecuteList(listRequest(type, m_access.ConnectType()),
                                                   [&onName](const std::string& item) {
                                                       if (!item.starts_with(protocol::ErrorMarker))
                                                           onName(item);
                                                   });
    // The error is raised only after the stream has ended, so onName may already have received
    // part of the list.
    throwOnError(reply);
}

bool RoutineQueries::exists(const std::string& nameSpace, const std::string& name,
                            const std::string& type)
{
    check(nameSpace, name);
    const std::string reply = m_access.Read("$d(" + nodeReference(nameSpace, name, type) + ")");
    throwOnError(reply);
    // $d gives 1, 10 or 11 for a node with a value, with subnodes or with both, so lines without a
    // header value still count as existing. An empty reply counts as not existing.
    return !reply.empty() && reply != "0";
}

std::string RoutineQueries::readText(const std::string& nameSpace, const std::string& name,
                                     const std::string& type)
{
    check(nameSpace, name);
    const std::string start = nodeStart(nameSpace, name, type);
    std::string text;
    // Starting at i=0 makes $o move on to the first subscript after 0, which keeps the stamp in
    // node 0 out of the text. The "!" ends each line with a break, where SplitRoutineText can
    // divide the text again.
    const std::string reply =
        m_access.ExecuteTerminal("s i=0 f  s i=$o(" + start + ",i)) q:i=\"\"  w " + start + ",i),!",
                                 [&text](const std::string& output) { text += output; });
    throwOnError(reply);
    return text;
}

std::string RoutineQueries::readStamp(const std::string& nameSpace, const std::string& name,
                                      const std::string& type)
{
    check(nameSpace, name);
    // $g turns a missing stamp node into "", where a plain read would report an undefined node as
    // an M error.
    const std::string reply = m_access.Read("$g(" + nodeStart(nameSpace, name, type) + ",0))");
    throwOnError(reply);
    return reply;
}

std::string RoutineQueries::store(const std::string& nameSpace, const std::string& name,
                                  const std::string& type, const std::vector<std::string>& lines)
{
    check(nameSpace, name);
    const std::string start = nodeStart(nameSpace, name, type);
    const std::string header = start + ")";
    // The kill removes the header with all its subnodes, so a shorter text leaves no old lines
    // behind it. Each step throws on an error reply and so stops the ones after it; the stamp is
    // set only once all lines and the header are written.
    throwOnError(m_access.Kill(header));
    // Line subscripts start at 1 because node 0 holds the stamp: lines[0] goes to node 1.
    for (std::size_t i = 0; i < lines.size(); ++i)
        throwOnError(
            m_access.Write(start + "," + std::to_string(i + 1) + ")", StoredLineText(lines[i])));
    throwOnError(m_access.Write(header, RoutineHeader(lines)));
    // $h is evaluated on the server, so the stamp follows the server's clock. It is read back
    // because the caller needs the exact value for later comparison with StampSignalsChange.
    throwOnError(m_access.Execute("s " + start + ",0)=$h"));
    return readStamp(nameSpace, name, type);
}

void RoutineQueries::preprocessMacro(const std::string& name, const TextSink& onOutput)
{
    // The request names no namespace, so the empty one only satisfies check and the name alone is
    // really tested.
    check({}, name);
    // The M apostrophe negates the result of COMP: a true result stores 0 in cresult, a false one
    // stores 1.
    throwOnError(m_access.ExecuteTerminal("s cresult='$$COMP^%MPP(\"" + name + "\")", onOutput));
}

// compileIntermediate adds to cresult, so without this reset a count left in the session by an
// earlier compilation would be included in the new one.
void RoutineQueries::clearCompileResult()
{
    throwOnError(m_access.Write("cresult", "0"));
}

void RoutineQueries::compileIntermediate(const std::string& name, const TextSink& onOutput)
{
    check({}, name);
    // $g lets the sum start from nothing when cresult is undefined. With cresult at 1, a
    // compilation reporting 2 errors leaves 3.
    throwOnError(m_access.ExecuteTerminal(
        "s cresult=$g(cresult)+$v(\"rou\",\"c\",\"" + name + "\")", onOutput));
}

std::string RoutineQueries::readCompileResult()
{
    const std::string reply = m_access.Read("cresult");
    throwOnError(reply);
    return reply;
}

// A refusal is returned as text instead of thrown, so ActivateConnection can show it in the same
// way as an error reply from the server.
std::string RoutineQueries::switchNamespace(const std::string& nameSpace)
{
    if (std::string problem = NamespaceProblem(nameSpace); !problem.empty())
        return problem;
    return m_access.Execute("zn \"" + nameSpace + "\"");
}

std::string RoutineQueries::debugProcessState(const std::string& process)
{
    // A process number is digits only; anything else is not spliced into M.
    if (process.empty() || process.find_first_not_of("0123456789") != std::string::npos)
        throw ERoutineRefused("\"" + process + "\" is not a process number.");
    // The reply is handed back as it is, an error reply included; throwOnError is not applied
    // here.
    return m_access.Read("$v(\"dbg\",1001,\"" + process + "\")");
}

std::string RoutineQueries::stringLiteral(const std::string& text)
{
    return mvalue::ViewAsText(text);
}

std::string RoutineQueries::nextName(const std::string& type, const std::string& previous)
{
    // previous is passed through stringLiteral rather than check, so "" is allowed and starts the
    // walk. Feeding each result back in visits the names one by one until "" returns.
    const std::string reply =
        m_access.Read("$o(^" + RoutineGlobal(type) + "(" + stringLiteral(previous) + "))");
    throwOnError(reply);
    return reply;
}

bool RoutineQueries::offersRoutineSearch()
{
    // The in-process engine has no stream for wo^%srv to send the lines through.
    if (m_access.ConnectType() == TConnectType::cntLunsk)
        return false;
    // Any reply other than "0", an error reply included, means no server search, so a server
    // lacking this routine yields false rather than an exception.
    return m_access.Read("$$find^%srv()") == "0";
}

// A mask need not be a valid routine name, so check is not used; stringLiteral quotes all four
// arguments, and a quote typed in the pattern stays inside its literal.
std::string RoutineQueries::searchRequest(const std::string& types, const std::string& mask,
                                          const std::string& pattern, const std::string& flags)
{
    return "d find^%srv(" + stringLiteral(types) + "," + stringLiteral(mask) + "," +
           stringLiteral(pattern) + "," + stringLiteral(flags) + ")";
}

void RoutineQueries::searchRoutines(const std::string& types, const std::string& mask,
                                    const std::string& pattern, const std::string& flags,
                                    const TextSink& onChunk)
{
    // As in listNames: the error frame that ends a failed stream is not a chunk.
    const std::string reply = m_access.ExecuteList(searchRequest(types, mask, pattern, flags),
                                                   [&onChunk](const std::string& item) {
                                                       if (!item.starts_with(protocol::ErrorMarker))
                                                           onChunk(item);
                                                   });
    // Chunks already given to onChunk stay delivered when this raises.
    throwOnError(reply);
}

} // namespace oskra::routineeditor
