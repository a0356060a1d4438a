// Printing a routine; see RoutinePrint.h.
//
// The editor component formats and draws pages itself (SCI_FORMATRANGE): each call draws as
// much of the text as fits one page area and returns where the next page starts. It draws
// line numbers only when the editor has a line-number margin, so one is set on the editor for
// the length of the drawing and the editor's own margin is put back afterwards; nothing is
// repainted in between, as drawing runs without the event loop.
#include "routineeditor/print/RoutinePrint.h"

#include "platform/MessageBox.h"
#include "routineeditor/print/PrintPreviewDlg.h"

#include <Qsci/qsciscintilla.h>

#include <QMarginsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace oskra::routineeditor {

namespace {

using Base = QsciScintillaBase;

// Gives the editor a line-number margin while it lives, when it has none.
class PrintLineNumbers
{
public:
    explicit PrintLineNumbers(QsciScintilla& editor) : m_editor(editor)
    {
        const long margins = editor.SendScintilla(Base::SCI_GETMARGINS);
        for (unsigned long i = 0; i < static_cast<unsigned long>(margins); ++i) {
            if (editor.SendScintilla(Base::SCI_GETMARGINTYPEN, i) == Base::SC_MARGIN_NUMBER &&
                editor.SendScintilla(Base::SCI_GETMARGINWIDTHN, i) > 0)
                return;
        }
        m_changed = true;
        m_type = editor.SendScintilla(Base::SCI_GETMARGINTYPEN, 0UL);
        m_width = editor.SendScintilla(Base::SCI_GETMARGINWIDTHN, 0UL);
        editor.SendScintilla(Base::SCI_SETMARGINTYPEN, 0UL,
                             static_cast<long>(Base::SC_MARGIN_NUMBER));
        editor.SendScintilla(Base::SCI_SETMARGINWIDTHN, 0UL, 1L);
    }

    ~PrintLineNumbers()
    {
        if (!m_changed)
            return;
        m_editor.SendScintilla(Base::SCI_SETMARGINTYPEN, 0UL, m_type);
        m_editor.SendScintilla(Base::SCI_SETMARGINWIDTHN, 0UL, m_width);
    }

    PrintLineNumbers(const PrintLineNumbers&) = delete;
    PrintLineNumbers& operator=(const PrintLineNumbers&) = delete;

private:
    QsciScintilla& m_editor;
    bool m_changed = false;
    long m_type = 0;
    long m_width = 0;
};

} // namespace

void preparePrinter(QPrinter& printer, const QString& title)
{
    printer.setPageMargins(QMarginsF(25, 25, 15, 25), QPageLayout::Millimeter);
    printer.setDocName(title);
}

int renderRoutine(QPrinter& printer, QsciScintilla& editor)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return -1;
    const PrintLineNumbers lineNumbers(editor);
    editor.SendScintilla(Base::SCI_SETPRINTMAGNIFICATION, 0L);
    editor.SendScintilla(Base::SCI_SETPRINTWRAPMODE, static_cast<long>(Base::SC_WRAP_WORD));
    // The editor's own colours, backgrounds of the highlighter attributes included.
    editor.SendScintilla(Base::SCI_SETPRINTCOLOURMODE, static_cast<long>(Base::SC_PRINT_NORMAL));

    const bool range = printer.printRange() == QPrinter::PageRange;
    const int firstPage = range ? printer.fromPage() : 0;
    const int lastPage = range ? printer.toPage() : 0;
    // The painter's origin is the top left of the printable area, inside the margins.
    const QRect area(0, 0, printer.width(), printer.height());
    const long end = editor.SendScintilla(Base::SCI_GETLENGTH);
    long position = 0;
    int drawn = 0;
    for (int page = 1; position < end; ++page) {
        if (lastPage > 0 && page > lastPage)
            break;
        const bool draw = firstPage <= 0 || page >= firstPage;
        if (draw && drawn > 0 && !printer.newPage())
            break;
        const long next = editor.SendScintilla(Base::SCI_FORMATRANGE, draw ? 1UL : 0UL, &painter,
                                               area, position, end);
        if (draw)
            ++drawn;
        if (next <= position)
            break; // nothing fitted: a page too small for one line
        position = next;
    }
    painter.end();
    return drawn > 0 ? drawn : 1;
}

void printRoutine(QWidget* parent, QsciScintilla& editor, const QString& title)
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, title);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (renderRoutine(printer, editor) < 0) {
        const QString caption =
            parent != nullptr ? parent->window()->windowTitle() : platform::applicationTitle();
        const QString target =
            printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
        platform::showMessage(parent, caption, QStringLiteral("Cannot print on ") + target,
                              QMessageBox::Critical);
    }
}

void previewRoutine(QWidget* parent, QsciScintilla& editor, const QString& title)
{
    TTestPrintPreviewDlg dialog(editor, title, parent);
    dialog.exec();
}

} // namespace oskra::routineeditor
