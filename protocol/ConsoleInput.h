// The console exchange: a console request ("e", NUL, length, NUL, command line) runs the
// line in the session's job with the client's terminal as the principal device.
//
//   server                                   client
//   "<GO ON>:N" NUL output  ───────────────► shown at once (WRITE output, streamed)
//   "<CALLBACK>READ:N" NUL what ───────────► reads the terminal as asked
//                           ◄─────────────── "c" NUL length NUL answer
//   "<OK>" | "<ERROR>text" | "<HALTED>" ───► the line is done (HALTED: session ends)
//
// The input request travels as a callback frame with its own identifier, so both ends
// keep the one frame codec; what it asks for and the answer are the small texts below,
// built and read only here.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace oskra::protocol {

// The callback identifier of a terminal read.
inline constexpr std::string_view ReadCallbackId = "READ";

// What READ wants from the terminal.
struct ConsoleRead
{
    enum class Kind : char
    {
        Line = 'L',  // READ x: up to the line end (not included)
        Chars = 'N', // READ x#n: at most count characters, or up to the line end
        Char = 'C',  // READ *x: one character, not echoed
    };
    Kind kind = Kind::Line;
    long count = 0;      // Chars only
    long timeoutMs = -1; // -1: wait as long as it takes
};

// The read description: kind letter, ":", count, ":", time-out in milliseconds ("L:0:-1").
inline std::string encodeConsoleRead(const ConsoleRead& read)
{
    return std::string(1, static_cast<char>(read.kind)) + ":" + std::to_string(read.count) + ":" +
           std::to_string(read.timeoutMs);
}

inline std::optional<ConsoleRead> decodeConsoleRead(std::string_view wanted)
{
    if (wanted.size() < 5 || wanted[1] != ':')
        return std::nullopt;
    ConsoleRead read;
    const char kind = wanted[0];
    if (kind != 'L' && kind != 'N' && kind != 'C')
        return std::nullopt;
    read.kind = static_cast<ConsoleRead::Kind>(kind);
    const char* p = wanted.data() + 2;
    const char* end = wanted.data() + wanted.size();
    auto [afterCount, e1] = std::from_chars(p, end, read.count);
    if (e1 != std::errc() || afterCount == end || *afterCount != ':')
        return std::nullopt;
    auto [afterTime, e2] = std::from_chars(afterCount + 1, end, read.timeoutMs);
    if (e2 != std::errc() || afterTime != end || read.count < 0 || read.timeoutMs < -1)
        return std::nullopt;
    return read;
}

// The client's answer: one status letter, then the text typed (without the line end).
struct ConsoleAnswer
{
    enum class End : char
    {
        Complete = '1',   // the read finished (line end, count reached, a character)
        TimedOut = '0',   // the time-out ran out; text holds what was typed so far
        EndOfInput = 'E', // the terminal has no more input
    };
    End end = End::Complete;
    std::string text;
};

inline std::string encodeConsoleAnswer(const ConsoleAnswer& answer)
{
    return static_cast<char>(answer.end) + answer.text;
}

inline std::optional<ConsoleAnswer> decodeConsoleAnswer(std::string_view bytes)
{
    if (bytes.empty() || (bytes[0] != '1' && bytes[0] != '0' && bytes[0] != 'E'))
        return std::nullopt;
    return ConsoleAnswer{static_cast<ConsoleAnswer::End>(bytes[0]), std::string(bytes.substr(1))};
}

} // namespace oskra::protocol
