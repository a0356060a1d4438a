// Every M text the Global Editor sends to the server, in one place: the database list
// and the namespace switch, the list of globals, one level of a global paged with $ORDER
// and $DATA, the value and $DATA of a node, Write and Kill, and the steps of a wildcard
// search over $QUERY. References travel in the session variables getmp, ref and li and
// are used through indirection, so no reference text is spliced into a command. Plain
// calls over GlobalAccess, without Qt; the window and the browsing functions hold no M.
#pragma once

#include "globaleditor/GlobalAccess.h"

#include <string>

namespace oskra::globaleditor {

class GlobalQueries
{
public:
    explicit GlobalQueries(GlobalAccess& access) : m_access(access) {}

    // ---- databases --------------------------------------------------------------
    // The server's database names as comma text.
    std::string databaseNames();
    std::string currentNamespace();
    // Switches the session to a database: "" on success, else the error reply (a name
    // holding a quote is refused without asking the server).
    std::string switchNamespace(const std::string& name);

    // ---- globals ------------------------------------------------------------------
    // The global name after name in the directory ("" after the last; an error reply
    // when the server fails).
    std::string nextGlobal(const std::string& name);

    // ---- nodes --------------------------------------------------------------------
    // $DATA of a reference; the reference stays in getmp for value().
    std::string data(const std::string& reference);
    // $DATA of a global name (the form used for a name entered alone).
    std::string dataOfName(const std::string& name);
    // The value of the reference last given to data() or dataOfName().
    std::string value();
    // The subscript that follows the one of reference on its level ("" at the end).
    std::string nextSubscript(const std::string& reference);
    // Sets the node to the value of an M expression: "" on success, else the error reply.
    std::string setValue(const std::string& reference, const std::string& expression);
    // Kills the node and everything below it: "" on success, else the error reply.
    std::string kill(const std::string& reference);

    // ---- wildcard search ------------------------------------------------------------
    // Starts a $QUERY walk at the global name.
    void startQuery(const std::string& name);
    // The next reference of the walk ("" at the end or when the step fails).
    std::string nextQueryResult();
    // The name and subscripts of the reference held by the session variable as a $LIST.
    std::string referencePath(const std::string& variable);
    // $DATA and the value of a literal reference; "" when the request fails.
    std::string dataQuiet(const std::string& reference);
    std::string valueQuiet(const std::string& reference);

private:
    GlobalAccess& m_access;
};

} // namespace oskra::globaleditor
