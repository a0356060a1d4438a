// The data commands of TOskConnect: Read, Write, Execute, Kill and their *Param forms,
// GroupRead and CancelGroupRead. Each checks the connection, then either builds its
// request and runs the exchange (TCP) or calls the in-process engine (cntLunsk).
// ExecuteTerminal is with the request layer in Exchange.cpp.
#include "connection/Oskconnect.h"

#include "connection/BlockedScope.h"
#include "connection/PosixTransport.h"
#include "connection/Requests.h"

namespace oskra::connection {

namespace {

// How long a cancel waits for the server to close its connection (see CancelGroupRead).
constexpr int CancelSettleMs = 1000;

// Query's lines, each followed by CR LF.
std::string queryText(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// Lines of a text split at CR LF, CR or LF; a final line break adds no empty line.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

} // namespace

std::string TOskConnect::runRequest(std::string request)
{
    BlockedScope blocked(*this);
    m_replyText.clear();
    m_requestText = std::move(request);
    PostGet();
    return m_replyText;
}

std::string TOskConnect::Read(const std::string& Expression)
{
    if (!CheckConnect())
        return {};
    if (m_lunsk)
        return m_lunsk->Read(Expression);
    return runRequest(oskra::connection::readRequest(Expression));
}

std::string TOskConnect::Write(const std::string& Reference, const std::string& Value)
{
    if (!CheckConnect())
        return {};
    if (m_lunsk)
        return m_lunsk->Write(Reference, Value);
    return runRequest(oskra::connection::writeRequest(Reference, Value));
}

std::string TOskConnect::Execute(const std::string& CommandLine)
{
    if (!CheckConnect())
        return {};
    if (m_lunsk)
        return m_lunsk->Execute(CommandLine);
    std::string result = runRequest(oskra::connection::executeRequest(CommandLine));
    // The last chunk goes to the handler too, so it sees the whole output. A handler
    // that asked to stop is not called again.
    const bool handOn = (m_exchangeEnd == ExchangeEnd::Ok && m_chunkPending) ||
                        (m_exchangeEnd == ExchangeEnd::OtherFrame && !result.empty());
    m_chunkPending = false;
    if (OnGroupRead && handOn) {
        bool Continue = true;
        OnGroupRead(this, result, Continue);
    }
    m_replyText.clear();
    return result;
}

std::string TOskConnect::Kill(const std::string& Reference)
{
    if (!CheckConnect())
        return {};
    if (m_lunsk)
        return m_lunsk->Kill(Reference);
    return runRequest(oskra::connection::killRequest(Reference));
}

void TOskConnect::ReadParam()
{
    m_queryResult = splitLines(Read(queryText(Query)));
}

void TOskConnect::ExecuteParam()
{
    m_queryResult = splitLines(Execute(queryText(Query)));
}

void TOskConnect::KillParam()
{
    m_queryResult = splitLines(Kill(queryText(Query)));
}

std::string TOskConnect::GroupRead(const std::string& Expression)
{
    if (!CheckConnect())
        return {};
    if (m_lunsk)
        return m_lunsk->Read(Expression);
    return runRequest(oskra::connection::groupReadRequest(Expression));
}

void TOskConnect::CancelGroupRead()
{
    // A connection of its own to the listener, so it can be sent while the main one
    // is busy (from an OnGroupRead handler, say). Its failures are not reported and do
    // not touch the main connection's state.
    oskra::connection::PosixTransport second;
    second.setRemotePort(std::to_string(m_serverPort));
    second.setRemoteHost(!m_host.empty() ? m_host : m_serverAddress);
    second.setBlocking(true);
    second.onWaitSlice = m_transport->onWaitSlice;
    second.open();
    if (second.isOpen()) {
        const std::string request = oskra::connection::cancelGroupReadRequest(m_sessionId);
        if (second.send(request.data(), request.size()) > 0) {
            // The server answers nothing and closes once the cancel is marked. Until then
            // it may still land on the next request of the main connection, when the
            // stream it was meant for has ended meanwhile: wait for that close, briefly.
            if (second.waitForData(CancelSettleMs) == Transport::WaitResult::Data) {
                char byte = 0;
                second.receiveNow(&byte, 1);
            }
        }
    }
    second.close();
}

} // namespace oskra::connection
