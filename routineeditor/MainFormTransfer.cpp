// TMainForm: File | Import and Export, over the transfer dialogs in the connection's
// current namespace. The change check and the debugger's poll wait while they run, so
// that neither sends a request in the middle of a transfer.
#include "routineeditor/MainForm.h"

#include "mvalue/ValueDisplay.h"
#include "platform/ByteText.h"
#include "platform/TimerSuspension.h"
#include "routineeditor/RoutinesForm.h"
#include "transfer/dialogs/NameListForms.h"
#include "transfer/dialogs/TransferCommands.h"

#include <QAction>
#include <QComboBox>

namespace oskra::routineeditor {

using platform::TimerSuspension;
using platform::toBytes;

namespace {

// Cuts spaces and tabs from both ends and leaves those inside alone; text made only of them, or
// empty text, gives an empty string.
std::string trimmedText(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    // Must come before substr: with npos as the start it would throw std::out_of_range.
    if (first == std::string::npos)
        return {};
    // For " AB " first is 1 and the last kept character is at 2, so 2 - 1 + 1 = 2 characters are
    // taken. The backward search cannot fail here, since a kept character was already found.
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The name box's comma text, each name trimmed, empty ones left out.
std::vector<std::string> commaNames(const QString& text)
{
    std::vector<std::string> parts;
    mvalue::SetCommaText(parts, toBytes(text), ',');
    std::vector<std::string> names;
    // Trimming comes before the emptiness test, so a part holding only blanks is dropped too.
    // Order and duplicates stay as they were in the split parts.
    for (const std::string& part : parts)
        if (!trimmedText(part).empty())
            names.push_back(trimmedText(part));
    return names;
}

} // namespace

// Run it once per window, after the actions exist: a second run would connect each slot again, and
// one click would then start its command twice.
void TMainForm::connectTransferCommands()
{
    // Each action is paired with its handler, so a new transfer command needs one more row and the
    // loop does the rest.
    const std::pair<QAction*, void (TMainForm::*)()> commands[] = {
        {miImportRoutines, &TMainForm::miImportRoutinesClick},
        {miImportGlobals, &TMainForm::miImportGlobalsClick},
        {miImportBytecode, &TMainForm::miImportBytecodeClick},
        {miExportRoutines, &TMainForm::miExportRoutinesClick},
        {miExportGlobals, &TMainForm::miExportGlobalsClick},
        {miExportBytecode, &TMainForm::miExportBytecodeClick},
    };
    for (const auto& [action, slot] : commands) {
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, slot);
    }
}

void TMainForm::miImportRoutinesClick()
{
    // Declared outside the try block, so it is still in force while the catch block shows the
    // error, and it ends on every way out of the function.
    TimerSuspension suspended{CheckUpdate, DebugWait};
    try {
        transfer::RunRoutineImport(this, Connection(), transfer::ChooseRoutineFile(this));
    } catch (const std::exception& error) {
        showError(error);
    }
}

void TMainForm::miImportGlobalsClick()
{
    TimerSuspension suspended{CheckUpdate, DebugWait};
    try {
        const QString file = transfer::ChooseGlobalFile(this);
        // An empty file name ends the command here, with no import and no message.
        if (!file.isEmpty())
            transfer::RunGlobalImport(this, Connection(), file);
    } catch (const std::exception& error) {
        showError(error);
    }
}

void TMainForm::miImportBytecodeClick()
{
    TimerSuspension suspended{CheckUpdate, DebugWait};
    try {
        const QString file = transfer::ChooseBytecodeFile(this);
        if (!file.isEmpty())
            transfer::RunBytecodeImport(this, Connection(), file);
    } catch (const std::exception& error) {
        showError(error);
    }
}

void TMainForm::miExportRoutinesClick()
{
    TimerSuspension suspended{CheckUpdate, DebugWait};
    try {
        // Filled inside the inner block and used after it, so the dialog is already destroyed when
        // the export starts.
        std::vector<std::string> items;
        {
            TOpenRoutineForm dialog(this);
            // The dialog gets its connection and its starting type before exec shows it.
            dialog.Connection = &Access();
            dialog.SelectType(platform::toQString(LastRoutineType));
            if (dialog.exec() != QDialog::Accepted)
                return;
            // Names from the list come without their type: the type box gives it.
            const std::string type = toBytes(dialog.TypeText());
            // With type MAC, "ABC" becomes "ABC.MAC", while "XYZ.INT" already has a dot and is
            // passed on unchanged.
            for (const std::string& name : commaNames(dialog.cbName->currentText()))
                items.push_back(name.find('.') == std::string::npos ? name + "." + type : name);
        }
        // An accepted dialog can still give no names, for instance when the box holds only blanks;
        // nothing is exported then.
        if (!items.empty())
            transfer::RunRoutineExport(this, Connection(), items);
    } catch (const std::exception& error) {
        showError(error);
    }
}

void TMainForm::miExportGlobalsClick()
{
    TimerSuspension suspended{CheckUpdate, DebugWait};
    try {
        std::vector<std::string> globals;
        {
            transfer::TOpenGlobalsForm dialog(Connection(), this);
            if (dialog.exec() != QDialog::Accepted)
                return;
            // The caret is added only where it is absent: "Data" becomes "^Data" and "^Data" stays
            // as it is.
            for (const std::string& name : dialog.Names())
                globals.push_back(name[0] == '^' ? name : "^" + name);
        }
        if (!globals.empty())
            transfer::RunGlobalExport(this, Connection(), globals);
    } catch (const std::exception& error) {
        showError(error);
    }
}

void TMainForm::miExportBytecodeClick()
{
    TimerSuspension suspended{CheckUpdate, DebugWait};
    try {
        std::vector<std::string> names;
        {
            transfer::TOpenBytecodeForm dialog(Connection(), this);
            if (dialog.exec() != QDialog::Accepted)
                return;
            // Copied out while the dialog still exists; unlike routine and global names, these get
            // no type or caret added.
            names = dialog.Names();
        }
        if (!names.empty())
            transfer::RunBytecodeExport(this, Connection(), names);
    } catch (const std::exception& error) {
        showError(error);
    }
}

} // namespace oskra::routineeditor
