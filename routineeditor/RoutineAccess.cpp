// Binding the connection's stream events for one request; see RoutineAccess.h.
#include "routineeditor/RoutineAccess.h"

#include <utility>

namespace oskra::routineeditor {

namespace {

// Puts an event handler back when the scope ends, also after an exception.
template <class Handler> class RestoreHandler
{
public:
    explicit RestoreHandler(Handler& slot) : m_slot(slot), m_saved(std::move(slot)) {}
    ~RestoreHandler() { m_slot = std::move(m_saved); }
    RestoreHandler(const RestoreHandler&) = delete;
    RestoreHandler& operator=(const RestoreHandler&) = delete;

private:
    Handler& m_slot;
    Handler m_saved;
};

} // namespace

std::string OskConnectRoutineAccess::ExecuteList(const std::string& c, const TextSink& onItem)
{
    RestoreHandler restore(m_connect.OnGroupRead);
    m_connect.OnGroupRead = [&onItem](TOskConnect*, const std::string& value, bool& goOn) {
        onItem(value);
        goOn = true;
    };
    return m_connect.Execute(c);
}

std::string OskConnectRoutineAccess::ExecuteTerminal(const std::string& c, const TextSink& onOutput)
{
    RestoreHandler restore(m_connect.OnTerminalOutput);
    m_connect.OnTerminalOutput = [&onOutput](TOskConnect*, const std::string& value) {
        onOutput(value);
    };
    return m_connect.ExecuteTerminal(c);
}

} // namespace oskra::routineeditor
