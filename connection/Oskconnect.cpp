// TOskConnect's life and session: construction, the property guards, activation and
// deactivation (TCP and in-process), the session handshake (listener redirect, logon,
// client address, listener accept, the session-open error table), session reopen and
// store, and error reporting (HandleError, socket errors).
// The request layer lives in Exchange.cpp, the data commands in DataCommands.cpp and
// the idle side in ServerEvents.cpp.
//
//   Session life:
//     Inactive ──SetActive(true)──► Activating (BlockedDepth ≥ 1) ──handshake ok──► Active
//        ▲                               │ error / refused / closed                   │
//        └───────────────────────────────┴─── SetActive(false), Quit, SessionStore, ──┘
//                                             socket error, peer closed the stream
#include "connection/Oskconnect.h"

#include "connection/BlockedScope.h"
#include "connection/PosixTransport.h"
#include "connection/Receiver.h"
#include "connection/Requests.h"
#include "connection/SocketErrors.h"
#include "mvalue/MPiece.h"
#include "protocol/Protocol.h"

namespace oskra::connection {

using namespace oskra::mvalue;

namespace {

// Non-owning pointer behind LunskCallbackTarget(). Each constructor overwrites it with the newest
// component, and a destructor clears it only for its own object.
TOskConnect* g_lunskCallbackTarget = nullptr;

// Pairs the prefix of a one-piece reply with the error it raises. The connect marker has a row
// because it counts as a redirect only with a port and a token behind it; alone it is ceUnknown.
struct OpenErrorRow
{
    std::string_view marker;
    TConnectError error;
};

// Session-open replies of one piece, compared by prefix in this order.
constexpr OpenErrorRow OpenErrorTable[] = {
    {protocol::InvalidTypeMarker, ceInvalidType},
    {protocol::NoJobMarker, ceNoJob},
    {protocol::NoSessionMarker, ceNoSession},
    {protocol::ConnectMarker, ceUnknown},
};

} // namespace

std::string ConnectErrorMessage(TConnectError error)
{
    switch (error) {
    case ceNoJob:
        return "Can't create new job.";
    case ceBadFormat:
        return "Not compatible server data format.";
    case ceNotConnected:
        return "Connect does not exist.";
    case ceCannotChangeProperty:
        return "Can't change property.";
    case ceInvalidType:
        return "Invalid command type.";
    case ceNoSession:
        return "Can't create session.";
    case ceSocketNotConnected:
        return "Socket is not connected.";
    case ceDataNotSended:
        return "Socket data not sent.";
    case ceUnknown:
        return "Unknown error.";
    }
    // Reached only for a value outside the enumeration, since the switch covers every enumerator.
    return "Unknown error.";
}

EMConnectError::EMConnectError(TConnectError error)
    : std::runtime_error(ConnectErrorMessage(error)), ErrorCode(error)
{
}

ESocketError::ESocketError(int code)
    : std::runtime_error(oskra::connection::socketErrorMessage(code)), ErrorCode(code)
{
}

// ---- construction -------------------------------------------------------------------

TOskConnect::TOskConnect()
    : m_transport(std::make_unique<PosixTransport>()),
      m_receiver(std::make_unique<FrameReceiver>()),
      m_lunskLoader(oskra::connection::loadLunskEngine)
{
    // SocketError throws, so a failed socket call leaves the transport as an ESocketError instead
    // of returning to the code after its error report.
    m_transport->onError = [this](int code) { SocketError(code); };
    // PumpHook is looked up at every slice, so it can be set, replaced or cleared after
    // construction.
    m_transport->onWaitSlice = [this] {
        if (PumpHook)
            PumpHook();
    };
    g_lunskCallbackTarget = this;
}

TOskConnect::~TOskConnect()
{
    // An exception leaving a destructor would end the program, so whatever the engine's or the
    // socket's shutdown throws stops here.
    try {
        if (m_lunsk)
            m_lunsk.reset();
        else if (m_active)
            Quit();
    } catch (...) {
        // Nothing useful can be reported from a destructor.
    }
    // A newer component may have taken the pointer over, and destroying an older one must not
    // unhook it.
    if (g_lunskCallbackTarget == this)
        g_lunskCallbackTarget = nullptr;
}

TOskConnect* TOskConnect::LunskCallbackTarget()
{
    return g_lunskCallbackTarget;
}

// ---- properties ---------------------------------------------------------------------

void TOskConnect::SetServerAddress(const std::string& value)
{
    if (m_active)
        PropertyChangeAlert("ServerAddress");
    else
        m_serverAddress = value;
}

void TOskConnect::SetHost(const std::string& value)
{
    if (m_active)
        PropertyChangeAlert("Host");
    else
        m_host = value;
}

void TOskConnect::SetServerPort(int value)
{
    if (m_active)
        PropertyChangeAlert("ServerPort");
    else
        m_serverPort = value;
}

void TOskConnect::SetTimeOut(int minutes)
{
    if (minutes <= 0)
        return;
    // Capping before the multiplication keeps the product within int: 5 gives 300000 ms, and 250
    // is cut to 100 and gives 6000000 ms.
    m_timeOut = (minutes < 100 ? minutes : 100) * 60000;
}

void TOskConnect::SetTimeOutMilliseconds(int milliseconds)
{
    if (milliseconds > 0)
        m_timeOut = milliseconds;
}

void TOskConnect::PropertyChangeAlert(const std::string& /*name*/)
{
    HandleError(ceCannotChangeProperty);
}

TWaitState TOskConnect::GetWaitState() const
{
    return m_receiver->WaitState();
}

int TOskConnect::GetBufferedCount() const
{
    return m_receiver->BufferedCount();
}

// ---- errors -------------------------------------------------------------------------

void TOskConnect::HandleError(TConnectError Error)
{
    // Callers have to work both ways: with htException nothing after their HandleError call runs,
    // with htEvent they continue and must clean up themselves.
    if (ErrorHandler == htException)
        throw EMConnectError(Error);
    if (OnConnectError)
        OnConnectError(this, Error);
}

bool TOskConnect::CheckConnect()
{
    if (m_active)
        return true;
    HandleError(ceNotConnected);
    return false;
}

// Ends the connection for any socket failure and throws whatever ErrorHandler says. The state is
// brought down and the descriptor change announced first, so whoever catches the exception finds
// the component inactive.
void TOskConnect::SocketError(int code)
{
    m_transport->close();
    m_active = false;
    notifySocketDescriptor();
    throw ESocketError(code);
}

// ---- activation ---------------------------------------------------------------------

void TOskConnect::SetActive(bool value)
{
    if (value == m_active)
        return;
    // The engine that is up decides how to go down, even if ConnectType changed since.
    if (value ? ConnectType == cntLunsk : m_lunsk != nullptr) {
        setLunskActive(value);
        return;
    }
    if (!value) {
        deactivate();
        return;
    }
    if (OnBeginConnect)
        OnBeginConnect(this);
    try {
        OpenSession();
    } catch (...) {
        // An exception can arrive after the logon has already set m_active, for instance while the
        // client address is sent, so the flag is kept only if the socket is still open.
        m_active = m_active && m_transport->isOpen();
        notifySocketDescriptor();
        // OnEndConnect pairs with OnBeginConnect on failure too; it runs before the exception goes
        // on to the caller.
        if (OnEndConnect)
            OnEndConnect(this, m_active);
        throw;
    }
    // What the handshake decided, and only while the socket is still there: a refused
    // logon leaves the socket open but the component inactive.
    m_active = m_active && m_transport->isOpen();
    notifySocketDescriptor();
    if (OnEndConnect)
        OnEndConnect(this, m_active);
}

// Drops the request, the reply and any half-received event, but leaves the session id and token
// alone, so SessionOpen can still quote the id.
void TOskConnect::deactivate()
{
    Quit();
    m_requestText.clear();
    m_replyText.clear();
    m_eventBytes.clear();
    m_transport->close();
    m_active = false;
    notifySocketDescriptor();
}

void TOskConnect::setLunskActive(bool value)
{
    if (value) {
        // SetActive comes here only while inactive, so a loader that throws leaves the component
        // inactive, and one that returns null does the same without an exception.
        m_lunsk = m_lunskLoader(*this);
        m_active = m_lunsk != nullptr;
    } else {
        m_lunsk.reset();
        m_active = false;
    }
}

void TOskConnect::openTransport()
{
    // Bytes buffered from an earlier connection mean nothing on a new one.
    m_receiver->reset();
    m_transport->open();
}

void TOskConnect::InitSocket()
{
    // Also disposes of a socket that a refused logon left open.
    m_transport->close();
    // The port goes over as text, the form in which a redirect delivers it too. The initial port 0
    // is turned down by PosixTransport::open() as a socket error.
    m_transport->setRemotePort(std::to_string(m_serverPort));
    m_transport->setRemoteHost(!m_host.empty() ? m_host : m_serverAddress);
    m_transport->setBlocking(true);
    openTransport();
}

// ---- session handshake ----------------------------------------------------------------

void TOskConnect::OpenSession()
{
    if (ConnectType == cntLunsk)
        return;
    BlockedScope blocked(*this);
    InitSocket();
    // An empty request tells HandleOpenSession to send nothing and just wait for what the listener
    // says first.
    m_requestText.clear();
    if (Authorization.Active) {
        m_requestText = oskra::connection::sessionCreateRequest(
            NameSpace, Authorization.UserName, Authorization.Password, Authorization.Application);
    }
    HandleOpenSession();
}

// Reads one reply and picks the outcome by its number of colon-separated pieces: one is an error,
// two with the OK marker an accepted session, three with the connect marker a redirect. Everything
// else falls through to the close at the end. OpenSession and SessionOpen share it; they differ
// only in the request text they prepare.
void TOskConnect::HandleOpenSession()
{
    m_replyText.clear();
    if (!m_requestText.empty())
        SysPost();
    SysGet();

    std::string reply = m_replyText;
    // Bytes ahead of the first '<' are not part of the marker and would defeat the prefix
    // comparison below.
    const std::size_t lt = reply.find('<');
    if (lt != std::string::npos)
        reply.erase(0, lt);
    // Cuts the frame's closing byte so that it does not end up in the last piece, the token. The
    // empty case is kept apart because size() - 1 would wrap around.
    const std::string body = reply.empty() ? reply : reply.substr(0, reply.size() - 1);
    const TMPiece pieces(body, ':');

    if (pieces.PieceCount() == 1) {
        bool matched = false;
        for (const OpenErrorRow& row : OpenErrorTable) {
            // A prefix match accepts text after the marker, and a reply shorter than the marker
            // simply fails to match.
            if (reply.compare(0, row.marker.size(), row.marker) == 0) {
                // Set before HandleError, which may throw, so that an exception handler or
                // OnConnectError can already read it.
                MError = std::string(row.marker);
                matched = true;
                HandleError(row.error);
                break;
            }
        }
        if (!matched) {
            MError = "Unknown format of received data.";
            HandleError(ceBadFormat);
        }
    } else if (pieces.PieceCount() == 2 && pieces.GetPiece(0) == protocol::OkMarker) {
        // The listener took the session itself: no redirect, no logon.
        m_sessionToken = pieces.GetPiece(1);
        m_active = m_transport->isOpen();
        return;
    } else if (pieces.PieceCount() == 3 && pieces.GetPiece(0) == protocol::ConnectMarker) {
        m_transport->close();
        // Only the transport learns the new port; m_serverPort keeps the listener's, so the next
        // InitSocket starts at the listener again. The host stays the same.
        m_transport->setRemotePort(pieces.GetPiece(1));
        m_sessionToken = pieces.GetPiece(2);
        openTransport();
        // Logon returns at once when inactive, so the flag has to be raised before the call.
        m_active = m_transport->isOpen();
        Logon();
        return;
    }
    m_transport->close();
    m_active = false;
}

void TOskConnect::Logon()
{
    if (!m_active)
        return;
    // Inactive until the server accepts: a refusal or an exception during the exchange then needs
    // no undoing.
    m_active = false;
    m_requestText = oskra::connection::logonRequest(m_sessionToken);
    SysPost();
    SysGet();
    const std::string_view marker = oskra::connection::frameMarker(m_replyText);
    if (marker == protocol::OkMarker) {
        // Kept with the frame's closing NUL: requests quote it that way.
        const std::size_t colon = m_replyText.find(':');
        m_sessionId = colon == std::string::npos ? std::string() : m_replyText.substr(colon + 1);
        // Must precede SetIPAddress, whose CheckConnect would otherwise report ceNotConnected.
        m_active = true;
        SetIPAddress();
    } else if (marker == protocol::InvalidTypeMarker) {
        HandleError(ceInvalidType);
    } else {
        HandleError(ceBadFormat);
    }
}

void TOskConnect::SetIPAddress()
{
    if (!CheckConnect())
        return;
    BlockedScope blocked(*this);
    m_requestText = oskra::connection::clientAddressRequest(GetClientIP());
    PostGet();
}

std::string TOskConnect::GetClientIP() const
{
    return m_transport->localAddress();
}

bool TOskConnect::SessionOpen()
{
    BlockedScope blocked(*this);
    // No socket is opened here: the request goes out on the transport as it stands, quoting the id
    // kept from the last logon.
    m_requestText = oskra::connection::sessionReopenRequest(m_sessionId);
    HandleOpenSession();
    return true;
}

// Returns false without sending anything if storing is off, the component is inactive or no
// session id is held. Otherwise it sends the request and closes without waiting for a reply; the
// id survives for SessionOpen.
bool TOskConnect::SessionStore()
{
    if (!StoreSession || !m_active || m_sessionId.empty())
        return false;
    BlockedScope blocked(*this);
    Send(oskra::connection::sessionStoreRequest());
    m_transport->close();
    m_active = false;
    return true;
}

// Closes the socket without telling the server. Session id, token and texts are untouched, and a
// second call does no harm.
void TOskConnect::Quit()
{
    BlockedScope blocked(*this);
    m_transport->close();
    m_active = false;
}

} // namespace oskra::connection
