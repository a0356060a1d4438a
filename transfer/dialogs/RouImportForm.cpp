// RouImportForm.h.
#include "transfer/dialogs/RouImportForm.h"

#include "platform/ByteText.h"
#include "platform/HourglassCursor.h"
#include "platform/MessageBox.h"
#include "transfer/RoutineImport.h"
#include "transfer/dialogs/BCListForm.h"
#include "transfer/dialogs/CheckList.h"
#include "transfer/dialogs/WaitForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <functional>

namespace oskra::transfer {

namespace {

// Drives the routine import as three pages: options, list and result. FormShow resets the dialog
// and picks the format the file declares, ListPass reads the routine names, and ImportPass runs
// the import in the same thread with a FormMonitor. ImportIdle and ImportCancelled tie them
// together: while an import runs, closing merely asks for cancellation, and the monitor passes
// that on at its next check. The array order gives the format button ids.
constexpr RoutineFormat Formats[] = {RoutineFormat::Ansi, RoutineFormat::Msm, RoutineFormat::Cache};

std::string pathOf(const QString& fileName)
{
    return QFile::encodeName(fileName).toStdString();
}

// The import pass reports to the dialog: Close sets the cancel flag while window messages
// run at each check; questions and result lines go to the dialog.
class FormMonitor : public TransferMonitor
{
public:
    // The monitor holds the form by reference, so it must not outlive it; ImportPass keeps it as a
    // local.
    FormMonitor(TRouImportForm& form, std::function<void(const std::string&)> addLine)
        : m_form(form), m_addLine(std::move(addLine))
    {
    }
    bool cancelled() override
    {
        // The import blocks the normal event loop, so a click on Cancel is delivered here and sets
        // the flag read on the next line. Other slots of the form can run from here as well, which
        // is why ImportPass disables Back and Next first.
        QApplication::processEvents();
        return m_form.ImportCancelled;
    }
    OverwriteAnswer askOverwrite(const std::string& question) override
    {
        return AskOverwriteBox(&m_form, question);
    }
    void message(const std::string& line) override { m_addLine(line); }

private:
    TRouImportForm& m_form;
    std::function<void(const std::string&)> m_addLine;
};

} // namespace

TRouImportForm::TRouImportForm(connection::TOskConnect& connection, QWidget* parent)
    : QDialog(parent), m_connection(connection)
{
    setObjectName("RouImportForm");
    setWindowTitle("Routine Import");
    // Modality keeps the user out of the application's other windows while events are processed in
    // the middle of an import.
    setModal(true);
    NB = new QStackedWidget(this);
    NB->setObjectName("NB");

    pgOptions = new QWidget(NB);
    pgOptions->setObjectName("Options");
    rgFormat = new QGroupBox("Select which routine format is used:", pgOptions);
    rgFormat->setObjectName("rgFormat");
    rgFormatButtons = new QButtonGroup(this);
    auto* formats = new QVBoxLayout(rgFormat);
    for (int i = 0; i < static_cast<int>(std::size(Formats)); ++i) {
        auto* button =
            new QRadioButton(QString::fromStdString(RoutineFormatName(Formats[i])), rgFormat);
        formats->addWidget(button);
        rgFormatButtons->addButton(button, i);
    }
    // The first button stands for the Ansi format and stays chosen when the file declares none.
    rgFormatButtons->button(0)->setChecked(true);
    edtHeader = new QLineEdit(pgOptions);
    edtHeader->setObjectName("edtHeader");
    edtHeader->setReadOnly(true);
    edtInfo = new QLineEdit(pgOptions);
    edtInfo->setObjectName("edtInfo");
    edtInfo->setReadOnly(true);
    auto* optionsTexts = new QFormLayout;
    optionsTexts->setRowWrapPolicy(QFormLayout::WrapAllRows);
    optionsTexts->addRow("Routines exported with header:", edtHeader);
    optionsTexts->addRow("Export information:", edtInfo);
    auto* optionsColumn = new QVBoxLayout(pgOptions);
    optionsColumn->addWidget(rgFormat);
    optionsColumn->addLayout(optionsTexts);
    optionsColumn->addStretch(1);

    pgList = new QWidget(NB);
    pgList->setObjectName("List");
    lbNames = new TCheckList(pgList, 3);
    lbNames->setObjectName("lbNames");
    // This call also sets rgOwerwrite, which ImportPass reads later.
    QGroupBox* overwrite = MakeOverwriteGroup(pgList, rgOwerwrite);
    cbCompile = new QCheckBox("Compile routine[s] after import", pgList);
    cbCompile->setObjectName("cbCompile");
    cbCompile->setChecked(true);
    btnCheckAll = new QPushButton("Select All", pgList);
    btnCheckAll->setObjectName("btnCheckAll");
    btnUncheckAll = new QPushButton("Unselect All", pgList);
    btnUncheckAll->setObjectName("btnUncheckAll");
    auto* listGrid = new QGridLayout(pgList);
    listGrid->addWidget(new QLabel("List of available routines, select what to import:", pgList), 0,
                        0, 1, 3);
    listGrid->addWidget(lbNames, 1, 0, 1, 3);
    listGrid->addWidget(overwrite, 2, 0, 3, 1);
    listGrid->addWidget(cbCompile, 2, 1, 1, 2);
    listGrid->addWidget(btnCheckAll, 3, 1);
    listGrid->addWidget(btnUncheckAll, 3, 2);
    listGrid->setRowStretch(1, 1);
    listGrid->setColumnStretch(0, 1);

    pgResult = new QWidget(NB);
    pgResult->setObjectName("Result");
    Memo = new QPlainTextEdit(pgResult);
    Memo->setObjectName("Memo");
    Memo->setReadOnly(true);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* resultColumn = new QVBoxLayout(pgResult);
    resultColumn->addWidget(new QLabel("Import result:", pgResult));
    resultColumn->addWidget(Memo, 1);

    // Pages are switched by widget pointer and not by index, so their order in the stack does not
    // matter to the handlers.
    NB->addWidget(pgOptions);
    NB->addWidget(pgList);
    NB->addWidget(pgResult);

    btnBack = new QPushButton("<< Back", this);
    btnBack->setObjectName("btnBack");
    btnNext = new QPushButton("Next >>", this);
    btnNext->setObjectName("btnNext");
    btnNext->setDefault(true);
    btnClose = new QPushButton("&Close", this);
    btnClose->setObjectName("btnClose");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnBack);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnClose);
    auto* column = new QVBoxLayout(this);
    column->addWidget(NB, 1);
    column->addLayout(buttons);
    resize(520, 400);

    connect(rgFormatButtons, &QButtonGroup::idClicked, this, &TRouImportForm::rgFormatClick);
    connect(btnBack, &QPushButton::clicked, this, &TRouImportForm::btnBackClick);
    connect(btnNext, &QPushButton::clicked, this, &TRouImportForm::btnNextClick);
    connect(btnClose, &QPushButton::clicked, this, &TRouImportForm::btnCloseClick);
    connect(btnCheckAll, &QPushButton::clicked, this, &TRouImportForm::btnCheckAllClick);
    connect(btnUncheckAll, &QPushButton::clicked, this, &TRouImportForm::btnUncheckAllClick);
}

RoutineFormat TRouImportForm::Format() const
{
    // No checked button gives -1, which falls back to Ansi instead of indexing the array.
    const int id = rgFormatButtons->checkedId();
    return id >= 0 ? Formats[id] : RoutineFormat::Ansi;
}

void TRouImportForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Puts the dialog back to its first page and idle state on each showing, so one form can serve
// several files. FileName must be set by then. This is also what enables Next again after an
// import.
void TRouImportForm::FormShow()
{
    ImportCancelled = false;
    ImportIdle = true;
    NB->setCurrentWidget(pgOptions);
    btnBack->setEnabled(false);
    btnNext->setEnabled(true);
    try {
        const RoutineFileSummary summary = ReadRoutineFileSummary(pathOf(FileName));
        // Without a declared format the current choice is kept, which on a reused form is the one
        // from the previous showing.
        if (summary.declared) {
            for (int i = 0; i < static_cast<int>(std::size(Formats)); ++i)
                if (Formats[i] == *summary.declared)
                    rgFormatButtons->button(i)->setChecked(true);
        }
    } catch (const std::exception&) {
        // rgFormatClick below reports the file.
    }
    // Checking a button from code does not emit idClicked, so the preview is filled explicitly,
    // after the format has been settled.
    rgFormatClick();
}

// Reads the file anew each time and interprets its first two lines in the chosen format. A failure
// is shown in the header box, so the user can go on to try another format.
void TRouImportForm::rgFormatClick()
{
    try {
        const RoutineFileSummary summary = ReadRoutineFileSummary(pathOf(FileName));
        const RoutineFileHeader header =
            ReadRoutineFileHeader(summary.line1, summary.line2, Format());
        edtHeader->setText(platform::toQString(header.header));
        edtInfo->setText(platform::toQString(header.info));
    } catch (const std::exception& error) {
        edtHeader->setText(QString::fromLocal8Bit(error.what()));
        edtInfo->clear();
    }
}

void TRouImportForm::btnBackClick()
{
    // Going back is possible from the list page alone; the result page keeps Back disabled.
    if (NB->currentWidget() == pgList) {
        NB->setCurrentWidget(pgOptions);
        btnBack->setEnabled(false);
    }
}

// The current page decides the step. On the result page neither branch applies.
void TRouImportForm::btnNextClick()
{
    if (NB->currentWidget() == pgOptions)
        ListPass();
    else if (NB->currentWidget() == pgList)
        ImportPass();
}

// Runs each time the user moves on from the options, so after Back and a change of format the
// names are read again, and marks changed by hand are lost because SetNames checks all items.
void TRouImportForm::ListPass()
{
    RoutineListing listing;
    {
        // The inner block ends the hourglass before the messages about invalid names wait for the
        // user.
        platform::HourglassCursor hourglass;
        NB->setCurrentWidget(pgList);
        btnBack->setEnabled(true);
        // Paints the new page at once, since reading the file keeps the event loop from doing it.
        repaint();
        // Cleared before reading, so a failure leaves an empty list and not the names of an
        // earlier format. Back stays enabled to pick another one.
        lbNames->clear();
        try {
            listing = ListRoutines(pathOf(FileName), Format());
        } catch (const std::exception& error) {
            platform::showException(this, error);
            return;
        }
        lbNames->SetNames(listing.items);
    }
    for (const std::string& item : listing.invalid)
        platform::showMessage(this, windowTitle(),
                              "Routine \"" + platform::toQString(item) + "\" is invalid name.",
                              QMessageBox::Critical);
}

void TRouImportForm::AddLine(const std::string& text)
{
    // Compiler output comes with its own line ends.
    QString line = platform::toQString(text);
    // For example, "a\r\nb\r\n" becomes "a\nb\n" and then "a\nb". appendPlainText starts a new
    // paragraph itself, so a line end left at the end would show as an empty line.
    line.replace("\r\n", "\n");
    while (line.endsWith('\n'))
        line.chop(1);
    Memo->appendPlainText(line);
}

// The buttons and flags must be set before ImportRoutines is called, because its cancellation
// checks process events and a click could otherwise start a second pass or close the form under
// the running one. Next stays disabled afterwards, so a further import needs a new showing.
void TRouImportForm::ImportPass()
{
    btnNext->setEnabled(false);
    btnBack->setEnabled(false);
    // A request left over from earlier would stop this import at its first check.
    ImportCancelled = false;
    ImportIdle = false;
    btnClose->setText("&Cancel");
    NB->setCurrentWidget(pgResult);
    Memo->clear();
    RoutineImportOptions options;
    options.format = Format();
    // The list page is hidden by now, but its widgets keep their state, so the choices can still
    // be read.
    options.selected = lbNames->CheckedNames();
    options.overwrite = OverwriteModeOf(rgOwerwrite);
    options.compile = cbCompile->isChecked();
    // The monitor is declared outside the try block and so outlives the server object and the
    // import that use it.
    FormMonitor monitor(*this, [this](const std::string& line) { AddLine(line); });
    try {
        TransferServer server(m_connection);
        const RoutineImportResult result =
            ImportRoutines(server, pathOf(FileName), options, monitor);
        if (result.longLines)
            AddLine(std::to_string(result.longLines) +
                    " lines longer than 32768 characters were cut.");
        // Problems gathered during the import come back in the result and are shown together in
        // one box; an exception takes the path below instead.
        if (!result.problems.empty()) {
            QString message;
            for (const std::string& line : result.problems)
                message += "\r\n" + platform::toQString(line);
            platform::showMessage(this, windowTitle(), "Error occured on routine import." + message,
                                  QMessageBox::Critical);
        }
    } catch (const std::exception& error) {
        const QString message = QString::fromLocal8Bit(error.what());
        Memo->appendPlainText(message);
        platform::showMessage(this, windowTitle(), "Error occured on routine import.\r\n" + message,
                              QMessageBox::Critical);
    }
    // Reached after success and after a caught exception alike; if ImportIdle stayed false, the
    // dialog could no longer be closed.
    ImportCancelled = false;
    ImportIdle = true;
    btnClose->setText("&Close");
}

// During an import this just sets the flag; the dialog stays open, and the import learns of it
// when the monitor is next asked.
void TRouImportForm::btnCloseClick()
{
    if (ImportIdle)
        accept();
    else
        ImportCancelled = true;
}

// Escape arrives here instead of at the button, so it is sent the same way and cannot hide the
// dialog during an import. When idle, this ends the dialog as accepted.
void TRouImportForm::reject()
{
    btnCloseClick();
}

void TRouImportForm::closeEvent(QCloseEvent* event)
{
    if (ImportIdle) {
        // The base handler calls reject, which leads to btnCloseClick and accept, so the window
        // frame and the Close button give the same result.
        QDialog::closeEvent(event);
        return;
    }
    ImportCancelled = true;
    // Refusing the event keeps the form open while ImportPass is still on the call stack and using
    // it.
    event->ignore();
}

// Changes the marks alone; the names stay as ListPass read them.
void TRouImportForm::btnCheckAllClick()
{
    lbNames->CheckAll(true);
}

void TRouImportForm::btnUncheckAllClick()
{
    lbNames->CheckAll(false);
}

} // namespace oskra::transfer
