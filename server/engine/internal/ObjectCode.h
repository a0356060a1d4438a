// ObjectCode: a parsed routine as the bytes stored in ^rOBJ(name), and back. The object is
// loaded without parsing: the tree is written node by node, names of commands, functions
// and special variables by their table names, so a later engine with reordered tables
// still reads it, and one that lacks a name refuses the object instead of guessing.
//
// Layout (integers little-endian):
//   0  "OSKO"                   magic
//   4  u16 format version       objects of another version are recompiled from source
//   6  u16 reserved (0)
//   8  u32 day of the compile      ($HOROLOG's day count; $ZLASCII reads it back)
//  12  u32 second of that day
//  16  u32 CRC-32 of the A + B + C data bytes that follow the header
//  20  u16 A  strings: every name, label and literal of the routine, once
//  22  u16 B  sources: each line's text, for $TEXT, the debugger and error places
//  24  u16 C  code: the lines' trees, referring to strings by index
//  26  A, B, C, each part compressed with deflate and prefixed by its inflated length
//
// The three parts are capped at 65535 bytes each by their 16-bit lengths and the whole
// object at the longest M string; a routine beyond that still runs (from its source) but
// has no object (see Routines.cpp).
#pragma once

#include "server/engine/internal/Ast.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace oskra::server::objectcode {

constexpr std::uint16_t formatVersion = 1;
constexpr std::size_t headerSize = 26;

// The object bytes of routine compiled at $HOROLOG day,second; nullopt when a part would
// not fit its 16-bit length.
std::optional<std::string> encode(const Routine& routine, std::uint32_t day = 0,
                                  std::uint32_t second = 0);

struct Decoded
{
    RoutinePtr routine;        // null when the object cannot be used
    bool otherVersion = false; // made by another format version: recompile, not damaged
    std::string problem;       // why the object cannot be used
};

// Reads an object; never trusts its bytes (a damaged object yields a problem, not a crash).
Decoded decode(const std::string& name, std::string_view bytes);

} // namespace oskra::server::objectcode
