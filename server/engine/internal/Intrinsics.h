// The dispatch tables of the language: commands, intrinsic functions and special
// variables, each entry a name, its abbreviation, its arity and flags and a thin handler.
// The parser looks names up here once; the evaluator calls the handlers. The handlers
// themselves live in the files of their family (Commands.cpp, Functions*.cpp).
#pragma once

#include "server/engine/internal/Ast.h"

#include <string>
#include <string_view>
#include <vector>

namespace oskra::server {

class JobContext;

// What running part of a line asks of the caller.
enum class Flow
{
    Next,     // go on with the next command
    SkipLine, // the rest of the line is not run (IF false, ELSE with $TEST true)
    Quit,     // QUIT: leave the FOR scope or the frame
    Goto,     // GOTO: the job's pending entry says where
};

// How the parser reads a command's arguments.
enum class ArgSyntax
{
    None,        // no arguments allowed (ELSE)
    Expressions, // comma-separated expressions (IF, HANG, HALT, ZN, QUIT: one)
    Set,
    Kill, // names or (names) exclusive
    New,
    Write,
    For,
    Do, // entry references with actuals and post-conditions (DO, GOTO)
    Lock,
    Merge,
    Xecute,  // expressions with post-conditions
    Devices, // device expressions with ":parameters" (OPEN, USE, CLOSE) — accepted
    Read,    // READ targets
    Tstart,  // (names), *, or a name, then ":" transaction parameters
    Job,     // entry references with actuals, ":parameters" and ":timeout"
};

using CommandHandler = Flow (*)(JobContext& job, const Line& line, std::size_t index);

struct CommandDef
{
    const char* name;
    const char* abbreviation;
    ArgSyntax syntax;
    CommandHandler handler;
};

// Looks a command up by its full name or abbreviation, letter case ignored.
// True when name, in any letter case, is the upper-case table name given.
bool equalsUpper(std::string_view name, const char* upper);

const CommandDef* findCommand(std::string_view name);
const std::vector<CommandDef>& commandTable(); // every command, the unknown one last

// The table entry of a command the engine does not know; the parser keeps the name as
// written in the command's first argument (a literal) and running it raises <COMMAND>.
// Not a name M text can spell.
inline constexpr const char* unknownCommandName = "UNKNOWN-COMMAND";

enum FunctionFlags : unsigned
{
    FnEvaluateArgs = 1, // arguments evaluated before the call (most functions)
    FnGlvnFirst = 2,    // first argument is a variable reference, not a value
    FnSettable = 4,     // a SET target ($PIECE, $EXTRACT, $LIST); its SET form is set
};

using ValueFunction = std::string (*)(JobContext& job, std::vector<std::string>& args);
using NodeFunction = std::string (*)(JobContext& job, const Node& call);
// The SET form: the variable's new value when value is assigned to target (the function
// call on the left of SET, its first argument the variable) whose old value is old.
using SetFunction = std::string (*)(JobContext& job, const Node& target, const std::string& old,
                                    const std::string& value);

struct FunctionDef
{
    const char* name;
    const char* abbreviation;
    int minArgs, maxArgs;
    unsigned flags;
    ValueFunction value;       // used with FnEvaluateArgs
    NodeFunction node;         // used otherwise: the handler evaluates what it needs
    SetFunction set = nullptr; // with FnSettable
};

// Intrinsic function by name without "$" (any letter case); null when unknown.
const FunctionDef* findFunction(std::string_view name);

// The value of the $PIECE call, as a view into its subject where that is stored, else
// into holder: $LENGTH of a piece, say, needs no copy of it.
std::string_view pieceOf(JobContext& job, const Node& call, std::string& holder);

struct SpecialDef
{
    const char* name;
    const char* abbreviation;
    std::string (*get)(JobContext& job);
    void (*set)(JobContext& job, const std::string& value); // null: read-only
};

const SpecialDef* findSpecial(std::string_view name);

// The per-family tables the lookups above search.
const std::vector<FunctionDef>& stringFunctions();
const std::vector<FunctionDef>& listFunctions();
const std::vector<FunctionDef>& globalFunctions();
const std::vector<FunctionDef>& dateFunctions();
const std::vector<FunctionDef>& miscFunctions();
const std::vector<FunctionDef>& textFunctions();  // $TEXT
const std::vector<FunctionDef>& stackFunctions(); // $STACK(n, ...)
const std::vector<SpecialDef>& specialVariables();
const std::vector<SpecialDef>& errorSpecialVariables(); // $ECODE, $ESTACK, $ZERROR

} // namespace oskra::server
