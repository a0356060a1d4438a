// TerminalReader.h.
#include "console/TerminalReader.h"

#include <cerrno>
#include <chrono>
#include <optional>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace oskra::console {

namespace {

using Clock = std::chrono::steady_clock;
using protocol::ConsoleAnswer;
using protocol::ConsoleRead;

// Switches a terminal out of line mode for the life of the object (READ x#n, READ *x);
// does nothing for other input.
class CharacterMode
{
public:
    CharacterMode(int fd, bool echo) : m_fd(fd)
    {
        if (::tcgetattr(fd, &m_saved) != 0)
            return;
        termios raw = m_saved;
        raw.c_lflag &= static_cast<tcflag_t>(~ICANON);
        if (echo)
            raw.c_lflag |= ECHO;
        else
            raw.c_lflag &= static_cast<tcflag_t>(~ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        m_active = ::tcsetattr(fd, TCSANOW, &raw) == 0;
    }
    ~CharacterMode()
    {
        if (m_active)
            ::tcsetattr(m_fd, TCSANOW, &m_saved);
    }
    CharacterMode(const CharacterMode&) = delete;
    CharacterMode& operator=(const CharacterMode&) = delete;

private:
    int m_fd;
    termios m_saved{};
    bool m_active = false;
};

enum class Got
{
    Byte,
    TimedOut,
    EndOfInput
};

// One byte, waiting until the deadline (none: for ever).
Got readByte(int fd, const std::optional<Clock::time_point>& deadline, char& byte)
{
    for (;;) {
        int waitMs = -1;
        if (deadline) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0)
                waitMs = 0;
            else
                waitMs = static_cast<int>(std::min<long long>(left.count(), 1 << 30));
        }
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, waitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return Got::TimedOut;
        if (ready < 0)
            return Got::EndOfInput;
        ssize_t n = ::read(fd, &byte, 1);
        if (n == 1)
            return Got::Byte;
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return Got::EndOfInput;
    }
}

} // namespace

ConsoleAnswer TerminalReader::read(const ConsoleRead& request)
{
    std::optional<Clock::time_point> deadline;
    if (request.timeoutMs >= 0)
        deadline = Clock::now() + std::chrono::milliseconds(request.timeoutMs);
    const bool terminal = ::isatty(m_fd) != 0;
    std::optional<CharacterMode> mode;
    if (request.kind != ConsoleRead::Kind::Line)
        mode.emplace(m_fd, request.kind == ConsoleRead::Kind::Chars);

    ConsoleAnswer answer;
    for (;;) {
        char byte = 0;
        Got got = readByte(m_fd, deadline, byte);
        if (got == Got::TimedOut) {
            // A line half typed at a terminal is still in its line buffer: drop it, so it
            // does not answer the next READ.
            if (terminal && request.kind == ConsoleRead::Kind::Line)
                ::tcflush(m_fd, TCIFLUSH);
            answer.end = ConsoleAnswer::End::TimedOut;
            return answer;
        }
        if (got == Got::EndOfInput) {
            answer.end =
                answer.text.empty() ? ConsoleAnswer::End::EndOfInput : ConsoleAnswer::End::Complete;
            return answer;
        }
        if (request.kind == ConsoleRead::Kind::Char) {
            answer.text.push_back(byte);
            return answer;
        }
        if (byte == '\n' || (byte == '\r' && terminal))
            return answer;
        if (byte == '\r')
            continue; // the CR of a CR LF line end from a file or pipe
        answer.text.push_back(byte);
        if (request.kind == ConsoleRead::Kind::Chars &&
            static_cast<long>(answer.text.size()) >= request.count)
            return answer;
    }
}

} // namespace oskra::console
