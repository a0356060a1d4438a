// Parser: recursive descent over an M line. Expressions are read strictly left to right
// (M has no operator precedence); each command's arguments are read by the syntax its
// table entry names. Errors raise <SYNTAX>. Not the evaluator.
#include "server/engine/internal/Parser.h"

#include "server/engine/Engine.h"
#include "server/engine/internal/Intrinsics.h"
#include "server/engine/internal/Locals.h"
#include "server/engine/internal/TreeDepth.h"

#include <algorithm>
#include <cctype>

namespace oskra::server {

namespace {

// The text is moved in; what it means depends on the kind, such as an operator, a name or a
// literal's value.
std::shared_ptr<Node> makeNode(NodeKind kind, std::string text = {})
{
    auto n = std::make_shared<Node>();
    n->kind = kind;
    n->text = std::move(text);
    return n;
}

// The cast matters: toupper() is undefined for negative values, which a plain char from 0x80 up
// may have.
std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A parsed tree, or <SYNTAX> when it is deeper than running it may be (TreeDepth.h).
template <typename Tree> Tree withinDepth(Tree tree)
{
    if (treeDepth(tree) > maxTreeDepth)
        throw MError("SYNTAX", {}, "expression nested too deeply");
    return tree;
}

} // namespace

// ---------------------------------------------------------------- entry points

LinePtr Parser::parseLine(std::string_view text, bool routineLine, std::size_t* errorAt)
{
    // Declared outside the try block so that the handler can still ask the lexer where it stopped.
    // For a tree that is too deep, found only after the whole line was read, that is where parsing
    // ended.
    Parser p(text);
    try {
        return withinDepth(p.line(routineLine));
    } catch (const MError&) {
        if (errorAt)
            *errorAt = p.m_lex.position();
        throw;
    }
}

// For a routine line, reads an optional label with formals and the block dots, then the commands.
// Any other line is commands only: a dot there is no command name and ends as a syntax error in
// command().
LinePtr Parser::line(bool routineLine)
{
    auto line = std::make_shared<Line>();
    line->source = std::string(m_lex.text());
    Lexer& lx = m_lex;
    if (routineLine) {
        // A label can stand only in the first column, so a line starting with a blank or a comment
        // has none.
        if (!lx.atEnd() && lx.peek() != ' ' && lx.peek() != '\t' && lx.peek() != ';') {
            line->label = lx.readLabel();
            if (lx.accept('(')) {
                line->hasFormals = true;
                if (!lx.accept(')')) {
                    do {
                        line->formals.push_back(lx.readName());
                        line->formalIds.push_back(localNameId(line->formals.back()));
                    } while (lx.accept(','));
                    lx.expect(')');
                }
            }
        }
        // After a label or its formals there must be a blank or a comment: "a;why" passes, "a(x)s
        // y=1" does not.
        if (!lx.atEnd() && lx.skipSpaces() == 0 && lx.peek() != ';')
            lx.syntaxError();
        // dots of a block: ". . s x=1"
        while (lx.peek() == '.') {
            lx.advance();
            // Each dot is one block level, with or without blanks between them: both ".. s x=1"
            // and ". . s x=1" give 2.
            ++line->level;
            lx.skipSpaces();
        }
    } else {
        lx.skipSpaces();
    }
    commands(*line);
    return line;
}

// The text must be one expression and nothing more; what is left over is a syntax error. The depth
// is checked last, on the finished tree.
NodePtr Parser::parseExpression(std::string_view text)
{
    Parser p(text);
    NodePtr e = p.expression();
    if (!p.m_lex.atEnd())
        p.m_lex.syntaxError();
    return withinDepth(std::move(e));
}

// Accepts a variable, a global or an indirection and nothing after it, so "x(1)" passes and "x+1"
// fails at the plus.
NodePtr Parser::parseReference(std::string_view text)
{
    Parser p(text);
    NodePtr r = p.reference();
    if (!p.m_lex.atEnd())
        p.m_lex.syntaxError();
    return withinDepth(std::move(r));
}

// Reads a comma separated list by the syntax of the given command, without the command word. An
// empty text is not an empty list: the first argument is parsed unconditionally.
std::vector<Argument> Parser::parseArguments(const CommandDef& def, std::string_view text)
{
    Parser p(text);
    std::vector<Argument> args;
    do
        args.push_back(p.argument(def));
    while (p.m_lex.accept(','));
    if (!p.m_lex.atEnd())
        p.m_lex.syntaxError();
    return withinDepth(std::move(args));
}

// Goes through all lines even when some fail. A line with a syntax error is replaced by one that
// holds only its label, where readable, and a ZSYNTAXERROR command, so line numbers and labels
// still fit the source. Problems are reported only if the caller passes a list.
RoutinePtr Parser::parseRoutine(const std::string& name, const std::vector<std::string>& lines,
                                std::vector<LineProblem>* problems)
{
    auto routine = std::make_shared<Routine>();
    routine->name = name;
    for (const std::string& text : lines) {
        LinePtr line;
        std::size_t errorAt = 0;
        try {
            line = parseLine(text, true, &errorAt);
        } catch (const MError& e) {
            // The line index counts from 0, as the line is not yet appended, while the column
            // counts from 1.
            if (problems)
                problems->push_back({routine->lines.size(), errorAt + 1, e.text()});
            // Keep the label so that entry references still resolve; the body errs.
            auto bad = std::make_shared<Line>();
            bad->source = text;
            Parser p(text);
            // A fresh parser is used because the failed one is gone. If the label itself cannot be
            // read, the line simply stays without one.
            if (!p.m_lex.atEnd() && p.m_lex.peek() != ' ' && p.m_lex.peek() != '\t') {
                try {
                    bad->label = p.m_lex.readLabel();
                } catch (const MError&) {
                }
            }
            Command syntax;
            syntax.def = findCommand("ZSYNTAXERROR");
            bad->commands.push_back(syntax);
            line = bad;
        }
        if (!line->label.empty()) {
            // The first line with a label keeps it. A later duplicate stays in the routine and is
            // reported, but the label does not lead to it.
            if (!routine->labels.count(line->label))
                routine->labels[line->label] = routine->lines.size();
            else if (problems)
                problems->push_back({routine->lines.size(), 1, "duplicate label " + line->label});
        }
        routine->lines.push_back(line);
    }
    return routine;
}

EntryRef Parser::parseEntryRef(std::string_view text)
{
    Parser p(text);
    EntryRef ref = p.entryRef(true, true);
    if (!p.m_lex.atEnd())
        p.m_lex.syntaxError();
    return withinDepth(std::move(ref));
}

// ---------------------------------------------------------------- expressions

NodePtr Parser::expression()
{
    NodePtr left = atom();
    for (;;) {
        // Kept so that the lexer can be put back when no operator follows.
        std::size_t save = m_lex.position();
        bool negated = false;
        if (m_lex.peek() == '\'') {
            char next = m_lex.peek(1);
            // An apostrophe negates only the comparison, logical, string relation and pattern
            // operators, as in "a'=b". Before anything else it is not consumed here.
            if (std::string_view("=<>[]?&!").find(next) == std::string_view::npos || next == 0)
                return left;
            negated = true;
            m_lex.advance();
        }
        char c = m_lex.peek();
        std::string op;
        switch (c) {
        case '*':
            // The two-character operators are tested first; otherwise "a**b" would be taken as a
            // multiplication followed by a stray asterisk.
            op = m_lex.peek(1) == '*' ? "**" : "*";
            break;
        case ']':
            op = m_lex.peek(1) == ']' ? "]]" : "]";
            break;
        case '_':
        case '+':
        case '-':
        case '/':
        case '\\':
        case '#':
        case '=':
        case '<':
        case '>':
        case '&':
        case '!':
        case '[':
        case '?':
            op = std::string(1, c);
            break;
        default:
            m_lex.setPosition(save);
            return left;
        }
        if (m_lex.atEnd()) {
            m_lex.setPosition(save);
            return left;
        }
        if (negated && (op == "_" || op == "+" || op == "-" || op == "*" || op == "/" ||
                        op == "\\" || op == "#" || op == "**"))
            m_lex.syntaxError();
        m_lex.advance(op.size());
        // The right side of "?" is a pattern, not an expression. A written pattern is kept as
        // text; "x?@p" gets a second child that yields the pattern when run. Negation is kept in
        // the flag here, while other operators carry it in their text, such as "'=".
        if (op == "?") {
            auto n = makeNode(NodeKind::Pattern);
            n->negated = negated;
            n->kids.push_back(left);
            if (m_lex.accept('@')) {
                n->kids.push_back(atom());
            } else {
                n->text = pattern();
            }
            left = n;
            continue;
        }
        auto n = makeNode(NodeKind::Binary, negated ? "'" + op : op);
        n->kids.push_back(left);
        n->kids.push_back(atom());
        left = n;
    }
}

// Finds where a pattern ends and returns it as written, without interpreting counts or codes. For
// "1(1A,2N)" the count 1 and "(" raise the depth to 1, "1A" and its comma are passed, then "2N"
// and ")" bring it back to 0. At depth 0 a comma or ")" is not part of the pattern and stays for
// the caller.
std::string Parser::pattern()
{
    // repeat count, then a code group, a string literal or an alternation
    std::size_t start = m_lex.position();
    int depth = 0;
    bool any = false;
    for (;;) {
        std::size_t atomStart = m_lex.position();
        while (Lexer::isDigit(m_lex.peek()) || m_lex.peek() == '.')
            m_lex.advance();
        // Each pattern atom must begin with a count, so having read none means that the pattern is
        // over, unless an open alternation still has to be closed.
        if (m_lex.position() == atomStart) {
            if (depth > 0 && (m_lex.peek() == ',' || m_lex.peek() == ')')) {
                if (m_lex.peek() == ')')
                    --depth;
                m_lex.advance();
                continue;
            }
            break;
        }
        if (m_lex.peek() == '"') {
            m_lex.readString();
        } else if (m_lex.peek() == '(') {
            m_lex.advance();
            ++depth;
            continue;
        } else if (Lexer::isAlpha(m_lex.peek())) {
            while (Lexer::isAlpha(m_lex.peek()))
                m_lex.advance();
        } else {
            m_lex.syntaxError();
        }
        any = true;
        // Several alternations may close at once, as in "1(1(1A,1N),2P)", so closing brackets are
        // taken in a loop.
        while (depth > 0 && (m_lex.peek() == ',' || m_lex.peek() == ')')) {
            if (m_lex.peek() == ')')
                --depth;
            m_lex.advance();
        }
    }
    if (!any || depth != 0)
        m_lex.syntaxError();
    return std::string(m_lex.text().substr(start, m_lex.position() - start));
}

Parser::NestingGuard::NestingGuard(std::size_t& nesting) : m_nesting(nesting)
{
    if (++m_nesting > maxTreeDepth) {
        // Undone by hand, because the destructor does not run for an object whose constructor
        // throws.
        --m_nesting;
        throw MError("SYNTAX", {}, "expression nested too deeply");
    }
}

NodePtr Parser::atom()
{
    // Every nesting of the grammar passes here; the depth of the tree it builds is
    // checked when the whole text is parsed, its own recursion here.
    NestingGuard nesting(m_nesting);
    char c = m_lex.peek();
    if (m_lex.atEnd())
        m_lex.syntaxError();
    if (c == '"')
        return makeNode(NodeKind::Literal, m_lex.readString());
    if (m_lex.atNumber())
        return makeNode(NodeKind::Literal, m_lex.readNumber());
    // Parentheses leave no node of their own; "((a))" gives the same tree as "a". The tree's depth
    // therefore does not show such nesting, but the guard above counts it.
    if (c == '(') {
        m_lex.advance();
        NodePtr e = expression();
        m_lex.expect(')');
        return e;
    }
    // A unary operator takes just the next atom, so "-a+b" is (-a)+b and "'a=b" is ('a)=b. Signs
    // may be stacked, one node each.
    if (c == '\'' || c == '+' || c == '-') {
        m_lex.advance();
        auto n = makeNode(NodeKind::Unary, std::string(1, c));
        n->kids.push_back(atom());
        return n;
    }
    if (c == '$')
        return dollar();
    return reference();
}

// Reads something that names a variable. For an indirection the first child gives the name, and
// subscripts after a second "@" follow it: "@x@(1,2)" has three children, x, 1 and 2.
// hasSubscripts tells a reader of the tree that children after the first are subscripts.
NodePtr Parser::reference()
{
    if (m_lex.accept('@')) {
        auto n = makeNode(NodeKind::Indirect);
        n->kids.push_back(atom());
        if (m_lex.peek() == '@' && m_lex.peek(1) == '(') {
            m_lex.advance();
            n->hasSubscripts = true;
            for (NodePtr& s : subscripts())
                n->kids.push_back(std::move(s));
        }
        return n;
    }
    return localOrGlobal();
}

NodePtr Parser::localOrGlobal()
{
    // After "^" come four forms: "^$name", the naked "^(1)", a global with its environment between
    // bars, and a plain global. They are told apart by the next character.
    if (m_lex.accept('^')) {
        if (m_lex.accept('$')) {
            auto n = makeNode(NodeKind::Ssvn, upper(m_lex.readName()));
            const std::string& s = n->text;
            static const char* names[][2] = {
                {"G", "GLOBAL"}, {"R", "ROUTINE"}, {"J", "JOB"}, {"L", "LOCK"}};
            bool known = false;
            for (auto& pair : names) {
                if (s == pair[0] || s == pair[1]) {
                    // Both spellings are reduced to the letter, so "^$global" ends up as "G" and
                    // later code has one form to compare. s refers to this same text and changes
                    // with it.
                    n->text = pair[0];
                    known = true;
                }
            }
            if (!known)
                throw MError("SYNTAX", {}, "^$" + s);
            if (m_lex.peek() == '(')
                n->kids = subscripts();
            return n;
        }
        if (m_lex.peek() == '(') {
            auto n = makeNode(NodeKind::Naked);
            n->kids = subscripts();
            return n;
        }
        auto n = makeNode(NodeKind::Global);
        if (m_lex.accept('|')) {
            // Reading stops at the closing bar by itself, since "|" is no operator of
            // expression().
            n->extra = expression();
            m_lex.expect('|');
        }
        n->text = m_lex.readName();
        if (m_lex.peek() == '(')
            n->kids = subscripts();
        return n;
    }
    auto n = makeNode(NodeKind::Local, m_lex.readName());
    if (m_lex.peek() == '(')
        n->kids = subscripts();
    return n;
}

// At least one subscript is needed; "x()" fails because expression() finds nothing to read.
std::vector<NodePtr> Parser::subscripts()
{
    m_lex.expect('(');
    std::vector<NodePtr> subs;
    do
        subs.push_back(expression());
    while (m_lex.accept(','));
    m_lex.expect(')');
    return subs;
}

// Unlike subscripts(), this allows an empty list and empty places: "(,1)" gives an Omitted node
// and 1, and "(1,)" gives 1 and an Omitted node. Positions thus match the formals.
std::vector<NodePtr> Parser::actualList()
{
    m_lex.expect('(');
    std::vector<NodePtr> args;
    if (m_lex.accept(')'))
        return args;
    do {
        if (m_lex.peek() == ',' || m_lex.peek() == ')') {
            // A dot before a digit begins a number, so ".5" is a value; any other dot passes by
            // reference. ".x" keeps the name as text, ".@x" keeps the indirection as a child.
            args.push_back(makeNode(NodeKind::Omitted));
        } else if (m_lex.peek() == '.' && !Lexer::isDigit(m_lex.peek(1))) {
            m_lex.advance();
            if (m_lex.peek() == '@') {
                m_lex.advance();
                auto n = makeNode(NodeKind::ByRef);
                n->kids.push_back(atom());
                args.push_back(n);
            } else {
                args.push_back(makeNode(NodeKind::ByRef, m_lex.readName()));
            }
        } else {
            args.push_back(expression());
        }
    } while (m_lex.accept(','));
    m_lex.expect(')');
    return args;
}

// Reads everything that begins with "$": an extrinsic for "$$", a function when a parenthesis
// follows the name, otherwise a special variable. The parenthesis alone decides, so the same
// letters can name a function or a variable.
NodePtr Parser::dollar()
{
    m_lex.expect('$');
    if (m_lex.peek() == '$')
        return extrinsic();
    std::string name = m_lex.readName();
    if (m_lex.peek() == '(') {
        auto n = makeNode(NodeKind::Function, upper(name));
        n->function = findFunction(name);
        if (n->function && std::string_view(n->function->name) == "TEXT") {
            // $TEXT takes an entry reference, not an expression
            m_lex.advance();
            n->entry = entryRef(true, true);
            m_lex.expect(')');
            return n;
        }
        // Functions with this flag work on a variable, not on its value, so their first argument
        // must be a reference; "x+1" in that place fails.
        bool glvnFirst = n->function && (n->function->flags & FnGlvnFirst);
        m_lex.advance();
        if (!m_lex.accept(')')) {
            do {
                if (glvnFirst && n->kids.empty())
                    n->kids.push_back(reference());
                else if (m_lex.peek() == ',' || m_lex.peek() == ')')
                    n->kids.push_back(makeNode(NodeKind::Omitted));
                else
                    n->kids.push_back(expression());
                // $SELECT pairs: condition ":" value
                if (m_lex.peek() == ':' && n->function &&
                    std::string_view(n->function->name) == "SELECT") {
                    // Condition and value become two neighbouring children, so "$s(a:1,b:2)" has
                    // four, and the argument limits in the function table count them that way.
                    m_lex.advance();
                    n->kids.push_back(expression());
                }
            } while (m_lex.accept(','));
            m_lex.expect(')');
        }
        // The number of arguments is checked only for known functions. An unknown one keeps a null
        // definition and its arguments, and the line still parses.
        if (n->function) {
            int count = static_cast<int>(n->kids.size());
            if (count < n->function->minArgs || count > n->function->maxArgs)
                m_lex.syntaxError();
        }
        return n;
    }
    // An unknown special variable keeps its name and a null def; using it is an error at
    // run time, so a line with one still parses.
    auto n = makeNode(NodeKind::Special, upper(name));
    n->special = findSpecial(name);
    return n;
}

// Reads label, offset and routine, each optional, but not all missing. "lab+1^rtn" gives the label
// lab, the offset 1 and the routine rtn; the offset stops at "^", which is no operator. With
// offsetOnly an offset alone is enough, as in "$t(+3)".
EntryRef Parser::entryRef(bool allowOffset, bool offsetOnly)
{
    EntryRef ref;
    if (m_lex.peek() == '@') {
        m_lex.advance();
        ref.labelIndirect = atom();
    } else if (m_lex.atName() || Lexer::isDigit(m_lex.peek())) {
        ref.label = m_lex.readLabel();
    }
    if (allowOffset && m_lex.accept('+'))
        ref.offset = expression();
    if (m_lex.accept('^')) {
        if (m_lex.accept('@'))
            ref.routineIndirect = atom();
        else
            ref.routine = m_lex.readName();
    }
    // Without this test an empty text would pass as a reference to nothing.
    if (ref.label.empty() && !ref.labelIndirect && ref.routine.empty() && !ref.routineIndirect &&
        !(offsetOnly && ref.offset))
        m_lex.syntaxError();
    return ref;
}

NodePtr Parser::extrinsic()
{
    m_lex.expect('$');
    auto n = makeNode(NodeKind::Extrinsic);
    n->entry = entryRef(false);
    if (m_lex.peek() == '(') {
        // Needed because the children alone cannot tell "$$f()" from "$$f": both have none.
        n->hasSubscripts = true; // an actual list, possibly empty
        n->kids = actualList();
    }
    return n;
}

// ---------------------------------------------------------------- commands

void Parser::commands(Line& line)
{
    for (;;) {
        m_lex.skipSpaces();
        if (m_lex.atEnd() || m_lex.peek() == ';')
            return;
        line.commands.push_back(command());
        // A comment may follow a command at once ("s x=1;why", "d ;why"), as real
        // routines often have it.
        if (!m_lex.atEnd() && m_lex.peek() != ' ' && m_lex.peek() != '\t' && m_lex.peek() != ';')
            m_lex.syntaxError();
    }
}

// Reads the word, the postcondition and then the arguments. One blank separates the word from its
// arguments, so a second blank means that there are none: in "q  s x=1" the QUIT is argumentless
// and SET is the next command.
Command Parser::command()
{
    Command cmd;
    std::size_t start = m_lex.position();
    while (Lexer::isAlpha(m_lex.peek()))
        m_lex.advance();
    std::string_view name = m_lex.text().substr(start, m_lex.position() - start);
    if (name.empty())
        m_lex.syntaxError();
    cmd.def = findCommand(name);
    bool unknown = !cmd.def;
    if (unknown) {
        // Kept with its name as written; running it raises <COMMAND>.
        cmd.def = findCommand(unknownCommandName);
        Argument named;
        named.value = makeNode(NodeKind::Literal, std::string(name));
        cmd.args.push_back(std::move(named));
    }
    if (m_lex.accept(':'))
        cmd.postcondition = expression();
    if (m_lex.atEnd() || m_lex.peek() == '\t' || m_lex.peek() == ';')
        return cmd;
    if (m_lex.peek() != ' ')
        m_lex.syntaxError();
    m_lex.advance();
    if (m_lex.atEnd() || m_lex.peek() == ' ' || m_lex.peek() == '\t' || m_lex.peek() == ';')
        return cmd; // argumentless
    if (unknown)
        skipUnknownArguments();
    else
        arguments(cmd);
    return cmd;
}

// In "zfoo a(1, 2) s x=1" the blank inside the parentheses is passed, and the one after ")" ends
// the skipping. Strings are read whole, so blanks and parentheses within them do not count.
void Parser::skipUnknownArguments()
{
    // Their syntax is unknown: take everything up to the next space outside strings and
    // parentheses. Unbalanced quotes or parentheses are still a syntax error.
    int depth = 0;
    while (!m_lex.atEnd()) {
        char c = m_lex.peek();
        if (c == '"') {
            m_lex.readString();
            continue;
        }
        if ((c == ' ' || c == '\t') && depth == 0)
            break;
        if (c == '(')
            ++depth;
        if (c == ')' && --depth < 0)
            m_lex.syntaxError();
        m_lex.advance();
    }
    if (depth != 0)
        m_lex.syntaxError();
}

void Parser::arguments(Command& cmd)
{
    // A command without argument syntax may be followed by nothing but another blank, a comment or
    // the end, and command() has handled those already.
    if (cmd.def->syntax == ArgSyntax::None)
        m_lex.syntaxError();
    do
        cmd.args.push_back(argument(*cmd.def));
    while (m_lex.accept(','));
}

bool Parser::atIndirectArgument()
{
    // "@x" followed by the end of the argument is argument indirection; "@x@(..)",
    // "@x=..." and the like use the name it gives.
    if (m_lex.peek() != '@')
        return false;
    std::size_t save = m_lex.position();
    m_lex.advance();
    // Read only to see where it ends; the tree is dropped and the position restored, so the caller
    // reads the same text again. A syntax error inside the atom is raised here already.
    atom();
    char next = m_lex.peek();
    bool whole = m_lex.atEnd() || next == ',' || next == ' ' || next == '\t' || next == ';';
    m_lex.setPosition(save);
    return whole;
}

// Whether "@x" standing for a whole argument is argument indirection for this command.
// WRITE reads it itself; for the expression commands it is an expression; FOR has no
// argument indirection, as its scope is the rest of the line ("f @x" is a syntax error,
// "f @x=1:1:3" names the control variable indirectly).
namespace {
bool takesArgumentIndirection(ArgSyntax syntax)
{
    switch (syntax) {
    case ArgSyntax::Expressions:
    case ArgSyntax::Xecute:
    case ArgSyntax::Write:
    case ArgSyntax::For:
    case ArgSyntax::None:
        return false;
    // A syntax added later takes argument indirection unless it is listed above.
    default:
        return true;
    }
}
} // namespace

// Fills an Argument according to the command's syntax. The same field serves different commands,
// so the tree can be read only together with the command's definition. Whole-argument indirection
// is tried first; then only the indirect field is set.
Argument Parser::argument(const CommandDef& def)
{
    if (takesArgumentIndirection(def.syntax) && atIndirectArgument()) {
        Argument a;
        m_lex.advance();
        a.indirect = atom();
        return a;
    }
    switch (def.syntax) {
    case ArgSyntax::Set:
        return setArgument();
    case ArgSyntax::Kill:
        return killArgument(false);
    case ArgSyntax::New:
        return killArgument(true);
    case ArgSyntax::Write:
        return writeArgument();
    case ArgSyntax::For:
        return forArgument();
    case ArgSyntax::Do:
        return doArgument();
    case ArgSyntax::Lock:
        return lockArgument();
    // The target goes into names and the source into value, and both must be references.
    case ArgSyntax::Merge: {
        Argument a;
        a.names.push_back(reference());
        m_lex.expect('=');
        a.value = reference();
        return a;
    }
    case ArgSyntax::Xecute: {
        Argument a;
        a.value = expression();
        if (m_lex.accept(':'))
            a.postcondition = expression();
        return a;
    }
    case ArgSyntax::Devices:
        return deviceArgument();
    case ArgSyntax::Read:
        return readArgument();
    case ArgSyntax::Tstart:
        return tstartArgument();
    case ArgSyntax::Job:
        return jobArgument();
    case ArgSyntax::Expressions: {
        Argument a;
        a.value = expression();
        if (m_lex.accept(':'))
            a.timeout = expression();
        return a;
    }
    case ArgSyntax::None:
        break;
    }
    // Reached for a command that takes no arguments: arguments() stops those earlier, but
    // parseArguments() comes here directly.
    m_lex.syntaxError();
}

NodePtr Parser::setTarget()
{
    // "$$" is excluded, so an extrinsic cannot be assigned to; reference() then rejects the dollar
    // sign.
    if (m_lex.peek() == '$' && m_lex.peek(1) != '$') {
        NodePtr n = dollar();
        if (n->kind == NodeKind::Function) {
            // A function may stand left of "=" only if the table marks it settable, and it needs
            // at least one argument, the variable to be changed.
            if (!n->function || !(n->function->flags & FnSettable) || n->kids.empty())
                m_lex.syntaxError();
            return n;
        }
        if (n->special && !n->special->set)
            m_lex.syntaxError(); // read-only; an unknown one errs when set
        return n;
    }
    return reference();
}

// "s (a,b)=1" gives one argument with two names and a single value, while "s a=1,b=2" gives two
// arguments, split by the caller at the comma.
Argument Parser::setArgument()
{
    Argument a;
    if (m_lex.accept('(')) {
        do
            a.names.push_back(setTarget());
        while (m_lex.accept(','));
        m_lex.expect(')');
    } else {
        a.names.push_back(setTarget());
    }
    m_lex.expect('=');
    a.value = expression();
    return a;
}

// Serves KILL and NEW. KILL takes references, subscripts included; NEW takes plain local names or
// a special variable.
Argument Parser::killArgument(bool isNew)
{
    Argument a;
    if (m_lex.accept('(')) {
        // Marks the parenthesised form. "k (a)" and "k a" both hold one name and mean opposite
        // things: the first spares a and kills the rest.
        a.format = '(';
        do
            a.names.push_back(isNew ? makeNode(NodeKind::Local, m_lex.readName()) : reference());
        while (m_lex.accept(','));
        m_lex.expect(')');
        return a;
    }
    if (isNew) {
        if (m_lex.peek() == '$') {
            NodePtr n = dollar(); // NEW $ETRAP and the like
            // dollar() may also return a function or an extrinsic, neither of which can be newed.
            if (n->kind != NodeKind::Special)
                m_lex.syntaxError();
            a.names.push_back(n);
        } else {
            a.names.push_back(makeNode(NodeKind::Local, m_lex.readName()));
        }
    } else {
        a.names.push_back(reference());
    }
    return a;
}

// The format field says which form was read: '!' for a run of "!" and "#", '?' for a column, '*'
// for a character code. It stays untouched for a plain expression and for indirection.
Argument Parser::writeArgument()
{
    Argument a;
    char c = m_lex.peek();
    if (c == '!' || c == '#') {
        // "!!#" is one argument of several formats; keep them in order as text.
        std::string formats;
        while (m_lex.peek() == '!' || m_lex.peek() == '#')
            formats += m_lex.peek(), m_lex.advance();
        a.format = '!';
        a.names.push_back(makeNode(NodeKind::Literal, formats));
        // A column may follow the run directly: "!!?10" keeps "!!" as text and 10 as value in one
        // argument.
        if (m_lex.peek() == '?') {
            m_lex.advance();
            a.value = expression();
        }
        return a;
    }
    if (c == '?') {
        m_lex.advance();
        a.format = '?';
        a.value = expression();
        return a;
    }
    if (c == '*') {
        m_lex.advance();
        a.format = '*';
        a.value = expression();
        return a;
    }
    // WRITE is left out of takesArgumentIndirection(), so the test is made here. "@x" alone is
    // argument indirection; "@x+1" falls through to the expression below.
    if (c == '@' && atIndirectArgument()) {
        m_lex.advance();
        a.indirect = atom();
        return a;
    }
    a.value = expression();
    return a;
}

// Takes all the ranges itself, commas included, so a FOR has one argument. "f i=1:1:10,20" gives
// the ranges 1:1:10 and 20. A missing increment or limit stays null: "1:1" has no limit, and 20 is
// a single value.
Argument Parser::forArgument()
{
    Argument a;
    a.loopVar = reference();
    m_lex.expect('=');
    do {
        Argument::Range r;
        r.start = expression();
        if (m_lex.accept(':')) {
            r.increment = expression();
            if (m_lex.accept(':'))
                r.limit = expression();
        }
        a.ranges.push_back(r);
    } while (m_lex.accept(','));
    return a;
}

// The actual list comes before the postcondition, as in "d a^r(1):x". hasActuals is set for an
// empty list too.
Argument Parser::doArgument()
{
    Argument a;
    a.entry = entryRef(true);
    if (m_lex.peek() == '(') {
        a.hasActuals = true;
        a.actuals = actualList();
    }
    if (m_lex.accept(':'))
        a.postcondition = expression();
    return a;
}

// A leading "+" or "-" is kept in format and applies to the whole argument: "l +(a,b):5" has the
// format '+', two names and the timeout 5.
Argument Parser::lockArgument()
{
    Argument a;
    if (m_lex.peek() == '+' || m_lex.peek() == '-') {
        a.format = m_lex.peek();
        m_lex.advance();
    }
    if (m_lex.accept('(')) {
        do
            a.names.push_back(reference());
        while (m_lex.accept(','));
        m_lex.expect(')');
    } else {
        a.names.push_back(reference());
    }
    if (m_lex.accept(':'))
        a.timeout = expression();
    return a;
}

// The device goes into value; parameters and timeout follow it.
Argument Parser::deviceArgument()
{
    Argument a;
    a.value = expression();
    parametersAndTimeout(a);
    return a;
}

void Parser::parametersAndTimeout(Argument& a)
{
    // ":params:timeout" of OPEN, USE, CLOSE and JOB; params may be "(a:b)" or omitted
    if (m_lex.accept(':')) {
        if (m_lex.accept('(')) {
            if (!m_lex.accept(')')) {
                do
                    a.names.push_back(expression());
                while (m_lex.accept(':'));
                m_lex.expect(')');
            }
        } else if (m_lex.peek() != ':') {
            // With two colons in a row the parameters are omitted: in "o d::5" this branch is
            // passed over and 5 is read as the timeout.
            a.names.push_back(expression());
        }
        if (m_lex.accept(':'))
            a.timeout = expression();
    }
}

Argument Parser::readArgument()
{
    Argument a;
    char c = m_lex.peek();
    // Prompts and formats in a READ are output, so they are read as WRITE arguments. They have no
    // variable to read into: a variable, by contrast, is put in names without such a format.
    if (c == '!' || c == '#' || c == '?' || c == '"') {
        Argument w = writeArgument();
        return w;
    }
    if (c == '*') {
        m_lex.advance();
        a.format = '*';
    }
    a.names.push_back(reference());
    // The expression after "#" goes into value and the one after ":" into timeout, in this order
    // only: "r x#20:5".
    if (m_lex.accept('#'))
        a.value = expression();
    if (m_lex.accept(':'))
        a.timeout = expression();
    return a;
}

// TSTART's argument: "()" or "(a,b)" (variables kept on restart), "*" (all), or one
// name; then optionally ":" and the transaction parameters.
Argument Parser::tstartArgument()
{
    Argument a;
    if (m_lex.accept('*')) {
        a.format = '*';
    } else if (m_lex.accept('(')) {
        // Distinguishes "()" from no argument at all, as both leave names empty.
        a.format = '(';
        if (!m_lex.accept(')')) {
            do
                a.names.push_back(restartName());
            while (m_lex.accept(','));
            m_lex.expect(')');
        }
    } else if (m_lex.peek() != ':') {
        a.names.push_back(restartName());
    }
    if (m_lex.accept(':'))
        skipKeywordParameters();
    return a;
}

NodePtr Parser::restartName()
{
    if (!m_lex.atName())
        m_lex.syntaxError();
    return makeNode(NodeKind::Local, m_lex.readName());
}

// Reads the keywords, each with an optional "=value", for their syntax only; nothing of them is
// kept in the tree. Several need parentheses and are separated by colons.
void Parser::skipKeywordParameters()
{
    auto keyword = [&] {
        if (!m_lex.atName())
            m_lex.syntaxError();
        m_lex.readName();
        if (m_lex.accept('='))
            expression();
    };
    if (m_lex.accept('(')) {
        do
            keyword();
        while (m_lex.accept(':'));
        m_lex.expect(')');
    } else {
        keyword();
    }
}

// JOB's argument: an entry reference with actual parameters, then ":parameters" (one
// expression or a parenthesised list, possibly empty) and ":timeout".
Argument Parser::jobArgument()
{
    Argument a;
    a.entry = entryRef(true);
    if (m_lex.peek() == '(') {
        a.hasActuals = true;
        a.actuals = actualList();
    }
    parametersAndTimeout(a);
    return a;
}

} // namespace oskra::server
