// Global references whose subscripts are constants: "^NAME" or "^NAME(s1,...)" where each
// subscript is a string literal ("a""b"), a number in canonic form (12, -1.5, .5), $C(n,...)
// of byte codes 0-255, or such terms joined by "_". Transfer files carry references in this
// form (M writes them so with $QUERY, ZWRITE and its extract utilities); reading one gives
// the name and the subscript bytes without evaluating anything, so a reference taken from
// a file can be written back to a server with no code of the file ever running.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace oskra::mvalue {

struct LiteralReference
{
    std::string name; // without the caret; may start with "%"
    std::vector<std::string> subscripts;
};

struct LiteralReferenceParse
{
    std::optional<LiteralReference> reference; // nullopt: error says why
    std::string error;
};

LiteralReferenceParse parseLiteralReference(std::string_view text);

// The number text M keeps as it is: no leading "+", no leading or trailing zeros, no
// trailing ".", "-0" never; at most 18 significant digits.
bool isCanonicNumberText(std::string_view text);

// "^NAME(...)" with canonic numbers bare and every other subscript as a string literal
// (quotes doubled, other bytes as they are): the text a server's parser reads back into
// the same name and subscripts.
std::string formatLiteralReference(const LiteralReference& reference);
// The same reference with every byte below 32 of a string subscript written as $C(...)
// joined by "_" (as M's $QUERY and ZWRITE write them): a text without line breaks, fit to
// stand on one line of a file.
std::string formatPrintableReference(const LiteralReference& reference);

} // namespace oskra::mvalue
