// What the routines, globals and bytecode pages ask of the server, without widgets: each
// operation first switches the session to the page's database, then lists, kills or
// reads. A listing is one streamed request whatever the number of names; the mask is
// applied here, on the client, as names arrive. Errors of the server raise
// ObjectListError (ObjectListQueries.h).
#pragma once

#include "controlcenter/objectlists/ObjectRows.h"
#include "routineeditor/RoutineAccess.h"

#include <string>
#include <utility>
#include <vector>

namespace oskra::controlcenter {

class ObjectListServer
{
public:
    ObjectListServer(routineeditor::RoutineAccess& access, std::string database)
        : m_access(access), m_database(std::move(database))
    {
    }

    void switchDatabase();

    // Routines of the chosen types, INT, then MAC, then INC; sorted by caption when more
    // than one type is listed.
    std::vector<ObjectRow> routines(RoutineTypeChoice types, const std::string& mask);
    std::vector<ObjectRow> globals(const std::string& mask, bool showMapped);
    std::vector<ObjectRow> bytecode(const std::string& mask);

    // Kill every item of the captions, in their order.
    void killRoutines(const std::vector<std::string>& captions);
    void killGlobals(const std::vector<std::string>& captions);
    void killObjects(const std::vector<std::string>& captions);

    // The first line of each routine caption ("" when it has none).
    std::vector<std::string> firstLines(const std::vector<std::string>& captions);

private:
    void listRoutineType(const std::string& type, const std::string& mask,
                         std::vector<ObjectRow>& rows);
    std::string read(const std::string& expression);
    void execute(const std::string& command);
    void executeList(const std::string& command, const routineeditor::TextSink& onItem);

    routineeditor::RoutineAccess& m_access;
    std::string m_database;
};

} // namespace oskra::controlcenter
