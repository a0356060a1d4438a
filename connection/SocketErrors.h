// Socket error codes of the connection component: the Windows Sockets numbering the
// component reports (10061 refused, 10060 timed out, 11001 host not found, ...), their
// texts, and the mapping of POSIX errno and getaddrinfo failures onto them.
// Not the exception class itself (ESocketError lives in Oskconnect.h) and no I/O.
#pragma once

#include <string>

// The fixed text of one Windows Sockets code; "Unknown error code." for any other.
std::string SocketErrorCodeToMessage(int code);

namespace oskra::connection {

// The Windows Sockets code with the same meaning as a POSIX errno value; codes without
// an equivalent are passed through unchanged (and so read "Unknown error code.").
int socketCodeFromErrno(int err);

// The code for a getaddrinfo() result (EAI_*); sysErrno is errno for EAI_SYSTEM.
int socketCodeFromAddrInfo(int gaiResult, int sysErrno);

// "Windows socket error. Code %d: %s" for a code.
std::string socketErrorMessage(int code);

} // namespace oskra::connection
