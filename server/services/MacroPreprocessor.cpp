// MacroPreprocessor: walks the lines of one file (the MAC routine, then each include in
// place), keeps the stack of open conditionals of that file, hands directives to their
// handlers and code lines of taken branches to the MacroExpander.
#include "server/services/MacroPreprocessor.h"

#include "server/services/MacroCondition.h"
#include "server/services/MacroExpander.h"

#include <algorithm>
#include <cctype>

namespace oskra::server {

namespace {

std::string leftTrimmed(std::string_view s)
{
    std::size_t b = s.find_first_not_of(" \t");
    // With nothing but blanks, substr(npos) would throw std::out_of_range, so that case answers an
    // empty string.
    return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

std::string trimmed(std::string_view s)
{
    std::string t = leftTrimmed(s);
    // On an empty t the search gives npos, and npos + 1 wraps to 0, so erase(0) is harmless.
    t.erase(t.find_last_not_of(" \t") + 1);
    return t;
}

bool isMacroName(const std::string& name)
{
    // all_of is true for an empty range, so an empty name has to be refused separately.
    return !name.empty() && std::all_of(name.begin(), name.end(), MacroExpander::isNameChar);
}

struct Directive
{
    std::string word; // lower case, without the "#"
    std::string rest; // the text after the word
};

// The directive a line holds, nullopt for a line of M code.
std::optional<Directive> directiveOf(std::string_view line)
{
    std::size_t i = line.find_first_not_of(" \t");
    // A lone "#" at the end of the line still counts as a directive; its word stays empty and
    // directive() reports it as unknown.
    if (i == std::string_view::npos || line[i] != '#' ||
        (i + 1 < line.size() && line[i + 1] == '#'))
        return std::nullopt;
    Directive d;
    // The word ends at the first character that is no letter or digit, which stays in rest:
    // "#If(x)" gives the word "if" and the rest "(x)".
    for (++i; i < line.size() && std::isalnum(static_cast<unsigned char>(line[i])); ++i)
        d.word += static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
    d.rest = std::string(line.substr(i));
    return d;
}

// line without its continuation mark when it ends with "##" (after trailing blanks).
std::optional<std::string> withoutContinuation(const std::string& line)
{
    std::size_t end = line.find_last_not_of(" \t");
    // The test end < 1 keeps end - 1 from wrapping below 0 when the only non-blank character is
    // the first one.
    if (end == std::string::npos || end < 1 || line.compare(end - 1, 2, "##") != 0)
        return std::nullopt;
    return line.substr(0, end - 1);
}

struct Definition
{
    std::string name;
    MacroDefinition macro;
};

// "NAME body" or "NAME(p,...) body" of #define and #def1arg.
Definition parseDefinition(const std::string& rest, bool oneArgument)
{
    const char* directive = oneArgument ? "#def1arg" : "#define";
    std::string text = leftTrimmed(rest);
    std::size_t pos = 0;
    while (pos < text.size() && MacroExpander::isNameChar(text[pos]))
        ++pos;
    Definition d;
    d.name = text.substr(0, pos);
    if (d.name.empty())
        throw MacroFault(std::string(directive) + " needs a macro name");
    // Parameters count only when the "(" follows the name directly; "NAME (p) x" defines NAME
    // without parameters and with the body "(p) x".
    if (pos < text.size() && text[pos] == '(') {
        std::size_t close = text.find(')', pos);
        if (close == std::string::npos)
            throw MacroFault("missing ) after the parameters of " + d.name);
        // Set for "NAME()" as well, where the list is empty and the loop below adds no parameter.
        d.macro.hasParameters = true;
        std::string list = trimmed(text.substr(pos + 1, close - pos - 1));
        // For "a, b" the first pass takes "a" and moves start to 2, the second finds no comma and
        // takes "b". A trailing comma, as in "a,", leaves an empty last parameter, which is a
        // fault.
        for (std::size_t start = 0; !list.empty();) {
            std::size_t comma = list.find(',', start);
            std::string parameter = trimmed(list.substr(start, comma - start));
            if (!isMacroName(parameter))
                throw MacroFault("bad parameter \"" + parameter + "\" of " + d.name);
            d.macro.parameters.push_back(parameter);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        pos = close + 1;
    } else if (pos < text.size() && text[pos] != ' ' && text[pos] != '\t') {
        throw MacroFault("bad macro name \"" + text.substr(0, pos + 1) + "\"");
    }
    // Also catches a #def1arg without parentheses, whose parameter list is empty.
    if (oneArgument && d.macro.parameters.size() != 1)
        throw MacroFault("#def1arg " + d.name + " needs exactly one parameter");
    d.macro.oneArgument = oneArgument;
    d.macro.body = trimmed(text.substr(pos));
    return d;
}

} // namespace

std::string MacroError::text() const
{
    return "in " + file + (type == MacroSourceType::Mac ? ".MAC" : ".INC") + " line " +
           std::to_string(line) + ", " + message;
}

bool isValidRoutineName(const std::string& name)
{
    if (name.empty() || name.size() > 31)
        return false;
    std::size_t first = name[0] == '%' ? 1 : 0;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(first), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// ---------------------------------------------------------------- one run

class MacroPreprocessor::Run
{
public:
    explicit Run(const IncludeResolver& resolver) : m_resolver(resolver) {}

    // errors only grows during a run; conditional() compares its size before and after a step to
    // learn whether that step reported a fault.
    MacroResult result;

    // Calls itself through directive() and include() for nested includes. Each call has its own
    // File, so conditionals cannot span files, while m_macros is shared: what an include defines
    // stays defined for the lines after the #include.
    void processFile(const std::string& name, MacroSourceType type,
                     const std::vector<std::string>& lines, std::vector<std::string>& out);

private:
    // An open #if/#ifdef/#ifndef of the file being read.
    struct Conditional
    {
        std::string directive;       // "#if", "#ifdef", "#ifndef", for the unclosed fault
        int line = 0;                // where it opened
        bool enclosingActive = true; // the lines around the block are taken
        // Once true, no later branch of the block can become active.
        bool taken = false;          // a branch has been chosen (or a fault ended the block)
        bool active = false;         // the current branch is taken
        bool sawElse = false;
    };

    struct File
    {
        const std::string& name;
        MacroSourceType type;
        std::vector<Conditional> conditionals;
        int line = 0; // the line being read, 1-based

        // The innermost block is enough: one opened among untaken lines starts inactive with taken
        // set, so none of its branches can turn active.
        bool active() const { return conditionals.empty() || conditionals.back().active; }
    };

    // The line is passed separately because some faults belong to another line than file.line,
    // such as an #if that was never closed.
    void fault(const File& file, int line, std::string message)
    {
        result.errors.push_back({file.name, file.type, line, std::move(message)});
    }
    void directive(File& file, const Directive& d, std::vector<std::string>& out);
    bool conditional(File& file, const Directive& d);
    bool condition(File& file, const std::string& expression);
    void include(const std::string& rest, std::vector<std::string>& out);

    const IncludeResolver& m_resolver;
    MacroExpander m_macros;
    // The MAC routine itself is not listed, so an include may bear the same name.
    std::vector<std::string> m_includes; // the includes being read, outermost first
};

void MacroPreprocessor::Run::processFile(const std::string& name, MacroSourceType type,
                                         const std::vector<std::string>& lines,
                                         std::vector<std::string>& out)
{
    File file{name, type, {}, 0};
    // The MAC routine keeps one INT line per line; an include gives only its code lines.
    const bool keepLines = type == MacroSourceType::Mac;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Set before continuation lines are joined, so a fault in a continued directive names the
        // directive's first line.
        file.line = static_cast<int>(i) + 1;
        std::optional<Directive> d = directiveOf(lines[i]);
        if (!d) {
            if (file.active()) {
                try {
                    out.push_back(m_macros.expand(lines[i]));
                } catch (const MacroFault& e) {
                    fault(file, file.line, e.what());
                    // The unexpanded line holds the place, so the lines after it keep their
                    // numbers.
                    out.push_back(lines[i]);
                }
            } else if (keepLines) {
                out.emplace_back();
            }
            continue;
        }
        std::string text = lines[i];
        std::size_t continued = 0;
        // Joining happens in untaken branches too; otherwise the continuation lines would be read
        // as code or directives of their own.
        while (auto head = withoutContinuation(text)) {
            if (i + 1 >= lines.size()) {
                fault(file, static_cast<int>(i) + 1, "the last line cannot continue with ##");
                text = *head;
                break;
            }
            text = *head + leftTrimmed(lines[++i]);
            ++continued;
        }
        std::size_t before = out.size();
        // The joined text still holds a directive: the character after its "#" is not another "#",
        // and joining changes only what comes later.
        directive(file, *directiveOf(text), out);
        if (keepLines) {
            // Nothing was added, so the directive's own line becomes one empty line; the code
            // lines of an include take that place instead.
            if (out.size() == before)
                out.emplace_back();
            // One empty line for each line joined on: a #define over three lines has continued = 2
            // and gives 1 + 2 empty lines.
            out.insert(out.end(), continued, std::string());
        }
    }
    for (const Conditional& open : file.conditionals)
        fault(file, open.line, open.directive + " without #endif");
}

void MacroPreprocessor::Run::directive(File& file, const Directive& d,
                                       std::vector<std::string>& out)
{
    // Conditionals go first, even among untaken lines, so that each #endif meets its own #if.
    // Other directives there are skipped unread, so an unknown one is no fault.
    if (conditional(file, d) || !file.active())
        return;
    try {
        if (d.word == "define" || d.word == "def1arg") {
            Definition def = parseDefinition(d.rest, d.word == "def1arg");
            m_macros.define(def.name, std::move(def.macro));
        } else if (d.word == "undef") {
            std::string name = trimmed(d.rest);
            if (!isMacroName(name))
                throw MacroFault("#undef needs a macro name");
            m_macros.undefine(name);
        } else if (d.word == "include") {
            include(d.rest, out);
        } else {
            throw MacroFault("unknown directive #" + d.word);
        }
    } catch (const MacroFault& e) {
        // Faults in the lines of an include are reported by its own processFile; what arrives here
        // from include() concerns the #include line itself.
        fault(file, file.line, e.what());
    }
}

// Handles the conditional directives; false for any other directive.
bool MacroPreprocessor::Run::conditional(File& file, const Directive& d)
{
    auto& stack = file.conditionals;
    if (d.word == "if" || d.word == "ifdef" || d.word == "ifndef") {
        Conditional c;
        c.directive = "#" + d.word;
        c.line = file.line;
        // Must be read before the push below, since active() looks at the top of the stack.
        c.enclosingActive = file.active();
        const std::size_t errors = result.errors.size();
        // Among untaken lines the condition is not evaluated, so it cannot raise a fault.
        if (c.enclosingActive) {
            if (d.word == "if") {
                c.active = condition(file, d.rest);
            } else {
                std::string name = trimmed(d.rest);
                if (isMacroName(name))
                    c.active = m_macros.isDefined(name) == (d.word == "ifdef");
                else
                    fault(file, file.line, "#" + d.word + " needs a macro name");
            }
        }
        // A fault closes the block as if a branch were taken: its #else is skipped too.
        c.taken = !c.enclosingActive || c.active || result.errors.size() != errors;
        // Pushed even after a fault, so that the matching #endif finds its block.
        stack.push_back(c);
        return true;
    }
    if (d.word != "elseif" && d.word != "else" && d.word != "endif")
        return false;
    if (stack.empty()) {
        fault(file, file.line, "#" + d.word + " without #if");
        return true;
    }
    // c refers into the stack and is invalid after the pop_back of #endif.
    Conditional& c = stack.back();
    if (d.word == "endif") {
        stack.pop_back();
    } else if (c.sawElse) {
        fault(file, file.line, "#" + d.word + " after #else");
        c.active = false;
    } else if (d.word == "else") {
        c.sawElse = true;
        // Reads taken before the next line sets it. With a false #if and a true #elseif, taken is
        // already true here and the #else stays inactive.
        c.active = !c.taken;
        c.taken = true;
    } else if (c.taken) {
        // A branch was chosen earlier, so this condition is neither expanded nor evaluated.
        c.active = false;
    } else {
        std::size_t errors = result.errors.size();
        c.active = condition(file, d.rest);
        c.taken = c.active || result.errors.size() != errors;
    }
    return true;
}

// The value of a condition; a fault is reported and counts as false.
bool MacroPreprocessor::Run::condition(File& file, const std::string& expression)
{
    try {
        return evaluateMacroCondition(m_macros.expand(trimmed(expression)));
    } catch (const MacroFault& e) {
        fault(file, file.line, e.what());
        return false;
    }
}

void MacroPreprocessor::Run::include(const std::string& rest, std::vector<std::string>& out)
{
    std::string name = trimmed(rest);
    if (!isValidRoutineName(name))
        throw MacroFault("bad include name \"" + name + "\"");
    // Only includes still being read are compared, so including the same file twice in a row is
    // allowed.
    if (std::find(m_includes.begin(), m_includes.end(), name) != m_includes.end())
        throw MacroFault("include " + name + ".INC includes itself");
    // With 16 includes open, the seventeenth is refused.
    if (static_cast<int>(m_includes.size()) >= kMaxIncludeDepth)
        throw MacroFault("includes nested deeper than " + std::to_string(kMaxIncludeDepth));
    std::optional<std::vector<std::string>> lines = m_resolver(name);
    if (!lines)
        throw MacroFault("include " + name + ".INC does not exist");
    m_includes.push_back(name);
    processFile(name, MacroSourceType::Inc, *lines, out);
    // Reached after faults too, because processFile reports each MacroFault instead of passing it
    // on.
    m_includes.pop_back();
}

// ---------------------------------------------------------------- MacroPreprocessor

MacroPreprocessor::MacroPreprocessor(IncludeResolver resolver) : m_resolver(std::move(resolver)) {}

MacroPreprocessor::~MacroPreprocessor() = default;

MacroResult MacroPreprocessor::run(const std::string& name, const std::vector<std::string>& lines)
{
    Run run(m_resolver);
    run.processFile(name, MacroSourceType::Mac, lines, run.result.lines);
    // A member of a local object is not moved implicitly on return; without std::move the result
    // would be copied.
    return std::move(run.result);
}

} // namespace oskra::server
