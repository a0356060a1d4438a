// FirstLines.h.
#include "controlcenter/objectlists/FirstLines.h"

namespace oskra::controlcenter {

std::string FirstLinesText(const FirstLineRows& rows)
{
    std::string text = "Routine's first lines\n\n"
                       "Routine      \tFirst Line\n"
                       "-------------\t--------------\n";
    // Without rows the text is the heading alone. Caption "ABC.INT" with line "ABC ;test" adds
    // "ABC.INT", a tab, "ABC ;test" and LF.
    for (const auto& [caption, line] : rows)
        text += caption + "\t" + line + "\n";
    return text;
}

} // namespace oskra::controlcenter
