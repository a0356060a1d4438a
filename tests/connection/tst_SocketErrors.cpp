// Socket error texts, the mapping of POSIX failures onto their codes, the exception
// messages, and the helpers the chief header re-exports.
#include "connection/Oskconnect.h"
#include "connection/SocketErrors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <netdb.h>

namespace c = oskra::connection;
using namespace oskra::connection;

// The expected numbers are the Winsock codes, for example 10061 for a refused connection, so
// callers see the same codes on a POSIX system.
TEST(SocketErrors, PosixFailuresMapOntoTheirCodes)
{
    const struct
    {
        int err;
        int code;
    } cases[] = {
        {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060},  {EHOSTUNREACH, 10065},
        {ENETUNREACH, 10051},  {ECONNRESET, 10054}, {EADDRINUSE, 10048},
        {EPIPE, 10058},        {ENOTCONN, 10057},   {EINTR, 10004},
    };
    for (const auto& k : cases)
        EXPECT_EQ(c::socketCodeFromErrno(k.err), k.code) << k.err;
    // The second argument is an errno value and counts for EAI_SYSTEM, where the resolver leaves
    // the real cause there: ECONNREFUSED then gives 10061, as in the table above.
    EXPECT_EQ(c::socketCodeFromAddrInfo(EAI_NONAME, 0), 11001);
    EXPECT_EQ(c::socketCodeFromAddrInfo(EAI_AGAIN, 0), 11002);
    EXPECT_EQ(c::socketCodeFromAddrInfo(EAI_SYSTEM, ECONNREFUSED), 10061);
}

TEST(SocketErrors, MessagesKeepTheirLayout)
{
    // The refused connection has a second sentence and a hint after a bare "\r"; the host error
    // has neither. An unlisted code still gives a full message with its number in it.
    EXPECT_EQ(ESocketError(10061).what(),
              std::string("Windows socket error. Code 10061: Connection refused. Can't "
                          "establish connection with database.\rCheck server is running."));
    EXPECT_EQ(ESocketError(11001).what(),
              std::string("Windows socket error. Code 11001: Host not found."));
    EXPECT_EQ(ESocketError(12345).what(),
              std::string("Windows socket error. Code 12345: Unknown error code."));
    EXPECT_EQ(ESocketError(10054).ErrorCode, 10054);
    EXPECT_EQ(SocketErrorCodeToMessage(10060), "Connection timed out.");
}

TEST(ConnectErrors, MessagesAndCodes)
{
    const struct
    {
        TConnectError error;
        const char* message;
    } cases[] = {
        {ceNoJob, "Can't create new job."},
        {ceBadFormat, "Not compatible server data format."},
        {ceNotConnected, "Connect does not exist."},
        {ceCannotChangeProperty, "Can't change property."},
        {ceInvalidType, "Invalid command type."},
        {ceNoSession, "Can't create session."},
        {ceSocketNotConnected, "Socket is not connected."},
        {ceDataNotSended, "Socket data not sent."},
        {ceUnknown, "Unknown error."},
    };
    // The code must survive next to the text, because handlers tell the errors apart by ErrorCode.
    for (const auto& k : cases) {
        const EMConnectError e(k.error);
        EXPECT_STREQ(e.what(), k.message);
        EXPECT_EQ(e.ErrorCode, k.error);
    }
}

TEST(ChiefHeader, ReexportsTheTextHelpers)
{
    // "?" stands for one character, and letters are compared with regard to case, so "abc" fails
    // against "A*". Neighbouring control characters share one $C call.
    EXPECT_TRUE(MatchString("ABC", "A?C"));
    EXPECT_FALSE(MatchString("abc", "A*"));
    EXPECT_EQ(StrToCharStr("\r\n"), "$C(13,10)");
}
