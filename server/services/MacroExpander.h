// The macro table of the macro preprocessor and the expansion of macro references in one
// line of text. It knows nothing of directives, files or line numbers (MacroPreprocessor
// does); a fault it finds is thrown as MacroFault with the message the user sees.
//
// References: $$$name, and $$$name(arg,...) for a macro declared with parameters. A name
// is letters, digits and "%". Arguments are split at the commas that are outside string
// literals and parentheses; a macro declared with #def1arg takes the whole text between
// the parentheses as its one argument, commas included. A macro without parameters does
// not consume a "(" after its name ("$$$GLO(1)" with GLO = "^G" gives "^G(1)").
//
// Expansion: the arguments are expanded first, then substituted for the parameters (whole
// names, outside string literals), then "##" joins the text on both sides of it, dropping
// the blanks around it ("var ## n" with n = 2 gives "var2"); "##class(" is M syntax, not a
// join, and stays. The result is scanned again for references. References inside string
// literals and in the comment after ";" are left as they stand.
//
// Limits: a macro that expands to itself, directly or through others, is a fault; so is a
// chain of macros nested deeper than kMaxNesting (it would exhaust the stack), and a line
// whose expansion exceeds kMaxExpansions references or kMaxLineLength characters (macros
// that double their text on every level).
#pragma once

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace oskra::server {

class MacroFault : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct MacroDefinition
{
    bool hasParameters = false; // declared with "(...)", even when the list is empty
    bool oneArgument = false;   // #def1arg: the whole argument text is the one parameter
    std::vector<std::string> parameters;
    std::string body;
};

class MacroExpander
{
public:
    static constexpr std::size_t kMaxNesting = 200;
    static constexpr int kMaxExpansions = 100000;
    static constexpr std::size_t kMaxLineLength = 1 << 20;

    void define(const std::string& name, MacroDefinition definition);
    void undefine(const std::string& name);
    bool isDefined(const std::string& name) const;

    // text with every macro reference replaced; throws MacroFault.
    std::string expand(std::string_view text) const;

    // True for the characters of macro and parameter names.
    static bool isNameChar(char c);

private:
    struct Budget
    {
        int expansions = 0;
    };
    std::string expandText(std::string_view text, std::vector<std::string>& active,
                           Budget& budget) const;
    std::string substituted(const MacroDefinition& macro,
                            const std::vector<std::string>& arguments) const;

    std::map<std::string, MacroDefinition> m_macros;
};

} // namespace oskra::server
