// TransferServer.h.
#include "transfer/TransferServer.h"

#include "protocol/Protocol.h"
#include "transfer/TransferQueries.h"

#include <utility>

namespace oskra::transfer {

namespace {

std::string errorText(const std::string& reply)
{
    std::string text = reply.substr(protocol::ErrorMarker.size());
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

bool isError(const std::string& reply)
{
    return reply.compare(0, protocol::ErrorMarker.size(), protocol::ErrorMarker) == 0;
}

// Restores an event of the connection when the request is over, however it ends.
template <typename Event> class EventScope
{
public:
    EventScope(Event& event, Event replacement) : m_event(event), m_saved(std::move(event))
    {
        m_event = std::move(replacement);
    }
    ~EventScope() { m_event = std::move(m_saved); }
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;

private:
    Event& m_event;
    Event m_saved;
};

} // namespace

void TransferServer::check(const std::string& reply, const std::string& what)
{
    if (!m_connection.GetActive())
        throw TransferError("the connection to the server was lost (" + what + ")");
    if (isError(reply))
        throw TransferError("server error: " + errorText(reply) + " (" + what + ")");
}

std::string TransferServer::read(const std::string& expression)
{
    std::string reply = m_connection.Read(expression);
    check(reply, expression);
    return reply;
}

void TransferServer::write(const std::string& reference, const std::string& value)
{
    check(m_connection.Write(reference, value), "SET " + reference);
}

void TransferServer::kill(const std::string& reference)
{
    check(m_connection.Kill(reference), "KILL " + reference);
}

void TransferServer::execute(const std::string& commandLine)
{
    check(m_connection.Execute(commandLine), commandLine);
}

std::string TransferServer::executeTerminal(const std::string& commandLine)
{
    std::string output;
    EventScope scope(
        m_connection.OnTerminalOutput,
        connection::TMTerminalEvent(
            [&output](connection::TOskConnect*, const std::string& bytes) { output += bytes; }));
    check(m_connection.ExecuteTerminal(commandLine), commandLine);
    return output;
}

void TransferServer::stream(const std::string& commandLine,
                            const std::function<bool(const std::string& chunk)>& onChunk)
{
    // A chunk is handed on only when the next one has come: the reply that ends a failed
    // command reaches the group-read handler like a chunk, and the last chunk of a
    // command that succeeded is the end marker, not data.
    std::string held;
    bool holding = false;
    bool stopped = false;
    EventScope scope(m_connection.OnGroupRead,
                     connection::TMConnectGroupRead(
                         [&](connection::TOskConnect*, const std::string& chunk, bool&) {
                             // Stopping the server's loop half-way would leave its frames on
                             // the connection; the rest of the stream is read and dropped.
                             if (holding && !stopped && !onChunk(held))
                                 stopped = true;
                             held = chunk;
                             holding = true;
                         }));
    const std::string reply = m_connection.Execute(commandLine);
    check(reply, commandLine);
    if (!holding || held != queries::StreamEnd)
        throw TransferError("the server's reply ended early (" + commandLine + ")");
}

} // namespace oskra::transfer
