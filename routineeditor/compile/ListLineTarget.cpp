// See ListLineTarget.h. Piece numbers below count from 1, as in the M texts they mirror.
#include "routineeditor/compile/ListLineTarget.h"

#include "mvalue/MPiece.h"
#include "routineeditor/RoutineStorage.h"

#include <charconv>

namespace oskra::routineeditor {

namespace {

// Picks name, type and line number from fixed positions in an output line by nesting piece calls,
// the inner one cutting at one delimiter and the outer at another. Both parsers hand their result
// to found, which rejects a bad name, while an unreadable number only becomes 0.
std::string piece(const std::string& text, char delimiter, int number)
{
    return mvalue::TMPiece(text, delimiter).GetPiece(number - 1);
}

// A whole decimal number, else 0 (a field holding anything more is not a line number).
int decimalOrZero(const std::string& text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // The stop test rejects "12a"; an empty or overflowing field already reports an error.
    return error == std::errc() && stop == end ? value : 0;
}

std::optional<ListLineTarget> found(ListLineTarget target)
{
    if (!IsValidRoutineName(target.routine))
        return std::nullopt;
    return target;
}

std::string trimmedBlanks(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

std::optional<ListLineTarget> CompileLineTarget(const std::string& line)
{
    const std::string head = piece(line, ':', 1);
    if (head == " ERROR") {
        const std::string where = piece(line, ' ', 3);
        return found({piece(where, '^', 2), "INT", decimalOrZero(piece(where, '^', 1)) + 1});
    }
    if (head == " MACRO ERROR") {
        return found({piece(piece(line, '.', 1), ' ', 5), piece(piece(line, ' ', 5), '.', 2),
                      decimalOrZero(piece(piece(line, ',', 1), ' ', 7))});
    }
    return std::nullopt;
}

std::optional<ListLineTarget> SearchLineTarget(const std::string& line)
{
    const std::string text = trimmedBlanks(line);
    if (text.empty() || piece(text, ' ', 1) != "File")
        return std::nullopt;
    return found({piece(piece(text, '.', 1), ' ', 2), piece(piece(text, ',', 1), '.', 2),
                  decimalOrZero(piece(piece(text, ':', 1), ' ', 4))});
}

} // namespace oskra::routineeditor
