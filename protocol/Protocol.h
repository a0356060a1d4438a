// The constants both ends of the wire protocol must agree on: the frame size, the
// markers that open reply frames and the prefixes that open requests. The layouts that
// use them are built and parsed elsewhere (connection/Requests.cpp and Receiver.cpp on
// the client, server/net/Frame.cpp and RequestReader.cpp on the server).
#pragma once

#include <cstddef>
#include <string_view>

namespace oskra::protocol {

// The client's receive buffer: no reply frame (header, NUL and payload) is larger.
inline constexpr std::size_t FrameSize = 32768;

// ---- reply frame markers
inline constexpr std::string_view OkMarker = "<OK>";
inline constexpr std::string_view GoOnMarker = "<GO ON>";
inline constexpr std::string_view ErrorMarker = "<ERROR>";
inline constexpr std::string_view InvalidTypeMarker = "<INVALID TYPE>";
inline constexpr std::string_view NoJobMarker = "<NO JOB>";
inline constexpr std::string_view NoSessionMarker = "<NO SESSION>";
inline constexpr std::string_view ConnectMarker = "<CONNECT>";
inline constexpr std::string_view CallbackMarker = "<CALLBACK>";
inline constexpr std::string_view TerminalMarker = "<TERMINAL>";
inline constexpr std::string_view MessageCallbackMarker = "<ONMSGCALLBACK>";
// Ends a console request whose command line ran HALT: the session closes after it.
inline constexpr std::string_view HaltedMarker = "<HALTED>";

// ---- request prefixes
// Data requests: one letter, a NUL, then counted arguments.
inline constexpr char ReadRequest = 'r';
inline constexpr char WriteRequest = 'w';
inline constexpr char ExecuteRequest = 'x';
inline constexpr char KillRequest = 'k';
inline constexpr char TerminalRequest = 't';
inline constexpr char CallbackAnswerRequest = 'c';
// The console's request: runs a command line in a job whose principal device is the
// client's terminal (see ConsoleInput.h for the exchange).
inline constexpr char ConsoleRequest = 'e';
// Session and service requests.
inline constexpr std::string_view SessionCreatePrefix = "MR:cr:";
inline constexpr std::string_view SessionReopenPrefix = "MR:op:";
inline constexpr std::string_view CancelGroupReadPrefix = "MR:bfl:";
inline constexpr std::string_view LogonPrefix = "lg:";
inline constexpr std::string_view ClientAddressPrefix = "si:";
inline constexpr std::string_view GroupReadPrefix = "fl:";
inline constexpr std::string_view StoreRequest = "st";

} // namespace oskra::protocol
