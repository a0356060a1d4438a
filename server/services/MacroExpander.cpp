// MacroExpander: a scanner over one text that copies string literals and the comment as
// they stand and replaces each $$$ reference by its expansion, recursively, with the names
// being expanded kept on a stack so that a macro reaching itself is caught at once.
#include "server/services/MacroExpander.h"

#include <algorithm>
#include <cctype>

namespace oskra::server {

namespace {

// Index just past the string literal opening at text[i] (a quote); "" inside is one quote.
// An unterminated literal runs to the end of the text.
std::size_t pastLiteral(std::string_view text, std::size_t i)
{
    // The first step passes the opening quote, so text[i] must be that quote. For "a""b" the pair
    // at 2 and 3 is skipped together, the quote at 5 closes the literal, and 6 is returned.
    for (++i; i < text.size(); ++i) {
        if (text[i] != '"')
            continue;
        if (i + 1 < text.size() && text[i + 1] == '"')
            ++i;
        else
            return i + 1;
    }
    return text.size();
}

std::string trimmed(std::string_view s)
{
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos)
        return {};
    std::size_t e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

struct Arguments
{
    std::vector<std::string> values;
    std::size_t end = 0; // index just past the closing parenthesis
};

// The arguments of a reference whose "(" is at text[open].
Arguments parseArguments(std::string_view text, std::size_t open, bool oneArgument,
                         const std::string& name)
{
    Arguments result;
    int depth = 0;
    std::size_t start = open + 1;
    // The scan starts on the "(" itself, so depth is 1 between the outer parentheses, and only
    // commas at that depth split. "(a,f(b,c),d)" gives "a", "f(b,c)" and "d". Literals are jumped
    // over whole, so a comma or parenthesis inside one does not count.
    for (std::size_t i = open; i < text.size();) {
        char c = text[i];
        if (c == '"') {
            i = pastLiteral(text, i);
            continue;
        }
        if (c == '(') {
            // For an inner ")" the next test still lowers depth, though its branch is not taken.
            ++depth;
        } else if (c == ')' && --depth == 0) {
            std::string last(text.substr(start, i - start));
            // "$$$F()" passes no argument at all, not one empty argument.
            if (!(result.values.empty() && last.empty() && !oneArgument))
                result.values.push_back(std::move(last));
            result.end = i + 1;
            return result;
        } else if (c == ',' && depth == 1 && !oneArgument) {
            result.values.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
        ++i;
    }
    throw MacroFault("missing ) after the arguments of $$$" + name);
}

// Replaces each parameter name that stands as a whole name outside string literals.
std::string replaceParameters(std::string_view text, const std::vector<std::string>& parameters,
                              const std::vector<std::string>& arguments)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '"') {
            std::size_t end = pastLiteral(text, i);
            out.append(text.substr(i, end - i));
            i = end;
        } else if (MacroExpander::isNameChar(text[i])) {
            // The whole run of name characters is taken before the lookup, so a parameter "n"
            // leaves "n1" and "var" alone.
            std::size_t end = i;
            while (end < text.size() && MacroExpander::isNameChar(text[end]))
                ++end;
            std::string_view word = text.substr(i, end - i);
            // One pass over the body, with inserted arguments not searched again: for parameters a
            // and b with arguments "b" and "c", the body "a+b" becomes "b+c", not "c+c". Both
            // lists must have the same length, which expandText checks beforehand.
            auto it = std::find(parameters.begin(), parameters.end(), word);
            if (it != parameters.end())
                out += arguments[static_cast<std::size_t>(it - parameters.begin())];
            else
                out.append(word);
            i = end;
        } else {
            out += text[i++];
        }
    }
    return out;
}

bool startsClassSyntax(std::string_view text, std::size_t i)
{
    constexpr std::string_view kClass = "class(";
    // i is at most text.size(), as joinSegments has just matched the "##" before it, so the
    // unsigned subtraction cannot wrap.
    if (text.size() - i < kClass.size())
        return false;
    for (std::size_t k = 0; k < kClass.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(text[i + k])) != kClass[k])
            return false;
    return true;
}

// The body cut at every joining "##" outside string literals.
std::vector<std::string_view> joinSegments(std::string_view body)
{
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    for (std::size_t i = 0; i < body.size();) {
        if (body[i] == '"') {
            i = pastLiteral(body, i);
        } else if (body.substr(i, 2) == "##" && !startsClassSyntax(body, i + 2)) {
            segments.push_back(body.substr(start, i - start));
            i += 2;
            start = i;
        } else {
            ++i;
        }
    }
    // The rest is added even when it is empty, so n joins always make n + 1 segments. They are
    // views into body, which must outlive them.
    segments.push_back(body.substr(start));
    return segments;
}

} // namespace

bool MacroExpander::isNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '%';
}

void MacroExpander::define(const std::string& name, MacroDefinition definition)
{
    // A second definition of the same name replaces the first.
    m_macros[name] = std::move(definition);
}

void MacroExpander::undefine(const std::string& name)
{
    m_macros.erase(name);
}

bool MacroExpander::isDefined(const std::string& name) const
{
    return m_macros.count(name) != 0;
}

std::string MacroExpander::expand(std::string_view text) const
{
    // Both are new for every call, so the limits count per call and an exception thrown midway
    // leaves no stale names behind.
    std::vector<std::string> active;
    Budget budget;
    return expandText(text, active, budget);
}

std::string MacroExpander::substituted(const MacroDefinition& macro,
                                       const std::vector<std::string>& arguments) const
{
    // The body is cut before the arguments go in, so a "##" that arrives inside an argument is not
    // a join. Cutting first also makes "n" a whole name in "var##n".
    std::vector<std::string_view> segments = joinSegments(macro.body);
    std::string out;
    for (std::size_t k = 0; k < segments.size(); ++k) {
        // Parameters are replaced before the blanks are dropped, so blanks at the edge of an
        // argument next to a join go too.
        std::string part = replaceParameters(segments[k], macro.parameters, arguments);
        // Blanks next to a "##" are not part of what it joins.
        if (k > 0)
            part.erase(0, std::min(part.size(), part.find_first_not_of(" \t")));
        // The last segment keeps its trailing blanks. In an all-blank part find_last_not_of
        // returns npos, and npos + 1 wraps to 0, which erases the whole part.
        if (k + 1 < segments.size())
            part.erase(part.find_last_not_of(" \t") + 1);
        out += part;
    }
    return out;
}

std::string MacroExpander::expandText(std::string_view text, std::vector<std::string>& active,
                                      Budget& budget) const
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == '"') {
            std::size_t end = pastLiteral(text, i);
            out.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        if (c == ';') { // the comment runs to the end of the line
            out.append(text.substr(i));
            break;
        }
        if (text.substr(i, 3) != "$$$") {
            out += c;
            ++i;
            continue;
        }
        std::size_t end = i + 3;
        // The longest run of name characters is the name: $$$ABC looks up "ABC" even when just
        // "AB" is defined.
        while (end < text.size() && isNameChar(text[end]))
            ++end;
        std::string name(text.substr(i + 3, end - i - 3));
        if (name.empty())
            throw MacroFault("a macro name must follow $$$");
        auto it = m_macros.find(name);
        if (it == m_macros.end())
            throw MacroFault("undefined macro $$$" + name);
        // active holds the macros whose bodies are being expanded now, so using one macro twice
        // side by side is allowed. With A = "$$$B" and B = "$$$A", the stack is A, B when A comes
        // up again.
        if (std::find(active.begin(), active.end(), name) != active.end())
            throw MacroFault("macro $$$" + name + " expands to itself");
        if (active.size() >= kMaxNesting)
            throw MacroFault("macros nested deeper than " + std::to_string(kMaxNesting) +
                             " at $$$" + name);
        // The budget is passed by reference through all recursion, arguments included, so it
        // counts the references of the whole text and not of one level.
        if (++budget.expansions > kMaxExpansions)
            throw MacroFault("macro expansion too large at $$$" + name);
        const MacroDefinition& macro = it->second;

        std::vector<std::string> arguments;
        if (macro.hasParameters) {
            // The "(" must follow the name directly, without a blank. A macro declared with an
            // empty list still needs its "()".
            if (end >= text.size() || text[end] != '(')
                throw MacroFault("macro $$$" + name + " needs its arguments");
            Arguments parsed = parseArguments(text, end, macro.oneArgument, name);
            if (parsed.values.size() != macro.parameters.size())
                throw MacroFault("macro $$$" + name + " takes " +
                                 std::to_string(macro.parameters.size()) + " argument(s), not " +
                                 std::to_string(parsed.values.size()));
            // The arguments are expanded before the name goes on the stack, so $$$F($$$F(1)) is no
            // self-reference. Blanks around an ordinary argument are dropped, but those of a
            // #def1arg macro are kept.
            for (const std::string& value : parsed.values)
                arguments.push_back(
                    expandText(macro.oneArgument ? value : trimmed(value), active, budget));
            end = parsed.end;
        }

        active.push_back(name);
        // The recursive call rescans the substituted text, and the outer loop resumes after the
        // reference. A body's references are therefore resolved with its own name still on the
        // stack.
        out += expandText(substituted(macro, arguments), active, budget);
        active.pop_back();
        // Checked after each reference at every level, so text that keeps doubling is stopped once
        // a level passes 1 << 20 = 1048576 characters, before it is copied into the level above.
        if (out.size() > kMaxLineLength)
            throw MacroFault("macro expansion too large at $$$" + name);
        i = end;
    }
    return out;
}

} // namespace oskra::server
