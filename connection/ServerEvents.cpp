// The idle side of TOskConnect: the blocked/non-blocking switch, the descriptor a GUI
// watches while no request runs, the reading of unsolicited frames ("<CALLBACK>" and
// "<ONMSGCALLBACK>") and their answers, and event subscription.
// Frames that arrive during a request are read by that request instead (Exchange.cpp).
#include "connection/Oskconnect.h"

#include "connection/BlockedScope.h"
#include "connection/Receiver.h"
#include "connection/Requests.h"
#include "mvalue/MList.h"
#include "mvalue/ValueDisplay.h"
#include "protocol/Protocol.h"

#include <stdexcept>

namespace oskra::connection {

using namespace oskra::mvalue;

namespace {

// The callback identifier as a strict decimal integer; anything else is an error.
long strictInteger(std::string_view text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i == text.size() || text.size() - i > 9)
        throw std::invalid_argument("'" + std::string(text) + "' is not a valid integer value");
    long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            throw std::invalid_argument("'" + std::string(text) + "' is not a valid integer value");
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

} // namespace

void TOskConnect::SetBlocked(bool value)
{
    const int before = m_blockedDepth;
    if (value)
        ++m_blockedDepth;
    else if (m_blockedDepth > 0)
        --m_blockedDepth;
    // Only the step between idle and busy changes the socket's mode.
    if ((before == 0) != (m_blockedDepth == 0))
        m_transport->setBlocking(m_blockedDepth > 0);
    notifySocketDescriptor();
}

int TOskConnect::SocketDescriptor() const
{
    if (m_blockedDepth > 0 || !m_active || !m_transport->isConnected())
        return -1;
    return m_transport->descriptor();
}

bool TOskConnect::IdleDataPending() const
{
    return SocketDescriptor() >= 0 && m_receiver->BufferedCount() > 0;
}

void TOskConnect::notifySocketDescriptor()
{
    const int now = SocketDescriptor();
    if (now == m_reportedDescriptor)
        return;
    m_reportedDescriptor = now;
    if (OnSocketDescriptorChanged)
        OnSocketDescriptorChanged(this);
}

void TOskConnect::SocketReadHandler()
{
    if (m_blockedDepth > 0 || !m_active || !m_transport->isOpen())
        return;
    // Frames that came in behind the last reply were buffered by its exchange.
    std::string bytes = m_receiver->takeAll();
    bytes += m_transport->receiveAvailable();
    if (!bytes.empty())
        ServerEventHandler(bytes);
    // The server ended the stream while we were idle: nothing more will come.
    if (m_active && !m_transport->isConnected())
        deactivate();
}

void TOskConnect::sendEventAnswer(const std::string& identifier, const std::string& answer)
{
    BlockedScope blocked(*this);
    Send(oskra::connection::eventCallbackAnswer(identifier, answer));
}

void TOskConnect::ServerEventHandler(const std::string& Data)
{
    std::string bytes = m_eventBytes + Data;
    m_eventBytes.clear();
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::string_view rest(bytes.data() + pos, bytes.size() - pos);
        const std::size_t nul = rest.find('\0');
        if (nul == std::string_view::npos) {
            // Header still incomplete: keep it for the next notification (a frame
            // never exceeds the receive buffer, so neither does a kept tail).
            if (rest.size() <= oskra::connection::FrameReceiver::BufferSize)
                m_eventBytes.assign(rest);
            return;
        }
        const std::string_view header = rest.substr(0, nul);
        const std::size_t gt = header.find('>');
        const std::size_t colon = gt == std::string_view::npos ? gt : header.find(':', gt);
        if (colon == std::string_view::npos)
            return; // not a frame we know: the rest is dropped
        const long length = oskra::connection::frameLength(header);
        if (length == 0)
            return;
        if (rest.size() < nul + 1 + static_cast<std::size_t>(length)) {
            m_eventBytes.assign(rest); // payload still incomplete
            return;
        }
        const std::string payload(rest.substr(nul + 1, static_cast<std::size_t>(length)));
        const std::string_view marker = oskra::connection::frameMarker(header);
        const std::string identifier(header.substr(gt + 1, colon - gt - 1));
        pos += nul + 1 + static_cast<std::size_t>(length);

        if (marker == protocol::CallbackMarker) {
            std::string answer;
            if (OnCallback)
                OnCallback(this, payload, answer);
            if (strictInteger(identifier) >= 1)
                sendEventAnswer(identifier, answer);
        } else if (marker == protocol::MessageCallbackMarker) {
            const TMList list(payload);
            if (OnServerEvent)
                OnServerEvent(this, list.GetList(1), list.GetList(2));
            if (strictInteger(identifier) >= 1)
                sendEventAnswer(identifier, std::string());
        }
    }
}

// The event name travels inside an M string literal: its quotes are doubled so that it
// arrives as it stands and no part of it runs as M code.
void TOskConnect::SubscribeEvent(const std::string& EventName, bool Flag)
{
    Execute("d SubsMsgs(\"" + DoubleQuotas(EventName) + "\",1," + (Flag ? "1" : "0") +
            ",\"OnMsgCallBack\")");
}

void TOskConnect::UnsubscribeEvent(const std::string& EventName)
{
    Execute("d SubsMsgs(\"" + DoubleQuotas(EventName) + "\",0,0,\"OnMsgCallBack\")");
}

} // namespace oskra::connection
