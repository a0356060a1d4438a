// The print preview window; see PrintPreviewDlg.h. The preview widget asks for the pages
// (paintRequested) when it is updated and keeps them; paging and zooming only show them.
#include "routineeditor/print/PrintPreviewDlg.h"

#include "routineeditor/print/RoutinePrint.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace oskra::routineeditor {

namespace {

// A hint "short|long": the short part is the tool tip, the long part the status-bar text.
void setHint(QAction* action, const QString& hint)
{
    // Only the first bar splits the hint: in "Next|Go to next page" it is at 4, giving "Next" and
    // "Go to next page". Without a bar both places get the whole text.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

QString pageText(int page)
{
    return QStringLiteral(" Page: ") + QString::number(page);
}

} // namespace

// The editor is held by reference and read each time pages are drawn or printed, so it must
// outlive the dialog. The printer is created in the initialiser list because the preview widget,
// made in the body, needs it.
TTestPrintPreviewDlg::TTestPrintPreviewDlg(QsciScintilla& editor, const QString& title,
                                           QWidget* parent)
    : QDialog(parent), m_editor(editor), m_title(title),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("TestPrintPreviewDlg"));
    setWindowTitle(QStringLiteral("Print Preview"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // Done before the preview gets the printer, so that its first layout already uses these
    // settings.
    preparePrinter(*m_printer, title);

    // The widget keeps the printer's pointer without owning it, which is why the destructor has to
    // delete the widget first.
    SynEditPrintPreview = new QPrintPreviewWidget(m_printer.get(), this);
    SynEditPrintPreview->setObjectName(QStringLiteral("SynEditPrintPreview"));
    SynEditPrintPreview->fitInView();
    connect(SynEditPrintPreview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { renderRoutine(*printer, m_editor); });
    // Keeps the page number right when the preview changes by some way other than goToPage.
    connect(SynEditPrintPreview, &QPrintPreviewWidget::previewChanged, this,
            &TTestPrintPreviewDlg::updatePagePanel);
    // Mouse presses go to the viewport of the graphics view inside the preview widget, which
    // offers no accessor for it, hence the search. If none is found, the preview still works but a
    // click does not zoom.
    if (auto* view = SynEditPrintPreview->findChild<QGraphicsView*>())
        view->viewport()->installEventFilter(this);

    auto* statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("StatusBar"));
    statusBar->setSizeGripEnabled(false);
    m_hintPanel = new QLabel(QStringLiteral("  "), statusBar);
    m_hintPanel->setObjectName(QStringLiteral("HintPanel"));
    // The fixed widths keep the page number in place while hints of different lengths come and go.
    m_hintPanel->setFixedWidth(400);
    m_pagePanel = new QLabel(pageText(1), statusBar);
    m_pagePanel->setObjectName(QStringLiteral("PagePanel"));
    m_pagePanel->setFixedWidth(100);
    statusBar->addWidget(m_hintPanel);
    statusBar->addWidget(m_pagePanel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // createToolBar captures the preview pointer for its page commands, so the preview must
    // already exist here.
    layout->addWidget(createToolBar());
    layout->addWidget(SynEditPrintPreview, 1);
    layout->addWidget(statusBar);
    // Maximised; the size below is what shows where the window system does not maximise.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size() * 3 / 4);
    setWindowState(Qt::WindowMaximized);
}

// m_printer is a member and would be destroyed before the QWidget base deletes its children.
// Deleting the preview by hand reverses that order, and Qt removes it from the child list, so it
// is not deleted twice.
TTestPrintPreviewDlg::~TTestPrintPreviewDlg()
{
    // The preview goes before the printer it draws on.
    delete SynEditPrintPreview;
}

// The action belongs to the dialog. Its shortcut takes effect only once the action has been added
// to a widget, which createToolBar does.
QAction* TTestPrintPreviewDlg::newAction(const char* name, const QString& text, const QString& hint,
                                         const QKeySequence& shortcut)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    setHint(action, hint);
    action->setShortcut(shortcut);
    return action;
}

QToolBar* TTestPrintPreviewDlg::createToolBar()
{
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const QStyle* s = style();

    FirstCmd = newAction("FirstCmd", QStringLiteral("First"),
                         QStringLiteral("First|Go to first page"), QKeySequence("Alt+F"));
    FirstCmd->setIcon(s->standardIcon(QStyle::SP_MediaSkipBackward));
    PrevCmd = newAction("PrevCmd", QStringLiteral("Previous"),
                        QStringLiteral("Previous|Go to previous page"), QKeySequence("Alt+P"));
    PrevCmd->setIcon(s->standardIcon(QStyle::SP_ArrowBack));
    NextCmd = newAction("NextCmd", QStringLiteral("Next"), QStringLiteral("Next|Go to next page"),
                        QKeySequence("Alt+N"));
    NextCmd->setIcon(s->standardIcon(QStyle::SP_ArrowForward));
    LastCmd = newAction("LastCmd", QStringLiteral("Last"), QStringLiteral("Last|Go to last page"),
                        QKeySequence("Alt+L"));
    LastCmd->setIcon(s->standardIcon(QStyle::SP_MediaSkipForward));
    ZoomCmd = newAction("ZoomCmd", QStringLiteral("Zoom"), QStringLiteral("Zoom|Zoom In/Out"),
                        QKeySequence("Alt+Z"));
    ZoomCmd->setIcon(s->standardIcon(QStyle::SP_FileDialogContentsView));
    // An empty name gives the neutral hint; showEvent replaces it when there is a default printer.
    PrintCmd = newAction("PrintCmd", QStringLiteral("Print"), printHint(QString()),
                         QKeySequence("Ctrl+P"));
    PrintCmd->setIcon(QIcon::fromTheme(QStringLiteral("document-print"),
                                       s->standardIcon(QStyle::SP_DialogSaveButton)));
    CloseCmd = newAction("CloseCmd", QStringLiteral("Close"),
                         QStringLiteral("Close|Close Print Preview"), QKeySequence("Alt+C"));
    CloseCmd->setIcon(s->standardIcon(QStyle::SP_DialogCloseButton));

    auto* zoomMenu = new QMenu(this);
    zoomMenu->setObjectName(QStringLiteral("ZoomMenu"));
    zoomMenu->addAction(QStringLiteral("Whole page"), this, [this] {
        // setZoom reads the percentage only in psPercent mode, so the 100 has no effect here or
        // for "Page width".
        setZoom({TPreviewScale::psWholePage, 100});
    });
    zoomMenu->addAction(QStringLiteral("Page width"), this, [this] {
        setZoom({TPreviewScale::psPageWidth, 100});
    });
    zoomMenu->addSeparator();
    // These steps cover the same span as mouse zooming, which doubles up to 400 and halves down to
    // 25.
    for (const int percent : {25, 50, 100, 200, 400}) {
        zoomMenu->addAction(QString::number(percent) + QLatin1Char('%'), this, [this, percent] {
            setZoom({TPreviewScale::psPercent, percent});
        });
    }
    // The action has both a menu and a triggered handler: choosing the command itself returns to
    // the whole page, while the menu offers the other sizes.
    ZoomCmd->setMenu(zoomMenu);

    toolBar->addAction(FirstCmd);
    toolBar->addAction(PrevCmd);
    toolBar->addAction(NextCmd);
    toolBar->addAction(LastCmd);
    toolBar->addSeparator();
    toolBar->addAction(ZoomCmd);
    // The tool button exists only after the action has been added. This mode splits it, so that
    // the main part triggers the command and the arrow opens the menu.
    if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(ZoomCmd)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    toolBar->addSeparator();
    toolBar->addAction(PrintCmd);
    toolBar->addSeparator();
    toolBar->addAction(CloseCmd);

    QPrintPreviewWidget* preview = SynEditPrintPreview;
    connect(FirstCmd, &QAction::triggered, this, [this] { goToPage(1); });
    // On the first page this asks for page 0, and "Next" on the last page asks for one too many.
    // The preview widget ignores both, so no check is made here.
    connect(PrevCmd, &QAction::triggered, this,
            [this, preview] { goToPage(preview->currentPage() - 1); });
    connect(NextCmd, &QAction::triggered, this,
            [this, preview] { goToPage(preview->currentPage() + 1); });
    // The count is read at the click, since it is known only once the pages have been drawn.
    connect(LastCmd, &QAction::triggered, this,
            [this, preview] { goToPage(preview->pageCount()); });
    connect(ZoomCmd, &QAction::triggered, this, [this] {
        setZoom({TPreviewScale::psWholePage, 100});
    });
    connect(PrintCmd, &QAction::triggered, this, &TTestPrintPreviewDlg::PrintCmdExecute);
    connect(CloseCmd, &QAction::triggered, this, &QDialog::close);
    return toolBar;
}

// The dialog stores no zoom of its own; the preview widget is asked each time, so the result also
// holds after the widget has refitted itself to a new window size.
PreviewZoom TTestPrintPreviewDlg::zoom() const
{
    PreviewZoom zoom;
    switch (SynEditPrintPreview->zoomMode()) {
    case QPrintPreviewWidget::FitInView:
        zoom.scale = TPreviewScale::psWholePage;
        break;
    case QPrintPreviewWidget::FitToWidth:
        zoom.scale = TPreviewScale::psPageWidth;
        break;
    case QPrintPreviewWidget::CustomZoom:
        zoom.scale = TPreviewScale::psPercent;
        break;
    }
    // A factor of 1.0 is 100%. In the fitting modes this is the percentage the fit produced, so a
    // left press at page width with a factor of 0.734 goes from 73 to 146.
    zoom.percent = qRound(SynEditPrintPreview->zoomFactor() * 100);
    return zoom;
}

void TTestPrintPreviewDlg::setZoom(const PreviewZoom& zoom)
{
    switch (zoom.scale) {
    case TPreviewScale::psWholePage:
        SynEditPrintPreview->fitInView();
        break;
    case TPreviewScale::psPageWidth:
        SynEditPrintPreview->fitToWidth();
        break;
    case TPreviewScale::psPercent:
        // Dividing by 100.0 keeps the fraction, 25 giving 0.25, where integer division would give
        // 0. The call also switches the widget to its custom mode, which zoom() then reports as
        // psPercent.
        SynEditPrintPreview->setZoomFactor(zoom.percent / 100.0);
        break;
    }
}

// updatePreview draws the pages anew through renderRoutine, so each showing reflects the editor's
// current text. Page 1 can be selected only after that, when there are pages to select.
void TTestPrintPreviewDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    SynEditPrintPreview->updatePreview();
    SynEditPrintPreview->setCurrentPage(1);
    // Looked up on every showing, because the default printer may have changed. With no default
    // printer the hint stays as it was.
    const QString printerName = QPrinterInfo::defaultPrinterName();
    if (!printerName.isEmpty())
        setHint(PrintCmd, printHint(printerName));
    updatePagePanel();
}

bool TTestPrintPreviewDlg::event(QEvent* event)
{
    // The hint of the command under the mouse, as the status bar of a main window shows it.
    if (event->type() == QEvent::StatusTip) {
        // When the mouse leaves a command, Qt sends an empty tip, which brings the panel back to
        // its two spaces.
        m_hintPanel->setText(QStringLiteral("  ") + static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

// Watches the preview's viewport. A press is turned into a zoom step and stops here, so the view
// never sees it; other events go on as usual. From the whole page, two left presses give 100% and
// then 200%, and a right press goes back to 100%.
bool TTestPrintPreviewDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        setZoom(zoomAfterPress(zoom(), press->button() == Qt::LeftButton));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TTestPrintPreviewDlg::goToPage(int page)
{
    SynEditPrintPreview->setCurrentPage(page);
    updatePagePanel();
}

// Shows the page the preview is really on and not the one asked for, so a request the widget
// ignored leaves the number correct.
void TTestPrintPreviewDlg::updatePagePanel()
{
    m_pagePanel->setText(pageText(SynEditPrintPreview->currentPage()));
}

void TTestPrintPreviewDlg::PrintCmdExecute()
{
    // On the printer named in the hint; without one, the print dialog lets the user choose
    // (a file, say) rather than fail.
    const QString printerName = QPrinterInfo::defaultPrinterName();
    if (printerName.isEmpty()) {
        printRoutine(this, m_editor, m_title);
        return;
    }
    // A separate printer is used for the job, so that naming the device does not alter the one the
    // preview draws on.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(printerName);
    preparePrinter(printer, m_title);
    // A negative result means the routine was not printed. The print dialog then opens as it does
    // without a default printer; on success no dialog appears.
    if (renderRoutine(printer, m_editor) < 0)
        printRoutine(this, m_editor, m_title);
}

} // namespace oskra::routineeditor
