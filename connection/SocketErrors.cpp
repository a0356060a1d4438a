// The table of socket error texts and the translation of POSIX error numbers into the
// Windows Sockets codes that the connection component reports. The texts are part of
// what users see ("Windows socket error. Code 10061: Connection refused. ..."), so they
// are kept word for word; only the numbers that produce them are platform specific.
#include "connection/SocketErrors.h"

#include <cerrno>
#include <cstdio>
#include <netdb.h>

// Turns a failed socket call or host lookup into one line of user-visible text, in two steps.
// First an errno value or a getaddrinfo result is translated into a Windows Sockets number; then
// that number selects a fixed English text and is printed in front of it. The number is the only
// link between the steps, so a code newly returned by a translator also needs a case here, or its
// text falls back to the unknown one. Nothing is stored between calls.
std::string SocketErrorCodeToMessage(int code)
{
    switch (code) {
    case 10004:
        return "Interrupted function call.";
    case 10013:
        return "Permission denied.";
    case 10014:
        return "Bad address.";
    case 10022:
        return "Invalid argument.";
    case 10024:
        return "Too many open files.";
    case 10035:
        return "Resource temporarily unavailable.";
    case 10036:
        return "Operation now in progress.";
    case 10037:
        return "Operation already in progress.";
    case 10038:
        return "Socket operation on non-socket.";
    case 10039:
        return "Destination address required.";
    case 10040:
        return "Message too long.";
    case 10041:
        return "Protocol wrong type for socket.";
    case 10042:
        return "Bad protocol option.";
    case 10043:
        return "Protocol not supported.";
    case 10044:
        return "Socket type not supported.";
    case 10045:
        return "Operation not supported.";
    case 10046:
        return "Protocol family not supported.";
    case 10047:
        return "Address family not supported by protocol family.";
    case 10048:
        return "Address already in use.";
    case 10049:
        return "Cannot assign requested address.";
    case 10050:
        return "Network is down.";
    case 10051:
        return "Network is unreachable.";
    case 10052:
        return "Network dropped connection on reset.";
    case 10053:
        return "Software caused connection abort.";
    case 10054:
        return "Connection reset by peer.";
    case 10055:
        return "No buffer space available.";
    case 10056:
        return "Socket is already connected.";
    case 10057:
        return "Socket is not connected.";
    case 10058:
        return "Cannot send after socket shutdown.";
    case 10060:
        return "Connection timed out.";
    // The break inside this text is a lone carriage return without a line feed; the two literals
    // join into one string.
    case 10061:
        return "Connection refused. Can't establish connection with database.\r"
               "Check server is running.";
    case 10064:
        return "Host is down.";
    case 10065:
        return "No route to host.";
    case 10067:
        return "Too many processes.";
    case 10091:
        return "Network subsystem is unavailable.";
    case 10092:
        return "WINSOCK.DLL version out of range.";
    case 11001:
        return "Host not found.";
    case 11002:
        return "Non-authoritative host not found.";
    // Errno values that passed through untranslated end here too.
    default:
        return "Unknown error code.";
    }
}

namespace oskra::connection {

// Several errno values may share one code, so the result can't be mapped back to the errno that
// caused it.
int socketCodeFromErrno(int err)
{
    switch (err) {
    case EINTR:
        return 10004;
    case EACCES:
    case EPERM:
        return 10013;
    case EFAULT:
        return 10014;
    case EINVAL:
        return 10022;
    case EMFILE:
    case ENFILE:
        return 10024;
    // On Linux EWOULDBLOCK has the same value as EAGAIN, so a separate case label for it would not
    // compile there.
    case EAGAIN:
        return 10035;
    case EINPROGRESS:
        return 10036;
    case EALREADY:
        return 10037;
    case ENOTSOCK:
    case EBADF:
        return 10038;
    case EDESTADDRREQ:
        return 10039;
    case EMSGSIZE:
        return 10040;
    case EPROTOTYPE:
        return 10041;
    case ENOPROTOOPT:
        return 10042;
    case EPROTONOSUPPORT:
        return 10043;
    case ESOCKTNOSUPPORT:
        return 10044;
    case EOPNOTSUPP:
        return 10045;
    case EPFNOSUPPORT:
        return 10046;
    case EAFNOSUPPORT:
        return 10047;
    case EADDRINUSE:
        return 10048;
    case EADDRNOTAVAIL:
        return 10049;
    case ENETDOWN:
        return 10050;
    case ENETUNREACH:
        return 10051;
    case ENETRESET:
        return 10052;
    case ECONNABORTED:
        return 10053;
    case ECONNRESET:
        return 10054;
    case ENOBUFS:
    case ENOMEM:
        return 10055;
    case EISCONN:
        return 10056;
    case ENOTCONN:
        return 10057;
    case ESHUTDOWN:
    // Writing to a connection whose other end is gone gives EPIPE on POSIX systems; it is reported
    // like a local shutdown.
    case EPIPE:
        return 10058;
    case ETIMEDOUT:
        return 10060;
    case ECONNREFUSED:
        return 10061;
    case EHOSTDOWN:
        return 10064;
    case EHOSTUNREACH:
        return 10065;
    default:
        // An unlisted value is returned unchanged: on Linux ENOENT stays 2 and is shown as "Code
        // 2: Unknown error code."
        return err;
    }
}

// sysErrno matters only for EAI_SYSTEM. Save errno right after getaddrinfo, before another call
// can overwrite it.
int socketCodeFromAddrInfo(int gaiResult, int sysErrno)
{
    switch (gaiResult) {
    case EAI_NONAME:
    case EAI_FAIL:
#ifdef EAI_NODATA
    // Not every platform defines this name, hence the preprocessor guard around the label.
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        return 11001;
    case EAI_AGAIN:
        return 11002;
    case EAI_FAMILY:
        return 10047;
    case EAI_MEMORY:
        return 10055;
    case EAI_SERVICE:
        return 10049;
    case EAI_SOCKTYPE:
        return 10044;
    case EAI_SYSTEM:
        return socketCodeFromErrno(sysErrno);
    default:
        // Any other result, 0 included, reads as host not found, so call this only after a lookup
        // has failed.
        return 11001;
    }
}

std::string socketErrorMessage(int code)
{
    // The fixed text takes 27 characters and a 32-bit int at most 11, so with the NUL 39 of the 64
    // bytes are used.
    char head[64];
    std::snprintf(head, sizeof head, "Windows socket error. Code %d", code);
    // ETIMEDOUT, translated to 10060, ends up as "Windows socket error. Code 10060: Connection
    // timed out."
    return std::string(head) + ": " + SocketErrorCodeToMessage(code);
}

} // namespace oskra::connection
