// Printing a routine: a routine rendered to a PDF file through QPrinter has every line on
// its pages, line numbers and the highlighter's colours, honours a page range and leaves the
// editor as it was; the print preview's commands, zoom rules and status bar. The PDF is
// read back with the poppler tools (pdfinfo, pdftotext, pdftoppm); without them those
// tests skip.
#include "routineeditor/print/PreviewZoom.h"
#include "routineeditor/print/PrintPreviewDlg.h"
#include "routineeditor/print/RoutinePrint.h"

#include "routineeditor/EditorSettings.h"
#include "routineeditor/MumpsLexer.h"
#include "routineeditor/SynHighlighterMumpsMAC.h"
#include "tests/harness/ModalScript.h"
#include "tests/harness/WidgetFinder.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QDir>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace oskra::routineeditor {
namespace {

// The page range test needs at least three pages: it prints page 2 alone and expects neither the
// first nor the last line there. Staying below 1000 keeps every label in the form L0ddd that its
// pattern looks for.
constexpr int kLines = 300;

// Line n (1-based) of the test routine: a label line, so every line shows in the label colour.
QString routineLine(int n)
{
    return QStringLiteral("L%1 s x=%2 ; line %1").arg(n, 4, 10, QLatin1Char('0')).arg(n);
}

// Returns the tool's standard output. A tool that does not start, runs longer than a minute or
// exits with an error gives an empty string, so callers see a failure as missing text.
QString toolOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// All three tools are required even by a test that uses only one or two of them, so the PDF tests
// skip together.
bool havePopplerTools()
{
    for (const char* tool : {"pdfinfo", "pdftotext", "pdftoppm"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    }
    return true;
}

// Gives -1 when pdfinfo fails or prints no page count. renderRoutine also reports failure as -1,
// so a test comparing the two first makes sure that the rendering succeeded.
int pdfPageCount(const QString& file)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(toolOutput("pdfinfo", {file}));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// With firstPage 0 the whole document is read and lastPage is ignored; otherwise both bounds are
// needed, as lastPage would go to the tool as 0. The -layout option keeps a line number and its
// text side by side, which the patterns in the tests rely on.
QString pdfText(const QString& file, int firstPage = 0, int lastPage = 0)
{
    QStringList arguments{"-layout"};
    if (firstPage > 0)
        arguments << "-f" << QString::number(firstPage) << "-l" << QString::number(lastPage);
    return toolOutput("pdftotext", arguments << file << "-");
}

class RoutinePrintTest : public ::testing::Test
{
protected:
    RoutinePrintTest() : m_lexer(&m_highlighter)
    {
        // The colours are in place before the lexer is attached, because setLexer takes over the
        // style colours the lexer reports at that moment.
        applyDefaultColors(m_highlighter);
        m_editor.setUtf8(false);
        m_editor.setLexer(&m_lexer);
        QStringList lines;
        for (int n = 1; n <= kLines; ++n)
            lines << routineLine(n);
        // Joining puts no line break after the last line, so the editor holds exactly kLines lines
        // and no empty one at the end.
        m_editor.setText(lines.join(QLatin1Char('\n')));
        // A symbol margin only, as an editor window without line numbers has.
        m_editor.setMarginType(0, QsciScintilla::SymbolMargin);
        m_editor.setMarginWidth(0, 16);
        // setText marks the document as modified; clearing the flag lets a test notice a change
        // made by printing.
        m_editor.setModified(false);
    }
    // Detaches the lexer in the destructor body, while editor and lexer both still exist.
    ~RoutinePrintTest() override { m_editor.setLexer(nullptr); }

    QString pdfPath(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // Returns what renderRoutine reports: the number of pages printed, or -1 on failure. A
    // fromPage of 0 prints everything and toPage then has no effect.
    int printToPdf(const QString& path, int fromPage = 0, int toPage = 0)
    {
        QPrinter printer(QPrinter::HighResolution);
        preparePrinter(printer, "TEST");
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // A printer starts out with the range set to all pages, so the page numbers are given
        // together with the PageRange mode.
        if (fromPage > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(fromPage, toPage);
        }
        return renderRoutine(printer, m_editor);
    }

    QTemporaryDir m_dir;
    // Members are destroyed in reverse order: the editor goes first, then the lexer, then the
    // highlighter whose address the lexer was given. Keep this order when adding members.
    TSynMumpsMAC m_highlighter;
    MumpsLexer m_lexer;
    QsciScintilla m_editor;
};

TEST_F(RoutinePrintTest, APdfHoldsEveryLineWithItsNumberAndThePagesCount)
{
    if (!havePopplerTools())
        GTEST_SKIP() << "poppler-utils not installed";
    const QString path = pdfPath("routine.pdf");
    const int pages = printToPdf(path);
    ASSERT_GT(pages, 1) << "300 lines take more than a page";
    EXPECT_EQ(pdfPageCount(path), pages);

    const QString first = pdfText(path, 1, 1);
    EXPECT_TRUE(first.contains(QRegularExpression("\\b1\\s+L0001 s x=1 ; line 0001")))
        << first.left(400).toStdString();
    EXPECT_TRUE(first.contains(QRegularExpression("\\b2\\s+L0002 ")));
    EXPECT_FALSE(first.contains(routineLine(kLines)));

    const QString all = pdfText(path);
    for (int n = 1; n <= kLines; ++n) {
        ASSERT_TRUE(all.contains(QRegularExpression(QStringLiteral("\\b%1\\s+").arg(n) +
                                                    QRegularExpression::escape(routineLine(n)))))
            << "line " << n << " missing";
    }
}

TEST_F(RoutinePrintTest, ThePrintHasTheHighlightersColours)
{
    if (!havePopplerTools())
        GTEST_SKIP() << "poppler-utils not installed";
    const QString path = pdfPath("colours.pdf");
    ASSERT_GT(printToPdf(path), 0);
    const QString prefix = pdfPath("page");
    // The output is ignored because pdftoppm writes files: it appends a page number and ".png" to
    // the prefix. The number's width can vary, so the file is found by wildcard, and a failed run
    // shows up as no match.
    toolOutput("pdftoppm", {"-r", "100", "-f", "1", "-l", "1", "-png", path, prefix});
    const QStringList pngs = QDir(m_dir.path()).entryList({"page*.png"});
    ASSERT_EQ(pngs.size(), 1);
    const QImage image(m_dir.filePath(pngs.front()));
    ASSERT_FALSE(image.isNull());
    // Labels purple (0x800080), numbers blue (0x0000FF), comments gray (0x808080).
    int purple = 0, blue = 0, gray = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Bands are used instead of exact values because smoothed glyph edges blend with the
            // white paper. Purple 128,0,128 and gray 128,128,128 lie inside theirs, while white
            // paper and pure black match none.
            if (c.red() > 100 && c.red() < 160 && c.green() < 40 && c.blue() > 100 &&
                c.blue() < 160)
                ++purple;
            else if (c.red() < 40 && c.green() < 40 && c.blue() > 200)
                ++blue;
            else if (c.red() == c.green() && c.green() == c.blue() && c.red() > 100 &&
                     c.red() < 150)
                ++gray;
        }
    }
    EXPECT_GT(purple, 100);
    EXPECT_GT(blue, 100);
    EXPECT_GT(gray, 100);
}

TEST_F(RoutinePrintTest, APageRangePrintsOnlyThosePages)
{
    if (!havePopplerTools())
        GTEST_SKIP() << "poppler-utils not installed";
    const QString path = pdfPath("range.pdf");
    // The result counts the pages printed, not those of the document: the range 2 to 2 gives 1.
    ASSERT_EQ(printToPdf(path, 2, 2), 1);
    EXPECT_EQ(pdfPageCount(path), 1);
    const QString text = pdfText(path);
    EXPECT_FALSE(text.contains(routineLine(1)));
    EXPECT_FALSE(text.contains(routineLine(kLines)));
    EXPECT_TRUE(text.contains(QRegularExpression("L0\\d\\d\\d s x=")));
}

TEST_F(RoutinePrintTest, PrintingLeavesTheEditorAsItWas)
{
    const QString text = m_editor.text();
    // The print must succeed first; an editor left unchanged by a failed print would prove
    // nothing.
    ASSERT_GT(printToPdf(pdfPath("same.pdf")), 0);
    EXPECT_EQ(m_editor.text(), text);
    EXPECT_FALSE(m_editor.isModified());
    EXPECT_EQ(m_editor.marginType(0), QsciScintilla::SymbolMargin);
    EXPECT_EQ(m_editor.marginWidth(0), 16);
}

TEST_F(RoutinePrintTest, AnEmptyRoutineIsOneEmptyPageAndAnUnwritableFileIsAFailure)
{
    m_editor.clear();
    EXPECT_EQ(printToPdf(pdfPath("empty.pdf")), 1);
    // The folder does not exist, so the file cannot be opened. The result -1 stays distinct from
    // the one page of an empty routine.
    EXPECT_EQ(printToPdf("/nonexistent-folder/routine.pdf"), -1);
}

TEST_F(RoutinePrintTest, PrintGoesThroughThePrintDialogToTheChosenFile)
{
    if (!havePopplerTools())
        GTEST_SKIP() << "poppler-utils not installed";
    const QString path = pdfPath("dialog.pdf");
    ModalScript script;
    // The handler is registered before printRoutine is called, since that call blocks while the
    // modal dialog is open. A pending count of 0 afterwards proves that the dialog did appear.
    script.expect("PrintDialog", [&path](QDialog* dialog) {
        // Without a printer installed the dialog prints to a file; one with printers is
        // pointed at the file too.
        auto* printer = static_cast<QPrintDialog*>(dialog)->printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        // The file name field is not present in every platform's dialog, hence the null check.
        // Where it exists it gets the same path, so that it agrees with the printer.
        if (auto* fileName = dialog->findChild<QLineEdit*>("filename"))
            fileName->setText(path);
        dialog->accept();
    });
    printRoutine(nullptr, m_editor, "TEST");
    EXPECT_EQ(script.pending(), 0);
    EXPECT_GT(pdfPageCount(path), 1);
    EXPECT_TRUE(pdfText(path).contains(routineLine(kLines)));
}

TEST_F(RoutinePrintTest, ACancelledPrintDialogPrintsNothing)
{
    ModalScript script;
    script.expect("PrintDialog", [](QDialog* dialog) { dialog->reject(); });
    printRoutine(nullptr, m_editor, "TEST");
    EXPECT_EQ(script.pending(), 0);
    EXPECT_TRUE(QDir(m_dir.path()).isEmpty());
}

TEST(PreviewZoom, AMousePressZoomsInOrOutWithinItsBounds)
{
    using S = TPreviewScale;
    // A left press doubles the percentage up to 400 (150 gives 300, 300 stops at 400), but from a
    // whole page it goes to 100 whatever the current value. Another button halves it down to 25:
    // 37 would give 18 and ends at 25. Each result is in psPercent mode.
    const struct
    {
        PreviewZoom before;
        bool left;
        PreviewZoom after;
    } cases[] = {
        {{S::psWholePage, 37}, true, {S::psPercent, 100}},
        {{S::psPageWidth, 150}, true, {S::psPercent, 300}},
        {{S::psPercent, 100}, true, {S::psPercent, 200}},
        {{S::psPercent, 300}, true, {S::psPercent, 400}},
        {{S::psPercent, 400}, true, {S::psPercent, 400}},
        {{S::psPercent, 100}, false, {S::psPercent, 50}},
        {{S::psWholePage, 37}, false, {S::psPercent, 25}},
        {{S::psPercent, 25}, false, {S::psPercent, 25}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zoomAfterPress(c.before, c.left), c.after)
            << c.before.percent << (c.left ? " left" : " other");
    }
}

TEST(PreviewZoom, ThePrintHintNamesTheSelectedPrinter)
{
    EXPECT_EQ(printHint(""), "Print|Print the document");
    EXPECT_EQ(printHint("Office"), "Print (Office)|Print the document on Office");
}

TEST_F(RoutinePrintTest, ThePreviewOffersItsCommandsWithHintsAndShortcuts)
{
    TTestPrintPreviewDlg dialog(m_editor, "");
    EXPECT_EQ(dialog.windowTitle(), "Print Preview");
    EXPECT_EQ(dialog.printer().docName(), "") << "an unnamed routine has an empty title";
    const struct
    {
        const char* name;
        const char* text;
        const char* tip;
        const char* status;
        const char* shortcut;
    } actions[] = {
        {"FirstCmd", "First", "First", "Go to first page", "Alt+F"},
        {"PrevCmd", "Previous", "Previous", "Go to previous page", "Alt+P"},
        {"NextCmd", "Next", "Next", "Go to next page", "Alt+N"},
        {"LastCmd", "Last", "Last", "Go to last page", "Alt+L"},
        {"ZoomCmd", "Zoom", "Zoom", "Zoom In/Out", "Alt+Z"},
        {"PrintCmd", "Print", nullptr, nullptr, "Ctrl+P"},
        {"CloseCmd", "Close", "Close", "Close Print Preview", "Alt+C"},
    };
    for (const auto& a : actions) {
        SCOPED_TRACE(a.name);
        auto* action = findWidget<QAction>(&dialog, a.name);
        // Leaves the test when the action is missing, as the checks below dereference it.
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), a.text);
        if (a.tip != nullptr) {
            EXPECT_EQ(action->toolTip(), a.tip);
            EXPECT_EQ(action->statusTip(), a.status);
        }
        EXPECT_EQ(action->shortcut(), QKeySequence(a.shortcut));
    }
    QStringList zoomItems;
    // Separators are recorded as "-", so the grouping of the menu is checked along with its order.
    for (QAction* item : findWidget<QAction>(&dialog, "ZoomCmd")->menu()->actions())
        zoomItems << (item->isSeparator() ? "-" : item->text());
    EXPECT_EQ(zoomItems,
              QStringList({"Whole page", "Page width", "-", "25%", "50%", "100%", "200%", "400%"}));
}

TEST_F(RoutinePrintTest, ThePreviewPagesZoomsAndShowsHintAndPage)
{
    TTestPrintPreviewDlg dialog(m_editor, "TEST");
    // QPrintPreviewWidget builds its pages when it is first shown, so the page count is read only
    // after this.
    dialog.show();
    QPrintPreviewWidget* preview = dialog.preview();
    EXPECT_EQ(dialog.printer().docName(), "TEST");
    EXPECT_GT(preview->pageCount(), 1);
    EXPECT_EQ(dialog.zoom().scale, TPreviewScale::psWholePage);
    auto* pagePanel = findWidget<QLabel>(&dialog, "PagePanel");
    EXPECT_EQ(pagePanel->text(), " Page: 1");

    findWidget<QAction>(&dialog, "NextCmd")->trigger();
    EXPECT_EQ(preview->currentPage(), 2);
    EXPECT_EQ(pagePanel->text(), " Page: 2");
    findWidget<QAction>(&dialog, "PrevCmd")->trigger();
    EXPECT_EQ(pagePanel->text(), " Page: 1");
    findWidget<QAction>(&dialog, "PrevCmd")->trigger();
    EXPECT_EQ(pagePanel->text(), " Page: 1") << "no page before the first";
    findWidget<QAction>(&dialog, "LastCmd")->trigger();
    EXPECT_EQ(preview->currentPage(), preview->pageCount());
    EXPECT_EQ(pagePanel->text(), " Page: " + QString::number(preview->pageCount()));
    findWidget<QAction>(&dialog, "FirstCmd")->trigger();
    EXPECT_EQ(preview->currentPage(), 1);

    // Mouse events of a scroll area arrive at its viewport, so the clicks go there. The steps
    // build on each other: whole page, 100, 200, back to 100 with the right button, then whole
    // page again through ZoomCmd.
    QWidget* page = preview->findChild<QGraphicsView*>()->viewport();
    QTest::mouseClick(page, Qt::LeftButton);
    EXPECT_EQ(dialog.zoom(), (PreviewZoom{TPreviewScale::psPercent, 100}));
    QTest::mouseClick(page, Qt::LeftButton);
    EXPECT_EQ(dialog.zoom().percent, 200);
    QTest::mouseClick(page, Qt::RightButton);
    EXPECT_EQ(dialog.zoom().percent, 100);
    findWidget<QAction>(&dialog, "ZoomCmd")->trigger();
    EXPECT_EQ(dialog.zoom().scale, TPreviewScale::psWholePage);

    // The status bar shows the long hint of what is under the mouse, after two blanks.
    QStatusTipEvent tip(findWidget<QAction>(&dialog, "NextCmd")->statusTip());
    // Sending the event straight to the tool bar stands for hovering over the button. sendEvent
    // delivers at once, so the label can be checked on the next line and the event may live on the
    // stack.
    QApplication::sendEvent(findWidget<QWidget>(&dialog, "ToolBar"), &tip);
    EXPECT_EQ(findWidget<QLabel>(&dialog, "HintPanel")->text(), "  Go to next page");
}

TEST_F(RoutinePrintTest, PreviewRoutineShowsTheDialogModallyUntilClosed)
{
    ModalScript script;
    script.expect("TestPrintPreviewDlg", [](QDialog* dialog) {
        EXPECT_TRUE(dialog->isMaximized());
        EXPECT_EQ(static_cast<TTestPrintPreviewDlg*>(dialog)->printer().docName(), "ROUTINE");
        // Closing through the command is what lets the blocking previewRoutine call return.
        findWidget<QAction>(dialog, "CloseCmd")->trigger();
    });
    previewRoutine(nullptr, m_editor, "ROUTINE");
    EXPECT_EQ(script.pending(), 0);
}

} // namespace
} // namespace oskra::routineeditor
