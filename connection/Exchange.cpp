// The request layer of TOskConnect: sending a request, reading one reply frame through
// the receive buffer (SysGet), the whole request-reply exchange with its chunks,
// callbacks and terminal notes (PostGet), and the raw terminal stream of
// ExecuteTerminal. Waits run in poll slices so a pump hook can keep a GUI painting.
//
//   PostGet:  send ─► SysGet ─┬─ lone NUL ─────────────────────────────► SysGet
//                             ├─ <TERMINAL>  → OnTerminalOutput ───────► SysGet
//                             ├─ <GO ON>     → hand the pending chunk to
//                             │                OnGroupRead, keep this one ► SysGet
//                             ├─ <CALLBACK>  → OnCallback, send answer ─► SysGet
//                             ├─ <OK>        → result = pending chunk (or empty); end
//                             ├─ connection closed → Connect does not exist; end
//                             └─ other → result = that frame; end
//
//   ExecuteConsole: as PostGet, but every <GO ON> chunk is terminal output handed to
//   OnTerminalOutput at once (nothing is held back for a result).
//
//   Every wait of TimeOut that brings no byte asks OnReplyOverdue (when set) whether to
//   wait on; giving up ends the exchange with socket error 10060.
#include "connection/Oskconnect.h"

#include "connection/BlockedScope.h"
#include "connection/Receiver.h"
#include "connection/Requests.h"
#include "protocol/Protocol.h"

#include <cstring>

namespace oskra::connection {

namespace {

// The socket error of a reply given up on: "Connection timed out."
constexpr int TimedOutCode = 10060;

} // namespace

int TOskConnect::Send(const std::string& data)
{
    if (!m_transport->isOpen())
        openTransport();
    if (!m_transport->isOpen()) {
        HandleError(ceSocketNotConnected);
        return 0;
    }
    const long sent = m_transport->send(data.data(), data.size());
    return sent < 0 ? 0 : static_cast<int>(sent);
}

void TOskConnect::SysPost()
{
    Send(m_requestText);
}

Transport::WaitResult TOskConnect::waitSliced(int milliseconds)
{
    // Without a pump hook one poll covers the whole interval.
    int remaining = milliseconds;
    for (;;) {
        const int slice = PumpHook && remaining > PumpSliceMs ? PumpSliceMs : remaining;
        const Transport::WaitResult result = m_transport->waitForData(slice);
        if (result != Transport::WaitResult::TimedOut)
            return result;
        remaining -= slice;
        if (remaining <= 0)
            return result;
        PumpHook();
    }
}

void TOskConnect::noteSilentWait(int& silentMs)
{
    silentMs += m_timeOut;
    if (!OnReplyOverdue)
        return;
    bool keepWaiting = true;
    OnReplyOverdue(this, silentMs, keepWaiting);
    if (keepWaiting)
        return;
    // Given up: a reply arriving later would answer no request, so the session goes.
    m_chunkPending = false;
    m_exchangeEnd = ExchangeEnd::OtherFrame;
    deactivate();
    SocketError(TimedOutCode);
}

void TOskConnect::failOversizeFrame()
{
    // The server sent a frame the buffer can never hold: waiting longer cannot help.
    deactivate();
    m_replyText.clear();
    HandleError(ceBadFormat);
}

void TOskConnect::failClosedExchange()
{
    // The reply will never come. An empty result would pass for success (a Save taken
    // as stored), so the request fails the way the next one would.
    m_chunkPending = false;
    m_exchangeEnd = ExchangeEnd::OtherFrame;
    HandleError(ceNotConnected);
}

void TOskConnect::SysGet()
{
    m_closedInWait = false;
    m_replyText.clear();
    m_receiver->startFrame();
    if (m_receiver->TryBuffer(m_replyText))
        return;
    if (!m_transport->isOpen())
        openTransport();
    // TimeOut bounds one wait, not the reply: a slow reply is waited for as long as
    // the connection stays up, or until OnReplyOverdue gives up on a silent server.
    int silentMs = 0;
    for (;;) {
        const int space = m_receiver->freeCount();
        // While a long reply streams in, the last receive filled the buffer and more
        // is usually there already: take it without a wait first.
        long received =
            m_streaming && space > 0
                ? m_transport->receiveNow(m_receiver->freeSpace(), static_cast<std::size_t>(space))
                : -1;
        if (received < 0) {
            const Transport::WaitResult waited = waitSliced(m_timeOut);
            if (waited == Transport::WaitResult::Closed) {
                deactivate();
                m_replyText.clear();
                m_closedInWait = true;
                return;
            }
            if (waited == Transport::WaitResult::Data)
                received = space > 0 ? m_transport->receive(m_receiver->freeSpace(),
                                                            static_cast<std::size_t>(space))
                                     : 0;
            else
                noteSilentWait(silentMs);
        }
        if (received > 0)
            silentMs = 0;
        if (received >= 0) {
            m_receiver->commit(static_cast<int>(received));
            m_streaming = space > 0 && received == space;
            if (!m_transport->isConnected()) {
                deactivate();
                m_replyText.clear();
                m_closedInWait = true;
                return;
            }
        }
        if (m_receiver->TryBuffer(m_replyText))
            return;
        if (m_receiver->cannotComplete()) {
            failOversizeFrame();
            return;
        }
    }
}

void TOskConnect::PostGet()
{
    SysPost();
    bool Continue = true;
    std::string lastChunk;
    std::string nextChunk;
    // Local, not a member: a handler may run a nested request meanwhile.
    bool pending = false;
    for (;;) {
        SysGet();
        if (m_closedInWait) {
            failClosedExchange();
            return;
        }
        if (m_replyText.size() == 1 && m_replyText[0] == '\0')
            continue;
        const std::string_view marker = oskra::connection::frameMarker(m_replyText);
        if (marker == protocol::GoOnMarker) {
            // Taken out before any handler runs: a handler may run a request itself.
            const long length = oskra::connection::frameLength(m_replyText);
            nextChunk.assign(m_replyText, m_replyText.find('\0') + 1,
                             static_cast<std::size_t>(length));
            // Every chunk counts, the empty ones too: a streamed list keeps value i at
            // position i. "Pending" means a chunk was taken and not yet handed on.
            if (pending && OnGroupRead) {
                OnGroupRead(this, lastChunk, Continue);
                if (!Continue) {
                    m_chunkPending = false;
                    m_exchangeEnd = ExchangeEnd::Stopped;
                    return;
                }
            }
            lastChunk.swap(nextChunk); // both buffers are reused for the next chunks
            pending = true;
        } else if (marker == protocol::OkMarker) {
            m_replyText = std::move(lastChunk);
            m_chunkPending = pending;
            m_exchangeEnd = ExchangeEnd::Ok;
            return;
        } else if (marker == protocol::TerminalMarker) {
            if (OnTerminalOutput)
                OnTerminalOutput(this, m_replyText.substr(m_replyText.find('\0') + 1));
        } else if (marker == protocol::CallbackMarker) {
            const std::string command = m_replyText.substr(m_replyText.find('\0') + 1);
            std::string answer;
            if (OnCallback)
                OnCallback(this, command, answer);
            m_requestText = oskra::connection::callbackAnswerRequest(answer);
            SysPost();
        } else {
            // Any other frame (a server error, say) ends the exchange and is the
            // caller's result.
            m_chunkPending = false;
            m_exchangeEnd = ExchangeEnd::OtherFrame;
            return;
        }
    }
}

bool TOskConnect::readTerminalStream()
{
    // The stream is raw text up to one NUL, read straight from the socket. Peeking
    // first lets us take everything up to the NUL at once and leave the final frame
    // behind it in the socket for SysGet.
    constexpr std::size_t BlockSize = 2048;
    std::string block;
    block.reserve(BlockSize);
    char bytes[BlockSize];
    auto handOver = [&] {
        if (OnTerminalOutput)
            OnTerminalOutput(this, block);
        block.clear();
    };
    int silentMs = 0;
    for (;;) {
        const Transport::WaitResult waited = waitSliced(m_timeOut);
        if (waited == Transport::WaitResult::TimedOut)
            noteSilentWait(silentMs);
        else
            silentMs = 0;
        const long peeked = waited == Transport::WaitResult::Data
                                ? m_transport->peek(bytes, BlockSize - block.size())
                                : -1;
        if (waited == Transport::WaitResult::Closed || peeked == 0) {
            // The stream ended without its NUL: pass on what came, then give up.
            if (!block.empty())
                handOver();
            deactivate();
            return false;
        }
        if (peeked < 0)
            continue;
        const void* nul = std::memchr(bytes, 0, static_cast<std::size_t>(peeked));
        const std::size_t wanted =
            nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) + 1
                : static_cast<std::size_t>(peeked);
        const long got = m_transport->receive(bytes, wanted);
        if (got <= 0) {
            if (!m_transport->isConnected()) {
                if (!block.empty())
                    handOver();
                deactivate();
                return false;
            }
            continue;
        }
        const bool ended = nul && static_cast<std::size_t>(got) == wanted;
        block.append(bytes, static_cast<std::size_t>(ended ? got - 1 : got));
        if (block.size() == BlockSize)
            handOver();
        if (ended) {
            if (!block.empty())
                handOver();
            return true;
        }
    }
}

std::string TOskConnect::ExecuteTerminal(const std::string& CommandLine)
{
    if (!CheckConnect())
        return {};
    if (m_lunsk)
        return Execute(CommandLine);
    BlockedScope blocked(*this);
    m_replyText.clear();
    m_requestText = oskra::connection::terminalRequest(CommandLine);
    SysPost();
    if (!readTerminalStream()) {
        failClosedExchange();
        return {};
    }
    SysGet();
    if (m_closedInWait)
        failClosedExchange();
    return m_replyText;
}

std::string TOskConnect::ExecuteConsole(const std::string& CommandLine)
{
    if (!CheckConnect())
        return {};
    if (m_lunsk)
        return Execute(CommandLine);
    BlockedScope blocked(*this);
    m_replyText.clear();
    m_requestText = oskra::connection::consoleRequest(CommandLine);
    SysPost();
    for (;;) {
        SysGet();
        if (m_replyText.size() == 1 && m_replyText[0] == '\0')
            continue;
        const std::string_view marker = oskra::connection::frameMarker(m_replyText);
        const std::size_t payloadAt = m_replyText.find('\0') + 1;
        if (marker == protocol::GoOnMarker) {
            if (OnTerminalOutput)
                OnTerminalOutput(this, m_replyText.substr(payloadAt));
        } else if (marker == protocol::CallbackMarker) {
            const std::string command = m_replyText.substr(payloadAt);
            std::string answer;
            if (OnCallback)
                OnCallback(this, command, answer);
            m_requestText = oskra::connection::callbackAnswerRequest(answer);
            SysPost();
        } else {
            return m_replyText;
        }
    }
}

} // namespace oskra::connection
