// Every M text the Routine Editor sends to the server about routines, in one place: the
// list of names of a type, existence, the text (streamed as terminal output), the stamp,
// the four steps of a save, the namespace switch and the debugger's process check. Every
// node is addressed by an extended reference to the routine's namespace. A name that is
// not a routine name, or a namespace holding a quote, never reaches the server: the call
// raises ERoutineRefused instead. A reply that reports an M error raises ERoutineRequest.
// Plain calls over RoutineAccess, without Qt.
#pragma once

#include "routineeditor/RoutineAccess.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace oskra::routineeditor {

// A request that was not sent because a name would not be safe or valid in M text.
class ERoutineRefused : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The server answered a request with an M error; the message is its reply.
class ERoutineRequest : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Why a name cannot be sent ("" when it can).
std::string RoutineNameProblem(const std::string& name);
std::string NamespaceProblem(const std::string& nameSpace);

class RoutineQueries
{
public:
    explicit RoutineQueries(RoutineAccess& access) : m_access(access) {}

    // Every name of the type in the connection's current namespace, one call each.
    void listNames(const std::string& type, const TextSink& onName);
    // $d of the header node is a non-zero number.
    bool exists(const std::string& nameSpace, const std::string& name, const std::string& type);
    // The text as the server writes it (lines ended by line breaks).
    std::string readText(const std::string& nameSpace, const std::string& name,
                         const std::string& type);
    // The stamp node's value; "" when it does not exist.
    std::string readStamp(const std::string& nameSpace, const std::string& name,
                          const std::string& type);
    // Kill, one Write per line, the header, the stamp; returns the new stamp.
    std::string store(const std::string& nameSpace, const std::string& name,
                      const std::string& type, const std::vector<std::string>& lines);

    // One compilation in the current namespace, its result gathered in the session's
    // local cresult ("0": success). The server's messages go to onOutput as they come.
    // The macro preprocessor turns NAME.MAC into NAME.INT (cresult 1 when it fails).
    void preprocessMacro(const std::string& name, const TextSink& onOutput);
    void clearCompileResult();
    // Compiles NAME.INT, adding its number of errors to cresult.
    void compileIntermediate(const std::string& name, const TextSink& onOutput);
    std::string readCompileResult();

    // "zn" to a database; "" on success, else the error reply (a quote is refused).
    std::string switchNamespace(const std::string& nameSpace);
    // The debugger's state of a process ("1" ended, "2" already debugged).
    std::string debugProcessState(const std::string& process);

    // ---- Search in Files
    // The routine name of the type that follows previous in the connection's current
    // namespace ("" first and at the end): one Read of $o(^G("previous")).
    std::string nextName(const std::string& type, const std::string& previous);
    // Whether the server runs the routine search itself (find^%srv answers its probe).
    bool offersRoutineSearch();
    // find^%srv over the types (joined by commas, searched in that order) and a routine
    // name or mask; every streamed chunk goes to onChunk: $LB(type,name,line,text) for a
    // matching line, $LB(type,name) for progress. Raises ERoutineRequest with the error
    // reply when the search fails or is cancelled.
    void searchRoutines(const std::string& types, const std::string& mask,
                        const std::string& pattern, const std::string& flags,
                        const TextSink& onChunk);
    // Asks the server to stop the stream in progress (from inside onChunk).
    void cancelStream() { m_access.CancelStream(); }

    // The request texts, for tests and the benchmark.
    static std::string listRequest(const std::string& type, TConnectType kind);
    static std::string nodeReference(const std::string& nameSpace, const std::string& name,
                                     const std::string& type);
    static std::string searchRequest(const std::string& types, const std::string& mask,
                                     const std::string& pattern, const std::string& flags);
    // Any byte string as an M string expression: quotes doubled, control bytes as $C(n).
    static std::string stringLiteral(const std::string& text);
    // Raises ERoutineRequest when a reply reports an M error (it starts with "<ERROR>").
    static void throwOnError(const std::string& reply);

private:
    // Checks both names before anything is sent.
    static void check(const std::string& nameSpace, const std::string& name);

    RoutineAccess& m_access;
};

} // namespace oskra::routineeditor
