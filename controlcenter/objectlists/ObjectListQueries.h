// Every M text the routines and globals pages send. A listing is one request whose items
// the server streams back through wo^%srv, so a database of thousands of names lists in
// one round trip rather than one per name. Names from the lists are written into the
// requests as M string literals (quotes doubled, control bytes as $c), and a global is
// killed by name only when the name is a plain global name. A request the server answers
// with an error raises ObjectListError with its text. The bytecode page's requests live
// with the other object-file requests in transfer/TransferQueries.
#pragma once

#include <stdexcept>
#include <string>

namespace oskra::controlcenter {

class ObjectListError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace objectqueries {

// zn "database"
std::string SwitchDatabase(const std::string& database);

// Streams $lb(name, "yyyy-mm-dd   hh:mm:ss") for every routine with source in a routine
// global ("ROUTINE", "rMAC" or "rINC") of the database, walking that global itself: ^$R
// would add names that exist only as compiled object in ^rOBJ, or only in %SYS, which
// have no source here to list, date, edit or delete. The date is the stamp node 0.
std::string ListRoutines(const std::string& global);

// Streams every global name of the database, with its caret.
std::string ListGlobals();

// k ^global("name")
std::string KillRoutine(const std::string& global, const std::string& name);
// k ^NAME; throws ObjectListError when name is not "^" and a plain global name.
std::string KillGlobal(const std::string& name);

// $G(^global("name",1))
std::string FirstLine(const std::string& global, const std::string& name);

} // namespace objectqueries

} // namespace oskra::controlcenter
