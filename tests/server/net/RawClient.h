// A scripted loopback client for protocol tests: sends exact request bytes and reads
// reply frames byte-exactly (header, NUL, and the payload of "<GO ON>" frames), or the raw
// terminal stream up to its NUL. It knows only the wire format, nothing of TOskConnect.
#pragma once

#include "mvalue/ListCodec.h"
#include "server/net/Socket.h"

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>

namespace oskra::server::test {

struct RawFrame
{
    std::string header;  // without its NUL
    std::string payload; // "<GO ON>", "<CALLBACK>" and "<ONMSGCALLBACK>" frames only
};

class RawClient
{
public:
    bool connectTo(std::uint16_t port)
    {
        m_fd = Fd(::socket(AF_INET, SOCK_STREAM, 0));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_buffer.clear();
        return ::connect(m_fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    void close() { m_fd.reset(); }
    int fd() const { return m_fd.get(); }

    bool send(const std::string& bytes) { return sendAll(m_fd.get(), bytes); }

    // The next frame, or nullopt when the server closed or nothing came within timeoutMs.
    std::optional<RawFrame> readFrame(int timeoutMs = 5000)
    {
        std::size_t nul;
        while ((nul = m_buffer.find('\0')) == std::string::npos)
            if (!fill(timeoutMs))
                return std::nullopt;
        RawFrame frame{m_buffer.substr(0, nul), {}};
        m_buffer.erase(0, nul + 1);
        const bool goOn = frame.header.rfind("<GO ON>:", 0) == 0;
        const bool callback = frame.header.rfind("<CALLBACK>", 0) == 0 ||
                              frame.header.rfind("<ONMSGCALLBACK>", 0) == 0;
        if (goOn || callback) {
            std::size_t n = std::stoul(frame.header.substr(frame.header.find(':', 1) + 1));
            while (m_buffer.size() < n)
                if (!fill(timeoutMs))
                    return std::nullopt;
            frame.payload = m_buffer.substr(0, n);
            m_buffer.erase(0, n);
        }
        return frame;
    }

    // Raw bytes up to (not including) the next NUL: the terminal stream.
    std::optional<std::string> readUntilNul(int timeoutMs = 5000)
    {
        std::size_t nul;
        while ((nul = m_buffer.find('\0')) == std::string::npos)
            if (!fill(timeoutMs))
                return std::nullopt;
        std::string text = m_buffer.substr(0, nul);
        m_buffer.erase(0, nul + 1);
        return text;
    }

    // True when the server closed the connection (within timeoutMs).
    bool closedByServer(int timeoutMs = 5000)
    {
        char c;
        if (!waitReadable(m_fd.get(), timeoutMs))
            return false;
        return receiveSome(m_fd.get(), &c, 1) <= 0;
    }

    // Listener handshake then logon; returns the session identifier or "" on failure.
    std::string openSession(std::uint16_t listenerPort, const std::string& createRequest = {})
    {
        if (!connectTo(listenerPort) || (!createRequest.empty() && !send(createRequest)))
            return {};
        auto redirect = readFrame();
        if (!redirect || redirect->header.rfind("<CONNECT>:", 0) != 0)
            return {};
        std::string rest = redirect->header.substr(10);
        std::size_t colon = rest.find(':');
        std::uint16_t port = static_cast<std::uint16_t>(std::stoi(rest.substr(0, colon)));
        std::string token = rest.substr(colon + 1);
        m_sessionPort = port;
        close();
        if (!connectTo(port) || !send("lg:" + token + std::string(1, '\0')))
            return {};
        auto ok = readFrame();
        if (!ok || ok->header.rfind("<OK>:", 0) != 0)
            return {};
        return ok->header.substr(5);
    }

    // Sends a request and reads its reply to the end: the "<GO ON>" payloads joined in
    // value, the final frame's header ("<OK>", "<ERROR>...") in final, "(no frame)" when
    // the reply stopped short.
    struct Reply
    {
        std::string value;
        std::string final;
    };
    Reply ask(const std::string& request, int timeoutMs = 5000)
    {
        Reply reply;
        if (!send(request)) {
            reply.final = "(no frame)";
            return reply;
        }
        for (;;) {
            std::optional<RawFrame> frame = readFrame(timeoutMs);
            if (!frame) {
                reply.final = "(no frame)";
                return reply;
            }
            if (frame->header.rfind("<GO ON>:", 0) != 0) {
                reply.final = frame->header;
                return reply;
            }
            reply.value += frame->payload;
        }
    }

    // The session port of the last openSession().
    std::uint16_t sessionPort() const { return m_sessionPort; }

private:
    bool fill(int timeoutMs)
    {
        if (!waitReadable(m_fd.get(), timeoutMs))
            return false;
        char chunk[65536];
        long n = receiveSome(m_fd.get(), chunk, sizeof chunk);
        if (n <= 0)
            return false;
        m_buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    Fd m_fd;
    std::string m_buffer;
    std::uint16_t m_sessionPort = 0;
};

// A frame's header or payload; a marker text when no frame came (never a crash).
inline std::string headerOf(const std::optional<RawFrame>& f)
{
    return f ? f->header : std::string("(no frame)");
}
inline std::string payloadOf(const std::optional<RawFrame>& f)
{
    return f ? f->payload : std::string("(no frame)");
}

// Request builders: the wire layout, written out once.
inline std::string nul()
{
    return std::string(1, '\0');
}
inline std::string dataRequest(char type, const std::string& arg)
{
    return std::string(1, type) + nul() + std::to_string(arg.size()) + nul() + arg;
}
// The value of expression read over c; the final frame's header when the read failed.
inline std::string readValue(RawClient& c, const std::string& expression)
{
    const RawClient::Reply reply = c.ask(dataRequest('r', expression));
    return reply.final == "<OK>" ? reply.value : reply.final;
}
inline std::string writeRequest(const std::string& ref, const std::string& value)
{
    return "w" + nul() + std::to_string(ref.size()) + nul() + ref + std::to_string(value.size()) +
           nul() + value;
}
// A $LIST of strings.
inline std::string listOf(std::initializer_list<std::string> items)
{
    std::string out;
    for (const std::string& s : items)
        out += mvalue::stringElement(s);
    return out;
}

} // namespace oskra::server::test
