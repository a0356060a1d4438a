// $v("db",15), $v("proc",5[,trap]), $v("proc",6), $v("rou","c",name) (compile) and $zdll. Other
// codes of these kinds raise <FUNCTION>. $zdll("load"|"unload",name) answers 1: the libraries the
// tools ask for (the INI library) are built into the server, so there is nothing to load.
#include "server/engine/Engine.h"
#include "server/services/Services.h"

#include <cctype>

namespace oskra::server {

namespace {

std::string first(const std::vector<std::string>& args)
{
    return args.empty() ? std::string() : args[0];
}

} // namespace

void registerViewServices(Engine& engine, const ServerPaths& paths)
{
    engine.registerView("db", [](Job& job, const std::vector<std::string>& args) {
        if (first(args) != "15")
            throw MError("FUNCTION", "", "$v(\"db\"," + first(args) + ")");
        std::string joined;
        for (const std::string& name : job.engine().store().namespaces())
            joined += (joined.empty() ? "" : "*") + name;
        return joined;
    });
    engine.registerView("rou", [](Job& job, const std::vector<std::string>& args) {
        if (first(args) != "c" || args.size() != 2)
            throw MError("FUNCTION", "", "$v(\"rou\"," + first(args) + ")");
        return std::to_string(job.compileRoutine(args[1]));
    });
    const std::string dir = paths.serverDirectoryText();
    engine.registerView("proc", [dir](Job& job, const std::vector<std::string>& args) {
        if (first(args) == "5" && args.size() <= 2) {
            // the end-of-file trap: answers the old setting, sets the new one if given
            const std::string old = job.endOfFileTrap() ? "1" : "0";
            if (args.size() == 2)
                job.setEndOfFileTrap(args[1] != "0" && !args[1].empty());
            return old;
        }
        if (first(args) != "6")
            throw MError("FUNCTION", "", "$v(\"proc\"," + first(args) + ")");
        return dir;
    });
    engine.registerFunction("ZDLL", [](Job&, const std::vector<std::string>& args) {
        std::string op = first(args);
        for (char& c : op)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (op != "load" && op != "unload")
            throw MError("FUNCTION", "", "$zdll(\"" + first(args) + "\")");
        return std::string("1");
    });
}

} // namespace oskra::server
