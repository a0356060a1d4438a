// The command-line program oskra-transfer over the transfer library:
//
//   oskra-transfer import|export routines|globals|bytecode [-host H] [-port P] [-user U]
//                  -database NS [-format F] [-header TEXT] [-autoload] [-keep]
//                  [-nocompile] [-perwrite] FILE [names or masks...]
//
// -host, -port and -user as the console oskra takes them (OSKRA_HOST, OSKRA_PORT,
// OSKRA_USER, OSKRA_PASSWORD). -format: ansi, msm or cache for routines (import: the file's
// own marker, else ansi; export: ansi); cache-stream, msm-stream, cache-varlen or msm-varlen
// for globals (default cache-varlen). Names or masks ("*" any run, "?" one character) pick
// what is exported (routines as NAME.TYPE, TYPE INT when left out; globals with or without
// the caret), or what of the file is imported; without them an import takes everything.
// -keep leaves existing routines and objects alone; -nocompile skips the compile after a
// routine import; -perwrite sends one Write per global node even when the server offers
// the batch write. Exit status 0 on success, 1 on any failure (with a message), 2 for bad
// arguments or no session.
#pragma once

#include "console/ConsoleOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace oskra::transfer::cli {

enum class Direction
{
    Import,
    Export
};

enum class Kind
{
    Routines,
    Globals,
    Bytecode
};

struct TransferArguments
{
    Direction direction = Direction::Import;
    Kind kind = Kind::Routines;
    console::ConsoleOptions connection; // host, port, namespace, user
    std::string format;                 // as given; "" for the default
    std::string header;
    bool autoLoad = false;
    bool keep = false;
    bool compile = true;
    bool batched = true;
    std::string file;
    std::vector<std::string> names;
};

struct ParsedTransferArguments
{
    std::optional<TransferArguments> arguments; // nullopt: error says why
    std::string error;
};

ParsedTransferArguments parseTransferArguments(const std::vector<std::string>& args,
                                               const console::EnvironmentLookup& environment);

std::string transferUsage();

// The whole program; returns the exit status.
int runTransfer(const std::vector<std::string>& args,
                const console::EnvironmentLookup& environment);

} // namespace oskra::transfer::cli
