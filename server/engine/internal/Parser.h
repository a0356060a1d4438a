// Parser: M text to the tree of Ast.h. A command line ("s x=1 w x"), a routine line with
// its label, formal list and dots, a lone expression ($g(^x) for a read request), or a
// variable reference named by indirection. The parser resolves command, function and
// special-variable names through the dispatch tables; it never evaluates anything.
#pragma once

#include "server/engine/internal/Ast.h"
#include "server/engine/internal/Lexer.h"

#include <string_view>
#include <vector>

namespace oskra::server {

// A line of a routine that does not parse, or a label defined twice.
struct LineProblem
{
    std::size_t line;   // 0-based index of the line in the routine
    std::size_t column; // 1-based position where the parser stopped
    std::string message;
};

class Parser
{
public:
    // A line of commands; with routineLine the line may start with a label and formals
    // and must then start its commands after a space or tab.
    // errorAt receives the position where a line that does not parse stopped the parser.
    static LinePtr parseLine(std::string_view text, bool routineLine = false,
                             std::size_t* errorAt = nullptr);
    // Exactly one expression spanning the whole text.
    static NodePtr parseExpression(std::string_view text);
    // A variable reference (local, global, structured or indirect) spanning the whole text.
    static NodePtr parseReference(std::string_view text);
    // One or more arguments of the command named by def (argument indirection).
    static std::vector<Argument> parseArguments(const CommandDef& def, std::string_view text);
    // A routine from its source lines (line 1 first). Lines that do not parse are kept as
    // lines that raise <SYNTAX> when reached, so one bad line does not hide the others;
    // problems, when given, receives each of them and each label defined twice.
    static RoutinePtr parseRoutine(const std::string& name, const std::vector<std::string>& lines,
                                   std::vector<LineProblem>* problems = nullptr);
    // An entry reference spanning the whole text, as $ZTRAP and $TEXT(@x) hold one:
    // "lab", "lab+2^ROU", "+3^ROU", "^ROU".
    static EntryRef parseEntryRef(std::string_view text);

private:
    explicit Parser(std::string_view text) : m_lex(text) {}

    LinePtr line(bool routineLine);
    NodePtr expression();
    NodePtr atom();
    NodePtr reference(); // a glvn, or an @ name indirection
    NodePtr dollar();
    NodePtr extrinsic();
    NodePtr localOrGlobal();
    std::vector<NodePtr> subscripts(); // "(" already next
    std::vector<NodePtr> actualList(); // "(" already next; ByRef and Omitted allowed
    std::string pattern();
    // allowOffset: "lab+n"; offsetOnly: also "+n" and "+n^ROU" without a label.
    EntryRef entryRef(bool allowOffset, bool offsetOnly = false);
    void skipUnknownArguments(); // the arguments of a command the engine does not know

    void commands(Line& line);
    Command command();
    void arguments(Command& cmd);
    Argument argument(const CommandDef& def);
    Argument setArgument();
    NodePtr setTarget();
    Argument writeArgument();
    Argument forArgument();
    Argument doArgument();
    Argument lockArgument();
    Argument killArgument(bool isNew);
    Argument deviceArgument();
    void parametersAndTimeout(Argument& a);
    Argument readArgument();
    Argument tstartArgument();
    NodePtr restartName(); // an unsubscripted local name
    Argument jobArgument();
    void skipKeywordParameters(); // ":SERIAL", ":(TRANSACTIONID=x:SERIAL)"
    bool atIndirectArgument();

    // Counts the parser's own recursion through atom(); past maxTreeDepth it is <SYNTAX>.
    class NestingGuard
    {
    public:
        explicit NestingGuard(std::size_t& nesting);
        ~NestingGuard() { --m_nesting; }
        NestingGuard(const NestingGuard&) = delete;
        NestingGuard& operator=(const NestingGuard&) = delete;

    private:
        std::size_t& m_nesting;
    };

    Lexer m_lex;
    std::size_t m_nesting = 0;
};

} // namespace oskra::server
