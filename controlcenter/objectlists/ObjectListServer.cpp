// ObjectListServer.h.
#include "controlcenter/objectlists/ObjectListServer.h"

#include "connection/ServerReply.h"
#include "controlcenter/objectlists/ObjectListQueries.h"
#include "mvalue/ListCodec.h"
#include "routineeditor/RoutineStorage.h"
#include "transfer/TransferQueries.h"

#include <algorithm>

namespace oskra::controlcenter {

namespace {

// Turns an error reply into an exception. The calls to m_access in read, execute and executeList
// pass through here, so their callers need no error test of their own.
void check(const std::string& reply)
{
    if (auto error = connection::ServerErrorText(reply))
        throw ObjectListError(*error);
}

// The two texts of a streamed $lb(name,date); nullopt for an item that is not one.
std::optional<std::pair<std::string, std::string>> nameAndDate(const std::string& item)
{
    // Text that is no list, an empty list or a first element without text gives nullopt, and the
    // callers skip that item. A missing or unreadable date only leaves the date empty.
    const auto elements = mvalue::splitList(item);
    if (!elements || elements->empty())
        return std::nullopt;
    const auto name = mvalue::listElementText((*elements)[0]);
    if (!name)
        return std::nullopt;
    std::string date;
    if (elements->size() > 1)
        date = mvalue::listElementText((*elements)[1]).value_or("");
    return std::make_pair(*name, date);
}

void requireRoutineName(const std::string& name)
{
    if (!routineeditor::IsValidRoutineName(name))
        throw ObjectListError("Not a routine name: " + name);
}

} // namespace

std::string ObjectListServer::read(const std::string& expression)
{
    std::string reply = m_access.Read(expression);
    check(reply);
    return reply;
}

void ObjectListServer::execute(const std::string& command)
{
    check(m_access.Execute(command));
}

void ObjectListServer::executeList(const std::string& command,
                                   const routineeditor::TextSink& onItem)
{
    // The check sees the reply that ExecuteList returns, so onItem may already have received items
    // when this throws.
    check(m_access.ExecuteList(command, onItem));
}

// The listing, kill and first-line methods start with this, because their requests name globals
// without a database and so act on the one that is current in the server process.
void ObjectListServer::switchDatabase()
{
    execute(objectqueries::SwitchDatabase(m_database));
}

// Appends to rows, so that several types can be gathered in one vector. The mask is tested on the
// bare name, before the type is added: "ABC" listed for "MAC" passes or fails as "ABC" and is
// stored as "ABC.MAC".
void ObjectListServer::listRoutineType(const std::string& type, const std::string& mask,
                                       std::vector<ObjectRow>& rows)
{
    executeList(objectqueries::ListRoutines(routineeditor::RoutineGlobal(type)),
                [&](const std::string& item) {
                    if (item.empty())
                        return;
                    const auto entry = nameAndDate(item);
                    if (!entry || !PassesMask(entry->first, mask))
                        return;
                    rows.push_back({entry->first + "." + type, entry->second, type});
                });
}

std::vector<ObjectRow> ObjectListServer::routines(RoutineTypeChoice types, const std::string& mask)
{
    switchDatabase();
    std::vector<ObjectRow> rows;
    const bool all = types == RoutineTypeChoice::All;
    const bool macAndInc = types == RoutineTypeChoice::MacAndInc;
    if (types == RoutineTypeChoice::Int || all)
        listRoutineType("INT", mask, rows);
    if (types == RoutineTypeChoice::Mac || macAndInc || all)
        listRoutineType("MAC", mask, rows);
    if (types == RoutineTypeChoice::Inc || macAndInc || all)
        listRoutineType("INC", mask, rows);
    // A single type keeps the order in which the server walks its global. Several types arrive as
    // one block after another and are merged by caption: A.MAC, C.MAC, B.INC becomes A.MAC, B.INC,
    // C.MAC.
    if (macAndInc || all)
        std::stable_sort(rows.begin(), rows.end(), [](const ObjectRow& a, const ObjectRow& b) {
            return a.caption < b.caption;
        });
    return rows;
}

std::vector<ObjectRow> ObjectListServer::globals(const std::string& mask, bool showMapped)
{
    switchDatabase();
    std::vector<ObjectRow> rows;
    executeList(objectqueries::ListGlobals(), [&](const std::string& name) {
        // Hidden names are dropped before the mask is tested, so a matching mask does not bring
        // them back while showMapped is false.
        if (name.empty() || (!showMapped && HiddenMappedGlobal(name, m_database)))
            return;
        // The name still has its caret when it meets the mask, and the row has neither date nor
        // type.
        if (PassesMask(name, mask))
            rows.push_back({name, {}, {}});
    });
    return rows;
}

std::vector<ObjectRow> ObjectListServer::bytecode(const std::string& mask)
{
    switchDatabase();
    std::vector<ObjectRow> rows;
    executeList(transfer::queries::ListObjects(), [&](const std::string& item) {
        // Empty items are not decoded; like items without a readable name they yield no row.
        const auto entry = item.empty() ? std::nullopt : nameAndDate(item);
        if (entry && PassesMask(entry->first, mask))
            rows.push_back({entry->first, entry->second, {}});
    });
    return rows;
}

// Kills one routine per request. The first error throws and leaves the loop, so the routines
// before it are already gone and those after it are untouched; the two kill methods below behave
// the same way.
void ObjectListServer::killRoutines(const std::vector<std::string>& captions)
{
    switchDatabase();
    for (const std::string& caption : captions) {
        const RoutineCaption routine = SplitRoutineCaption(caption);
        // The global follows from the caption's type, so the suffix decides which source is
        // deleted.
        execute(objectqueries::KillRoutine(routine.global, routine.name));
    }
}

void ObjectListServer::killGlobals(const std::vector<std::string>& captions)
{
    switchDatabase();
    for (const std::string& caption : captions)
        execute(objectqueries::KillGlobal(caption));
}

void ObjectListServer::killObjects(const std::vector<std::string>& captions)
{
    switchDatabase();
    for (const std::string& caption : captions) {
        // Tested just before its own kill, so a bad caption stops the loop but does not prevent
        // the kills ahead of it.
        requireRoutineName(caption);
        execute(transfer::queries::KillObject(caption));
    }
}

// Returns one line per caption in the same order, so a caller can pair the two by index. A routine
// without a first line gives an empty string through $G and keeps its place. Each caption costs
// one request, and an error throws away the lines read so far.
std::vector<std::string> ObjectListServer::firstLines(const std::vector<std::string>& captions)
{
    switchDatabase();
    std::vector<std::string> lines;
    for (const std::string& caption : captions) {
        const RoutineCaption routine = SplitRoutineCaption(caption);
        lines.push_back(read(objectqueries::FirstLine(routine.global, routine.name)));
    }
    return lines;
}

} // namespace oskra::controlcenter
