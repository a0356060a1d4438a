// The Routine Editor's line scanners (plain M and macro source): every line of the input is
// scanned as the editor does, each starting from the range the line before ended in. Each
// token must lie inside its line and every step must consume at least one character.
#include "routineeditor/SynHighlighterMumps.h"
#include "routineeditor/SynHighlighterMumpsMAC.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void scan(oskra::routineeditor::TSynMumps& scanner, std::string_view text)
{
    scanner.ResetRange();
    std::size_t start = 0;
    for (int number = 1; start <= text.size(); ++number) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line(text.substr(start, end - start));
        scanner.SetLine(line, number);
        std::size_t steps = 0;
        while (!scanner.GetEol()) {
            const int pos = scanner.GetTokenPos();
            const std::string_view token = scanner.GetToken();
            if (pos < 0 || static_cast<std::size_t>(pos) + token.size() > line.size())
                std::abort();
            if (++steps > line.size() + 1)
                std::abort(); // a step that consumed nothing: the editor would hang
            scanner.GetTokenAttribute();
            scanner.Next();
        }
        start = end + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    oskra::routineeditor::TSynMumps mumps;
    scan(mumps, text);
    oskra::routineeditor::TSynMumpsMAC macro;
    scan(macro, text);
    return 0;
}
