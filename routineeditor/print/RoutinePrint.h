// Printing a routine: the whole text of an editor, as the editor colours it, with line
// numbers, on pages with the editor windows' print margins. renderRoutine draws on any
// QPrinter (a printer, a PDF file, the preview); printRoutine and previewRoutine are the
// Print and Print Preview commands around it.
#pragma once

#include <QString>

class QPrinter;
class QWidget;
class QsciScintilla;

namespace oskra::routineeditor {

// Sets what every routine print shares: the page margins (left 25 mm, right 15, top 25,
// bottom 25) and the document's title.
void preparePrinter(QPrinter& printer, const QString& title);

// Draws the text of `editor` on `printer`: every page, or the printer's page range when one
// is set. Lines too long for the page wrap at words. The editor's view is left as it was.
// Returns the number of pages drawn (an empty text gives one empty page), or -1 when the
// printer cannot be drawn on (no printer, a file that cannot be written).
int renderRoutine(QPrinter& printer, QsciScintilla& editor);

// Print: the platform print dialog, then the whole text. A printer that cannot be drawn on
// is reported in a message box captioned with the parent window's title.
void printRoutine(QWidget* parent, QsciScintilla& editor, const QString& title);
// Print Preview: TTestPrintPreviewDlg, modal, title = the routine name ("" for a new one).
void previewRoutine(QWidget* parent, QsciScintilla& editor, const QString& title);

} // namespace oskra::routineeditor
