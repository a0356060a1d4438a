// Reply frames the server sends: plain frames (a header and its NUL, like "<OK>" or an
// error) and "<GO ON>:N" payload frames. A value longer than one frame is cut into
// chunks so that header, NUL and payload of every frame together stay within
// MaxFrameSize, the client's receive buffer. Building bytes only; sending is elsewhere.
#pragma once

#include "protocol/Protocol.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace oskra::server {

inline constexpr std::size_t MaxFrameSize = protocol::FrameSize;

// header + NUL. A NUL inside header would end the frame early, so it becomes a blank.
std::string plainFrame(std::string_view header);
// "<OK>" + NUL.
std::string okFrame();
// "<ERROR>" + the M error text + NUL ("<ERROR><UNDEFINED> *x").
std::string errorFrame(std::string_view mErrorText);
// "<INVALID TYPE>" + NUL: the request type is not one the server knows.
std::string invalidTypeFrame();

// "<CALLBACK>" + identifier + ":" + N + NUL + payload: the server asks the client
// something within a request (the console's terminal read); payload fits one frame.
std::string callbackFrame(std::string_view identifier, std::string_view payload);

// "<ONMSGCALLBACK>0:" + N + NUL + payload: a server event for an idle client (identifier
// 0: no answer is expected); payload fits one frame.
std::string eventFrame(std::string_view payload);

// The largest payload one "<GO ON>" frame carries.
std::size_t maxChunkPayload();
// Appends value as "<GO ON>:N" frames: one frame when it fits, else consecutive chunks of
// maxChunkPayload() bytes and a shorter last one. An empty value gives one "<GO ON>:0".
void appendChunks(std::string& out, std::string_view value);

} // namespace oskra::server
