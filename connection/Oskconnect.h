// TOskConnect: the connection component every program owns to talk to an Oskra server.
// It keeps the connection settings, opens a session (listener redirect, logon, client
// address), carries the synchronous requests (Read, Write, Kill, Execute,
// ExecuteTerminal, GroupRead) with their chunked replies and callbacks, and handles the
// frames the server sends on its own while no request runs. Also exported here: the
// enumerations, TMAuthorization, EMConnectError, ESocketError, MatchString, StrToCharStr.
// Plain C++ over POSIX sockets; no GUI code. Byte strings are std::string (any byte).
#pragma once

#include "connection/LunskEngine.h"
#include "connection/Transport.h"
#include "mvalue/MatchString.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace oskra::connection {

// The wildcard helpers are part of the connection's surface.
using mvalue::MatchString;
using mvalue::StrToCharStr;

class FrameReceiver;

enum class TConnectType
{
    cntOskra,
    cntLunsk
};
using enum TConnectType;
enum class TErrorHandler
{
    htException,
    htEvent
};
using enum TErrorHandler;
enum class TWaitState
{
    wsCommand,
    wsLength,
    wsTerminal
};
using enum TWaitState;
enum class TConnectError
{
    ceNoJob,
    ceBadFormat,
    ceNotConnected,
    ceCannotChangeProperty,
    ceInvalidType,
    ceNoSession,
    ceSocketNotConnected,
    ceDataNotSended,
    ceUnknown,
};
using enum TConnectError;

// The message of a connection error ("Connect does not exist." for ceNotConnected, ...).
std::string ConnectErrorMessage(TConnectError error);

// Credentials of the session-create request; sent only when Active is true.
class TMAuthorization
{
public:
    bool Active = false;
    std::string UserName;
    std::string Password;
    std::string Application;
};

// A connection-level error raised through HandleError.
class EMConnectError : public std::runtime_error
{
public:
    explicit EMConnectError(TConnectError error);
    TConnectError ErrorCode;
};

// A failed socket call: "Windows socket error. Code %d: <text>" with a Windows Sockets
// code (10061 refused, 10060 timed out, 11001 host not found, ...).
class ESocketError : public std::runtime_error
{
public:
    explicit ESocketError(int code);
    int ErrorCode;
};

class TOskConnect;
using TNotifyEvent = std::function<void(TOskConnect* Sender)>;
using TServerEvent = std::function<void(TOskConnect* Sender, const std::string& EventName,
                                        const std::string& EventParams)>;
using TMConnectEvent = std::function<void(TOskConnect* Sender, bool Connected)>;
using TMConnectGroupRead =
    std::function<void(TOskConnect* Sender, const std::string& Value, bool& Continue)>;
using TBlobReadWriteEvent = std::function<void(TOskConnect* Sender, std::iostream& Stream)>;
using TMTerminalEvent = std::function<void(TOskConnect* Sender, const std::string& Value)>;
using TConnectErrorEvent = std::function<void(TOskConnect* Sender, TConnectError Error)>;
using TCallbackCommandEvent = std::function<void(TOskConnect* Sender, const std::string& Command,
                                                 std::string& CallBackResult)>;
using TReplyOverdueEvent =
    std::function<void(TOskConnect* Sender, int WaitedMilliseconds, bool& KeepWaiting)>;

class TOskConnect
{
public:
    TOskConnect();
    ~TOskConnect();
    TOskConnect(const TOskConnect&) = delete;
    TOskConnect& operator=(const TOskConnect&) = delete;

    // ---- properties ---------------------------------------------------------------
    TConnectType ConnectType = cntOskra; // transport of the next activation
    bool StoreSession = false;           // SessionStore acts only when true
    bool GetActiveSession() const { return !m_sessionId.empty(); }
    TErrorHandler ErrorHandler = htException;
    // Host, ServerAddress and ServerPort refuse changes while active
    // (ceCannotChangeProperty); Host wins over ServerAddress when not empty.
    const std::string& GetServerAddress() const { return m_serverAddress; }
    void SetServerAddress(const std::string& value);
    std::string NameSpace = "%SYS"; // used by the next session create
    const std::string& GetHost() const { return m_host; }
    void SetHost(const std::string& value);
    int GetServerPort() const { return m_serverPort; }
    void SetServerPort(int value);
    bool GetActive() const { return m_active; }
    void SetActive(bool value);
    std::string MError;             // text of the last session-open error
    std::vector<std::string> Query; // request text of the *Param commands
    const std::vector<std::string>& GetQueryResult() const { return m_queryResult; }
    // The wait for incoming data, in milliseconds (default 10000). The setter takes
    // minutes: 0 or less is ignored, otherwise min(minutes, 100) * 60000 is stored.
    int GetTimeOut() const { return m_timeOut; }
    void SetTimeOut(int minutes);
    // Sets the wait directly in milliseconds (tests, tools that want a shorter wait).
    void SetTimeOutMilliseconds(int milliseconds);
    TMAuthorization Authorization;

    // ---- events (first argument: this component) --------------------------------
    TServerEvent OnServerEvent;
    TNotifyEvent OnBeginConnect;
    TMConnectEvent OnEndConnect;
    TMConnectGroupRead OnGroupRead;
    TBlobReadWriteEvent OnBlobRead;
    TBlobReadWriteEvent OnBlobWrite;
    TMTerminalEvent OnTerminalOutput;
    TConnectErrorEvent OnConnectError;
    TCallbackCommandEvent OnCallback;
    // Called each time a whole TimeOut passes in a request's wait without a single byte
    // arriving; WaitedMilliseconds is the silence so far (TimeOut, twice TimeOut, ...).
    // Unset, a reply is waited for as long as the connection stays up. Clearing
    // KeepWaiting gives up: the component goes inactive and raises socket error 10060.
    // The request stays blocked while the handler runs, so it must not send one itself.
    TReplyOverdueEvent OnReplyOverdue;

    // ---- data commands: synchronous; results are byte strings ---------------------
    // A server-side failure is the text of the reply's last frame, not an exception.
    std::string Read(const std::string& Expression);
    std::string Write(const std::string& Reference, const std::string& Value);
    std::string Execute(const std::string& CommandLine);
    std::string Kill(const std::string& Reference);
    std::string ExecuteTerminal(const std::string& CommandLine);
    // The console's command line: the job's principal device is this client's terminal.
    // WRITE output reaches OnTerminalOutput as it is written; a READ of the principal
    // device arrives as a callback whose command is the read description (protocol/
    // ConsoleInput.h), answered by OnCallback. Returns the final frame: "<OK>",
    // "<ERROR>...", "<HALTED>" (the job ended) with its NUL, or "" when the connection
    // went away.
    std::string ExecuteConsole(const std::string& CommandLine);
    // Query's lines, each followed by CR LF, through Read/Execute/Kill; the result
    // split into lines goes to QueryResult.
    void ReadParam();
    void ExecuteParam();
    void KillParam();
    std::string GroupRead(const std::string& Expression);
    // Asks the server to stop a group read, over a second connection to the listener.
    void CancelGroupRead();

    // ---- BLOB transfer (Blob.cpp) ---------------------------------------------------
    // A stream of bytes kept on the server in the global ^BLOB, in blocks of
    // BlobBlockSize bytes. Streams are std::iostream (a std::stringstream, or a
    // std::fstream opened for reading and writing), passed to OnBlobRead/OnBlobWrite.
    // Each transfer holds LOCK ^BLOB(Id) for its duration and answers Id, or -1 when
    // the lock was not obtained within 10 seconds (the BLOB is then untouched).
    static constexpr std::size_t BlobBlockSize = 2048;
    // The Id of a new BLOB named Name; 0 when the server's answer is not a number.
    int CreateBLOB(const std::string& Name);
    int DeleteBLOB(int Id);
    int ReadBLOB(int Id, std::iostream& Stream);
    int WriteBLOB(int Id, std::iostream& Stream);
    // Replaces the stream's bytes from position 0 by the BLOB's, then rewinds it.
    int ReadUncompressedBLOB(int Id, std::iostream& Stream);
    // Stores the whole stream (from position 0) as the BLOB's bytes, then rewinds it.
    int WriteUncompressedBLOB(int Id, std::iostream& Stream);

    // ---- session ------------------------------------------------------------------
    bool SessionOpen();
    bool SessionStore();
    void Quit();
    // False (after OnConnectError, with htEvent) when not active; throws with htException.
    bool CheckConnect();
    // htException: throws EMConnectError; htEvent: calls OnConnectError and returns.
    void HandleError(TConnectError Error);
    std::string GetClientIP() const;

    // ---- server events --------------------------------------------------------------
    void SubscribeEvent(const std::string& EventName, bool Flag);
    void UnsubscribeEvent(const std::string& EventName);
    // Handles the unsolicited frames in Data; an incomplete frame at the end is kept
    // and completed by the next call.
    void ServerEventHandler(const std::string& Data);

    // ---- binding to an event loop -------------------------------------------------
    // While no request runs (BlockedDepth 0) and the connection is up, the socket is
    // non-blocking and its descriptor is exposed here; -1 otherwise. A GUI watches it
    // for readability and calls SocketReadHandler() when it is readable. Whenever the
    // value may have changed, OnSocketDescriptorChanged fires so the GUI can drop its
    // watcher and create a new one for the new value (a descriptor number may be reused
    // for a new connection; the value passes through -1 in between).
    //
    // Bytes that arrived together with the end of the last reply are already buffered
    // and will not make the descriptor readable: when the notification brings a
    // descriptor, also check IdleDataPending() and, if true, schedule a call of
    // SocketReadHandler() (a queued call, not from inside the notification).
    int SocketDescriptor() const;
    bool IdleDataPending() const;
    void SocketReadHandler();
    TNotifyEvent OnSocketDescriptorChanged;
    // Called between poll slices of at most PumpSliceMs while a request waits (also
    // during connect); unset by default. A GUI binds it to processing paint events.
    std::function<void()> PumpHook;
    static constexpr int PumpSliceMs = 50;

    // ---- state, read-only -------------------------------------------------------
    const std::string& GetSessionId() const { return m_sessionId; } // with its NUL
    const std::string& GetSessionToken() const { return m_sessionToken; }
    const std::string& GetRequestText() const { return m_requestText; }
    const std::string& GetReplyText() const { return m_replyText; }
    int GetBlockedDepth() const { return m_blockedDepth; }
    bool GetBlocked() const { return m_blockedDepth > 0; }
    // true raises BlockedDepth, false lowers it (never below 0), then switches the
    // socket to blocking (depth > 0) or non-blocking (depth 0) mode.
    void SetBlocked(bool value);
    TWaitState GetWaitState() const;
    int GetBufferedCount() const;

    // ---- in-process engine (cntLunsk) ---------------------------------------------
    // Replaces the loader used by the next cntLunsk activation (default:
    // oskra::connection::loadLunskEngine).
    void SetLunskEngineLoader(TLunskEngineLoader loader) { m_lunskLoader = std::move(loader); }
    // Written into the engine library's settings record at the next activation.
    TLunskOverrides LunskOverrides;
    // The component that receives the engine's output callbacks: the most recently
    // constructed one still alive.
    static TOskConnect* LunskCallbackTarget();

private:
    class BlockedScope;
    enum class ExchangeEnd
    {
        Ok,
        Stopped,
        OtherFrame
    };

    // session (Oskconnect.cpp)
    void InitSocket();
    void OpenSession();
    void HandleOpenSession();
    void Logon();
    void SetIPAddress();
    void PropertyChangeAlert(const std::string& name);
    void SocketError(int code);
    void deactivate();
    void openTransport();
    void setLunskActive(bool value);
    // BLOB transfer (Blob.cpp): work runs between taking and releasing LOCK ^BLOB(Id);
    // the lock result variable is set by Write, or by Execute when setByExecute.
    int lockedBlob(int Id, bool setByExecute, const std::function<void()>& work);
    std::string lockResultName() const;
    // request layer (Exchange.cpp)
    int Send(const std::string& data);
    void SysPost();
    void SysGet();
    void PostGet();
    void ClearReceive() { m_replyText.clear(); }
    // One TCP data command: blocked, the request built, the exchange run; its result.
    std::string runRequest(std::string request);
    Transport::WaitResult waitSliced(int milliseconds);
    // A wait of TimeOut that brought nothing; silentMs counts the silence so far.
    void noteSilentWait(int& silentMs);
    void failOversizeFrame();
    void failClosedExchange();
    bool readTerminalStream();
    void sendEventAnswer(const std::string& identifier, const std::string& answer);
    void notifySocketDescriptor();

    std::unique_ptr<Transport> m_transport;
    std::unique_ptr<FrameReceiver> m_receiver;
    std::unique_ptr<TLunskEngine> m_lunsk;
    TLunskEngineLoader m_lunskLoader;

    std::string m_serverAddress;
    std::string m_host;
    int m_serverPort = 0;
    bool m_active = false;
    int m_timeOut = 10000;
    std::vector<std::string> m_queryResult;

    std::string m_sessionToken;
    std::string m_sessionId;
    std::string m_requestText;
    std::string m_replyText;
    int m_blockedDepth = 0;
    bool m_chunkPending = false; // last exchange ended with a chunk not handed on
    ExchangeEnd m_exchangeEnd = ExchangeEnd::Ok;
    bool m_streaming = false;    // the last receive filled the buffer's free space
    bool m_closedInWait = false; // the last SysGet found the connection closed
    std::string m_eventBytes;    // an unsolicited frame still incomplete
    int m_reportedDescriptor = -1;
};

} // namespace oskra::connection
