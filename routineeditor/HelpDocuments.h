// The documents of the Help menu and where they are looked for: a document under the
// name and relative path the menu has always used ("../doc/oskralang.pdf" from the current
// folder), then the HTML guides shipped with the tools in share/doc/oskra beside the
// program's folder (an installation; the build tree keeps a copy in the same place
// relative to the built program), then in the doc/oskra folder of the system's data
// folders.
#pragma once

#include <QString>
#include <QStringList>

namespace oskra::routineeditor {

struct HelpDocument
{
    const char* Title;        // the menu item's caption
    const char* RelativePath; // from the current folder
    const char* FileName;     // the shipped guide; "" when none is shipped
};

inline constexpr HelpDocument LanguageGuide{"Oskra Language Guide", "../doc/oskralang.pdf",
                                            "oskralang.html"};
inline constexpr HelpDocument AdvancedGuide{"Oskra Advanced Guide", "../doc/oskraadv.pdf",
                                            "oskraadv.html"};
inline constexpr HelpDocument DazavUvevuHelp{"Dazav Uvevu Help", "../doc/dazavuvevu.pdf", ""};

// Every place the document may be, in the order they are tried.
QStringList HelpDocumentCandidates(const HelpDocument& document, const QString& programDir,
                                   const QString& currentDir);

// The first candidate that is a readable file; "" when there is none.
QString FindHelpDocument(const HelpDocument& document, const QString& programDir,
                         const QString& currentDir);

// What the user is told when no candidate exists.
QString MissingHelpText(const HelpDocument& document, const QString& programDir);

} // namespace oskra::routineeditor
