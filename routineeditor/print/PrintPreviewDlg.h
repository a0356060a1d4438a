// TTestPrintPreviewDlg: the "Print Preview" window of a routine, opened maximised. A tool bar
// pages through the preview, zooms (whole page, page width, fixed percentages), prints and
// closes; a mouse press on the page zooms in (left button) or out (the others); the status
// bar shows the hint of the command under the mouse and the page shown. The pages are drawn
// by renderRoutine from the editor given, which must outlive the dialog.
#pragma once

#include "routineeditor/print/PreviewZoom.h"

#include <QDialog>
#include <QString>

#include <memory>

class QAction;
class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QToolBar;
class QsciScintilla;

namespace oskra::routineeditor {

class TTestPrintPreviewDlg : public QDialog
{
    Q_OBJECT

public:
    TTestPrintPreviewDlg(QsciScintilla& editor, const QString& title, QWidget* parent = nullptr);
    ~TTestPrintPreviewDlg() override;

    QPrinter& printer() const { return *m_printer; }
    QPrintPreviewWidget* preview() const { return SynEditPrintPreview; }
    PreviewZoom zoom() const;
    void setZoom(const PreviewZoom& zoom);

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* newAction(const char* name, const QString& text, const QString& hint,
                       const QKeySequence& shortcut);
    QToolBar* createToolBar();
    // Shows a page (the preview keeps it within the document) and its number.
    void goToPage(int page);
    void updatePagePanel();
    void PrintCmdExecute();

    QsciScintilla& m_editor;
    QString m_title;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget* SynEditPrintPreview = nullptr;
    QLabel* m_hintPanel = nullptr;
    QLabel* m_pagePanel = nullptr;
    QAction* FirstCmd = nullptr;
    QAction* PrevCmd = nullptr;
    QAction* NextCmd = nullptr;
    QAction* LastCmd = nullptr;
    QAction* ZoomCmd = nullptr;
    QAction* PrintCmd = nullptr;
    QAction* CloseCmd = nullptr;
};

} // namespace oskra::routineeditor
