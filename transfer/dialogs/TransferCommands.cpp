// TransferCommands.h.
#include "transfer/dialogs/TransferCommands.h"

#include "platform/ByteText.h"
#include "platform/HourglassCursor.h"
#include "platform/MessageBox.h"
#include "transfer/Export.h"
#include "transfer/GlobalImport.h"
#include "transfer/TransferQueries.h"
#include "transfer/dialogs/BCListForm.h"
#include "transfer/dialogs/ImportGlobalsForm.h"
#include "transfer/dialogs/RouImportForm.h"
#include "transfer/dialogs/SaveDialogs.h"
#include "transfer/dialogs/WaitForm.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>

namespace oskra::transfer {

namespace {

// Runs the imports and exports of routines, globals and bytecode from the user's side: ask for a
// file and options in a dialog, do the transfer over the connection, then report. The Choose
// functions only return a file name, empty on cancel, which the caller hands to the matching Run
// function. Most transfers run inside a block that holds a wait window or an hourglass cursor, a
// TransferServer and a monitor, so the window or cursor is gone before a message box opens.
// Routine import is the exception, as its own form does the work.
const char* const RoutineFilter = "Routine Files (*.rou;*.rtn;*.rsa;*.m)|*.rou;*.rtn;*.rsa;*.m|"
                                  "All Files (*.*)|*.*";
const char* const GlobalFilter = "Global Data Files (*.gsa;*.go;*.gbl)|*.gsa;*.go;*.gbl|"
                                 "All Files (*.*)|*.*";
const char* const ObjectFilter = "Oskra Object files (*.oko)|*.oko|All Files (*.*)|*.*";

// The transfer functions take paths as bytes. encodeName uses the encoding Qt itself uses for
// local file names, so a name with non-ASCII letters still points at the same file.
std::string pathOf(const QString& fileName)
{
    return QFile::encodeName(fileName).toStdString();
}

// Uses the title of the top-level window that holds parent, not of parent itself, which may be a
// child widget with no title.
QString captionOf(QWidget* parent)
{
    return parent ? parent->window()->windowTitle() : platform::applicationTitle();
}

// Shared by the three Choose functions. Returns the trimmed name of the chosen file, or an empty
// string when the user cancels.
QString chooseFile(QWidget* parent, const QString& filter, const QString& suffix)
{
    QFileDialog dialog(parent, "Open File");
    dialog.setObjectName("OpenDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(NameFilters(filter));
    // With the suffix "oko", a typed name "prog" without an extension is taken as "prog.oko".
    if (!suffix.isEmpty())
        dialog.setDefaultSuffix(suffix);
    // Accepting with a blank name opens the same dialog again, so an empty result can only mean a
    // cancel.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return {};
        const QStringList files = dialog.selectedFiles();
        const QString file = files.isEmpty() ? QString() : files.front().trimmed();
        if (!file.isEmpty())
            return file;
    }
}

// The wait window for the length of a transfer: shown and painted at once, hidden when
// the scope ends, also by an exception.
class ShownWaitForm
{
public:
    // The transfer that follows blocks this thread, so the text is set first and the window is
    // painted here; otherwise it could stay blank until the transfer ends.
    ShownWaitForm(QWidget* parent, const QString& text) : form(parent)
    {
        form.Label1->setText(text);
        form.show();
        form.repaint();
        QApplication::processEvents();
    }
    ~ShownWaitForm() { form.hide(); }
    TWaitForm form;
};

// What an export left out of its file, one line each, in a warning box.
void warnLeftOut(QWidget* parent, const std::vector<std::string>& problems)
{
    // Besides sparing the user an empty box, this guarantees that there is a final line break for
    // chop(1) to remove below.
    if (problems.empty())
        return;
    QString text;
    for (const std::string& line : problems)
        text += platform::toQString(line) + "\n";
    // Lines "a" and "b" have become "a\nb\n"; dropping the last character leaves "a\nb", with no
    // blank line at the end of the box.
    text.chop(1);
    platform::showMessage(parent, captionOf(parent), text, QMessageBox::Warning);
}

// Silent when the count is 0. The 32768 here is only message text: the cutting and counting happen
// in the import, so a changed limit there has to be repeated here.
void warnCutLines(QWidget* parent, std::size_t lines)
{
    if (lines)
        platform::showMessage(parent, captionOf(parent),
                              QString::number(lines) +
                                  " lines longer than 32768 characters were cut.",
                              QMessageBox::Warning);
}

} // namespace

QString ChooseRoutineFile(QWidget* parent)
{
    return chooseFile(parent, RoutineFilter, {});
}

QString ChooseGlobalFile(QWidget* parent)
{
    return chooseFile(parent, GlobalFilter, {});
}

QString ChooseBytecodeFile(QWidget* parent)
{
    return chooseFile(parent, ObjectFilter, "oko");
}

// A blank name, as left by a cancelled file choice, ends here without a dialog. FileName has to be
// set before exec(), because the form works from it once shown.
void RunRoutineImport(QWidget* parent, connection::TOskConnect& connection, const QString& file)
{
    if (file.trimmed().isEmpty())
        return;
    TRouImportForm form(connection, parent);
    form.FileName = file.trimmed();
    form.exec();
}

// Returns false only when the user declines the confirmation; after that it reports completion and
// returns true, unless an exception leaves the function.
bool RunGlobalImport(QWidget* parent, connection::TOskConnect& connection, const QString& file)
{
    TImportGlobalsForm confirm(parent);
    confirm.FileName = file;
    if (confirm.exec() != QDialog::Accepted)
        return false;
    GlobalImportOptions options;
    options.format = confirm.Format();
    // Declared outside the block so that the count of cut lines outlives the wait window.
    GlobalImportResult result;
    {
        ShownWaitForm wait(parent, "Importing global(s) from " + file);
        TransferServer server(connection);
        const std::string nspace = server.read(queries::CurrentNamespace);
        // The monitor points at the form inside wait, so it is declared after it and destroyed
        // before it. Keep this order.
        TWaitMonitor monitor(&wait.form, parent);
        result = ImportGlobals(server, pathOf(file), nspace, options, monitor);
    }
    warnCutLines(parent, result.longLines);
    platform::showMessage(parent, captionOf(parent), "Global's import done.",
                          QMessageBox::Information);
    return true;
}

// The file is opened by path twice: first for the listing that fills the selection form, then for
// the import of the names picked there.
bool RunBytecodeImport(QWidget* parent, connection::TOskConnect& connection, const QString& file)
{
    BytecodeListing listing;
    try {
        listing = ListBytecode(pathOf(file));
    } catch (const TransferError& error) {
        // A damaged object refuses the whole file before anything is written.
        platform::showMessage(parent, captionOf(parent), platform::toQString(error.what()),
                              QMessageBox::Critical);
        return false;
    }
    TBCListForm list(parent);
    list.SetListing(file, listing.header, listing.names);
    if (list.exec() == QDialog::Accepted) {
        platform::HourglassCursor hourglass;
        TransferServer server(connection);
        // No wait window here, hence the null form; the hourglass cursor shows the work until the
        // block ends.
        TWaitMonitor monitor(nullptr, parent);
        ImportBytecode(server, pathOf(file), list.Selected(), list.Overwrite(), monitor);
    }
    platform::showMessage(parent, captionOf(parent), "Compiled routine's import done.",
                          QMessageBox::Information);
    return true;
}

bool RunRoutineExport(QWidget* parent, connection::TOskConnect& connection,
                      const std::vector<std::string>& items, const ExportSource& source)
{
    TRouSaveDialog dialog(parent);
    QString file;
    // An accepted dialog with an empty name is shown again. It is the same object, so the format
    // and header choices carry over to the next round.
    while (file.isEmpty()) {
        if (dialog.exec() != QDialog::Accepted)
            return false;
        file = dialog.FileName();
    }
    RoutineExportOptions options;
    // These fields were filled when the dialog closed. With the autoload header chosen the format
    // is ANSI, because the dialog forces it.
    options.format = dialog.ChosenFormat();
    options.autoLoad = dialog.AutoLoad;
    options.header = platform::toBytes(dialog.Header);
    options.program = source.routineProgram;
    ExportResult result;
    {
        ShownWaitForm wait(parent, "Exporting routine(s) to " + file);
        TransferServer server(connection);
        TWaitMonitor monitor(&wait.form, parent);
        result = ExportRoutines(server, pathOf(file), items, options, monitor);
    }
    warnLeftOut(parent, result.problems);
    return true;
}

bool RunGlobalExport(QWidget* parent, connection::TOskConnect& connection,
                     const std::vector<std::string>& globals, const ExportSource& source)
{
    TGlbSaveDialog dialog(parent);
    QString file;
    // Two things send the user back to the same dialog: an empty name, and an autoload header with
    // a layout that is not a stream. The file is read anew on each round, so a rejected name is
    // not kept.
    for (;;) {
        if (dialog.exec() != QDialog::Accepted)
            return false;
        file = dialog.FileName();
        if (file.isEmpty())
            continue;
        // The dialog allows this pair, so it is checked here, before a server object exists or the
        // export starts.
        if (dialog.AutoLoad && !IsStreamFormat(dialog.ChosenFormat())) {
            platform::showMessage(parent, captionOf(parent),
                                  "Autoimport header requires one of stream format, select one "
                                  "again.",
                                  QMessageBox::Warning);
            continue;
        }
        break;
    }
    GlobalExportOptions options;
    options.format = dialog.ChosenFormat();
    options.autoLoad = dialog.AutoLoad;
    options.header = platform::toBytes(dialog.Header);
    options.tag = source.globalTag;
    ExportResult result;
    {
        ShownWaitForm wait(parent, "Exporting global(s) to " + file);
        TransferServer server(connection);
        TWaitMonitor monitor(&wait.form, parent);
        result = ExportGlobals(server, pathOf(file), globals, options, monitor);
    }
    // A stream layout has no way to carry a line break inside a value: such nodes are left
    // out of the file, and the user is told which.
    if (result.brokenNodes) {
        std::vector<std::string> lines = {
            std::to_string(result.brokenNodes) +
            " node(s) hold line breaks, which a stream format cannot carry, and were left out; "
            "export them in a variable length format."};
        // The summary stays on top, followed by the export's own lines; warnLeftOut then puts them
        // in one box.
        lines.insert(lines.end(), result.problems.begin(), result.problems.end());
        warnLeftOut(parent, lines);
    }
    return true;
}

// The export is the same in both branches; withProgress only decides whether the user sees a wait
// window fed by a monitor or just an hourglass cursor.
bool RunBytecodeExport(QWidget* parent, connection::TOskConnect& connection,
                       const std::vector<std::string>& names, bool withProgress)
{
    TBCSaveDialog dialog(parent);
    QString file;
    while (file.isEmpty()) {
        if (dialog.exec() != QDialog::Accepted)
            return false;
        file = dialog.FileName();
    }
    const std::string header = platform::toBytes(dialog.Header);
    TransferServer server(connection);
    if (withProgress) {
        ShownWaitForm wait(parent, "Exporting bytecode(s) to " + file);
        TWaitMonitor monitor(&wait.form, parent);
        ExportBytecode(server, pathOf(file), names, header, monitor);
    } else {
        platform::HourglassCursor hourglass;
        // A plain TransferMonitor, given no form or parent, stands in where ExportBytecode
        // requires a monitor.
        TransferMonitor quiet;
        ExportBytecode(server, pathOf(file), names, header, quiet);
    }
    return true;
}

} // namespace oskra::transfer
