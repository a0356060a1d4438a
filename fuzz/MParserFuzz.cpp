// The M lexer and parser: the input as a routine (its lines cut at newlines, labels and
// all), and its first line as a command line, an expression, a variable reference and an
// entry reference. Text that does not parse raises <SYNTAX> (an MError), nothing else.
#include "server/engine/Engine.h"
#include "server/engine/internal/Parser.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

template <typename Parse> void tryParse(Parse parse)
{
    try {
        parse();
    } catch (const oskra::server::MError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using oskra::server::Parser;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= size; ++i)
        if (i == size || text[i] == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    std::vector<oskra::server::LineProblem> problems;
    tryParse([&] { Parser::parseRoutine("FUZZ", lines, &problems); });
    const std::string_view first = lines.front();
    tryParse([&] { Parser::parseLine(first); });
    tryParse([&] { Parser::parseExpression(first); });
    tryParse([&] { Parser::parseReference(first); });
    tryParse([&] { Parser::parseEntryRef(first); });
    return 0;
}
