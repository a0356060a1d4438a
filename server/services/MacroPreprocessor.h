// The macro preprocessor: the lines of a MAC routine in, the lines of its INT routine out,
// with every fault found on the way, each naming the file (the MAC routine or an include)
// and the 1-based line in it. It reads no storage: includes come from a resolver callback.
//
// Directives stand on a line of their own whose first non-blank character is "#" (a line
// opening with "##" is M text, e.g. "##class(...)"); their names ignore letter case.
//   #define NAME body            NAME expands to body (empty body allowed)
//   #define NAME(p1,p2) body     parameters, substituted by the arguments of $$$NAME(a,b)
//   #def1arg NAME(p) body        one parameter that takes the whole argument, commas included
//   #undef NAME                  forgets NAME (no fault when it is not defined)
//   #include NAME                the include routine NAME, processed in place
//   #if cond / #elseif cond      cond after macro expansion, see MacroCondition.h
//   #ifdef NAME / #ifndef NAME   whether NAME is defined
//   #else / #endif
// Macro references and "##" joining are MacroExpander's (MacroExpander.h). A directive line
// ending in "##" continues on the next line: the text before the "##" is kept as it stands,
// blanks included, and the next line follows with its leading blanks dropped. So
// "#define TWO s a=1 ##" then "   s b=2" gives "s a=1 s b=2", and "#define P $s(a:1,##"
// then "   1:2)" gives "$s(a:1,1:2)".
//
// Line numbers: every line of the MAC routine gives exactly one INT line, so line N of the
// INT is line N of the MAC. Directive lines, continuation lines and lines of a branch that
// is not taken give an empty line. The one exception is #include: its line gives the code
// lines of the include (directives and untaken lines of an include give nothing), or an
// empty line when the include has none, as an include of definitions has.
//
// Faults: processing goes on after a fault so that every fault is reported; a code line
// whose expansion failed is kept unexpanded, a condition that failed counts as false with
// its #else skipped. A result with any error is not to be stored. Conditionals must close
// in the file that opens them. Includes nest at most kMaxIncludeDepth deep, and an include
// that reaches itself is a fault.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace oskra::server {

enum class MacroSourceType
{
    Mac,
    Inc
};

struct MacroError
{
    std::string file; // routine name
    MacroSourceType type = MacroSourceType::Mac;
    int line = 0; // 1-based; 0 when the fault concerns the whole file
    std::string message;

    // "in NAME.TYPE line N, message"
    std::string text() const;
};

struct MacroResult
{
    std::vector<std::string> lines; // the INT routine, lines without line ends
    std::vector<MacroError> errors;
    bool ok() const { return errors.empty(); }
};

// The lines of an include routine, nullopt when it does not exist.
using IncludeResolver =
    std::function<std::optional<std::vector<std::string>>(const std::string& name)>;

class MacroPreprocessor
{
public:
    static constexpr int kMaxIncludeDepth = 16;

    explicit MacroPreprocessor(IncludeResolver resolver);
    ~MacroPreprocessor();

    // Preprocesses the MAC routine name. Macros start empty on every call.
    MacroResult run(const std::string& name, const std::vector<std::string>& lines);

private:
    class Run;
    IncludeResolver m_resolver;
};

// An optional "%", then letters and digits, 1 to 31 characters in all.
bool isValidRoutineName(const std::string& name);

} // namespace oskra::server
